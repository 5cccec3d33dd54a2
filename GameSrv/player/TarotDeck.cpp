/*
 * Reads a tarot deck out of the inventory, shuffles it, draws the spread and builds the messages
 * that show both. Cards and Offerings turn slots into item ids, Shuffle reorders those ids, and
 * Spread gives the first ten an orientation and a value. Shown takes the same first ten, so the
 * client sees the very cards that Spread will use. The record's total and returned fields are not
 * computed here; TarotSpreadShown just passes them on.
 */
#include "GameSrv/player/TarotDeck.h"

#include <utility>

namespace
{
std::uint32_t Draw(TarotRandom& random)
{
    // Keeps the low 15 bits, 0 to 32767. Shuffle reduces that to a position: a draw of 100 gives
    // 100 % 22 = 12.
    return static_cast<std::uint32_t>(random()) & 0x7FFF;
}
} // namespace

const ItemTarotRow* cTarotDeck::TarotRow(const TB_INVENTORY& record) const
{
    return IsInventorySlotUsed(&record) ? mItems.GetItemTarot(static_cast<std::uint32_t>(record.itemIdx)) : nullptr;
}

// For deck 1 the first slot is 258 + 27 = 285, so its cards lie in 285 to 306. On false the array
// may be partly filled and must not be used.
bool cTarotDeck::Cards(std::uint32_t deck, TarotCards& cards) const
{
    const std::uint16_t first = FirstCardSlot(deck);
    for (std::uint32_t n = 0; n < TAROT_CARDS; ++n)
    {
        const TB_INVENTORY* record = mInventory.Slot(first + n);
        const ItemTarotRow* row = record ? TarotRow(*record) : nullptr;
        // Requiring number n at position n also rules out gaps and duplicates.
        if (!row || row->mValue12 != static_cast<std::int8_t>(n))
            return false;
        cards[n] = static_cast<std::uint32_t>(record->itemId);
    }
    return true;
}

std::vector<TarotOffering> cTarotDeck::Offerings(std::uint32_t deck) const
{
    std::vector<TarotOffering> offerings;
    // The offerings follow the 22 cards: deck 0 has them in slots 280 to 284.
    const std::uint32_t first = FirstCardSlot(deck) + TAROT_CARDS;
    for (std::uint32_t slot = first; slot < first + TAROT_OFFERINGS; ++slot)
    {
        const TB_INVENTORY* record = mInventory.Slot(slot);
        const ItemTarotRow* row = record ? TarotRow(*record) : nullptr;
        const ItemDefineRow* define = row ? mItems.GetItemDefine(static_cast<std::uint32_t>(record->itemIdx)) : nullptr;
        // Empty slots and items of another kind are skipped, so the list may be shorter than five
        // or empty.
        if (define && define->mType == TAROT_OFFERING_TYPE)
            offerings.push_back({static_cast<std::uint32_t>(record->itemId), row->mValue8});
    }
    return offerings;
}

void cTarotDeck::Shuffle(TarotCards& cards, TarotRandom& random)
{
    // Swapping keeps every card exactly once; a position may draw itself and stay put.
    for (std::uint32_t n = 0; n < TAROT_CARDS; ++n)
        std::swap(cards[n], cards[Draw(random) % TAROT_CARDS]);
}

bool cTarotDeck::Spread(const std::uint32_t* cards, const TarotOffering& offering, TarotRandom& random,
                        sTarotSpreadRecord& spread, std::uint32_t& missing) const
{
    spread = {};
    spread.offeringIdx = offering.itemId;
    spread.spreadValue = offering.spreadValue;
    for (std::uint32_t n = 0; n < TAROT_DRAWN; ++n)
    {
        // The cards are item ids while the tarot table goes by item index, hence the step through
        // the define row.
        const ItemDefineRow* define = mItems.FindItemDefine(cards[n]);
        const ItemTarotRow* row = define ? mItems.GetItemTarot(define->mIdx) : nullptr;
        if (!row)
        {
            // The spread is only partly filled at this point, so the caller must not post it.
            missing = cards[n];
            return false;
        }
        const bool reversed = (Draw(random) & 1) != 0;
        TarotSpreadCard& card = spread.cards[n];
        card.itemIdx = cards[n];
        card.orientation = reversed ? TAROT_REVERSED : TAROT_UPRIGHT;
        card.value = reversed ? row->mValues13[0] : row->mValue8;
    }
    return true;
}

MsgTarotCards cTarotDeck::Shown(std::uint8_t protocol, const TarotCards& cards)
{
    MsgTarotCards shown{{NM_TAROT, protocol}, 0, {}};
    for (std::uint32_t n = 0; n < TAROT_DRAWN; ++n)
        shown.cards[n] = cards[n];
    return shown;
}

MsgTarotSpread TarotSpreadShown(std::uint8_t protocol, const sTarotSpreadRecord& spread)
{
    MsgTarotSpread shown{};
    shown.head = {NM_TAROT, protocol};
    shown.offeringId = spread.offeringIdx;
    for (std::uint32_t n = 0; n < TAROT_DRAWN; ++n)
    {
        const TarotSpreadCard& card = spread.cards[n];
        // The client's orientation is one lower than the record's.
        shown.cards[n] = {static_cast<std::uint8_t>(card.orientation - 1), card.itemIdx,
                          static_cast<std::uint32_t>(card.returned)};
    }
    shown.fortune = static_cast<std::uint32_t>(spread.total);
    return shown;
}
