#pragma once
// The NM_PLAYER messages of what a character shows of itself: emote, title, label, shown value and the equipment
// view. Shared by the server, its tests and the test kit.
#include <cstddef>
#include <cstdint>

#include "GameSrv/core/ClientMessages.h"
#include "GameSrv/data/InventoryRecord.h"

inline constexpr std::uint8_t NM_PLAYER_EMOTE = 74;
inline constexpr std::uint8_t NM_PLAYER_EMOTE_RESULT = 75;
inline constexpr std::uint8_t NM_PLAYER_EMOTE_NOTICE = 76;
inline constexpr std::uint8_t NM_PLAYER_SHOWN_VALUE_REQ = 86;
inline constexpr std::uint8_t NM_PLAYER_SHOWN_VALUE = 87;
inline constexpr std::uint8_t NM_PLAYER_TITLE = 96;
inline constexpr std::uint8_t NM_PLAYER_TITLE_RESULT = 97;
inline constexpr std::uint8_t NM_PLAYER_TITLE_NOTICE = 98;
inline constexpr std::uint8_t NM_PLAYER_LABEL = 106;
inline constexpr std::uint8_t NM_PLAYER_LABEL_RESULT = 107;
inline constexpr std::uint8_t NM_PLAYER_LABEL_NOTICE = 108;
inline constexpr std::uint8_t NM_PLAYER_EQUIP_VIEW = 125;
inline constexpr std::uint8_t NM_PLAYER_EQUIP_VIEW_RESULT = 126;
inline constexpr std::uint8_t NM_PLAYER_OPTION_REQ = 57;
inline constexpr std::uint8_t NM_PLAYER_OPTION_RESULT = 58;
inline constexpr std::uint8_t NM_PLAYEREXT_OPTION_NOTICE = 20;
inline constexpr std::size_t LABEL_UNITS = 13;
inline constexpr std::size_t EQUIP_VIEW_SLOTS = 25;

#pragma pack(push, 1)
// NM_PLAYER 75 (u32 result, u32 emote), 76 (u32 object id, u32 emote), 87 (u32 character index, u32 value),
// 98 (u32 object id, u32 title).
struct MsgPlayerWordPair
{
    MsgHead head;
    std::uint32_t word;
    std::uint32_t value;
};
static_assert(sizeof(MsgPlayerWordPair) == 10);

// NM_PLAYER 106 request (u32 value, text), 107 answer (u32 0) and 108 notice (u32 object id).
struct MsgPlayerLabel
{
    MsgHead head;
    std::uint32_t word;
    std::uint32_t value;
    char16_t text[LABEL_UNITS];
};
static_assert(sizeof(MsgPlayerLabel) == 36);

// NM_PLAYEREXT 20: the two option bits others are shown (8 and 10).
struct MsgPlayerOptionNotice
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint8_t bit8;
    std::uint8_t bit10;
};
static_assert(sizeof(MsgPlayerOptionNotice) == 8);

// NM_PLAYER 106 request: the value and the 13-unit text.
struct MsgPlayerLabelReq
{
    MsgHead head;
    std::uint32_t value;
    char16_t text[LABEL_UNITS];
};
static_assert(sizeof(MsgPlayerLabelReq) == 32);

// NM_PLAYER 126: another player's name, looks and worn equipment; only `count` items are sent.
struct MsgPlayerEquipView
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t objectId;
    char16_t name[17];
    std::uint8_t classGroup;
    std::uint16_t job;
    std::uint16_t face;
    std::uint8_t classVariant;
    std::uint8_t looks[13]; // hair 1, hair 2, face, level
    std::uint32_t count;
    ItemWireRecord items[EQUIP_VIEW_SLOTS];
};
static_assert(offsetof(MsgPlayerEquipView, items) == 67);
#pragma pack(pop)
