/*
 * Holds a set of monster numbers that Load fills from a table and IsRegistered is asked about, all
 * through the one instance behind the macro at the end.
 */
#pragma once
// Monster numbers whose defeat produces an automatic notice.

#include <cstdint>
#include <unordered_set>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;

class cAutoMessageScript : public cScriptError, public tSingleInstance<cAutoMessageScript>
{
public:
    cAutoMessageScript();
    ~cAutoMessageScript();
    cAutoMessageScript(const cAutoMessageScript&) = delete;
    cAutoMessageScript& operator=(const cAutoMessageScript&) = delete;

    // Adds to the set without emptying it, so a second Load needs Release first.
    bool Load();
    void Release() { mMonsters.clear(); }

    bool IsRegistered(uint32_t monsterNumber) const { return mMonsters.count(monsterNumber) != 0; }
    size_t GetCount() const { return mMonsters.size(); }
    const std::unordered_set<uint32_t>& GetMonsters() const { return mMonsters; }

private:
    bool Read(cTableReader& reader);

    std::unordered_set<uint32_t> mMonsters;
};

#define AUTOMESSAGESCRIPT cAutoMessageScript::GetInstance()
