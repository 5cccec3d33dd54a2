#pragma once
// Totem and trap definitions.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;

struct TrapSkillRecord
{
    uint32_t mId;
    uint32_t mInfluenceId;
    std::string mName;
    bool mOwnerBound;     // column 4 is 0: gone with its owner or beyond the leash range
    uint32_t mLifetime;   // ms
    uint32_t mActionDelay;  // ms
    uint16_t mLeashRange;
    uint16_t mAreaLength;
    uint16_t mAreaWidth;  // 0: a round area of radius mAreaLength
};

class cTrapSkillScript : public cScriptError, public tSingleInstance<cTrapSkillScript>
{
public:
    cTrapSkillScript();
    ~cTrapSkillScript();
    cTrapSkillScript(const cTrapSkillScript&) = delete;
    cTrapSkillScript& operator=(const cTrapSkillScript&) = delete;

    bool Load();
    void Release();

    const TrapSkillRecord* Find(uint32_t id) const;
    size_t GetCount() const { return mTraps.size(); }
    const std::unordered_map<uint32_t, std::unique_ptr<TrapSkillRecord>>& GetTrapMap() const { return mTraps; }

private:
    bool Read(cTableReader& reader);

    std::unordered_map<uint32_t, std::unique_ptr<TrapSkillRecord>> mTraps;
};

#define TRAPSKILLSCRIPT cTrapSkillScript::GetInstance()
