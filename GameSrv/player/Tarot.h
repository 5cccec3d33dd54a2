#pragma once
// A character's tarot readings. Every reading shuffles a deck, offers one of the deck's offerings, which asks the
// database to draw the spread, and finishes, which asks the database for the influences the fortune grants.
// - By itself (Tarot.cpp): seated (stop sub-state 5), it picks a deck, which uses up one of its reading items.
// - At a tarot NPC of the tutorial map (TarotNpc.cpp), in the NPC's window (stop sub-state 8): the NPC's cards and
//   offerings.
// - At a reader's stall (TarotStall.cpp): the reader prepares (1) and opens (2) with a price and a message;
//   seekers join its audience (3, at most ten), one pays (4) and is read with its own deck 0. The payment is one
//   transaction (0x20A4): the seeker's purse holds the price until the answer, the reader's reading item goes
//   through its item ledger, and the reader is paid only by a stored payment, so a connection that drops while
//   it is in flight creates or loses nothing.
// Made over the player for each request and answer; the readings and stalls under way are kept by character
// (cTarotReadings), since the player object keeps nothing of them.
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "GameSrv/db/SQLPort.h"
#include "GameSrv/db/TarotRecords.h"
#include "GameSrv/player/TarotDeck.h"
#include "GameSrv/protocol/TarotProtocol.h"

class cPlayer;
struct NpcFuncRecord;

// A reading under way: the shuffled cards, the offerings its deck held, the offering chosen and the fortune the
// spread came to.
struct TarotReading
{
    TarotCards cards{};
    std::vector<TarotOffering> offerings;
    std::uint32_t chosen = 0;
    std::uint32_t fortune = 0;
    std::uint32_t reader = 0; // a seeker's reader
    bool paying = false;      // a seeker's payment is in flight
    std::int64_t held = 0;    // what the seeker's purse holds for it
};

// A reader's stall.
struct TarotStall
{
    char16_t message[TAROT_MESSAGE_UNITS]{};
    std::uint32_t price = 0;
    bool closing = false; // a close met a reading
    std::uint16_t readingsSinceEntry = 0;
    std::uint16_t readingsDone = 0;
    std::uint16_t paySlot = 0; // the reading item's slot of the payment in flight
    std::vector<std::uint32_t> audience;
};

// The readings under way, by character index.
class cTarotReadings
{
public:
    TarotReading& Of(std::uint32_t characterIdx) { return mReadings[characterIdx]; }
    void Forget(std::uint32_t characterIdx) { mReadings.erase(characterIdx); }
    TarotStall& StallOf(std::uint32_t readerIdx) { return mStalls[readerIdx]; }
    // A character enters the world: its stall counts start again from the readings done it has stored.
    void Enter(std::uint32_t characterIdx, std::uint16_t readingsDone);
    TarotRandom& Random() { return mRandom; }

private:
    std::unordered_map<std::uint32_t, TarotReading> mReadings;
    std::unordered_map<std::uint32_t, TarotStall> mStalls;
    TarotRandom mRandom{std::random_device{}()};
};
cTarotReadings& TarotReadings();

class cTarot
{
public:
    explicit cTarot(cPlayer& player) : mPlayer(player) {}

    // NM_TAROT 31: seated, unless a request rejection is pending or the state may not change to STOP.
    eTarotResult SelfStart();
    // NM_TAROT 33: risen; 2 when not seated or the state may not change.
    eTarotResult SelfEnd();
    // NM_TAROT 35: the deck's cards shuffled and the first ten shown (36); one reading item used up.
    eTarotResult SelfDeck(std::uint8_t deck);
    // NM_TAROT 37: the spread of one of the deck's offerings asked of the database (0x2098).
    eTarotResult SelfOffer(std::uint32_t offeringId, cSQLPort& posts);
    // NM_TAROT 39: risen; the fortune's influences asked of the database (0x2099).
    eTarotResult SelfFinish(cSQLPort& posts);

