// A reader or a seeker of a tarot stall who logs out (or moves channel, which logs out the same way), dies or is
// knocked back leaves the stall at once: a reader sends its seekers away and its viewers are told, a seeker frees its
// place and a reader reading it is told, and a close that waited for that reading closes the stall. A payment answered
// after the reader left moves the money once and shows the seeker nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/Tarot.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/world/tests/SampleWorldTest.h"

namespace
{
// The reader (member 41), a seeker waiting (42), a seeker being read (43) and a viewer (44), side by side on map 1.
constexpr std::uint32_t READER = 7, WAITING = 8, READ = 9, VIEWER = 10;
constexpr std::uint32_t MEMBER_OFFSET = 34; // member index = character index + 34
constexpr std::uint32_t MONEY = 1'000, PRICE = 300;

class TarotLeaveTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        mWorld.SetUp();
    }
    void TearDown() override
    {
        Clear();
        mWorld.TearDown();
        PlayerTest::TearDown();
    }
    void Clear()
    {
        for (const std::uint32_t character : {READER, WAITING, READ, VIEWER})
            if (cPlayer* player = Player(character))
            {
                mWorld.grid.RemovePlayer(player);
                mWorld.objects.RemovePlayer(character);
            }
    }
    // Everyone placed afresh, the stall open with one seeker waiting and one being read.
    void Place()
    {
        Clear();
        for (const std::uint32_t character : {READER, WAITING, READ, VIEWER})
        {
            cPlayer* player =
                mWorld.objects.AddPlayer(character + MEMBER_OFFSET, character, u"Teller", MONEY, 0, "");
            ASSERT_NE(player, nullptr);
            player->SetConnectionHandle(character + MEMBER_OFFSET);
            player->Character().SetLoginPosition(1, 5000.0f + 50.0f * static_cast<float>(character), 5000.0f);
            ASSERT_TRUE(mWorld.grid.AddPlayer(player));
            TarotReadings().Enter(character, 0);
        }
        Seat(READER, eSTOP_TAROT_OPEN);
        Seat(WAITING, eSTOP_TAROT_WAIT);
        Seat(READ, eSTOP_TAROT_READ);
        TarotReadings().StallOf(READER).audience = {WAITING, READ};
        TarotReadings().Of(WAITING).reader = READER;
        TarotReadings().Of(READ).reader = READER;
        sends.sent.clear();
    }
    cPlayer* Player(std::uint32_t character) const { return mWorld.objects.GetPlayer(character); }
    void Seat(std::uint32_t character, std::uint8_t stopState)
    {
        ASSERT_TRUE(Player(character)->States().ChangeState(eOBJECT_STATE_STOP, 0));
        Player(character)->States().SetStopState(stopState);
    }
    std::size_t Sent(std::uint32_t character, std::uint8_t protocol) const
    {
        return SentTo(character + MEMBER_OFFSET, NM_TAROT, protocol).size();
    }
    // The code of the one result `protocol` sent to the character.
    std::uint32_t Code(std::uint32_t character, std::uint8_t protocol) const
    {
        const auto sent = SentTo(character + MEMBER_OFFSET, NM_TAROT, protocol);
        EXPECT_EQ(sent.size(), 1u);
        MsgResult result{};
        if (sent.size() == 1 && sent[0].size() == sizeof(result))
            std::memcpy(&result, sent[0].data(), sizeof(result));
        return result.result;
    }

    struct World : tSampleWorldTest<cObjectManager>
    {
        void TestBody() override {}
        using tSampleWorldTest::SetUp;
        using tSampleWorldTest::TearDown;
        using tSampleWorldTest::grid;
        using tSampleWorldTest::objects;
    } mWorld;
    cItemManager mItems;
};

enum class Leave
{
    LogsOut,
    Dies,
    KnockedBack,
};
} // namespace

