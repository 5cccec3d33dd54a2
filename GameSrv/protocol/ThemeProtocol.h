#pragma once
// NM_THEME (category 20): entering a theme room from a field server, leaving it, and its closing. Shared by the
// server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_THEME protocol numbers, each once and in order: the enum and its check that no two rows share a number
// are made from this list (comments inside it must be block comments).
#define NYRA_NM_THEME(X)                                                                                               \
    X(NM_THEME_PARTY_STATUS, 1) /* MsgThemePartyStatus head, n x ThemePartyStatusEntry */                              \
    X(NM_THEME_READY_ACCEPT_REQ, 2) /* MsgThemeReadyAccept -> 3 */                                                     \
    X(NM_THEME_READY_RESULT, 3) /* u32 eThemeReadyResult */                                                            \
    X(NM_THEME_ALL_OUT, 5) /* no body: the room closed */                                                              \
    X(NM_THEME_LEAVE_REQ, 6) /* no body: back to the field channel */                                                  \
    X(NM_THEME_WAVE_END_REQ, 22) /* no body: logged, nothing else */                                                   \
    X(NM_THEME_WAVE_RESURRECTION_REQ, 23) /* no body: logged, nothing else */
NYRA_PROTOCOL_ENUM(eThemeProtocol, NYRA_NM_THEME);
inline constexpr std::uint8_t NM_THEME_PROTOCOL_LIMIT = 27;

// Why an entry was refused (NM_THEME 3); Done once the move to the theme channel is under way.
enum class eThemeReadyResult : std::uint32_t
{
    Done = 0,
    UpdateRefused = 1,
    NoItem = 2,
    NoMap = 5,
    Level = 6,
    Taken = 7,
    Down = 8,
    Closed = 9,
    Busy = 13,
    InsertRefused = 15,
    RoomRefused = 16,
    PartyKind = 17,
};

// The status of a theme channel in the inter-server message and the slots that keep it.
enum eThemeStatus : std::uint8_t
{
    THEME_STATUS_DOWN = 0,
    THEME_STATUS_CLOSED = 1,
    THEME_STATUS_OPEN = 2,
};

#pragma pack(push, 1)
struct MsgThemePartyStatus
{
    MsgHead head;
    std::uint16_t themeChannel;
    std::uint8_t count;
};
static_assert(sizeof(MsgThemePartyStatus) == 5);

struct ThemePartyStatusEntry
{
    std::uint32_t characterIdx;
    std::uint8_t value;
    std::uint8_t entry;
    std::uint32_t roomKey; // theme channel << 16 | room, 0 without a room
    std::uint8_t waveValue;
};
static_assert(sizeof(ThemePartyStatusEntry) == 11);

struct MsgThemeReadyAccept
{
    MsgHead head;
    std::uint16_t themeChannel;
    std::uint8_t levelMode;
};
static_assert(sizeof(MsgThemeReadyAccept) == 5);
#pragma pack(pop)
