// The item exchange through the real programs: two characters standing side by side trade a sword for 1,000 money
// and both own what the trade gave after the world server restarts; and an exchange confirmed while the same item is
// being moved leaves the two characters' money and items in the database as they were, all told.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/ExchangeProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"
#include "common/tests/WaitUntil.h"

namespace
{
// Trades between two clients connected to the running server programs, then compares what the
// clients were told with rows read straight from the game database. A trade follows a fixed path:
// Open, the offers, LockBoth, then a confirm from each side; the first confirm is answered with 3
// and the second completes the trade and sends both sides the finished message. Items are followed
// by their inventory row id, which is the same number on the wire and in the database. Count is
// taken before and after a trade, so anything created or lost shows as a difference.
constexpr float SPOT_X = 5700.0f;
constexpr float SPOT_Y = 5800.0f;
// A new character's bag: a sword in slot 33, armour in 34, five potions in 35.
constexpr std::uint16_t SWORD_SLOT = 33;

class ExchangeRun : public WorldProgramsRun
{
protected:
    // The restart test waits for a log line that names this channel as CH(03), so the two must
    // change together.
    ExchangeRun()
    {
        mChannel = 3;
        mAccountLevels = {{"a", 3}, {"b", 3}};
    }

    // Position and money are written to the database in the callback, so the purse the server
    // checks offers against is the one given here. A failed ASSERT inside the lambda leaves only
    // the lambda; callers check the returned bot themselves.
    InWorld Enter(const std::string& suffix, const std::u16string& name, std::uint32_t money, float x)
    {
        return EnteredWorld(suffix, TaggedName(name), mChannel, [&](std::int32_t character) {
            PlaceCharacter(character, 1, x, SPOT_Y);
            cTestConnection gameDb{"NYRA_GAMEDB"};
            ASSERT_TRUE(gameDb.Connected());
            Execute(gameDb, "UPDATE TB_CHARACTER SET money = " + std::to_string(money) +
                                " WHERE character_idx = " + std::to_string(character));
        });
    }

    // Gives nullopt both when no frame came and when it holds no MsgResult, so either case fails a
    // comparison with a code.
    static std::optional<std::uint32_t> Result(cWorldClient& client, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, NM_ITEM, protocol);
        const auto reply = frame ? RecordAt<MsgResult>(*frame, 0) : std::nullopt;
        if (!reply)
            return std::nullopt;
        const std::uint32_t code = reply->result;
        return code;
    }

    // The codes of NM_ITEM results of the two protocols, whichever comes first.
    static std::map<std::uint8_t, std::uint32_t> Results(cWorldClient& client, std::uint8_t first, std::uint8_t second)
    {
        std::map<std::uint8_t, std::uint32_t> codes;
        // Reads until both protocols have been seen or nothing more comes. Waiting for one and
        // then the other would depend on which reply the server sends first. Other frames read on
        // the way are dropped, and a missing reply leaves a smaller map, which fails the caller's
        // comparison.
        while (codes.size() < 2)
        {
            const auto frame = client.Read();
            if (!frame)
                break;
            const auto reply = RecordAt<MsgResult>(*frame, 0);
            // Protocol numbers are compared only after the category, since they have meaning only
            // within NM_ITEM.
            if (frame->header.tos == TOS_SERVER_MESSAGE && reply && reply->head.category == NM_ITEM &&
                (reply->head.protocol == first || reply->head.protocol == second))
            {
                const std::uint8_t protocol = reply->head.protocol;
                const std::uint32_t code = reply->result;
                // emplace keeps the first code of a protocol, so a repeated reply neither replaces
                // it nor counts towards the two.
                codes.emplace(protocol, code);
            }
        }
        return codes;
    }

    // The records of NM_ITEM 44, or none.
    static std::optional<std::vector<ItemWireRecord>> Done(cWorldClient& client)
    {
        const auto frame = chat::AwaitFrame(client, NM_ITEM, NM_ITEM_EXCHANGE_DONE);
        const auto head = frame ? RecordAt<MsgExchangeDone>(*frame, 0) : std::nullopt;
        // The same protocol also carries the waiting reply, code 3, so a non-zero result is not a
        // finished trade. The size must match the count exactly, which keeps the copy below inside
        // the payload. An empty list is a valid outcome, distinct from nullopt: that side received
        // no items.
        if (!head || head->result != 0 ||
            frame->payload.size() != sizeof(MsgExchangeDone) + head->count * sizeof(ItemWireRecord))
            return std::nullopt;
        std::vector<ItemWireRecord> records(head->count);
        if (!records.empty())
            std::memcpy(records.data(), frame->payload.data() + sizeof(MsgExchangeDone),
                        records.size() * sizeof(ItemWireRecord));
        return records;
    }

