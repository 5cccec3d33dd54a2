#pragma once
// NM_CHEAT (category 10): a game master's commands and their answers (rename, hiding, kick, block and release,
// the block log, the channel query, the theme reset). Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/protocol/ClientProtocol.h"

enum eCheatProtocol : std::uint8_t
{
    NM_CHEAT_RENAME = 1,
    NM_CHEAT_GM_HIDE = 6,
    NM_CHEAT_KICKED = 14,
    NM_CHEAT_CHANNEL = 34,
    NM_CHEAT_BLOCK = 36,
    NM_CHEAT_BLOCKED = 37,
    NM_CHEAT_RELEASE = 40,
    NM_CHEAT_UNBLOCKED = 41,
    NM_CHEAT_BLOCK_LOG = 43,
    NM_CHEAT_BLOCK_LOG_FAIL = 44,
    NM_CHEAT_THEME_RESET = 93,
    NM_CHEAT_THEME_RESET_DONE = 94,
};

// Result codes of the game master's commands.
enum class eCheatRefusal : std::uint32_t
{
    NoTarget = 2,        // no such character
    ThemeNoTarget = 5,   // the theme reset's character is not here
};

#pragma pack(push, 1)
// NM_CHEAT 6: the game master hidden (1) or shown (0).
struct MsgGMHide
{
    MsgHead head;
    std::uint8_t hidden;
};
static_assert(sizeof(MsgGMHide) == 3);

// NM_CHEAT 34: the channel a character plays on.
struct MsgCheatChannel
{
    MsgHead head;
    std::uint32_t result;
    std::uint16_t channel;
    std::uint8_t unused8[8];
};
static_assert(sizeof(MsgCheatChannel) == 16);

// NM_CHEAT 43: result, count, then count entries.
struct MsgBlockLogHead
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count;
};
static_assert(sizeof(MsgBlockLogHead) == 10);
struct MsgBlockLogEntry
{
    char16_t name[CHARACTER_NAME_UNITS];
    char16_t gmName[CHARACTER_NAME_UNITS];
    std::uint64_t from; // calendar seconds
    std::uint64_t until;
};
static_assert(sizeof(MsgBlockLogEntry) == 84);

// NM_CHEAT 94: the game master's theme reset done.
struct MsgGMThemeResetDone
{
    MsgHead head;
    std::uint32_t result;
    std::uint16_t themeHigh;
    std::uint8_t themeLow;
};
static_assert(sizeof(MsgGMThemeResetDone) == 9);
#pragma pack(pop)
