#pragma once
// A character's tarot decks in its inventory: four blocks of 27 slots from 258, each 22 cards (numbered 0 to 21
// in slot order) and five offering slots. A deck is valid when every card lies at its own position; an offering is
// an item of kind 7 in one of the deck's offering slots. An item's tarot row gives a card's number (mValue12), its
// upright (mValue8) and reversed (mValues13[0]) values and an offering's spread value (mValue8). Deck 3's last positions lie in the cash box, where no request places a
// card: it is checked like the others and so is valid only when the cash box happens to hold them.
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/TarotRecords.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/protocol/TarotProtocol.h"

inline constexpr std::int8_t TAROT_OFFERING_TYPE = 7;
inline constexpr std::uint16_t TAROT_DECK_FIRST = 258;
inline constexpr std::uint16_t TAROT_DECK_BLOCK = TAROT_CARDS + TAROT_OFFERINGS;

struct TarotOffering
{
    std::uint32_t itemId;
    std::int32_t spreadValue;
};

using TarotCards = std::array<std::uint32_t, TAROT_CARDS>; // card item ids

// The draws of shuffles and orientations: 15-bit numbers.
using TarotRandom = std::minstd_rand;

class cTarotDeck
{
public:
    cTarotDeck(const cPlayerInventory& inventory, const cItemManager& items) : mInventory(inventory), mItems(items) {}

    static std::uint16_t FirstCardSlot(std::uint32_t deck)
    {
        return static_cast<std::uint16_t>(TAROT_DECK_FIRST + deck * TAROT_DECK_BLOCK);
    }
    // The deck's cards in slot order, when it is valid.
    bool Cards(std::uint32_t deck, TarotCards& cards) const;
    // The offerings in the deck's five offering slots, in slot order.
    std::vector<TarotOffering> Offerings(std::uint32_t deck) const;
    // Each position in turn swapped with a drawn one.
    static void Shuffle(TarotCards& cards, TarotRandom& random);
    // The spread of the first ten cards, each drawn upright or reversed with that orientation's value; false when a
    // card has no tarot row (`missing` names it).
    bool Spread(const std::uint32_t* cards, const TarotOffering& offering, TarotRandom& random,
                sTarotSpreadRecord& spread, std::uint32_t& missing) const;
    // The cards as the client is shown them.
    static MsgTarotCards Shown(std::uint8_t protocol, const TarotCards& cards);

private:
    const ItemTarotRow* TarotRow(const TB_INVENTORY& record) const;

    const cPlayerInventory& mInventory;
    const cItemManager& mItems;
};

// The spread reply of a drawn record.
MsgTarotSpread TarotSpreadShown(std::uint8_t protocol, const sTarotSpreadRecord& spread);
