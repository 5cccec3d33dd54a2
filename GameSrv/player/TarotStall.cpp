// The reader's stall and its seekers (Tarot.h).
#include <algorithm>
#include <cstring>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/Tarot.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Callers must test the result: it is null while there is no object manager, and a stored
// character index can outlive the character's stay in the world.
cPlayer* PlayerById(std::uint32_t characterIdx)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects ? objects->GetPlayer(characterIdx) : nullptr;
}

// Where a reader may prepare and a seeker ask from: standing free, no sub-state.
bool IsFree(const cPlayerStates& states)
{
    switch (states.GetState())
    {
    case eOBJECT_STATE_IDLE:
    case eOBJECT_STATE_MOVE:
    case ePLAYER_STATE_SITDOWN:
    case ePLAYER_STATE_ITEMPICK: return states.GetStopState() == eSTOP_NONE;
    default: return false;
    }
}

// Copies the whole name field, sizeof(to) bytes, whatever the name's length, so the record's field
// must hold at least CHARACTER_NAME_UNITS units. Taking the array by reference keeps sizeof the
// size of the array and not of a pointer.
void CopyName(char16_t (&to)[CHARACTER_NAME_UNITS], const cPlayer& player)
{
    std::memcpy(to, player.Character().GetCharacterRecord().name, sizeof(to));
}

// The first bag record of the reader's reading item that no request is changing.
TB_INVENTORY* ReadingItem(cPlayer& reader)
{
    // The caps decide slot by slot what counts as bag for this reader; an index outside it is
    // skipped and does not end the search.
    const InventoryCaps caps = reader.Inventory().Caps();
    for (std::uint32_t slot = inventory::BAG_FIRST; slot < inventory::SLOTS; ++slot)
    {
        if (!caps.IsBagIndex(slot))
            continue;
        TB_INVENTORY* record = reader.Inventory().Slot(slot);
        // A stack marked in use or waiting for an answer is passed over, but a second stack of the
        // same item can still serve. When none is left the result is null and Pay answers Full.
        if (IsInventorySlotUsed(record) && record->itemId == static_cast<std::int32_t>(TAROT_READING_ITEMS[0]) &&
            record->useMark == 0 && !reader.Items().IsPending(static_cast<std::uint16_t>(slot)))
            return record;
    }
    return nullptr;
}
} // namespace

// Looks the reader up afresh on every call, because the index kept in a reading says nothing about
// the stall's present state. Null for index 0, for a reader not found and for one whose stall is
// not open; a reader who has only prepared counts as not open.
cPlayer* cTarot::Reader(const TarotReading& reading) const
{
    cPlayer* reader = reading.reader != 0 ? PlayerById(reading.reader) : nullptr;
    return reader && reader->States().GetState() == eOBJECT_STATE_STOP &&
                   reader->States().GetStopState() == eSTOP_TAROT_OPEN
               ? reader
               : nullptr;
}

// Prunes the stall's own list in place, then returns a copy, so a caller can walk the result while
// the list itself changes, as ReleaseAudience does.
std::vector<std::uint32_t> cTarot::Audience()
{
    cTarotReadings& readings = TarotReadings();
    std::vector<std::uint32_t>& audience = readings.StallOf(mPlayer.GetCharacterIdx()).audience;
    // A seeker that logged out or changed its state is no longer attached.
    std::erase_if(audience, [&](std::uint32_t id) {
        const cPlayer* seeker = PlayerById(id);
        const std::uint8_t sub = seeker ? seeker->States().GetStopState() : std::uint8_t{eSTOP_NONE};
        // The sub-state alone is not enough: a seeker that left this stall and now waits at
        // another still has eSTOP_TAROT_WAIT, and only the reader index in its reading shows that
        // it belongs elsewhere.
        return !seeker || (sub != eSTOP_TAROT_WAIT && sub != eSTOP_TAROT_READ) ||
               readings.Of(id).reader != mPlayer.GetCharacterIdx();
    });
    return audience;
}

// True from the moment Pay posts its request, not from the database's answer, because Pay already
// puts the seeker in eSTOP_TAROT_READ. It turns false again if Paid sends that seeker back to
// waiting.
bool cTarot::IsReading()
{
    const std::vector<std::uint32_t> audience = Audience();
    return std::any_of(audience.begin(), audience.end(), [](std::uint32_t id) {
        const cPlayer* seeker = PlayerById(id);
        return seeker && seeker->States().GetStopState() == eSTOP_TAROT_READ;
    });
}

