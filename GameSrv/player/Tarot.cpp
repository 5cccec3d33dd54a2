/*
 * Runs the reading a character does by itself and holds the database steps that the stall and NPC
 * readings share. SelfStart seats the player, SelfDeck stores a shuffled deck in the shared
 * cTarotReadings, SelfOffer posts the spread, and SelfFinish posts the result and lets the player
 * rise. Database answers come back through Spread, which keeps the fortune, and Grant, which gives
 * the influences. The steps rely on that order, since each reads from the stored reading what an
 * earlier one left there.
 */
#include "GameSrv/player/Tarot.h"

#include <algorithm>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerItemConsume.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/InfluencePort.h"

// One instance serves every cTarot, built on the first call. References into its maps survive the
// insertion of other characters, but a reference from Of dies with Forget for that character.
cTarotReadings& TarotReadings()
{
    static cTarotReadings readings;
    return readings;
}

void cTarotReadings::Enter(std::uint32_t characterIdx, std::uint16_t readingsDone)
{
    TarotStall& stall = mStalls[characterIdx];
    // Wipes message, price, audience and the closing flag left from an earlier stay; only the
    // stored total is put back.
    stall = TarotStall{};
    stall.readingsDone = readingsDone;
    mReadings.erase(characterIdx);
}

// Both halves are needed: the sub-state counts only while the main state is STOP.
bool cTarot::IsSeated(std::uint8_t stopState) const
{
    const cPlayerStates& states = mPlayer.States();
    return states.GetState() == eOBJECT_STATE_STOP && states.GetStopState() == stopState;
}

eTarotResult cTarot::SelfStart()
{
    cPlayerStates& states = mPlayer.States();
    // ChangeState stands last because it acts: a pending rejection or another sub-state refuses
    // before the player's state is touched.
    if (states.IsRequestRejection() || states.GetStopState() != eSTOP_NONE ||
        !states.ChangeState(eOBJECT_STATE_STOP, 0))
        return eTarotResult::Refused;
    states.SetStopState(eSTOP_TAROT_SELF);
    // An older reading is dropped so that its cards or fortune can't be carried into this sitting.
    TarotReadings().Forget(mPlayer.GetCharacterIdx());
    return eTarotResult::Done;
}

eTarotResult cTarot::SelfEnd()
{
    cPlayerStates& states = mPlayer.States();
    if (states.GetStopState() != eSTOP_TAROT_SELF || !states.ChangeState(eOBJECT_STATE_IDLE, 0))
        return eTarotResult::NoReadingItem;
    TarotReadings().Forget(mPlayer.GetCharacterIdx());
    return eTarotResult::Done;
}

eTarotResult cTarot::SelfDeck(std::uint8_t deck)
{
    const cItemManager* items = ITEMMANAGER;
    if (!items || mPlayer.States().IsBusy(PlayerNow()) || !IsSeated(eSTOP_TAROT_SELF))
        return eTarotResult::Refused;
    // Must come before the deck number indexes TAROT_READING_ITEMS.
    if (deck >= TAROT_DECKS)
        return eTarotResult::NoSuchDeck;
    if (!mPlayer.Inventory().HaveItem(TAROT_READING_ITEMS[deck]))
        return eTarotResult::NoReadingItem;
    // The deck and its offerings are checked before the reading item is used up, so an invalid
    // deck or one without offerings costs the player nothing.
    const cTarotDeck cards(mPlayer.Inventory(), *items);
    TarotReading reading;
    if (!cards.Cards(deck, reading.cards))
        return eTarotResult::Refused;
    reading.offerings = cards.Offerings(deck);
    if (reading.offerings.empty())
        return eTarotResult::NoOffering;
    if (!UseItemByIndex(mPlayer, TAROT_READING_ITEMS[deck], 1))
        return eTarotResult::Refused;
    cTarotReadings& readings = TarotReadings();
    cTarotDeck::Shuffle(reading.cards, readings.Random());
    // Replaces the whole reading, so an offering chosen or a fortune kept from an earlier deck
    // goes too.
    readings.Of(mPlayer.GetCharacterIdx()) = reading;
    const MsgTarotCards shown = cTarotDeck::Shown(NM_TAROT_SELF_CARDS, reading.cards);
    mPlayer.SendSelf(&shown, sizeof(shown));
    return eTarotResult::Done;
}

