#pragma once
// Category 28, the client's social notices: the kill of a monster registered in the automatic-message table, sent
// to the killer (or his party members near the monster) who let the client post it.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_SOCIAL_NOTICE protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_SOCIAL_NOTICE(X)                                                                                       \
    X(NM_SOCIAL_NOTICE_KILL, 0)
NYRA_PROTOCOL_ENUM(eSocialNoticeProtocol, NYRA_NM_SOCIAL_NOTICE);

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
