// The tarot through the real programs: a reader (a game master) opens a stall that ten seekers join and an eleventh
// cannot; one pays (both purses, the reader's reading candles and its readings done change once, in the database), is
// read with the database's spread and is granted its fortune's influence while the reader's close waits for the
// reading; a seeker whose connection drops frees his place at once and a reader's drop sends the waiting away; a
// character reads for itself and is refused a deck it cannot read; a fortune label is kept across a login.
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/protocol/TarotProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
constexpr std::uint32_t FIRST_CARD = 868101; // the sample deck: card n is item 868101 + n
constexpr std::uint32_t OFFERING = 868201;   // its result grants influence 11
constexpr std::uint32_t GRANTED = 11;
constexpr std::uint32_t CANDLE = 868002;     // deck 0's reading item
constexpr int CANDLE_SLOT = 50; // a bag slot the default items leave free
constexpr std::uint32_t PRICE = 300;

class TarotRun : public WorldProgramsRun
{
protected:
    TarotRun()
    {
        mChannel = 18;
        // The reader's account is a game master's (level 1), the seekers' are players' (level 3).
        mAccountLevels.clear();
        for (char a = 'a'; a <= 'l'; ++a)
            mAccountLevels[std::string(1, a)] = a == 'a' ? 1 : 3;
    }

    static void Hold(cTestConnection& db, std::int32_t character, std::uint32_t itemId, int slot, int count = 1)
    {
        Execute(db, "INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count) SELECT " +
                        std::to_string(character) + ", 0, idx, c11, " + std::to_string(slot) + ", " +
                        std::to_string(count) + " FROM TB_ITEM_DEFINE WHERE c11 = " + std::to_string(itemId));
    }
    // Deck `deck`'s cards from its first slot on (`cards` of them) and, when asked, an offering in its first
    // offering slot.
    static void Deck(cTestConnection& db, std::int32_t character, int deck, int cards = 22, bool offering = true)
    {
        const int first = 258 + 27 * deck;
        for (int n = 0; n < cards; ++n)
            Hold(db, character, FIRST_CARD + static_cast<std::uint32_t>(n), first + n);
        if (offering)
            Hold(db, character, OFFERING, first + 22);
    }
    // A new character of account `suffix` with `money`, and what `fill` puts in its inventory.
    InWorld Enter(const std::string& suffix, const std::u16string& name, std::uint32_t money,
                  const std::function<void(cTestConnection&, std::int32_t)>& fill)
    {
        return EnteredWorld(suffix, TaggedName(name), mChannel, [&](std::int32_t character) {
            cTestConnection gameDb{"NYRA_GAMEDB"};
            ASSERT_TRUE(gameDb.Connected());
            Execute(gameDb, "UPDATE TB_CHARACTER SET money = " + std::to_string(money) +
                                " WHERE character_idx = " + std::to_string(character));
            fill(gameDb, character);
        });
    }

    static std::optional<std::uint32_t> Result(cWorldClient& client, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, NM_TAROT, protocol);
        const auto reply = frame ? RecordAt<MsgResult>(*frame) : std::nullopt;
        if (!reply)
            return std::nullopt;
        const std::uint32_t code = reply->result;
        return code;
    }
    static bool Ask(cWorldClient& client, std::uint8_t protocol)
    {
        return client.Send(MsgHead{NM_TAROT, protocol});
    }
    // Reads on until the influence is added, or 30 s passed.
    static bool Granted(cWorldClient& client, std::uint32_t influence)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end)
        {
            const auto frame = chat::AwaitFrame(client, NM_SKILL, NM_SKILL_INFLUENCE_ADD);
            const auto added = frame ? RecordAt<MsgInfluenceApply>(*frame) : std::nullopt;
            if (!added)
                return false;
            if (added->entry.influenceIdx == influence)
                return true;
        }
        return false;
    }
    // A spread of ten cards of the sample deck, drawn by the database.
    static void ExpectSpread(cWorldClient& client, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, NM_TAROT, protocol);
        ASSERT_TRUE(frame);
        const auto spread = RecordAt<MsgTarotSpread>(*frame);
        ASSERT_TRUE(spread) << frame->payload.size();
        EXPECT_EQ(spread->result, 0u);
        EXPECT_EQ(spread->offeringId, OFFERING);
        std::uint32_t total = 0;
        for (const TarotSpreadWire& card : spread->cards)
        {
            const std::uint32_t id = card.cardId;
            EXPECT_TRUE(id >= FIRST_CARD && id < FIRST_CARD + 22) << id;
            EXPECT_LE(card.reversed, 1u);
            total += card.value;
        }
        EXPECT_EQ(spread->fortune, total);
    }
};
} // namespace