    // `asker` asks the other character, which accepts: both exchanges open.
    static void Open(cWorldClient& asker, cWorldClient& asked, std::int32_t askedId, std::int32_t askerId)
    {
        // The ids come in the opposite order to the clients: the asked character's first, then the
        // asker's.
        ASSERT_TRUE(asker.Send(MsgExchangeAskReq{{NM_ITEM, NM_ITEM_EXCHANGE_ASK_REQ}, eOBJECTTYPE_PLAYER,
                                                 static_cast<std::uint32_t>(askedId)}));
        ASSERT_EQ(Result(asker, NM_ITEM_EXCHANGE_ASK), 0u);
        const auto frame = chat::AwaitFrame(asked, NM_ITEM, NM_ITEM_EXCHANGE_ASK);
        const auto asking = frame ? RecordAt<MsgExchangeAsked>(*frame, 0) : std::nullopt;
        ASSERT_TRUE(asking);
        const std::uint32_t code = asking->code, id = asking->askerId; // copied out of the packed record
        EXPECT_EQ(code, EXCHANGE_ASKED_CODE);
        EXPECT_EQ(id, static_cast<std::uint32_t>(askerId));
        ASSERT_TRUE(asked.Send(MsgExchangeAnswerReq{{NM_ITEM, NM_ITEM_EXCHANGE_ANSWER_REQ}, 0}));
        ASSERT_EQ(Result(asked, NM_ITEM_EXCHANGE_ANSWER_RESULT), 0u);
        ASSERT_EQ(Result(asker, NM_ITEM_EXCHANGE_ANSWERED), 0u);
    }

    static void OfferItem(cWorldClient& client, cWorldClient& partner, std::uint16_t slot)
    {
        // The 0 marks an item offer; a money offer goes out under the same protocol with 1.
        ASSERT_TRUE(client.Send(MsgExchangeAddReq{{NM_ITEM, NM_ITEM_EXCHANGE_ADD_REQ}, 0, slot}));
        ASSERT_EQ(Result(client, NM_ITEM_EXCHANGE_ADD_RESULT), 0u);
        const auto frame = chat::AwaitFrame(partner, NM_ITEM, NM_ITEM_EXCHANGE_ADDED);
        const auto added = frame ? RecordAt<MsgExchangeAdded>(*frame, 0) : std::nullopt;
        ASSERT_TRUE(added);
        const std::uint8_t kind = added->kind;
        // The partner is shown the item under the slot it has in the giver's bag, not one of the
        // partner's own.
        const std::uint16_t at = added->item.slot;
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(at, slot);
    }

    static void OfferMoney(cWorldClient& client, cWorldClient& partner, std::uint32_t money)
    {
        ASSERT_TRUE(client.Send(MsgExchangeMoneyReq{{NM_ITEM, NM_ITEM_EXCHANGE_ADD_REQ}, 1, money}));
        ASSERT_EQ(Result(client, NM_ITEM_EXCHANGE_ADD_RESULT), 0u);
        const auto frame = chat::AwaitFrame(partner, NM_ITEM, NM_ITEM_EXCHANGE_ADDED);
        const auto added = frame ? RecordAt<MsgExchangeAdded>(*frame, 0) : std::nullopt;
        ASSERT_TRUE(added);
        std::uint32_t sum = 0;
        // For money the sum takes the first four bytes of the item field, so it is copied out as
        // raw bytes.
        std::memcpy(&sum, &added->item, sizeof(sum));
        EXPECT_EQ(sum, money);
    }

    // Each lock is answered to its sender with 0 and announced to the other side under the same
    // protocol. Both messages are read before the second side locks, so each client's reply and
    // notice are told apart by order: a reads 0 and then the notice, b the notice and then 0.
    static void LockBoth(cWorldClient& a, cWorldClient& b)
    {
        for (cWorldClient* side : {&a, &b})
        {
            cWorldClient& other = side == &a ? b : a;
            ASSERT_TRUE(side->Send(MsgHead{NM_ITEM, NM_ITEM_EXCHANGE_LOCK_REQ}));
            ASSERT_EQ(Result(*side, NM_ITEM_EXCHANGE_LOCK_RESULT), 0u);
            ASSERT_EQ(Result(other, NM_ITEM_EXCHANGE_LOCK_RESULT), EXCHANGE_PARTNER_NOTICE);
        }
    }