// First step of a stall: the reader is stopped and marked as preparing, while deck, offerings and
// price are looked at only in Open. The audience and the closing flag of an earlier stall are
// cleared; its reading counters are kept.
eTarotSeekerResult cTarot::Prepare()
{
    cPlayerStates& states = mPlayer.States();
    if (!IsFree(states) || !states.ChangeState(eOBJECT_STATE_STOP, 0))
        return eTarotSeekerResult::Refused;
    // Set only after the change to the stopped state was accepted, so a refused Prepare leaves the
    // sub-state as it was.
    states.SetStopState(eSTOP_TAROT_READER);
    TarotStall& stall = TarotReadings().StallOf(mPlayer.GetCharacterIdx());
    stall.audience.clear();
    stall.closing = false;
    const MsgTarotObject notice{{NM_TAROT, NM_TAROT_READER_PREPARED}, mPlayer.GetObjectId()};
    mPlayer.SendAroundExcept(&notice, sizeof(notice));
    return eTarotSeekerResult::Done;
}

// Runs its checks in a fixed order and answers with the first that fails. Nothing is written
// before the last one passes, so a refused Open leaves the reader prepared and free to try again
// with another price or deck.
eTarotOpenResult cTarot::Open(const char16_t (&message)[TAROT_MESSAGE_UNITS], std::uint32_t price)
{
    const cItemManager* items = ITEMMANAGER;
    if (!IsSeated(eSTOP_TAROT_READER) || !items)
        return eTarotOpenResult::NotPrepared;
    const cTarotDeck deck(mPlayer.Inventory(), *items);
    TarotCards cards;
    if (!deck.Cards(0, cards))
        return eTarotOpenResult::NoDeck;
    if (deck.Offerings(0).empty())
        return eTarotOpenResult::NoOffering;
    if (!mPlayer.Inventory().HaveItem(TAROT_READING_ITEMS[0]))
        return eTarotOpenResult::NoReadingItem;
    if (price > TAROT_PRICE_CAP)
        return eTarotOpenResult::PriceTooHigh;
    // Holds for the purse as it is now. The reader's money can grow while the stall is open, so
    // Ask and Pay test the price again.
    if (!mPlayer.Purse().CanAddMoney(price))
        return eTarotOpenResult::MoneyCap;
    TarotStall& stall = TarotReadings().StallOf(mPlayer.GetCharacterIdx());
    std::memcpy(stall.message, message, sizeof(stall.message));
    // The text may fill all its units without a terminator; the last unit is given up for one.
    // Everything sent below is copied from the stored text, not from the argument, so it carries
    // the terminator too.
    stall.message[TAROT_MESSAGE_UNITS - 1] = 0;
    stall.price = price;
    mPlayer.States().SetStopState(eSTOP_TAROT_OPEN);
    mPlayer.Sight().SetTarotText(stall.message);
    MsgTarotOpened opened{};
    opened.head = {NM_TAROT, NM_TAROT_READER_OPENED};
    std::memcpy(opened.message, stall.message, sizeof(opened.message));
    opened.price = price;
    opened.readingsDone = stall.readingsDone;
    mPlayer.SendSelf(&opened, sizeof(opened));
    MsgObjectBoard board{{NM_TAROT, NM_TAROT_BOARD}, mPlayer.GetObjectId(), {}};
    std::memcpy(board.text, stall.message, sizeof(board.text));
    mPlayer.SendAroundExcept(&board, sizeof(board));
    return eTarotOpenResult::Done;
}

// Closes at once when nobody is reading. During a reading it only flips a wish to close: the first
// call sets it and answers Reading, a second withdraws it and answers ClosingAgain. LeaveReader
// acts on the wish when the reading seeker goes.
eTarotCloseResult cTarot::Close()
{
    const std::uint8_t sub = mPlayer.States().GetStopState();
    if (mPlayer.States().GetState() != eOBJECT_STATE_STOP || (sub != eSTOP_TAROT_READER && sub != eSTOP_TAROT_OPEN))
        return eTarotCloseResult::NotOpen;
    TarotStall& stall = TarotReadings().StallOf(mPlayer.GetCharacterIdx());
    if (IsReading())
    {
        stall.closing = !stall.closing;
        return stall.closing ? eTarotCloseResult::Reading : eTarotCloseResult::ClosingAgain;
    }
    LeaveTarotState(eTarotCloseResult::Done);
    return eTarotCloseResult::Done;
}

