#pragma once
// NM_TAROT (category 9): the readings of the tarot: a reader's stall where seekers pay for a reading, the reading
// at a tarot NPC on the tutorial map and the reading a character does by itself. Shared by the server, its tests
// and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_TAROT protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_TAROT(X)                                                                                               \
    X(NM_TAROT_SEEKER_ASK_REQ, 0) /* MsgTarotAskReq: a seeker joins a reader's audience */                             \
    X(NM_TAROT_SEEKER_JOINED, 1) /* MsgTarotJoined, or MsgResult with the refusal */                                   \
    X(NM_TAROT_SEEKER_CANCEL_REQ, 2) /* MsgHead */                                                                     \
    X(NM_TAROT_SEEKER_LEFT, 3) /* MsgResult: 0 left, 1 the reader closed */                                            \
    X(NM_TAROT_SEEKER_PAY_REQ, 4) /* MsgHead */                                                                        \
    X(NM_TAROT_SEEKER_CARDS, 5) /* MsgTarotSeekerCards, or MsgResult with the refusal */                               \
    X(NM_TAROT_SEEKER_OFFER_REQ, 6) /* MsgTarotOfferReq */                                                             \
    X(NM_TAROT_SEEKER_SPREAD, 7) /* MsgTarotSpread, or MsgResult with the refusal */                                   \
    X(NM_TAROT_SEEKER_FINISH_REQ, 8) /* MsgHead */                                                                     \
    X(NM_TAROT_SEEKER_FINISH_RESULT, 9) /* MsgResult: the influences are given */                                      \
    X(NM_TAROT_READER_PREPARE_REQ, 10) /* MsgHead */                                                                   \
    X(NM_TAROT_READER_PREPARE_RESULT, 11) /* MsgResult */                                                              \
    X(NM_TAROT_READER_PREPARED, 12) /* MsgTarotObject to the others */                                                 \
    X(NM_TAROT_READER_OPEN_REQ, 13) /* MsgTarotOpenReq */                                                              \
    X(NM_TAROT_READER_OPENED, 14) /* MsgTarotOpened, or MsgResult with the refusal */                                  \
    X(NM_TAROT_BOARD, 15) /* MsgObjectBoard: the tarot text a viewer is shown */                                       \
    X(NM_TAROT_READER_PAID, 16) /* MsgTarotPaid: a seeker paid */                                                      \
    X(NM_TAROT_READER_SEEKER_GONE, 17) /* MsgTarotSeekerGone: a seeker being read left */                              \
    X(NM_TAROT_READER_CLOSE_REQ, 18) /* MsgHead */                                                                     \
    X(NM_TAROT_READER_CLOSED, 19) /* MsgResult */                                                                      \
    X(NM_TAROT_READER_LEFT, 20) /* MsgTarotObject to the others */                                                     \
    X(NM_TAROT_NPC_OPEN_REQ, 21) /* MsgTarotNpcReq: the NPC reading starts */                                          \
    X(NM_TAROT_NPC_OPEN_RESULT, 22) /* MsgResult */                                                                    \
    X(NM_TAROT_NPC_CLOSE_REQ, 23) /* MsgHead: the NPC reading ends */                                                  \
    X(NM_TAROT_NPC_CLOSE_RESULT, 24) /* MsgResult, also the end of a finished NPC reading */                           \
    X(NM_TAROT_NPC_SHUFFLE_REQ, 25) /* MsgHead: the NPC of the window shuffles */                                      \
    X(NM_TAROT_NPC_CARDS, 26) /* MsgTarotCards, or MsgResult with the refusal */                                       \
    X(NM_TAROT_NPC_OFFER_REQ, 27) /* MsgTarotOfferReq: one of the NPC's offerings */                                   \
    X(NM_TAROT_NPC_SPREAD, 28) /* MsgTarotSpread, or MsgResult with the refusal */                                     \
    X(NM_TAROT_NPC_FINISH_REQ, 29) /* MsgHead */                                                                       \
    X(NM_TAROT_NPC_FINISH_RESULT, 30) /* MsgResult: the influences are given */                                        \
    X(NM_TAROT_SELF_START_REQ, 31) /* MsgHead: seated for a self reading */                                            \
    X(NM_TAROT_SELF_START_RESULT, 32) /* MsgResult */                                                                  \
    X(NM_TAROT_SELF_END_REQ, 33) /* MsgHead: rises from the reading */                                                 \
    X(NM_TAROT_SELF_END_RESULT, 34) /* MsgResult */                                                                    \
    X(NM_TAROT_SELF_DECK_REQ, 35) /* MsgTarotDeckReq */                                                                \
    X(NM_TAROT_SELF_CARDS, 36) /* MsgTarotCards, or MsgResult with the refusal */                                      \
    X(NM_TAROT_SELF_OFFER_REQ, 37) /* MsgTarotOfferReq */                                                              \
    X(NM_TAROT_SELF_SPREAD, 38) /* MsgTarotSpread, or MsgResult with the refusal */                                    \
    X(NM_TAROT_SELF_FINISH_REQ, 39) /* MsgHead */                                                                      \
    X(NM_TAROT_SELF_FINISH_RESULT, 40) /* MsgResult: the influences are given */