TEST_F(TarotLeaveTest, WhoLeavesTheStallFreesItAtOnce)
{
    const struct
    {
        const char* name;
        std::uint32_t leaver;
        Leave leave;
        bool closing; // a close waits for the reading
        std::vector<std::uint32_t> audience;
        bool readerTold;                    // 17: the seeker being read has gone
        std::vector<std::uint32_t> sentAway; // 3 with 1, back to IDLE
        bool readerClosed;                  // 19 to the reader
    } cases[] = {
        {"a waiting seeker logs out", WAITING, Leave::LogsOut, false, {READ}, false, {}, false},
        {"a waiting seeker dies", WAITING, Leave::Dies, false, {READ}, false, {}, false},
        {"the seeker being read logs out", READ, Leave::LogsOut, false, {WAITING}, true, {}, false},
        {"the seeker being read is knocked back while a close waits", READ, Leave::KnockedBack, true, {}, true,
         {WAITING}, true},
        {"the reader logs out", READER, Leave::LogsOut, false, {}, false, {WAITING, READ}, false},
        {"the reader dies during a reading", READER, Leave::Dies, false, {}, false, {WAITING, READ}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Place());
        TarotReadings().StallOf(READER).closing = c.closing;
        cPlayerStates& states = Player(c.leaver)->States();
        switch (c.leave)
        {
        case Leave::LogsOut: states.EnterBusyState(); break;
        case Leave::Dies: ASSERT_TRUE(states.ChangeState(eOBJECT_STATE_DIE, 0)); break;
        case Leave::KnockedBack: ASSERT_TRUE(states.ChangeState(ePLAYER_STATE_PUSHPULL, 0)); break;
        }
        EXPECT_EQ(states.GetStopState(), c.leave == Leave::LogsOut ? eSTOP_BUSY : eSTOP_NONE);

        EXPECT_EQ(TarotReadings().StallOf(READER).audience, c.audience);
        EXPECT_EQ(cTarot(*Player(READER)).Audience(), c.audience);
        EXPECT_EQ(Sent(READER, NM_TAROT_READER_SEEKER_GONE), c.readerTold ? 1u : 0u);
        for (const std::uint32_t seeker : {WAITING, READ})
        {
            if (seeker == c.leaver)
                continue;
            const bool away = std::ranges::count(c.sentAway, seeker) == 1;
            EXPECT_EQ(Sent(seeker, NM_TAROT_SEEKER_LEFT), away ? 1u : 0u) << seeker;
            if (away)
            {
                EXPECT_EQ(Code(seeker, NM_TAROT_SEEKER_LEFT), 1u) << seeker;
                EXPECT_EQ(Player(seeker)->States().GetState(), eOBJECT_STATE_IDLE) << seeker;
                EXPECT_EQ(Player(seeker)->States().GetStopState(), eSTOP_NONE) << seeker;
                EXPECT_EQ(TarotReadings().Of(seeker).reader, 0u) << seeker;
            }
            else
                EXPECT_EQ(TarotReadings().Of(seeker).reader, READER) << seeker;
        }
        const bool stallGone = c.leaver == READER || c.readerClosed;
        EXPECT_EQ(Sent(VIEWER, NM_TAROT_READER_LEFT), stallGone ? 1u : 0u);
        EXPECT_EQ(Sent(READER, NM_TAROT_READER_CLOSED), c.readerClosed ? 1u : 0u);
        if (c.leaver != READER)
        {
            EXPECT_EQ(Player(READER)->States().GetStopState(), c.readerClosed ? eSTOP_NONE : eSTOP_TAROT_OPEN);
        }
    }
}

TEST_F(TarotLeaveTest, APaymentAnsweredAfterTheReaderLeftMovesTheMoneyOnce)
{
    const struct
    {
        bool stored;
        std::uint32_t readerMoney, seekerMoney;
        std::uint16_t readingsDone;
    } cases[] = {
        {true, MONEY + PRICE, MONEY - PRICE, 1},
        {false, MONEY, MONEY, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored ? "stored" : "failed");
        ASSERT_NO_FATAL_FAILURE(Place());
        cPlayer& seeker = *Player(READ);
        // The payment in flight, as the seeker's pay request leaves it.
        ASSERT_TRUE(seeker.Purse().Hold(-std::int64_t{PRICE}));
        TarotReading& reading = TarotReadings().Of(READ);
        reading.paying = true;
        reading.held = -std::int64_t{PRICE};
        ASSERT_TRUE(Player(READER)->States().ChangeState(eOBJECT_STATE_DIE, 0));
        ASSERT_EQ(Code(READ, NM_TAROT_SEEKER_LEFT), 1u);
        // Asking another reader waits for the payment's answer.
        EXPECT_EQ(cTarot(seeker).Ask(READER), eTarotSeekerResult::Refused);
        EXPECT_TRUE(TarotReadings().Of(READ).paying);

        sTarotPayRecord record{};
        record.readerIdx = static_cast<std::int32_t>(READER);
        record.seekerIdx = static_cast<std::int32_t>(READ);
        record.price = PRICE;
        cTarot::Paid(record, c.stored, Player(READER), &seeker);
        EXPECT_EQ(Player(READER)->Purse().Money(), c.readerMoney);
        EXPECT_EQ(seeker.Purse().Money(), c.seekerMoney);
        EXPECT_EQ(TarotReadings().StallOf(READER).readingsDone, c.readingsDone);
        EXPECT_FALSE(TarotReadings().Of(READ).paying);
        // No cards for a reading that has ended, no paid notice for a reader no longer at the stall.
        for (const auto& sent : SentTo(READ + MEMBER_OFFSET, NM_TAROT, NM_TAROT_SEEKER_CARDS))
            EXPECT_EQ(sent.size(), sizeof(MsgResult));
        EXPECT_EQ(Sent(READER, NM_TAROT_READER_PAID), 0u);
        EXPECT_EQ(seeker.States().GetStopState(), eSTOP_NONE);
    }
}