// Sends waiting and reading seekers back to idle and tells each of them. The reader's own state is
// left to the caller. The paying and held fields stay untouched, so Paid can still settle a
// payment in flight.
void cTarot::ReleaseAudience()
{
    cTarotReadings& readings = TarotReadings();
    for (const std::uint32_t id : Audience())
    {
        cPlayer* seeker = PlayerById(id);
        if (!seeker)
            continue;
        // With the index at 0, Paid no longer matches this seeker to the stall and shows it no
        // cards.
        readings.Of(id).reader = 0;
        seeker->States().ChangeState(eOBJECT_STATE_IDLE, 0);
        const MsgResult sent{{NM_TAROT, NM_TAROT_SEEKER_LEFT}, 1};
        seeker->SendSelf(&sent, sizeof(sent));
    }
    TarotStall& stall = readings.StallOf(mPlayer.GetCharacterIdx());
    stall.audience.clear();
    stall.closing = false;
}

// Ends the stall of a reader who stays in the world. It is reached from Close, or from LeaveReader
// on behalf of a reader whose close had to wait for the reading to end.
void cTarot::LeaveTarotState(eTarotCloseResult code)
{
    ReleaseAudience();
    mPlayer.States().ChangeState(eOBJECT_STATE_IDLE, 0);
    const MsgResult answer{{NM_TAROT, NM_TAROT_READER_CLOSED}, static_cast<std::uint32_t>(code)};
    mPlayer.SendSelf(&answer, sizeof(answer));
    const MsgTarotObject notice{{NM_TAROT, NM_TAROT_READER_LEFT}, mPlayer.GetObjectId()};
    mPlayer.SendAroundExcept(&notice, sizeof(notice));
}

// Detaches the character from a stall on either side, as reader or as seeker, without changing its
// own state or answering it. It must run while the stopped state and its sub-state are still set,
// since they tell which side to undo; afterwards it does nothing.
void cTarot::LeaveStall()
{
    if (mPlayer.States().GetState() != eOBJECT_STATE_STOP)
        return;
    switch (mPlayer.States().GetStopState())
    {
    case eSTOP_TAROT_READER:
    case eSTOP_TAROT_OPEN:
    {
        ReleaseAudience();
        const MsgTarotObject notice{{NM_TAROT, NM_TAROT_READER_LEFT}, mPlayer.GetObjectId()};
        mPlayer.SendAroundExcept(&notice, sizeof(notice));
        break;
    }
    case eSTOP_TAROT_WAIT:
    case eSTOP_TAROT_READ:
        // A payment in flight keeps what the purse holds for it until its answer settles it.
        LeaveReader(TarotReadings().Of(mPlayer.GetCharacterIdx()));
        break;
    default: break;
    }
}