TEST_F(TarotRun, APaidReadingMovesMoneyOnceAndTheStallTakesTenSeekers)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3)); // players log in too
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    InWorld reader = Enter("a", u"Tr", 1'000, [](cTestConnection& db, std::int32_t character) {
        Deck(db, character, 0);
        Hold(db, character, CANDLE, CANDLE_SLOT, 2);
    });
    ASSERT_TRUE(reader.bot) << world.Console();
    cWorldClient& stall = reader.bot->Client();

    ASSERT_TRUE(Ask(stall, NM_TAROT_READER_PREPARE_REQ));
    EXPECT_EQ(Result(stall, NM_TAROT_READER_PREPARE_RESULT), 0u);
    MsgTarotOpenReq open{{NM_TAROT, NM_TAROT_READER_OPEN_REQ}, u"Fortunes told", TAROT_PRICE_CAP + 1};
    ASSERT_TRUE(stall.Send(open));
    EXPECT_EQ(Result(stall, NM_TAROT_READER_OPENED), static_cast<std::uint32_t>(eTarotOpenResult::PriceTooHigh));
    open.price = PRICE;
    ASSERT_TRUE(stall.Send(open));
    const auto opened = chat::AwaitFrame(stall, NM_TAROT, NM_TAROT_READER_OPENED);
    ASSERT_TRUE(opened && RecordAt<MsgTarotOpened>(*opened)) << world.Console();
    EXPECT_EQ(RecordAt<MsgTarotOpened>(*opened)->price, PRICE);

    std::vector<InWorld> seekers;
    for (char a = 'b'; a <= 'l'; ++a)
    {
        seekers.push_back(Enter(std::string(1, a), u"Ts" + std::u16string(1, static_cast<char16_t>(a)), 5'000,
                                [](cTestConnection& db, std::int32_t character) { Deck(db, character, 0); }));
        ASSERT_TRUE(seekers.back().bot) << world.Console();
    }
    for (std::size_t s = 0; s < seekers.size(); ++s)
    {
        cWorldClient& client = seekers[s].bot->Client();
        ASSERT_TRUE(client.Send(MsgTarotAskReq{{NM_TAROT, NM_TAROT_SEEKER_ASK_REQ},
                                               static_cast<std::uint32_t>(reader.characterIdx)}));
        const auto frame = chat::AwaitFrame(client, NM_TAROT, NM_TAROT_SEEKER_JOINED);
        ASSERT_TRUE(frame) << s;
        if (s < TAROT_AUDIENCE)
        {
            const auto joined = RecordAt<MsgTarotJoined>(*frame);
            ASSERT_TRUE(joined) << s;
            EXPECT_EQ(joined->price, PRICE);
            EXPECT_EQ(joined->offerings[0], OFFERING);
        }
        else
        {
            ASSERT_EQ(frame->payload.size(), sizeof(MsgResult));
            EXPECT_EQ(RecordAt<MsgResult>(*frame)->result, static_cast<std::uint32_t>(eTarotSeekerResult::Full));
        }
    }

    // Only a game master opens a stall.
    cWorldClient& seeker = seekers[0].bot->Client();
    ASSERT_TRUE(seeker.Send(open));
    EXPECT_EQ(Result(seeker, NM_TAROT_READER_OPENED), static_cast<std::uint32_t>(eTarotOpenResult::NotPrepared));

    // The first seeker pays: the database moves the price and one candle, once.
    ASSERT_TRUE(Ask(seeker, NM_TAROT_SEEKER_PAY_REQ));
    const auto cards = chat::AwaitFrame(seeker, NM_TAROT, NM_TAROT_SEEKER_CARDS);
    ASSERT_TRUE(cards && RecordAt<MsgTarotSeekerCards>(*cards)) << world.Console();
    EXPECT_EQ(RecordAt<MsgTarotSeekerCards>(*cards)->price, PRICE);
    const auto paid = chat::AwaitFrame(stall, NM_TAROT, NM_TAROT_READER_PAID);
    ASSERT_TRUE(paid && RecordAt<MsgTarotPaid>(*paid));
    EXPECT_EQ(RecordAt<MsgTarotPaid>(*paid)->readingsSinceEntry, 1u);
    const std::string money = "SELECT money FROM TB_CHARACTER WHERE character_idx = ";
    EXPECT_EQ(QueryNumber(gameDb, money + std::to_string(reader.characterIdx)), 1'000 + PRICE);
    EXPECT_EQ(QueryNumber(gameDb, money + std::to_string(seekers[0].characterIdx)), 5'000 - PRICE);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT item_count FROM TB_INVENTORY WHERE character_idx = " +
                                      std::to_string(reader.characterIdx) + " AND item_id = " + std::to_string(CANDLE)),
              1);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT tarot_readings FROM TB_CHARACTER WHERE character_idx = " +
                                      std::to_string(reader.characterIdx)),
              1);
    // Paying again is no second payment.
    ASSERT_TRUE(Ask(seeker, NM_TAROT_SEEKER_PAY_REQ));
    EXPECT_EQ(Result(seeker, NM_TAROT_SEEKER_CARDS), static_cast<std::uint32_t>(eTarotSeekerResult::Refused));

    // The close waits for the reading: marked (3), then the mark taken back (4).
    ASSERT_TRUE(Ask(stall, NM_TAROT_READER_CLOSE_REQ));
    EXPECT_EQ(Result(stall, NM_TAROT_READER_CLOSED), static_cast<std::uint32_t>(eTarotCloseResult::Reading));
    ASSERT_TRUE(Ask(stall, NM_TAROT_READER_CLOSE_REQ));
    EXPECT_EQ(Result(stall, NM_TAROT_READER_CLOSED), static_cast<std::uint32_t>(eTarotCloseResult::ClosingAgain));

    ASSERT_TRUE(seeker.Send(MsgTarotOfferReq{{NM_TAROT, NM_TAROT_SEEKER_OFFER_REQ}, OFFERING}));
    ASSERT_NO_FATAL_FAILURE(ExpectSpread(seeker, NM_TAROT_SEEKER_SPREAD)) << world.Console();
    ASSERT_TRUE(Ask(seeker, NM_TAROT_SEEKER_FINISH_REQ));
    // The influence comes first, then the answer.
    EXPECT_TRUE(Granted(seeker, GRANTED)) << world.Console();
    EXPECT_EQ(Result(seeker, NM_TAROT_SEEKER_FINISH_RESULT), 0u) << world.Console();
    EXPECT_TRUE(chat::AwaitFrame(stall, NM_TAROT, NM_TAROT_READER_SEEKER_GONE));

    // With no reading the stall closes and sends the waiting seekers away.
    ASSERT_TRUE(Ask(stall, NM_TAROT_READER_CLOSE_REQ));
    EXPECT_EQ(Result(stall, NM_TAROT_READER_CLOSED), 0u);
    EXPECT_EQ(Result(seekers[1].bot->Client(), NM_TAROT_SEEKER_LEFT), 1u);
    EXPECT_EQ(QueryNumber(gameDb, money + std::to_string(reader.characterIdx)), 1'000 + PRICE);
    EXPECT_EQ(QueryNumber(gameDb, money + std::to_string(seekers[0].characterIdx)), 5'000 - PRICE);
}

TEST_F(TarotRun, ADroppedSeekerFreesHisPlaceAndADroppedReaderSendsTheWaitingAway)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld reader = Enter("a", u"Tr", 0, [](cTestConnection& db, std::int32_t character) {
        Deck(db, character, 0);
        Hold(db, character, CANDLE, CANDLE_SLOT);
        Execute(db, "UPDATE TB_CHARACTER SET tarot_readings = 41 WHERE character_idx = " + std::to_string(character));
    });
    ASSERT_TRUE(reader.bot) << world.Console();
    cWorldClient& stall = reader.bot->Client();
    ASSERT_TRUE(Ask(stall, NM_TAROT_READER_PREPARE_REQ));
    EXPECT_EQ(Result(stall, NM_TAROT_READER_PREPARE_RESULT), 0u);
    ASSERT_TRUE(stall.Send(MsgTarotOpenReq{{NM_TAROT, NM_TAROT_READER_OPEN_REQ}, u"Come in", PRICE}));
    const auto opened = chat::AwaitFrame(stall, NM_TAROT, NM_TAROT_READER_OPENED);
    ASSERT_TRUE(opened && RecordAt<MsgTarotOpened>(*opened)) << world.Console();
    // The readings done are the stored ones.
    EXPECT_EQ(RecordAt<MsgTarotOpened>(*opened)->readingsDone, 41u);

    const MsgTarotAskReq ask{{NM_TAROT, NM_TAROT_SEEKER_ASK_REQ}, static_cast<std::uint32_t>(reader.characterIdx)};
    // The answer to an ask: joined, else the refusal.
    const auto asked = [&](cWorldClient& client) -> std::optional<std::uint32_t> {
        if (!client.Send(ask))
            return std::nullopt;
        const auto frame = chat::AwaitFrame(client, NM_TAROT, NM_TAROT_SEEKER_JOINED);
        if (!frame)
            return std::nullopt;
        if (RecordAt<MsgTarotJoined>(*frame))
            return 0u;
        const auto refused = RecordAt<MsgResult>(*frame);
        if (!refused)
            return std::nullopt;
        const std::uint32_t code = refused->result;
        return code;
    };
    std::vector<InWorld> seekers;
    for (char a = 'b'; a <= 'l'; ++a)
    {
        seekers.push_back(Enter(std::string(1, a), u"Tw" + std::u16string(1, static_cast<char16_t>(a)), 0,
                                [](cTestConnection& db, std::int32_t character) { Deck(db, character, 0); }));
        ASSERT_TRUE(seekers.back().bot) << world.Console();
    }
    for (std::size_t s = 0; s < TAROT_AUDIENCE; ++s)
        ASSERT_EQ(asked(seekers[s].bot->Client()), 0u) << s << world.Console();
    cWorldClient& last = seekers.back().bot->Client();
    ASSERT_EQ(asked(last), static_cast<std::uint32_t>(eTarotSeekerResult::Full));

    // The first seeker's connection drops while he waits: his place is the next seeker's once he has left the world.
    seekers[0].bot->Client().Frames().Disconnect();
    std::optional<std::uint32_t> answer;
    EXPECT_TRUE(WaitUntil([&] {
        answer = asked(last);
        return answer != static_cast<std::uint32_t>(eTarotSeekerResult::Full);
    })) << world.Console();
    EXPECT_EQ(answer, 0u) << world.Console();

    // The reader's connection drops: the stall closes and the waiting are sent away.
    stall.Frames().Disconnect();
    for (std::size_t s = 1; s < seekers.size(); ++s)
        EXPECT_EQ(Result(seekers[s].bot->Client(), NM_TAROT_SEEKER_LEFT), 1u) << s << world.Console();
    // Free again: a self reading may start.
    ASSERT_TRUE(Ask(last, NM_TAROT_SELF_START_REQ));
    EXPECT_EQ(Result(last, NM_TAROT_SELF_START_RESULT), 0u);
}

