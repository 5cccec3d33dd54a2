#pragma once
// NM_QUEST (category 12), the duties' side: the progress of the quests whose duties a kill, a held item, a skill use,
// an item worked on the tutorial map or a match moved. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/QuestProtocol.h"

#pragma pack(push, 1)
// NM_QUEST 1: `count` entries follow.
struct MsgQuestProgress
{
    MsgHead head;
    std::uint8_t count;
};
static_assert(sizeof(MsgQuestProgress) == 3);

// One quest slot whose progress changed; byte k of `progress` counts duty k.
struct QuestProgressEntry
{
    std::uint32_t slot;
    std::uint32_t questIdx;
    std::uint64_t progress;
    std::uint8_t state;
    std::uint8_t unused17[4]; // the place of the list's remaining time
};
static_assert(sizeof(QuestProgressEntry) == 21);
#pragma pack(pop)
