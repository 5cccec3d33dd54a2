#include "GameSrv/skill/Drop.h"
#include "common/GameThreadCheck.h"

bool cDrop::Init()
{
    return true;
}

void cDrop::Release()
{
}

void cDrop::ProcessDrop(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
}

// Filled by the drop tables.
void cDrop::Drop(std::uint32_t, std::uint32_t, std::uint32_t)
{
}

// Filled by the drop tables.
void cDrop::QuestDrop(std::uint32_t, std::uint32_t, std::uint32_t)
{
}
