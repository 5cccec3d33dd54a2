/*
 * Fixes the byte layout of the item rows exchanged with the database. Packing to one byte removes
 * all padding, so a field's offset is the sum of the sizes before it, and order and width are part
 * of the format. The define row is the centre and points to rows of the other tables through its
 * index fields. The static_asserts stop the build when a size or a checked offset changes.
 */
#pragma once
// Rows of the game database's item tables as the start-up selects return them and the table upload writes them.
// Every row starts with its own 1-based row number, by which other rows refer to it.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The number in a mValue name is the field's byte offset, so inserting or resizing a field makes
// the names after it wrong as well. Many fields are unaligned; copy them out instead of taking
// their address.
struct ItemDefineRow
{
    uint32_t mIdx;
    uint32_t mAbilityIdx;
    uint32_t mLimitIdx;
    uint32_t mCardIdx;
    uint32_t mCardSlotIdx;
    uint32_t mTarotIdx;
    uint32_t mEnhancedIdx;
    uint32_t mEnhancedRateIdx;
    uint32_t mDisjointIdx;
    uint32_t mChangeIdx;
    uint32_t mItemId;
    // 51 two-byte units take 102 bytes, from offset 44 up to mType at 146.
    char16_t mName[51];
    int8_t mType;
    int8_t mSubType;
    // ItemSoldSealed treats 1 as sold sealed.
    int8_t mValue148;
    // Nonzero lets seal papers seal the item, as ItemSealable reads it.
    int16_t mValue149;
    int16_t mValue151;
    int16_t mStackLimit;
    int32_t mNpcSaleKind;
    int32_t mNpcSalePrice;
    int32_t mNpcPurchaseKind;
    int32_t mNpcPurchasePrice;
    int32_t mValue171;
    int32_t mValue175;
    int32_t mValue179;
    // ItemTradeRule reads this byte as unsigned, and IsTradeable decides by it.
    int8_t mValue183;
    // Bill length in seconds for timed items, read through ItemBillPeriod.
    int32_t mValue184;
    int8_t mNoNpcSale;
    // ItemBillKind reads it; 1 and 2 mark a timed item.
    int8_t mValue189;
    int16_t mValue190;
    int32_t mValues192[10];
    int32_t mValue232;
    int32_t mValue236;
    int32_t mValue240;
    int8_t mAnnounceClass;
    int8_t mValue245;
    int8_t mValue246;
};
static_assert(sizeof(ItemDefineRow) == 247);
static_assert(offsetof(ItemDefineRow, mItemId) == 40 && offsetof(ItemDefineRow, mType) == 146);
static_assert(offsetof(ItemDefineRow, mStackLimit) == 153 && offsetof(ItemDefineRow, mNpcPurchasePrice) == 167);
static_assert(offsetof(ItemDefineRow, mValues192) == 192 && offsetof(ItemDefineRow, mAnnounceClass) == 244);

// Takes 6 bytes here, while ordinary alignment would pad it to 8 and move everything after the
// array in ItemAbilityRow.
struct ItemAbilityValue
{
    int16_t mKind;
    float mValue;
};
static_assert(sizeof(ItemAbilityValue) == 6);

struct ItemAbilityRow
{
    uint32_t mIdx;
    int32_t mValue4;
    int16_t mValue8;
    int8_t mValue10;
    int8_t mValue11;
    int16_t mValues12[5];
    int32_t mValue22;
    uint32_t mCooltimeIdx;
    int16_t mValues30[5];
    ItemAbilityValue mAbilities[5];
    int32_t mValue70;
    int32_t mValue74;
};
static_assert(sizeof(ItemAbilityRow) == 78);
static_assert(offsetof(ItemAbilityRow, mCooltimeIdx) == 26 && offsetof(ItemAbilityRow, mAbilities) == 40);

