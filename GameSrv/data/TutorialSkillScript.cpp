#include "GameSrv/data/TutorialSkillScript.h"

#include "GameSrv/data/TableReader.h"

namespace
{
cTutorialSkillScript* gTutorialSkillScript = nullptr;
} // namespace

cTutorialSkillScript* cTutorialSkillScript::GetInstance()
{
    return gTutorialSkillScript;
}

cTutorialSkillScript::cTutorialSkillScript()
{
    gTutorialSkillScript = this;
}

cTutorialSkillScript::~cTutorialSkillScript()
{
    if (gTutorialSkillScript == this)
        gTutorialSkillScript = nullptr;
}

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
    if (gTutorialSkillScript == this)
        gTutorialSkillScript = nullptr;
    Clear();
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