eTarotSeekerResult cTarot::Ask(std::uint32_t readerIdx)
{
    const cItemManager* items = ITEMMANAGER;
    cPlayerStates& states = mPlayer.States();
    // A payment still in flight from a stall left meanwhile settles first: its hold is kept with the reading.
    if (!items || states.IsRequestRejection() || !IsFree(states) || states.IsBusy(PlayerNow()) ||
        TarotReadings().Of(mPlayer.GetCharacterIdx()).paying)
        return eTarotSeekerResult::Refused;
    // Reader takes a reading, so a temporary one carrying just the index gives Ask the same
    // open-stall test that Pay uses. The character's own index is turned away before the lookup.
    TarotReading probe;
    probe.reader = readerIdx;
    cPlayer* reader = readerIdx != mPlayer.GetCharacterIdx() ? Reader(probe) : nullptr;
    if (!reader)
        return eTarotSeekerResult::NoReader;
    cTarot readerSide(*reader);
    TarotStall& stall = TarotReadings().StallOf(readerIdx);
    if (!reader->Purse().CanAddMoney(stall.price))
        return eTarotSeekerResult::NoMoney;
    if (readerSide.IsReading())
        return eTarotSeekerResult::ReaderBusy;
    // Counted after pruning, so seekers who have gone take up no place.
    if (readerSide.Audience().size() >= TAROT_AUDIENCE)
        return eTarotSeekerResult::Full;
    const cTarotDeck deck(mPlayer.Inventory(), *items);
    TarotReading reading;
    if (!deck.Cards(0, reading.cards))
        return eTarotSeekerResult::Refused;
    reading.offerings = deck.Offerings(0);
    // The state change comes last in the condition because it is the only part with an effect:
    // without offerings it is not tried and the seeker stays as it was. Past this line nothing
    // refuses any more.
    if (reading.offerings.empty() || !states.ChangeState(eOBJECT_STATE_STOP, 0))
        return eTarotSeekerResult::Refused;
    states.SetStopState(eSTOP_TAROT_WAIT);
    reading.reader = readerIdx;
    stall.audience.push_back(mPlayer.GetCharacterIdx());
    MsgTarotJoined joined{};
    joined.head = {NM_TAROT, NM_TAROT_SEEKER_JOINED};
    std::copy(reading.cards.begin(), reading.cards.end(), joined.cards);
    // Offerings beyond TAROT_OFFERINGS stay in the reading but are not sent; entries without an
    // offering keep the zero from the initialisation.
    for (std::size_t n = 0; n < reading.offerings.size() && n < TAROT_OFFERINGS; ++n)
        joined.offerings[n] = reading.offerings[n].itemId;
    CopyName(joined.readerName, *reader);
    std::memcpy(joined.message, stall.message, sizeof(joined.message));
    joined.price = stall.price;
    // Replaces the former reading whole, paying and held included, which would lose a hold in
    // flight had the check at the top not refused it.
    TarotReadings().Of(mPlayer.GetCharacterIdx()) = reading;
    mPlayer.SendSelf(&joined, sizeof(joined));
    return eTarotSeekerResult::Done;
}

// Takes the seeker off the stall's list and cuts the link to the reader. Call it before changing
// the seeker's state: the sub-state decides whether the reader hears of it, as a seeker who was
// only waiting leaves without notice.
void cTarot::LeaveReader(TarotReading& reading)
{
    const bool read = mPlayer.States().GetStopState() == eSTOP_TAROT_READ;
    cPlayer* reader = reading.reader != 0 ? PlayerById(reading.reader) : nullptr;
    if (reader)
    {
        TarotStall& stall = TarotReadings().StallOf(reading.reader);
        // Must come before the close below, whose ReleaseAudience would otherwise find this seeker
        // still attached and release it a second time.
        std::erase(stall.audience, mPlayer.GetCharacterIdx());
        if (read)
        {
            MsgTarotSeekerGone gone{};
            gone.head = {NM_TAROT, NM_TAROT_READER_SEEKER_GONE};
            CopyName(gone.seekerName, mPlayer);
            reader->SendSelf(&gone, sizeof(gone));
            // A close that met the reading closes now.
            if (stall.closing)
                cTarot(*reader).LeaveTarotState(eTarotCloseResult::Done);
        }
    }
    reading.reader = 0;
}

eTarotSeekerResult cTarot::Cancel()
{
    cPlayerStates& states = mPlayer.States();
    const std::uint8_t sub = states.GetStopState();
    TarotReading& reading = TarotReadings().Of(mPlayer.GetCharacterIdx());
    // A payment in flight settles first.
    if ((sub != eSTOP_TAROT_WAIT && sub != eSTOP_TAROT_READ) || states.GetState() == eOBJECT_STATE_DIE ||
        reading.paying)
        return eTarotSeekerResult::NoReader;
    LeaveReader(reading);
    states.ChangeState(eOBJECT_STATE_IDLE, 0);
    return eTarotSeekerResult::Done;
}