TEST_F(TarotRun, ASelfReadingUsesACandleAndRefusesDecksItCannotRead)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    InWorld in = Enter("a", u"Tm", 0, [](cTestConnection& db, std::int32_t character) {
        Deck(db, character, 0);
        Hold(db, character, CANDLE, CANDLE_SLOT);
        Deck(db, character, 1);                       // no item 868004
        Deck(db, character, 2, 22, false);            // no offering
        Hold(db, character, 868005, CANDLE_SLOT + 1);
        Deck(db, character, 3, 19);                   // its last three positions lie in the cash box
        Hold(db, character, 868006, CANDLE_SLOT + 2);
    });
    ASSERT_TRUE(in.bot) << world.Console();
    cWorldClient& client = in.bot->Client();

    // Not seated: no deck.
    ASSERT_TRUE(client.Send(MsgTarotDeckReq{{NM_TAROT, NM_TAROT_SELF_DECK_REQ}, 0}));
    EXPECT_EQ(Result(client, NM_TAROT_SELF_CARDS), static_cast<std::uint32_t>(eTarotResult::Refused));
    ASSERT_TRUE(Ask(client, NM_TAROT_SELF_START_REQ));
    EXPECT_EQ(Result(client, NM_TAROT_SELF_START_RESULT), 0u);
    const struct
    {
        std::uint8_t deck;
        eTarotResult code;
    } refusals[] = {
        {4, eTarotResult::NoSuchDeck},
        {1, eTarotResult::NoReadingItem},
        {2, eTarotResult::NoOffering},
        {3, eTarotResult::Refused},
    };
    for (const auto& r : refusals)
    {
        ASSERT_TRUE(client.Send(MsgTarotDeckReq{{NM_TAROT, NM_TAROT_SELF_DECK_REQ}, r.deck}));
        EXPECT_EQ(Result(client, NM_TAROT_SELF_CARDS), static_cast<std::uint32_t>(r.code)) << int(r.deck);
    }

    ASSERT_TRUE(client.Send(MsgTarotDeckReq{{NM_TAROT, NM_TAROT_SELF_DECK_REQ}, 0}));
    const auto cards = chat::AwaitFrame(client, NM_TAROT, NM_TAROT_SELF_CARDS);
    ASSERT_TRUE(cards && RecordAt<MsgTarotCards>(*cards)) << world.Console();
    const std::string candles = "SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " +
                                std::to_string(in.characterIdx) + " AND item_id = " + std::to_string(CANDLE);
    EXPECT_TRUE(WaitUntil([&] { return QueryNumber(gameDb, candles) == 0; })) << world.Console();
    // Not an offering of the deck.
    ASSERT_TRUE(client.Send(MsgTarotOfferReq{{NM_TAROT, NM_TAROT_SELF_OFFER_REQ}, FIRST_CARD}));
    EXPECT_EQ(Result(client, NM_TAROT_SELF_SPREAD), static_cast<std::uint32_t>(eTarotResult::Refused));
    ASSERT_TRUE(client.Send(MsgTarotOfferReq{{NM_TAROT, NM_TAROT_SELF_OFFER_REQ}, OFFERING}));
    ASSERT_NO_FATAL_FAILURE(ExpectSpread(client, NM_TAROT_SELF_SPREAD)) << world.Console();
    ASSERT_TRUE(Ask(client, NM_TAROT_SELF_FINISH_REQ));
    EXPECT_TRUE(Granted(client, GRANTED)) << world.Console();
    EXPECT_EQ(Result(client, NM_TAROT_SELF_FINISH_RESULT), 0u);
    // Risen: nothing left to end.
    ASSERT_TRUE(Ask(client, NM_TAROT_SELF_END_REQ));
    EXPECT_EQ(Result(client, NM_TAROT_SELF_END_RESULT), static_cast<std::uint32_t>(eTarotResult::NoReadingItem));
}

