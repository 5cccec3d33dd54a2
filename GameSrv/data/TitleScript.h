/*
 * Declares a single-instance store that owns its title records, filled by Load and emptied by
 * Release, which ends the life of the pointers GetTitle gave out.
 */
#pragma once
// Character titles and the influence that wearing each grants.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;

struct TitleRecord
{
    // The title's own id is not stored here; it exists as the map key.
    int32_t mInfluenceId;  // 0 or less: none
};

class cTitleScript : public cScriptError, public tSingleInstance<cTitleScript>
{
public:
    cTitleScript();
    ~cTitleScript();
    cTitleScript(const cTitleScript&) = delete;
    cTitleScript& operator=(const cTitleScript&) = delete;

    bool Load();
    void Release();

    const TitleRecord* GetTitle(int32_t titleId) const;
    // Rows with an id of 0 or less are not counted, since loading drops them.
    size_t GetCount() const { return mTitles.size(); }
    const std::unordered_map<int32_t, std::unique_ptr<TitleRecord>>& GetTitleMap() const { return mTitles; }

private:
    bool Read(cTableReader& reader);

    std::unordered_map<int32_t, std::unique_ptr<TitleRecord>> mTitles;
};

#define TITLESCRIPT cTitleScript::GetInstance()
