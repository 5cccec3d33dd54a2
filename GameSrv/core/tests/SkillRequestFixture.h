#pragma once
// The talk fixture's world with a skill manager (the world's, or one of its own when the world has none), whose
// skill uses are released before the world goes: the base of the skill request tests.
#include <memory>

#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/skill/SkillManager.h"

class SkillRequestTest : public ChatTalkTest
{
protected:
    void SetUp() override
    {
        ChatTalkTest::SetUp();
        if (!SKILLMANAGER)
            mOwnSkills = std::make_unique<cSkillManager>();
        mSkills = SKILLMANAGER;
    }
    void TearDown() override
    {
        {
            cCSLock lock(mGame->Lock());
            mSkills->Uses().ReleaseAll();
        }
        mOwnSkills.reset();
        ChatTalkTest::TearDown();
    }

    std::unique_ptr<cSkillManager> mOwnSkills; // when the world has none
    cSkillManager* mSkills = nullptr;
};