// Reserves both sides in memory, then leaves the outcome to Paid: the seeker's price is held in
// the purse and one unit of the reader's item is taken as the request is posted. The seeker's
// reading and sub-state change only once the request is on its way.
eTarotSeekerResult cTarot::Pay(cSQLPort& posts)
{
    if (!IsSeated(eSTOP_TAROT_WAIT))
        return eTarotSeekerResult::Refused;
    TarotReading& reading = TarotReadings().Of(mPlayer.GetCharacterIdx());
    cPlayer* reader = Reader(reading);
    if (!reader)
        return eTarotSeekerResult::NoReader;
    TarotStall& stall = TarotReadings().StallOf(reading.reader);
    TB_INVENTORY* item = ReadingItem(*reader);
    if (!item)
        return eTarotSeekerResult::Full;
    // Signed and wide so that it can be negated: a price of 5 becomes -5, where 32 unsigned bits
    // would give 4294967291.
    const std::int64_t price = stall.price;
    if (mPlayer.Purse().Money() < price)
        return eTarotSeekerResult::NoMoney;
    if (!reader->Purse().CanAddMoney(price) || cTarot(*reader).IsReading())
        return eTarotSeekerResult::ReaderBusy;
    sTarotPayRecord request{};
    request.readerIdx = static_cast<std::int32_t>(reading.reader);
    request.seekerIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
    request.price = stall.price;
    request.reading = *item;
    request.result = -1;
    const auto slot = static_cast<std::uint16_t>(item->slot);
    TB_INVENTORY left = *item;
    left.count = static_cast<std::int16_t>(left.count - 1);
    // A stack of 3 becomes 2, while a stack of 1 becomes an empty record, not a stack with count
    // 0. The request above carries the row with its count before this.
    const cItemLedger::SlotContent after[] = {{slot, left.count == 0 ? TB_INVENTORY{} : left}};
    if (!mPlayer.Purse().Hold(-price))
        return eTarotSeekerResult::NoMoney;
    if (!reader->Inventory().Change(reader->Items(), after,
                                    [&] { return posts.Post<SQL_GAME_PROCESS_TAROT_PAY>(request); }))
    {
        // The money was held first, so a request that did not go out has to undo that hold, with
        // the same negative amount.
        mPlayer.Purse().GiveBack(-price);
        return eTarotSeekerResult::Refused;
    }
    reading.paying = true;
    // Kept with the reading so that Paid gives back exactly what was held, whatever has become of
    // the stall by then.
    reading.held = -price;
    stall.paySlot = slot;
    mPlayer.States().SetStopState(eSTOP_TAROT_READ);
    return eTarotSeekerResult::Done;
}