    // The bag's wire records of NM_ITEM 0.
    static std::vector<ItemWireRecord> Bag(cWorldClient& client)
    {
        const auto bag = chat::AwaitFrame(client, NM_ITEM, NM_ITEM_INVENTORY);
        const auto head = bag ? RecordAt<MsgInventory>(*bag, 0) : std::nullopt;
        // A missing or wrongly sized message gives an empty list, so a search for an item in it
        // finds nothing.
        if (!head || bag->payload.size() != sizeof(MsgInventory) + head->count * sizeof(ItemWireRecord))
            return {};
        std::vector<ItemWireRecord> items(head->count);
        std::memcpy(items.data(), bag->payload.data() + sizeof(MsgInventory), items.size() * sizeof(ItemWireRecord));
        return items;
    }

    // The two characters' money, rows and units, all told.
    struct Totals
    {
        // A trade may shift these between the two characters but must not change the sums. A
        // duplicated item would raise rows and units, and money paid out but not taken would raise
        // money.
        long long money, rows, units;
        bool operator==(const Totals&) const = default;
    };
    static Totals Count(cTestConnection& db, std::int32_t a, std::int32_t b)
    {
        const std::string both = " WHERE character_idx IN (" + std::to_string(a) + ", " + std::to_string(b) + ")";
        // Unlike RowAt, these queries do not filter on item_count, so a row left with no units
        // still counts as a row.
        return {QueryNumber(db, "SELECT SUM(money) FROM TB_CHARACTER" + both),
                QueryNumber(db, "SELECT COUNT(*) FROM TB_INVENTORY" + both),
                QueryNumber(db, "SELECT SUM(item_count) FROM TB_INVENTORY" + both)};
    }
    // Looks the row up by its id alone, because a trade keeps the row and changes the character it
    // belongs to.
    static long long Owner(cTestConnection& db, long long row)
    {
        return QueryNumber(db, "SELECT character_idx FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(row));
    }
    // Skips rows with no units, so a slot counts as filled only while something is in it.
    static long long RowAt(cTestConnection& db, std::int32_t character, std::uint16_t slot)
    {
        return QueryNumber(db, "SELECT inventory_idx FROM TB_INVENTORY WHERE item_count > 0 AND slot = " +
                                   std::to_string(slot) + " AND character_idx = " + std::to_string(character));
    }
    static long long Money(cTestConnection& db, std::int32_t character)
    {
        return QueryNumber(db, "SELECT money FROM TB_CHARACTER WHERE character_idx = " + std::to_string(character));
    }
};
} // namespace