TEST_F(TarotRun, TheFortuneIsShownAgainAfterALogin)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    InWorld in = Enter("a", u"Tf", 0, [](cTestConnection&, std::int32_t) {});
    ASSERT_TRUE(in.bot) << world.Console();
    cWorldClient& client = in.bot->Client();
    MsgPlayerLabelReq label{{NM_PLAYER, NM_PLAYER_LABEL}, 77, u"Bright road"};
    ASSERT_TRUE(client.Send(label));
    ASSERT_TRUE(chat::AwaitFrame(client, NM_PLAYER, NM_PLAYER_LABEL_RESULT)) << world.Console();

    client.Frames().Disconnect();
    const std::string stored = "SELECT fortune_value FROM TB_CHARACTER_FORTUNE WHERE character_idx = " +
                               std::to_string(in.characterIdx);
    ASSERT_TRUE(WaitUntil([&] { return QueryNumber(gameDb, stored) == 77; })) << world.Console();

    // The next entry shows it again (107 with 1), on the way in or just after.
    InWorld again = ReEntered("a", in.characterIdx);
    ASSERT_TRUE(again.bot) << world.Console();
    std::optional<MsgPlayerLabel> shown = again.bot->Fortune();
    if (!shown)
        if (const auto frame = chat::AwaitFrame(again.bot->Client(), NM_PLAYER, NM_PLAYER_LABEL_RESULT))
            shown = RecordAt<MsgPlayerLabel>(*frame);
    ASSERT_TRUE(shown) << world.Console();
    EXPECT_EQ(shown->word, 1u);
    EXPECT_EQ(shown->value, 77u);
    EXPECT_EQ(std::u16string(shown->text), u"Bright road");
    again.bot->Client().Frames().Disconnect();
}
