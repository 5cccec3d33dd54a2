/*
 * Reads pairs of skill index and level into a list that keeps the file's order, stopping at the
 * first row that is cut short.
 */
#include "GameSrv/data/TutorialSkillScript.h"

#include "GameSrv/data/TableReader.h"

cTutorialSkillScript::cTutorialSkillScript()
{
    ReplaceInstance();
}

cTutorialSkillScript::~cTutorialSkillScript() = default;

bool cTutorialSkillScript::Load()
{
    ClearLoadError();
    return Parse("./Script/Resource/TutorialSkillList.txt");
}

void cTutorialSkillScript::Clear()
{
    mSkills.clear();
}

void cTutorialSkillScript::Release()
{
    UnregisterInstance();
    Clear();
    // Clearing a container may keep its capacity, so this asks for the memory back as well.
    mSkills.shrink_to_fit();
}

bool cTutorialSkillScript::Parse(const char* path)
{
    cTableReader reader(path);
    if (!reader.Open())
        return Fail(reader);
    while (!reader.AtEnd())
    {
        TutorialSkillRecord record;
        if (!reader.Int(record.mSkillIndex) || !reader.Int(record.mLevel))
            return Fail(reader);
        mSkills.push_back(record);
    }
    return true;
}
