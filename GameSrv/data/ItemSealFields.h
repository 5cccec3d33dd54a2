#pragma once
// The item define's columns that sealing, passing items on and timed items read: the sold-sealed flag, the trade
// rule, the bill kind and period, the sealable flag and the seal paper count (their columns of Item_Define.txt are
// listed in docs/architecture.md); and whether a record may pass to another character.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/data/ItemRows.h"

// 1: the item is created sealed as sold (its seal byte 1) and is opened by its owner; the file's column 7.
inline bool ItemSoldSealed(const ItemDefineRow& row)
{
    return row.mValue148 == 1;
}
// Who may pass the item on: 0 anyone; a sold-sealed item only while still sealed and with rule 2; the file's
// column 18.
inline std::uint8_t ItemTradeRule(const ItemDefineRow& row)
{
    return static_cast<std::uint8_t>(row.mValue183);
}
// 1 a calendar period, 2 playing time: a timed item, whose bill starts when it is opened; the file's column 21.
inline std::uint8_t ItemBillKind(const ItemDefineRow& row)
{
    return static_cast<std::uint8_t>(row.mValue189);
}
inline bool IsTimedItem(const ItemDefineRow& row)
{
    return ItemBillKind(row) == 1 || ItemBillKind(row) == 2;
}
// A timed item's bill length in seconds; the file's column 19.
inline std::uint32_t ItemBillPeriod(const ItemDefineRow& row)
{
    return static_cast<std::uint32_t>(row.mValue184);
}
// Whether seal papers may seal the item; the file's column 8.
inline bool ItemSealable(const ItemDefineRow& row)
{
    return row.mValue149 != 0;
}
// The seal papers sealing the item takes; the file's column 22.
inline std::int16_t ItemSealPaperCount(const ItemDefineRow& row)
{
    return row.mValue190;
}

// Whether the record may pass to another character: sealed with papers always; a sold-sealed item only while
// still sealed and with trade rule 2; any other item with trade rule 0.
inline bool IsTradeable(const ItemDefineRow& define, const TB_INVENTORY& record)
{
    if (record.value41 == SEAL_PAPERS)
        return true;
    if (ItemSoldSealed(define))
        return record.value41 == SEAL_SOLD && ItemTradeRule(define) == 2;
    return ItemTradeRule(define) == 0;
}