    // ---- At a tarot NPC (TarotNpc.cpp) ----
    // NM_TAROT 21, once the NPC check passed: on the tutorial map, in the NPC's window, no rejection pending.
    eTarotResult NpcOpen() const;
    // NM_TAROT 23 and 29's end: back to IDLE from the NPC's window.
    eTarotResult NpcClose();
    // NM_TAROT 25: the NPC's cards shuffled and the first ten shown (26).
    eTarotResult NpcShuffle();
    // NM_TAROT 27: the spread of one of the NPC's offerings asked of the database (0x2096).
    eTarotResult NpcOffer(std::uint32_t offeringId, cSQLPort& posts);
    // NM_TAROT 29: back to IDLE (24); the fortune's influences asked of the database (0x2097).
    eTarotResult NpcFinish(cSQLPort& posts);

    // ---- Reader (TarotStall.cpp) ----
    // NM_TAROT 10: STOP with sub-state 1; the others are told (12).
    eTarotSeekerResult Prepare();
    // NM_TAROT 13: the stall opens (14 to the reader, 15 to the others).
    eTarotOpenResult Open(const char16_t (&message)[TAROT_MESSAGE_UNITS], std::uint32_t price);
    // NM_TAROT 18: the stall closes, unless a seeker is being read (3, then 4 to a second close).
    eTarotCloseResult Close();
    // Back to IDLE, every seeker still attached sent away (3 with 1), the answer 19 with `code` and the others told.
    void LeaveTarotState(eTarotCloseResult code);
    // The character dies, is pushed or logs out (or moves channel): it leaves its stall at once, its own state
    // left to the caller. A reader sends its seekers away (3 with 1), a reading under way ending with what was
    // paid, and the others are told (20); a seeker frees its place, its reader told (17) when it was being read.
    void LeaveStall();
    // The seekers attached: those still waiting or being read by this reader.
    std::vector<std::uint32_t> Audience();
    // One of them has paid and is being read.
    bool IsReading();

    // ---- Seeker (TarotStall.cpp) ----
    // NM_TAROT 0: joins the reader's audience (1 with the reader's deck view).
    eTarotSeekerResult Ask(std::uint32_t readerIdx);
    // NM_TAROT 2: leaves the audience (3).
    eTarotSeekerResult Cancel();
    // NM_TAROT 4: pays the reader (0x20A4); its answer shows the cards (5).
    eTarotSeekerResult Pay(cSQLPort& posts);
    // NM_TAROT 6: the spread of the seeker's offering (0x2094).
    eTarotSeekerResult Offer(std::uint32_t offeringId, cSQLPort& posts);
    // NM_TAROT 8: leaves the reader; the fortune's influences asked of the database (0x2095).
    eTarotSeekerResult Finish(cSQLPort& posts);
    // 0x20A4's answer, the reader's side (null: the reader left) and then the seeker's (null: the seeker's
    // connection has gone). A stored payment pays the reader and shows the seeker its cards; a failed one gives
    // both their own back.
    static void Paid(const sTarotPayRecord& record, bool stored, cPlayer* reader, cPlayer* seeker);

    // The database's spread: shown on `protocol` and its fortune kept for the finish.
    void Spread(const sTarotSpreadRecord& spread, std::uint8_t protocol);
    // The fortune's influences given, then `protocol` answered with 0.
    void Grant(const sTarotResultRecord& granted, std::uint8_t protocol, bool shortLine);

private:
    bool IsSeated(std::uint8_t stopState) const;
    // In the window of a tarot NPC of the tutorial map: its tarot record, else none.
    const NpcFuncRecord* NpcTarot() const;
    // The seeker's reader, when it is still in the world.
    cPlayer* Reader(const TarotReading& reading) const;
    // Leaves the reader's audience; a seeker being read ends the reading and the reader is told (17).
    void LeaveReader(TarotReading& reading);
    // Every seeker still attached back to IDLE and told the reader closed (3 with 1).
    void ReleaseAudience();
    // The spread of the reading's offering posted as `Code`; the offering kept as chosen.
    template <std::uint32_t Code>
    eTarotResult PostSpread(TarotReading& reading, std::uint32_t offeringId, cSQLPort& posts);
    template <std::uint32_t Code>
    eTarotResult PostResult(const TarotReading& reading, cSQLPort& posts);

    cPlayer& mPlayer;
};
