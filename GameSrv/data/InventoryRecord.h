#pragma once
// An inventory record as the game database keeps it, and the shorter form that client messages carry.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct TB_INVENTORY
{
    int32_t idx; // inventory index; the record holds an item when idx >= 1 and count >= 1
    int32_t itemIdx; // row number in the item define table (server side only)
    int32_t itemId; // the define row's item id
    int16_t slot;
    int16_t count;
    int8_t value16;
    int32_t slotValues[6]; // the last five hold inserted card item ids
    int8_t value41;
    int16_t value42;
    int8_t value44;
    int8_t useMark; // server side only
    int16_t value46;
};
static_assert(sizeof(TB_INVENTORY) == 48);
static_assert(offsetof(TB_INVENTORY, slotValues) == 17 && offsetof(TB_INVENTORY, useMark) == 45);

// The seal states of a record (its `value41`): a sealed item adds nothing and cannot be used, changed or worn until
// it is opened.
inline constexpr std::int8_t SEAL_OPEN = 0;
inline constexpr std::int8_t SEAL_SOLD = 1;
inline constexpr std::int8_t SEAL_PAPERS = 2;

inline bool IsSealed(const TB_INVENTORY& record)
{
    return record.value41 == SEAL_SOLD || record.value41 == SEAL_PAPERS;
}

struct ItemWireRecord
{
    int32_t idx;
    int32_t itemId;
    int16_t slot;
    int16_t count;
    int8_t value12;
    int32_t slotValues[6];
    int8_t value37;
    int16_t value38;
    int8_t value40;
    int16_t value41;
};
static_assert(sizeof(ItemWireRecord) == 43);
static_assert(offsetof(ItemWireRecord, slotValues) == 13 && offsetof(ItemWireRecord, value41) == 41);

#pragma pack(pop)