template <std::uint32_t Code>
eTarotResult cTarot::PostSpread(TarotReading& reading, std::uint32_t offeringId, cSQLPort& posts)
{
    const cItemManager* items = ITEMMANAGER;
    // The offering is looked up in the list taken when the cards were dealt, not in the inventory
    // as it is now.
    const auto offering = std::find_if(reading.offerings.begin(), reading.offerings.end(),
                                       [&](const TarotOffering& o) { return o.itemId == offeringId; });
    if (!items || offering == reading.offerings.end())
        return eTarotResult::Refused;
    sTarotSpreadRecord spread;
    std::uint32_t missing = 0;
    if (!cTarotDeck(mPlayer.Inventory(), *items)
             .Spread(reading.cards.data(), *offering, TarotReadings().Random(), spread, missing))
    {
        cServerLog::WriteLog("Error(%d,%d): TarotTutorialSeekerResult", mPlayer.GetCharacterIdx(), missing);
        return eTarotResult::Refused;
    }
    if (!posts.Post<Code>(spread, COMMONDB_TAROT_SPREAD))
        return eTarotResult::Refused;
    // Set only once the post is accepted, so a refused one leaves the previous choice standing.
    reading.chosen = offeringId;
    return eTarotResult::Done;
}

template <std::uint32_t Code>
eTarotResult cTarot::PostResult(const TarotReading& reading, cSQLPort& posts)
{
    // The influences go out empty; Grant reads them from the record that comes back.
    const sTarotResultRecord request{static_cast<std::int32_t>(reading.chosen),
                                     static_cast<std::int32_t>(reading.fortune), {}};
    return posts.Post<Code>(request, COMMONDB_TAROT_RESULT) ? eTarotResult::Done : eTarotResult::Refused;
}

eTarotResult cTarot::SelfOffer(std::uint32_t offeringId, cSQLPort& posts)
{
    if (!IsSeated(eSTOP_TAROT_SELF))
        return eTarotResult::Refused;
    return PostSpread<SQL_GAME_PROCESS_ITEM_SPREAD_VALUE3>(TarotReadings().Of(mPlayer.GetCharacterIdx()), offeringId,
                                                           posts);
}

eTarotResult cTarot::SelfFinish(cSQLPort& posts)
{
    cPlayerStates& states = mPlayer.States();
    if (!IsSeated(eSTOP_TAROT_SELF))
        return eTarotResult::Refused;
    cTarotReadings& readings = TarotReadings();
    const TarotReading reading = readings.Of(mPlayer.GetCharacterIdx());
    // Only asks whether the change is possible. The state changes after the post succeeds, so a
    // failed post leaves the player seated with the reading intact and the finish can be tried
    // again.
    if (!states.IsChangeState(eOBJECT_STATE_IDLE, 0))
        return eTarotResult::Refused;
    const eTarotResult posted = PostResult<SQL_GAME_PROCESS_ITEM_TAROT_RESULT3>(reading, posts);
    if (posted != eTarotResult::Done)
        return posted;
    states.ChangeState(eOBJECT_STATE_IDLE, 0);
    readings.Forget(mPlayer.GetCharacterIdx());
    return eTarotResult::Done;
}

void cTarot::Spread(const sTarotSpreadRecord& spread, std::uint8_t protocol)
{
    const MsgTarotSpread shown = TarotSpreadShown(protocol, spread);
    mPlayer.SendSelf(&shown, sizeof(shown));
    // PostResult later sends this total together with the chosen offering.
    TarotReadings().Of(mPlayer.GetCharacterIdx()).fortune = static_cast<std::uint32_t>(spread.total);
}

void cTarot::Grant(const sTarotResultRecord& granted, std::uint8_t protocol, bool shortLine)
{
    cInfluencePort* influences = INFLUENCEPORT;
    for (const std::uint32_t influence : granted.influences)
    {
        // Zero marks an unused place in the record.
        if (influence == 0)
            continue;
        // An influence that can't be added, or a missing port, is logged and the loop goes on; the
        // client is still answered with 0.
        if (influences && influences->AddInfluence(&mPlayer, influence))
            continue;
        if (shortLine)
            cServerLog::WriteLog("Error(%d): mpSkillManager->AddItemInfluence", influence);
        else
            cServerLog::WriteLog("Error(%d): mpSkillManager->AddItemInfluence [itemIndex:%d][value:%d]", influence,
                                 granted.offeringIdx, granted.value);
    }
    const MsgResult answer{{NM_TAROT, protocol}, 0};
    mPlayer.SendSelf(&answer, sizeof(answer));
}

// The stall's seekers and the NPC's reading post through the same steps (TarotStall.cpp, TarotNpc.cpp).
template eTarotResult cTarot::PostSpread<SQL_GAME_PROCESS_ITEM_SPREAD_VALUE>(TarotReading&, std::uint32_t, cSQLPort&);
// The template bodies live in this file, so the codes used by other files must be instantiated
// here or they won't link. SelfOffer and SelfFinish instantiate their own codes by use.
template eTarotResult cTarot::PostResult<SQL_GAME_PROCESS_ITEM_TAROT_RESULT>(const TarotReading&, cSQLPort&);
template eTarotResult cTarot::PostSpread<SQL_GAME_PROCESS_ITEM_SPREAD_VALUE2>(TarotReading&, std::uint32_t, cSQLPort&);
template eTarotResult cTarot::PostResult<SQL_GAME_PROCESS_ITEM_TAROT_RESULT2>(const TarotReading&, cSQLPort&);