// Settles both sides of a payment when the database has answered. Either player may be null
// because it left meanwhile, so each side is handled without needing the other.
void cTarot::Paid(const sTarotPayRecord& record, bool stored, cPlayer* reader, cPlayer* seeker)
{
    cTarotReadings& readings = TarotReadings();
    const auto readerIdx = static_cast<std::uint32_t>(record.readerIdx);
    if (reader)
    {
        TarotStall& stall = readings.StallOf(readerIdx);
        const std::uint16_t slots[] = {stall.paySlot};
        if (!stored)
            reader->Inventory().Restore(reader->Items(), slots);
        else
        {
            TB_INVENTORY row = record.reading;
            const cItemLedger::SlotContent kept[] = {{stall.paySlot, row.count < 1 ? TB_INVENTORY{} : row}};
            reader->Inventory().Apply(reader->Items(), kept);
            const std::int64_t paid = reader->Purse().AddMoney(
                readerIdx, {eOBJECTTYPE_PLAYER, static_cast<std::uint32_t>(record.seekerIdx)}, record.price, nullptr,
                reader->MoneyNotices());
            if (paid != record.price)
                cServerLog::WriteLog("Error - SQL_GAME_PROCESS_TAROT_PAY CharacterIdx(=%d), AddMoney(=%u) != "
                                     "ResultMoney(=%lld).",
                                     record.readerIdx, record.price, static_cast<long long>(paid));
            // The database counts up to the same bound (GP_TAROT_PAY).
            if (stall.readingsSinceEntry < UINT16_MAX)
                ++stall.readingsSinceEntry;
            if (stall.readingsDone < UINT16_MAX)
                ++stall.readingsDone;
            // A reader who has closed the stall since still gets the money and the counts, but no
            // notice.
            if (reader->States().GetStopState() == eSTOP_TAROT_OPEN)
            {
                MsgTarotPaid notice{};
                notice.head = {NM_TAROT, NM_TAROT_READER_PAID};
                if (seeker)
                    CopyName(notice.seekerName, *seeker);
                notice.readingsSinceEntry = stall.readingsSinceEntry;
                notice.readingsDone = stall.readingsDone;
                reader->SendSelf(&notice, sizeof(notice));
            }
        }
    }
    else if (stored)
        cServerLog::WriteLog("SQL_GAME_PROCESS_TAROT_PAY reader CharacterIdx(=%d) has left: Money(=%u) from "
                             "SeekerIdx(=%d)",
                             record.readerIdx, record.price, record.seekerIdx);
    if (!seeker)
        return;
    TarotReading& reading = readings.Of(seeker->GetCharacterIdx());
    // Copied out before the field is cleared, because the refusal gives it back and the success
    // reports it.
    const std::int64_t held = reading.held;
    reading.paying = false;
    reading.held = 0;
    if (!stored)
    {
        seeker->Purse().GiveBack(held);
        // Only a seeker still seated at the reading goes back to waiting, from where it can pay
        // again; one who has left keeps its present state.
        if (seeker->States().GetStopState() == eSTOP_TAROT_READ)
            seeker->States().SetStopState(eSTOP_TAROT_WAIT);
        const MsgResult refused{{NM_TAROT, NM_TAROT_SEEKER_CARDS}, static_cast<std::uint32_t>(eTarotSeekerResult::Refused)};
        seeker->SendSelf(&refused, sizeof(refused));
        return;
    }
    // Nothing is debited here, since Pay already took the price as a hold. The notice tells the
    // resulting sum and the change, -100 for a price of 100.
    const std::uint32_t money = seeker->Purse().Money();
    seeker->MoneyNotices().Notice(
        MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_MONEY}, money, eOBJECTTYPE_PLAYER, static_cast<std::int32_t>(held)});
    // A seeker who left the stall meanwhile has paid once and is shown nothing more.
    if (reading.reader != readerIdx || seeker->States().GetStopState() != eSTOP_TAROT_READ)
        return;
    // The order is drawn only after the payment is stored and stays in the reading that Offer and
    // Finish pass on. The seeker is sent just the first TAROT_DRAWN cards of it.
    cTarotDeck::Shuffle(reading.cards, readings.Random());
    MsgTarotSeekerCards cards{};
    cards.head = {NM_TAROT, NM_TAROT_SEEKER_CARDS};
    std::copy(reading.cards.begin(), reading.cards.begin() + TAROT_DRAWN, cards.cards);
    if (reader)
        CopyName(cards.readerName, *reader);
    cards.price = record.price;
    seeker->SendSelf(&cards, sizeof(cards));
}

// Possible only between a settled payment and Finish: the paying test covers the time in which the
// seeker is already in the reading sub-state but the database has not answered.
eTarotSeekerResult cTarot::Offer(std::uint32_t offeringId, cSQLPort& posts)
{
    TarotReading& reading = TarotReadings().Of(mPlayer.GetCharacterIdx());
    if (!IsSeated(eSTOP_TAROT_READ) || reading.paying)
        return eTarotSeekerResult::Refused;
    if (!Reader(reading))
        return eTarotSeekerResult::NoReader;
    return PostSpread<SQL_GAME_PROCESS_ITEM_SPREAD_VALUE>(reading, offeringId, posts) == eTarotResult::Done
               ? eTarotSeekerResult::Done
               : eTarotSeekerResult::Refused;
}

eTarotSeekerResult cTarot::Finish(cSQLPort& posts)
{
    cPlayerStates& states = mPlayer.States();
    TarotReading& reading = TarotReadings().Of(mPlayer.GetCharacterIdx());
    // Whether the seeker may become idle is asked before anything is posted, so no result goes out
    // for one who could not leave the stall afterwards.
    if (!IsSeated(eSTOP_TAROT_READ) || reading.paying || !states.IsChangeState(eOBJECT_STATE_IDLE, 0))
        return eTarotSeekerResult::Refused;
    if (!Reader(reading))
        return eTarotSeekerResult::NoReader;
    if (PostResult<SQL_GAME_PROCESS_ITEM_TAROT_RESULT>(reading, posts) != eTarotResult::Done)
        return eTarotSeekerResult::Refused;
    // Reached only once the result is posted; a failed post leaves the seeker seated and able to
    // try again. LeaveReader comes before the state change because it reads the sub-state.
    LeaveReader(reading);
    states.ChangeState(eOBJECT_STATE_IDLE, 0);
    return eTarotSeekerResult::Done;
}
