#pragma once
// Units of bag items that a skill's cost or a map-change item takes: taken through the item ledger with 0x2074
// posted for the character, the item's cool time started and each record taken from shown (NM_ITEM 84). The
// answer writes the records as stored; a failed one puts them back.
#include <cstdint>

class cPlayer;
struct sItemUseRecord;

// `count` units of the item may be taken: it is not cooling down and the bag holds them.
bool CanUseItemCount(cPlayer& player, std::uint32_t itemIndex, std::uint32_t count);
// Takes `count` units of the item from the bag, first slots first; records that are engaged or that a request is
// changing give nothing. False, nothing taken, when the item is cooling down, the bag's free units are fewer or
// the post did not go.
bool UseItemByIndex(cPlayer& player, std::uint32_t itemIndex, std::uint32_t count);
// One unit of the first bag record of the define row, the same way.
bool UseItemByDefine(cPlayer& player, std::uint32_t defineIdx);
// 0x2074's answer: each record taken from as stored; a failed request puts them back and shows them again.
void CbItemUseSkill(cPlayer& player, const sItemUseRecord& stored, std::uint32_t requestResult);