TEST_F(ExchangeRun, ASwordForAThousandStaysTradedAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld seller = Enter("a", u"Xs", 0, SPOT_X);
    ASSERT_TRUE(seller.bot) << world.Console();
    InWorld buyer = Enter("b", u"Xb", 5'000, SPOT_X + 30.0f);
    ASSERT_TRUE(buyer.bot) << world.Console();
    cWorldClient& s = seller.bot->Client();
    cWorldClient& b = buyer.bot->Client();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const long long sword = RowAt(gameDb, seller.characterIdx, SWORD_SLOT);
    ASSERT_GT(sword, 0);
    // Taken before the exchange opens: 0 and 5,000 money, so the sum must still be 5,000 at the
    // end.
    const Totals before = Count(gameDb, seller.characterIdx, buyer.characterIdx);

    ASSERT_NO_FATAL_FAILURE(Open(s, b, buyer.characterIdx, seller.characterIdx));
    ASSERT_NO_FATAL_FAILURE(OfferItem(s, b, SWORD_SLOT));
    // More than the purse holds is refused; the sum offered last is the one that counts.
    ASSERT_TRUE(b.Send(MsgExchangeMoneyReq{{NM_ITEM, NM_ITEM_EXCHANGE_ADD_REQ}, 1, 5'001}));
    // The purse holds 5,000, so an offer of 5,001 is one too many and the exchange stays open for
    // the next offers.
    EXPECT_EQ(Result(b, NM_ITEM_EXCHANGE_ADD_RESULT), 2u);
    ASSERT_NO_FATAL_FAILURE(OfferMoney(b, s, 300));
    // Had the two sums been added, the seller would end with 1,300 and the buyer with 3,700
    // instead of 1,000 and 4,000.
    ASSERT_NO_FATAL_FAILURE(OfferMoney(b, s, 1'000));
    ASSERT_NO_FATAL_FAILURE(LockBoth(s, b));
    ASSERT_TRUE(s.Send(MsgHead{NM_ITEM, NM_ITEM_EXCHANGE_CONFIRM_REQ}));
    // Reading this reply also clears the way for Done(s) below, which waits on the same protocol
    // and would take the 3 for a trade that failed.
    EXPECT_EQ(Result(s, NM_ITEM_EXCHANGE_DONE), 3u) << "waiting for the buyer";
    ASSERT_TRUE(b.Send(MsgHead{NM_ITEM, NM_ITEM_EXCHANGE_CONFIRM_REQ}));
    const auto got = Done(b);
    ASSERT_TRUE(got && got->size() == 1) << world.Console();
    const std::int32_t received = (*got)[0].idx;
    EXPECT_EQ(received, sword);
    const auto gave = Done(s);
    // The seller received only money, so the list is present but empty.
    ASSERT_TRUE(gave && gave->empty()) << world.Console();

    // Read at once, with no wait: the finished message is expected only after the trade is in the
    // database.
    EXPECT_EQ(Owner(gameDb, sword), buyer.characterIdx);
    EXPECT_EQ(Money(gameDb, seller.characterIdx), 1'000);
    EXPECT_EQ(Money(gameDb, buyer.characterIdx), 4'000);
    EXPECT_EQ(Count(gameDb, seller.characterIdx, buyer.characterIdx), before);

    // The world server stops (saving both characters) and starts again: each finds what the trade gave. A new
    // start passes through the runnable state, so the login server logs the channel running anew.
    const auto last = mLogDb.Query("SELECT COALESCE(MAX(id), 0) FROM TB_SERVER_EVENT");
    ASSERT_FALSE(last.empty());
    // The highest log id before the stop. Only later rows are searched, so the running message
    // from the first start cannot satisfy the wait; COALESCE gives 0 for an empty table.
    const std::string marker = last[0][0];
    // The exit code is checked before the new start, so the second run begins only after the first
    // ended normally.
    ASSERT_EQ(world.Interrupt(), 0) << world.Console();
    ASSERT_TRUE(world.Start({"/TEST", "-DEF", WorldService(0)}));
    ASSERT_TRUE(world.WaitFor("Running the Server in Console mode.")) << world.Console();
    // The console line above shows only that the world server is up. Players enter through the
    // login server, so the test also waits until that one has logged the channel as running.
    ASSERT_TRUE(logtest::WaitUntil(
        [&] {
            return !mLogDb
                        .Query("SELECT id FROM TB_SERVER_EVENT WHERE id > " + marker +
                               " AND service_name = 'LoginServer' AND message = "
                               "'cLoginProcess::ChannelStatus:S(01)CH(03)=_RUNNING_S1_'")
                        .empty();
        },
        90))
        << world.Console();
    InWorld sellerBack = ReEntered("a", seller.characterIdx);
    ASSERT_TRUE(sellerBack.bot) << world.Console();
    InWorld buyerBack = ReEntered("b", buyer.characterIdx);
    ASSERT_TRUE(buyerBack.bot) << world.Console();
    // One flag serves both bags: the buyer's must set it, and the seller's clears it if the sword
    // is there as well, which would mean it was duplicated.
    bool found = false;
    for (const ItemWireRecord& item : Bag(buyerBack.bot->Client()))
        found = found || item.idx == sword;
    EXPECT_TRUE(found) << "the sword is in the buyer's bag";
    for (const ItemWireRecord& item : Bag(sellerBack.bot->Client()))
        found = found && item.idx != sword;
    EXPECT_TRUE(found) << "and not in the seller's";
    // Checked again because the stop saved both characters: a server still holding the purses from
    // before the trade would have written 0 and 5,000 back.
    EXPECT_EQ(Money(gameDb, seller.characterIdx), 1'000);
    EXPECT_EQ(Money(gameDb, buyer.characterIdx), 4'000);
}

namespace
{
// Its own channel: the tests of one file run at once.
class ExchangeMoveRun : public ExchangeRun
{
protected:
    // The base constructor runs first and sets channel 3 and the accounts; this replaces only the
    // channel.
    ExchangeMoveRun() { mChannel = 5; }
};
} // namespace

// Sets a move against the exchange at three moments: before the item is offered, between the lock
// and the last confirm, and after the trade. At each one only one of the two operations may win,
// and the totals at the end show whether the item or the money was counted twice.
TEST_F(ExchangeMoveRun, AConfirmWhileTheItemIsMovedCreatesNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld a = Enter("a", u"Xm", 2'000, SPOT_X);
    ASSERT_TRUE(a.bot) << world.Console();
    InWorld b = Enter("b", u"Xn", 2'000, SPOT_X + 30.0f);
    ASSERT_TRUE(b.bot) << world.Console();
    cWorldClient& ca = a.bot->Client();
    cWorldClient& cb = b.bot->Client();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const long long sword = RowAt(gameDb, a.characterIdx, SWORD_SLOT);
    ASSERT_GT(sword, 0);
    const Totals before = Count(gameDb, a.characterIdx, b.characterIdx);

    ASSERT_NO_FATAL_FAILURE(Open(ca, cb, b.characterIdx, a.characterIdx));
    // A move in flight: the same item cannot be offered until it is stored.
    ASSERT_TRUE(ca.Send(MsgItemMoveReq{{NM_ITEM, NM_ITEM_MOVE_REQ}, SWORD_SLOT, 40}));
    // Sent without waiting for the move's reply, so the offer reaches the server while the move is
    // still being stored.
    ASSERT_TRUE(ca.Send(MsgExchangeAddReq{{NM_ITEM, NM_ITEM_EXCHANGE_ADD_REQ}, 0, SWORD_SLOT}));
    // The offer is refused with 1 and the move succeeds with 0; the replies may come in either
    // order, so both are collected first.
    EXPECT_EQ(Results(ca, NM_ITEM_EXCHANGE_ADD_RESULT, NM_ITEM_MOVE_RESULT),
              (std::map<std::uint8_t, std::uint32_t>{{NM_ITEM_EXCHANGE_ADD_RESULT, 1}, {NM_ITEM_MOVE_RESULT, 0}}));
    // The row keeps its id when it changes slot. The offer from slot 40 below needs the move
    // finished, so the test waits until the database shows it.
    ASSERT_TRUE(WaitUntil([&] { return RowAt(gameDb, a.characterIdx, 40) == sword; }));

    // Offered and locked, then moved and confirmed back to back: the offered item does not move, the trade runs.
    ASSERT_NO_FATAL_FAILURE(OfferItem(ca, cb, 40));
    // Here the same side gives both the sword and the money, and the other gives nothing.
    ASSERT_NO_FATAL_FAILURE(OfferMoney(ca, cb, 1'000));
    ASSERT_NO_FATAL_FAILURE(LockBoth(ca, cb));
    // The other side confirms first, so the confirm sent right after the move below is the one
    // that completes the trade, with nothing in between to slow it.
    ASSERT_TRUE(cb.Send(MsgHead{NM_ITEM, NM_ITEM_EXCHANGE_CONFIRM_REQ}));
    EXPECT_EQ(Result(cb, NM_ITEM_EXCHANGE_DONE), 3u);
    ASSERT_TRUE(ca.Send(MsgItemMoveReq{{NM_ITEM, NM_ITEM_MOVE_REQ}, 40, 41}));
    ASSERT_TRUE(ca.Send(MsgHead{NM_ITEM, NM_ITEM_EXCHANGE_CONFIRM_REQ}));
    // An offered item is held in its slot: the move to 41 is refused, and the confirm behind it
    // still goes through.
    EXPECT_EQ(Result(ca, NM_ITEM_MOVE_RESULT), 1u);
    const auto got = Done(cb);
    ASSERT_TRUE(got && got->size() == 1) << world.Console();
    const std::int32_t received = (*got)[0].idx;
    EXPECT_EQ(received, sword);
    ASSERT_TRUE(Done(ca)) << world.Console();

    // Moving the traded item at once from the side that gave it finds nothing there.
    ASSERT_TRUE(ca.Send(MsgItemMoveReq{{NM_ITEM, NM_ITEM_MOVE_REQ}, 40, 41}));
    // Slot 40 is empty on this side by now, so the move fails with 1 and the sword stays with its
    // new owner.
    EXPECT_EQ(Result(ca, NM_ITEM_MOVE_RESULT), 1u);
    EXPECT_EQ(Owner(gameDb, sword), b.characterIdx);
    // From 2,000 each, 1,000 changes hands, leaving 1,000 and 3,000; the sum is still the 4,000
    // counted before.
    EXPECT_EQ(Money(gameDb, a.characterIdx), 1'000);
    EXPECT_EQ(Money(gameDb, b.characterIdx), 3'000);
    EXPECT_EQ(Count(gameDb, a.characterIdx, b.characterIdx), before);
}