struct ItemLimitRow
{
    uint32_t mIdx;
    int32_t mValue4;
    int8_t mValue8;
    int8_t mValue9;
    int32_t mValue10;
    int32_t mValue14;
    int8_t mValue18;
    int8_t mValues19[3];
    uint32_t mValue22;
    uint8_t mValue26;
};
static_assert(sizeof(ItemLimitRow) == 27);
static_assert(offsetof(ItemLimitRow, mValue22) == 22);

struct ItemCardRow
{
    uint32_t mIdx;
    int32_t mValue4;
    int32_t mValue8;
    int32_t mValue12;
    int8_t mValues16[3];
};
static_assert(sizeof(ItemCardRow) == 19);

struct ItemCardSlotRow
{
    uint32_t mIdx;
    int32_t mValue4;
    int8_t mValues8[4];
    int8_t mValue12;
};
static_assert(sizeof(ItemCardSlotRow) == 13);

struct ItemTarotRow
{
    uint32_t mIdx;
    int32_t mValue4;
    int32_t mValue8;
    int8_t mValue12;
    int32_t mValues13[4];
};
static_assert(sizeof(ItemTarotRow) == 29);
static_assert(offsetof(ItemTarotRow, mValues13) == 13);

struct ItemEnhancedValueRow
{
    int8_t mFirst;
    int16_t mSecond;
    float mValues[10];
};
static_assert(sizeof(ItemEnhancedValueRow) == 43);

// The size is fixed whatever mValueCount says: 12 bytes, then five entries of 43, together 227.
struct ItemEnhancedRow
{
    uint32_t mIdx;
    int32_t mValueKey;
    uint32_t mValueCount; // 0..5
    ItemEnhancedValueRow mValueRows[5];
};
static_assert(sizeof(ItemEnhancedRow) == 227);

struct ItemEnhancedGrade
{
    uint8_t mGrade;
    // In millionths, 250000 stands for 25 percent.
    int32_t mSuccess[10]; // millionths
    int32_t mDown[10];
    int32_t mDestruct[10];
};
static_assert(sizeof(ItemEnhancedGrade) == 121);

struct ItemEnhancedRateRow
{
    uint32_t mIdx;
    int32_t mRateKey;
    ItemEnhancedGrade mGrades[2];
};
static_assert(sizeof(ItemEnhancedRateRow) == 250);
// The first grade starts at 8 and takes 121 bytes, so the second must start at 129.
static_assert(offsetof(ItemEnhancedRateRow, mGrades) + sizeof(ItemEnhancedGrade) == 129);

struct ItemDisjointRow
{
    uint32_t mIdx;
    int32_t mValues[14];
};
static_assert(sizeof(ItemDisjointRow) == 60);

// Stored array by array and not item by item: 24 bytes of single fields, then arrays of 160, 80,
// 40 and 160 bytes. All 40 places are present even when mItemCount is smaller.
struct ItemChangeRow
{
    uint32_t mIdx;
    int32_t mChangeKey;
    int32_t mMoney1;
    int32_t mMoney2;
    int32_t mRate;
    uint32_t mItemCount; // at most 40
    int32_t mItemIds[40];
    int16_t mCounts[40];
    int8_t mEnhanced[40];
    int32_t mChangeRates[40];
};
static_assert(sizeof(ItemChangeRow) == 464);
static_assert(offsetof(ItemChangeRow, mCounts) == 184 && offsetof(ItemChangeRow, mEnhanced) == 264);
static_assert(offsetof(ItemChangeRow, mChangeRates) == 304);

// One row of the cool-time list select: 4 unused bytes, then the three columns.
struct ItemCooltimeEntry
{
    // Holds the place of the leading bytes; without it mFirst would move from offset 4 to 0.
    uint32_t mUnused;
    uint32_t mFirst;
    uint32_t mSecond;
    uint32_t mThird;
};
static_assert(sizeof(ItemCooltimeEntry) == 16);

#pragma pack(pop)