NYRA_PROTOCOL_ENUM(eTarotProtocol, NYRA_NM_TAROT);

// The item ids that a reading of each of the four decks uses up, one per reading.
inline constexpr std::uint32_t TAROT_READING_ITEMS[4] = {868002, 868004, 868005, 868006};
inline constexpr std::uint32_t TAROT_DECKS = 4;
inline constexpr std::uint32_t TAROT_CARDS = 22;     // a deck's cards, numbered 0 to 21
inline constexpr std::uint32_t TAROT_DRAWN = 10;     // the cards of a spread
inline constexpr std::uint32_t TAROT_OFFERINGS = 5;  // a deck's offering slots

// The most a stall's reading costs, and the seekers a reader takes at once.
inline constexpr std::uint32_t TAROT_PRICE_CAP = 1'000'000'000;
inline constexpr std::uint32_t TAROT_AUDIENCE = 10;

// The refusals of the tarot requests; what a code means depends on the request.
enum class eTarotResult : std::uint32_t
{
    Done = 0,
    Refused = 1,       // wrong state, an invalid deck, an unknown offering, or the request could not be posted
    NoReadingItem = 2, // self reading: the deck's reading item is not in the bag; rising: not seated
    NoOffering = 3,    // self reading: the deck holds no offering
    NoSuchDeck = 4,    // self reading: a deck number outside 0 to 3
};

// The answers of a reader's requests: opening (14), closing (19).
enum class eTarotOpenResult : std::uint32_t
{
    Done = 0,
    NoDeck = 1,        // deck 0 is not valid
    NoOffering = 2,
    NoReadingItem = 3, // no item 868002 in the bag
    NotPrepared = 4,   // not a game master, or not in STOP with sub-state 1
    PriceTooHigh = 5,  // above 1,000,000,000
    MoneyCap = 6,      // the price would lift the reader's money above 3,000,000,000
};
enum class eTarotCloseResult : std::uint32_t
{
    Done = 0,
    NotOpen = 1,      // not preparing nor open
    Reading = 3,      // a seeker is being read: the close is marked
    ClosingAgain = 4, // the marked close asked again: the mark is cleared
};

// The answers of a seeker's requests: asking (1), paying (5), cancelling (3), offering (7), finishing (9); and of a
// reader's preparing (11, 1: not free to).
enum class eTarotSeekerResult : std::uint32_t
{
    Done = 0,
    Refused = 1,       // wrong state, an invalid deck or no offering, an unknown offering, or nothing could be posted
    NoReader = 2,      // the reader is gone or its stall is not open; cancelling: not waiting nor being read
    Full = 3,          // asking: ten seekers are attached; paying: the reader holds no reading item
    NoMoney = 4,       // asking: the reader's money and the price would pass the cap; paying: the price not held
    ReaderBusy = 5,    // asking: the reader is reading; paying: the reader's money and the price would pass the cap
};

