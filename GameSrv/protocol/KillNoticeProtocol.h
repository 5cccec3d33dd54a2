#pragma once
// Category 28, the client's social notices: the kill of a monster registered in the automatic-message table, sent
// to the killer (or his party members near the monster) who let the client post it.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

inline constexpr std::uint8_t NM_SOCIAL_NOTICE = 28;
inline constexpr std::uint8_t NM_SOCIAL_NOTICE_KILL = 0;

// The character's option bit that lets kills be told.
inline constexpr std::uint32_t OPTION_SOCIAL_NOTICE = 0x20000;

#pragma pack(push, 1)
struct MsgKillNotice
{
    MsgHead head;
    std::uint32_t monsterIdx;
};
static_assert(sizeof(MsgKillNotice) == 6);
#pragma pack(pop)
