// The actions' behaviour is not built yet: each stays where it is.
#include "GameSrv/world/monster/AIAction.h"

// Answers the stay event from the Action methods here without reading the monster, the elapsed
// time or the clock, so a null monster is never dereferenced. The ActionInit bodies are empty:
// running one changes neither the monster nor the action's own fields, which keep the initial
// values given in the class.
void cActionMove::ActionInit(cMonster*, std::uint64_t)
{
}

std::uint32_t cActionMove::Action(cMonster*, std::uint32_t, std::uint64_t)
{
    return AI_EVENT_STAY;
}

void cActionFollow::ActionInit(cMonster*, std::uint64_t)
{
}

std::uint32_t cActionFollow::Action(cMonster*, std::uint32_t, std::uint64_t)
{
    return AI_EVENT_STAY;
}

std::uint32_t cActionAttack::Action(cMonster*, std::uint32_t, std::uint64_t)
{
    return AI_EVENT_STAY;
}

std::uint32_t cActionIdle::Action(cMonster*, std::uint32_t, std::uint64_t)
{
    return AI_EVENT_STAY;
}

void cActionEscape::ActionInit(cMonster*, std::uint64_t)
{
}

std::uint32_t cActionEscape::Action(cMonster*, std::uint32_t, std::uint64_t)
{
    return AI_EVENT_STAY;
}

void cActionDie::ActionInit(cMonster*, std::uint64_t)
{
}

std::uint32_t cActionDie::Action(cMonster*, std::uint32_t, std::uint64_t)
{
    return AI_EVENT_STAY;
}

std::uint32_t cActionPushPull::Action(cMonster*, std::uint32_t, std::uint64_t)
{
    return AI_EVENT_STAY;
}