// The card orientations a spread draws.
enum eTarotOrientation : std::uint8_t
{
    TAROT_UPRIGHT = 1,
    TAROT_REVERSED = 2,
};

#pragma pack(push, 1)

struct MsgTarotAskReq
{
    MsgHead head;
    std::uint32_t readerIdx; // the reader's character index
};
static_assert(sizeof(MsgTarotAskReq) == 6);

struct MsgTarotObject
{
    MsgHead head;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgTarotObject) == 6);

inline constexpr std::size_t TAROT_MESSAGE_UNITS = 51;

struct MsgTarotOpenReq
{
    MsgHead head;
    char16_t message[TAROT_MESSAGE_UNITS];
    std::uint32_t price;
};
static_assert(sizeof(MsgTarotOpenReq) == 108);

struct MsgTarotOpened
{
    MsgHead head;
    std::uint32_t result;
    char16_t message[TAROT_MESSAGE_UNITS];
    std::uint32_t price;
    std::uint16_t unused112;
    std::uint16_t readingsDone;
};
static_assert(sizeof(MsgTarotOpened) == 116);

// The reader's deck and offerings as a joining seeker is shown them.
struct MsgTarotJoined
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t cards[TAROT_CARDS];
    std::uint32_t offerings[TAROT_OFFERINGS];
    char16_t readerName[CHARACTER_NAME_UNITS];
    char16_t message[TAROT_MESSAGE_UNITS];
    std::uint32_t price;
};
static_assert(sizeof(MsgTarotJoined) == 254);

struct MsgTarotSeekerCards
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t cards[TAROT_DRAWN];
    char16_t readerName[CHARACTER_NAME_UNITS];
    std::uint8_t unused80[68];
    std::uint32_t price;
};
static_assert(sizeof(MsgTarotSeekerCards) == 152);

struct MsgTarotPaid
{
    MsgHead head;
    char16_t seekerName[CHARACTER_NAME_UNITS];
    std::uint16_t readingsSinceEntry;
    std::uint16_t readingsDone;
};
static_assert(sizeof(MsgTarotPaid) == 40);

struct MsgTarotSeekerGone
{
    MsgHead head;
    char16_t seekerName[CHARACTER_NAME_UNITS];
};
static_assert(sizeof(MsgTarotSeekerGone) == 36);

struct MsgTarotDeckReq
{
    MsgHead head;
    std::uint8_t deck; // 0 to 3
};
static_assert(sizeof(MsgTarotDeckReq) == 3);

struct MsgTarotOfferReq
{
    MsgHead head;
    std::uint32_t offeringId; // the item id of one of the deck's offerings
};
static_assert(sizeof(MsgTarotOfferReq) == 6);

struct MsgTarotNpcReq
{
    MsgHead head;
    std::uint32_t npcId;
};
static_assert(sizeof(MsgTarotNpcReq) == 6);

// The first ten cards of the shuffled deck, as item ids.
struct MsgTarotCards
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t cards[TAROT_DRAWN];
};
static_assert(sizeof(MsgTarotCards) == 46);

struct TarotSpreadWire
{
    std::uint8_t reversed; // 0 upright, 1 reversed
    std::uint32_t cardId;
    std::uint32_t value; // the card's value as the spread read it
};
static_assert(sizeof(TarotSpreadWire) == 9);

// The spread the database drew: the offering, the ten cards and the fortune result.
struct MsgTarotSpread
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t offeringId;
    TarotSpreadWire cards[TAROT_DRAWN];
    std::uint32_t fortune;
};
static_assert(sizeof(MsgTarotSpread) == 104);

#pragma pack(pop)
