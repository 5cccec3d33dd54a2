#pragma once
// The player's states and stop sub-states, the request-rejection kinds, the character update's reasons, and the
// game time its timers are compared with.
#include <cstdint>
#include <functional>

#include "GameSrv/world/ObjectState.h"

// The activity that holds a character in STOP.
enum eStopState : std::uint8_t
{
    eSTOP_NONE = 0,
    eSTOP_TAROT_READER = 1,
    eSTOP_TAROT_OPEN = 2, // the reader's stall is open: viewers are shown the tarot text
    eSTOP_TAROT_WAIT = 3,
    eSTOP_TAROT_READ = 4,
    eSTOP_TAROT_SELF = 5,
    eSTOP_STALL_OPEN = 6, // viewers are shown the stall title
    eSTOP_STALL_VISIT = 7,
    eSTOP_NPC_TALK = 8,
    eSTOP_BUSY = 9, // the locked busy state, under rejection kind 1
    eSTOP_ENCHANT = 10,
    eSTOP_MIX = 11,
    eSTOP_SKILL_RESET = 12,
    eSTOP_MAP_CHANGE = 13,
    eSTOP_GM_STOP = 14,
    eSTOP_THEME_RESET = 16,
    eSTOP_SUMMON_PAPER = 17,
    eSTOP_ITEM_SHOP = 18,
};
// The service a summoning item opened in eSTOP_SUMMON_PAPER: each service's requests accept only their own.
enum class eSummonedService : std::uint8_t
{
    None = 0,
    Warehouse = 1,
    Mailbox = 2,
    Consignment = 3,
};
// The stop sub-state of a character whose game is finishing (saved and leaving).
inline constexpr std::uint8_t STOP_STATE_FINISH = eSTOP_BUSY;

// Request-rejection kinds: while one is set, invitations and similar requests from others are refused.
enum eRequestRejection : std::uint32_t
{
    eREJECTION_NONE = 0,
    eREJECTION_LOCK = 1, // the locked busy state: a lock request, the logout and server-move wait
    eREJECTION_DUEL = 2,       // a duel challenge waits for this character's answer
    eREJECTION_IN_DUEL = 3,    // this character is in a duel
    eREJECTION_EXCHANGE = 4,   // an item exchange asked of this character
    eREJECTION_PARTY = 5,
    eREJECTION_GUILD = 6,
    eREJECTION_THEME = 7,
};
inline constexpr std::uint32_t REJECTION_LOGOUT = eREJECTION_LOCK;

// Why a character update is posted; the result writes the reason's text into the character log.
enum eCharacterUpdateReason : std::uint32_t
{
    eUPDATE_PROCESS = 1,
    eUPDATE_LEVELUP = 2,
    eUPDATE_CHEAT_LEVELUP = 3,
    eUPDATE_SKILLUP = 4,
    eUPDATE_CHEAT_SKILLUP = 5,
    eUPDATE_SKILL_ADD = 6,
    eUPDATE_SKILL_RESET = 7,
    eUPDATE_SKILL_POINTPLUS = 8,
    eUPDATE_OUT = 9, // logout and server move: forced
    eUPDATE_EXP_RECOVER = 10,
    eUPDATE_MAP0_LOGIN = 11,
    eUPDATE_EXP_PLUS = 12,
    eUPDATE_SXP_PLUS = 13,
};

// The reason's text ("Process", "LevelUp", ...), or null for a code outside 1 to 13 (the log then writes
// "Unknown(%d)").
const char* CharacterUpdateReasonText(std::uint32_t reason);

// The game time in milliseconds (the running sum of the frames' elapsed time) that every player timer is
// compared with: the game process's, or a clock put in its place.
using PlayerClock = std::function<std::uint32_t()>;
std::uint32_t PlayerNow();
// Replaces the clock (an empty one returns to the game process's); returns the one it replaced.
PlayerClock SetPlayerClock(PlayerClock clock);
