/*
 * Init loads nothing; GetQuestNpcs refuses every quest, leaving its output untouched.
 */
#include "GameSrv/social/QuestScript.h"

bool cQuestScript::Init()
{
    return true;
}

bool cQuestScript::GetQuestNpcs(std::uint32_t, QuestNpcs&) const
{
    return false;
}
