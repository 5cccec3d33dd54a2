/*
 * Keeps pairs of a skill index and a level in one vector that belongs to the script object and is
 * read through GetSkills.
 */
#pragma once
// Skills that a tutorial character starts with, in file order.

#include <cstdint>
#include <vector>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

struct TutorialSkillRecord
{
    uint32_t mSkillIndex;
    uint8_t mLevel;
};

class cTutorialSkillScript : public cScriptError, public tSingleInstance<cTutorialSkillScript>
{
public:
    cTutorialSkillScript();
    ~cTutorialSkillScript();
    cTutorialSkillScript(const cTutorialSkillScript&) = delete;
    cTutorialSkillScript& operator=(const cTutorialSkillScript&) = delete;

    bool Load();
    void Clear();
    void Release();

    // Returns the member itself and not a copy, so the reference must not outlive this object.
    const std::vector<TutorialSkillRecord>& GetSkills() const { return mSkills; }

private:
    bool Parse(const char* path);

    std::vector<TutorialSkillRecord> mSkills;
};

#define TUTORIALSKILLSCRIPT cTutorialSkillScript::GetInstance()
