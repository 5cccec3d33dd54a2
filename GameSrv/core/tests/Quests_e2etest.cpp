// Quests through the real programs: a character takes Borg's letter errand (its letter and its cost stored once),
// keeps it across a login, hands it in and is rewarded (money, the token, the title, stored once), may not take it
// again, and chooses one weapon of a choice reward; another starts an errand with a scroll, gives an errand up and
// loses its letter, and at its next login a stale quest row is removed while its other errands stay.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/QuestProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
constexpr std::uint32_t ERRAND_NPC = 1002; // map 1
// Enter() derives the standing place from this point: 60 units lower in Y, at (6300, 6240), from
// where Talk() is expected to succeed.
constexpr float ERRAND_NPC_X = 6300.0f;
constexpr float ERRAND_NPC_Y = 6300.0f;
constexpr std::uint32_t LETTER_ERRAND = 9100; // the letter 7400 for 10 money; 500 money, 2 tokens, title 1
constexpr std::uint32_t CHOICE_ERRAND = 9101; // one of 7411 and 7412
constexpr std::uint32_t TIMED_ERRAND = 9102;  // 60 s
constexpr std::uint32_t SCROLL_ERRAND = 9103; // started by the scroll 7401
constexpr std::int32_t SCROLL = 7401;
// The inventory row is inserted in this slot and the by-item request names the same one, so both
// uses must stay equal.
constexpr std::uint16_t SCROLL_SLOT = 40;
constexpr std::int32_t LETTER = 7400;
constexpr std::int32_t TOKEN = 7410;
constexpr std::int32_t STAFF = 7412;
constexpr std::uint32_t ERRAND_TITLE = 1;
constexpr std::uint32_t ERRAND_FAVOUR = 20; // the reward's influence

// The static helpers speak to the world as the client: most send one request and wait for its
// answer, while QuestList() and Offers() just wait for a message. The member helpers read the game
// database over a connection of their own, so a test can compare what was told with what was
// stored. Failures come back as an empty optional or a large sentinel number, which leaves the
// assertion to the calling test.
class QuestsRun : public WorldProgramsRun
{
protected:
    QuestsRun()
    {
        mChannel = 36;
    }

    // Creates a character beside the errand NPC with 1000 money, the base of the sums checked
    // later. The extra setup runs last, so a test can add rows or override the place and the
    // money.
    InWorld Enter(const std::string& suffix, const std::u16string& name,
                  const std::function<void(std::int32_t)>& more = {})
    {
        return EnteredWorld(suffix, TaggedName(name), mChannel, [&](std::int32_t character) {
            PlaceCharacter(character, 1, ERRAND_NPC_X, ERRAND_NPC_Y - 60.0f);
            SetMoney(character, 1000);
            // Calling an empty std::function throws, and the default argument is an empty one.
            if (more)
                more(character);
        });
    }

    // A frame that never came and one from which the record cannot be read both give an empty
    // optional, so callers need a single check.
    template <class Record>
    static std::optional<Record> Await(cWorldClient& client, std::uint8_t category, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, category, protocol);
        return frame ? RecordAt<Record>(*frame, 0) : std::nullopt;
    }
    // A missing answer becomes 0xFFFFFFFF, which is neither success (0) nor a refusal code the
    // tests expect, so silence fails the comparison.
    static std::uint32_t Result(cWorldClient& client, std::uint8_t category, std::uint8_t protocol)
    {
        const auto reply = Await<MsgResult>(client, category, protocol);
        return reply ? std::uint32_t{reply->result} : 0xFFFFFFFFu;
    }
    static bool Talk(cWorldClient& client)
    {
        // The wait is skipped when the send fails, since no answer would come.
        return client.Send(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, ERRAND_NPC}) &&
               Result(client, NM_NPC, NM_NPC_TALK_RESULT) == 0;
    }
    // The quests of the quest list (NM_QUEST 0), in slot order.
    static std::optional<std::vector<QuestListEntry>> QuestList(cWorldClient& client)
    {
        const auto frame = chat::AwaitFrame(client, NM_QUEST, NM_QUEST_LIST);
        const auto head = frame ? RecordAt<MsgQuestListHead>(*frame, 0) : std::nullopt;
        // No message gives an empty optional, while a message without quests gives an empty
        // vector. The tests can so tell silence from a character holding nothing.
        if (!head)
            return std::nullopt;
        std::vector<QuestListEntry> entries;
        for (std::uint8_t i = 0; i < head->count; ++i)
        {
            // Entries lie back to back behind the head: entry 2 starts two entry sizes after it.
            // One that cannot be read is left out, so a short frame shows as a smaller list than
            // expected.
            const std::size_t at = sizeof(MsgQuestListHead) + i * sizeof(QuestListEntry);
            if (const auto entry = RecordAt<QuestListEntry>(*frame, at))
                entries.push_back(*entry);
        }
        return entries;
    }
    // Sends no request: it waits for the offer list the world tells by itself after the character
    // enters, so it is called before other requests are made.
    static std::optional<std::vector<std::uint32_t>> Offers(cWorldClient& client)
    {
        const auto frame = chat::AwaitFrame(client, NM_QUEST, NM_QUEST_NPC_LIST);
        const auto head = frame ? RecordAt<MsgQuestOfferHead>(*frame, 0) : std::nullopt;
        if (!head)
            return std::nullopt;
        std::vector<std::uint32_t> quests;
        // Each offer is a bare 4-byte quest number, so the third one is read 8 bytes behind the
        // head.
        for (std::uint16_t i = 0; i < head->count; ++i)
            if (const auto quest = RecordAt<std::uint32_t>(*frame, sizeof(MsgQuestOfferHead) + i * 4))
                quests.push_back(*quest);
        return quests;
    }
    // An accepted quest and a refusal arrive under the same protocol number but with different
    // records. Both are returned in one shape, and a refusal has zero in the fields after its
    // result. Check the result before using the slot, because 0 is also a real slot.
    static std::optional<MsgNpcQuestAdded> Take(cWorldClient& client, std::uint32_t quest)
    {
        if (!client.Send(MsgNpcQuestAddReq{{NM_NPC, NM_NPC_QUEST_ADD_REQ}, quest, ERRAND_NPC}))
            return std::nullopt;
        const auto frame = chat::AwaitFrame(client, NM_NPC, NM_NPC_QUEST_ADD_RESULT);
        if (!frame)
            return std::nullopt;
        // The longer record is tried first. A refusal is too short for it and falls through,
        // whereas reading the short record first would also match an acceptance and lose its slot
        // and progress.
        if (const auto added = RecordAt<MsgNpcQuestAdded>(*frame, 0))
            return added;
        const auto refused = RecordAt<MsgResult>(*frame, 0);
        return refused ? std::optional{MsgNpcQuestAdded{refused->head, refused->result, 0, 0, 0, 0, 0}} : std::nullopt;
    }
    // Hands a quest in and folds the answer into one number: 0 for success, the refusal code,
    // 0xFFFFFFFF for no answer, or 0xFFFFFFFE for a completion whose state is not 2.
    static std::uint32_t Complete(cWorldClient& client, std::uint32_t slot, std::uint32_t quest)
    {
        if (!client.Send(MsgNpcQuestCompleteReq{{NM_NPC, NM_NPC_QUEST_COMPLETE_REQ}, slot, quest, ERRAND_NPC}))
            return 0xFFFFFFFFu;
        const auto frame = chat::AwaitFrame(client, NM_NPC, NM_NPC_QUEST_COMPLETE_RESULT);
        const auto done = frame ? RecordAt<MsgNpcQuestCompleted>(*frame, 0) : std::nullopt;
        // The state is checked along with the result, so a success that leaves the quest in
        // another state does not pass as 0.
        if (done)
            return done->state == 2 ? std::uint32_t{done->result} : 0xFFFFFFFEu;
        const auto refused = frame ? RecordAt<MsgResult>(*frame, 0) : std::nullopt;
        return refused ? std::uint32_t{refused->result} : 0xFFFFFFFFu;
    }
    // Builds a request of variable length, the head followed by the choices. The count is taken
    // from the vector, so it agrees with what the frame carries; a request with a wrong count has
    // to be sent by hand.
    static std::uint32_t Reward(cWorldClient& client, std::uint32_t slot, std::uint32_t quest,
                                const std::vector<QuestRewardChoice>& choices)
    {
        std::vector<char> frame(sizeof(MsgNpcQuestRewardReq) + choices.size() * sizeof(QuestRewardChoice));
        const MsgNpcQuestRewardReq head{{NM_NPC, NM_NPC_QUEST_REWARD_REQ}, slot, quest, ERRAND_NPC,
                                        static_cast<std::uint32_t>(choices.size())};
        std::memcpy(frame.data(), &head, sizeof(head));
        // An empty vector may give a null pointer, which memcpy must not be handed even for zero
        // bytes.
        if (!choices.empty())
            std::memcpy(frame.data() + sizeof(head), choices.data(), choices.size() * sizeof(QuestRewardChoice));
        if (!client.Send(frame.data(), frame.size()))
            return 0xFFFFFFFFu;
        return Result(client, NM_NPC, NM_NPC_QUEST_REWARD_RESULT);
    }

    long long Number(const std::string& query)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // returning a number.
        EXPECT_TRUE(gameDb.Connected());
        return QueryNumber(gameDb, query);
    }
    // Adds up the units over all rows of the item, so an item stored twice shows as 2 whether it
    // lies in one stack or two. SUM over no rows is NULL, which COALESCE turns into 0.
    long long Units(std::int32_t character, std::int32_t item)
    {
        return Number("SELECT COALESCE(SUM(item_count), 0) FROM TB_INVENTORY WHERE character_idx = " +
                      std::to_string(character) + " AND item_id = " + std::to_string(item));
    }
    // Rows of ended or given-up quests stay in the table with DELETEWAIT 1. The default counts
    // quests still held; pass 1 to count the marked ones.
    long long Held(std::int32_t character, std::uint32_t quest, int deleted = 0)
    {
        return Number("SELECT COUNT(*) FROM TB_QUEST_PROGRESS WHERE character_idx = " + std::to_string(character) +
                      " AND quest_idx = " + std::to_string(quest) + " AND DELETEWAIT = " + std::to_string(deleted));
    }
    long long Money(std::int32_t character)
    {
        return Number("SELECT money FROM TB_CHARACTER WHERE character_idx = " + std::to_string(character));
    }
};
} // namespace

TEST_F(QuestsRun, AnErrandIsTakenKeptHandedInAndRewardedOnce)
{
    // A fatal failure inside a helper ends just that helper; this macro carries it on to end the
    // test.
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    InWorld in = Enter("a", u"Qa");
    ASSERT_TRUE(in.bot) << world.Console();
    // A pointer, because the login further down brings a new bot and the later steps must speak
    // through that one.
    cWorldClient* client = &in.bot->Client();
    const std::int32_t character = in.characterIdx;
    // Lina's first hunt, her rabbit hunt and blossoms, and Borg's three errands; Lina's second quest waits for the
    // first hunt.
    auto offered = Offers(*client);
    ASSERT_TRUE(offered) << world.Console();
    // The order of the offers is not part of the check, so they are sorted before comparing. The
    // scroll's errand is absent from the expected list, as it is started by its item.
    std::sort(offered->begin(), offered->end());
    EXPECT_EQ(*offered, (std::vector<std::uint32_t>{1, 9000, 9001, LETTER_ERRAND, CHOICE_ERRAND, TIMED_ERRAND}));

    ASSERT_TRUE(Talk(*client)) << world.Console();
    const auto taken = Take(*client, LETTER_ERRAND);
    ASSERT_TRUE(taken) << world.Console();
    EXPECT_EQ(taken->result, 0u);
    EXPECT_EQ(taken->slot, 0u);
    EXPECT_EQ(taken->questIdx, LETTER_ERRAND);
    EXPECT_EQ(taken->progress, 1u); // the talk duty counts the report to Borg at once
    EXPECT_EQ(Units(character, LETTER), 1);
    // The letter's cost: 1000 - 10 = 990.
    EXPECT_EQ(Money(character), 990);
    EXPECT_EQ(Held(character, LETTER_ERRAND), 1);
    // Held already: refused, nothing stored twice.
    const auto again = Take(*client, LETTER_ERRAND);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->result, static_cast<std::uint32_t>(eQuestAddResult::Held));
    EXPECT_EQ(Units(character, LETTER), 1);

    // Kept across a login.
    client->Frames().Disconnect();
    // Enters with the same account and character and without the setup of Enter(), so what is seen
    // next comes from what was stored.
    InWorld back = ReEntered("a", character);
    ASSERT_TRUE(back.bot) << world.Console();
    client = &back.bot->Client();
    const auto list = QuestList(*client);
    ASSERT_TRUE(list) << world.Console();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().questIdx, LETTER_ERRAND);
    EXPECT_EQ(list->front().progress, 1u);

    ASSERT_TRUE(Talk(*client)) << world.Console();
    // The reward is refused until the quest is handed in, although its duty already counts as
    // done: the two are separate requests and must come in this order.
    EXPECT_EQ(Reward(*client, 0, LETTER_ERRAND, {}), static_cast<std::uint32_t>(eQuestRewardResult::NotCompleted));
    EXPECT_EQ(Complete(*client, 0, LETTER_ERRAND), 0u) << world.Console();
    // Handing in takes the letter, before any reward is asked for.
    EXPECT_EQ(Units(character, LETTER), 0);
    EXPECT_EQ(Complete(*client, 0, LETTER_ERRAND), static_cast<std::uint32_t>(eQuestCompleteResult::Completed));
    // The reward's influence and title are told before the reward's answer.
    ASSERT_TRUE(client->Send(MsgNpcQuestRewardReq{{NM_NPC, NM_NPC_QUEST_REWARD_REQ}, 0, LETTER_ERRAND, ERRAND_NPC, 0}));
    // The request was sent directly because Reward() goes straight to waiting for the result. Here
    // the messages are awaited in the order they are told: influence, title, result.
    const auto favour = Await<MsgInfluenceApply>(*client, NM_SKILL, NM_SKILL_INFLUENCE_ADD);
    ASSERT_TRUE(favour) << world.Console();
    EXPECT_EQ(favour->entry.influenceIdx, ERRAND_FAVOUR);
    const auto title = Await<MsgPlayerWord>(*client, NM_PLAYER, NM_PLAYER_TITLE_GAINED);
    ASSERT_TRUE(title) << world.Console();
    EXPECT_EQ(title->value, ERRAND_TITLE);
    EXPECT_EQ(Result(*client, NM_NPC, NM_NPC_QUEST_REWARD_RESULT), 0u);
    // 990 + 500 = 1490. Had the refused second taking charged its cost as well, this would be
    // 1480.
    EXPECT_EQ(Money(character), 1490);
    EXPECT_EQ(Units(character, TOKEN), 2);
    // The reward ends the quest: its progress row is marked, and TB_QUEST_END gets the row that
    // outlives it.
    EXPECT_EQ(Held(character, LETTER_ERRAND, 1), 1);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM TB_QUEST_END WHERE character_idx = " + std::to_string(character) +
                     " AND quest_idx = " + std::to_string(LETTER_ERRAND)),
              1);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM TB_CHARACTER_TITLE WHERE character_idx = " + std::to_string(character) +
                     " AND title_idx = " + std::to_string(ERRAND_TITLE)),
              1);
    // A challenge is not taken twice.
    const auto twice = Take(*client, LETTER_ERRAND);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->result, static_cast<std::uint32_t>(eQuestAddResult::Ended));

    // A choice of one weapon: two choices are refused, one is given.
    const auto choice = Take(*client, CHOICE_ERRAND);
    ASSERT_TRUE(choice);
    // Fatal, because the slot used below means something only when the quest was accepted.
    ASSERT_EQ(choice->result, 0u);
    EXPECT_EQ(Complete(*client, choice->slot, CHOICE_ERRAND), 0u);
    // A request counting a choice its frame does not carry is not read: the next answer is the next request's.
    ASSERT_TRUE(
        client->Send(MsgNpcQuestRewardReq{{NM_NPC, NM_NPC_QUEST_REWARD_REQ}, choice->slot, CHOICE_ERRAND, ERRAND_NPC, 1}));
    // Had the short request been answered, this call would read that answer and leave its own
    // BadChoices waiting, and the next call would meet it instead of 0.
    EXPECT_EQ(Reward(*client, choice->slot, CHOICE_ERRAND,
                     {{QUEST_CHOICE_ITEM, 7411}, {QUEST_CHOICE_ITEM, static_cast<std::uint32_t>(STAFF)}}),
              static_cast<std::uint32_t>(eQuestRewardResult::BadChoices));
    // The refusal left the quest waiting for its reward, so the same slot and quest can be asked
    // again with a valid choice.
    EXPECT_EQ(Reward(*client, choice->slot, CHOICE_ERRAND, {{QUEST_CHOICE_ITEM, static_cast<std::uint32_t>(STAFF)}}),
              0u);
    EXPECT_EQ(Units(character, STAFF), 1);
    EXPECT_EQ(Units(character, 7411), 0);
    // The reward's 100 experience is stored with the character at the logout.
    client->Frames().Disconnect();
    // Level and experience are joined into one number: level 1 with 100 experience gives
    // 1,000,100, and a higher level passes too. It is polled because the store follows the
    // disconnect at its own pace.
    EXPECT_TRUE(logtest::WaitUntil([&] {
        return Number("SELECT level * 1000000 + exp FROM TB_CHARACTER WHERE character_idx = " +
                      std::to_string(character)) >= 1'000'100;
    })) << world.Console();
}

TEST_F(QuestsRun, AGivenUpErrandTakesItsLetterAndAStaleQuestGoesAlone)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    InWorld in = Enter("b", u"Qb", [](std::int32_t character) {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        // MIN makes the SELECT yield exactly one row even if several definitions match the scroll,
        // so one stack is inserted. It holds 2 units, so that using one leaves a remainder to
        // check.
        Execute(gameDb, "INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count) SELECT " +
                            std::to_string(character) + ", 0, MIN(idx), " + std::to_string(SCROLL) + ", " +
                            std::to_string(SCROLL_SLOT) + ", 2 FROM TB_ITEM_DEFINE WHERE c11 = " +
                            std::to_string(SCROLL));
    });
    ASSERT_TRUE(in.bot) << world.Console();
    cWorldClient* client = &in.bot->Client();
    const std::int32_t character = in.characterIdx;
    ASSERT_TRUE(Talk(*client)) << world.Console();
    const auto taken = Take(*client, LETTER_ERRAND);
    ASSERT_TRUE(taken) << world.Console();
    // The slot from this answer is needed for the give-up later, so a refusal must end the test
    // here.
    ASSERT_EQ(taken->result, 0u);
    EXPECT_EQ(Units(character, LETTER), 1);
    const auto timed = Take(*client, TIMED_ERRAND);
    ASSERT_TRUE(timed);
    ASSERT_EQ(timed->result, 0u);
    EXPECT_EQ(timed->timeLimitMs, 60'000u);

    // The scroll starts its errand and loses one unit, stored once.
    ASSERT_TRUE(client->Send(MsgQuestByItemReq{{NM_QUEST, NM_QUEST_BYITEM_REQ}, SCROLL_SLOT}));
    // The item change is told before the quest's own answer, so it is awaited first.
    const auto used = Await<MsgItemQuestRecords>(*client, NM_ITEM, NM_ITEM_QUEST_GAIN);
    ASSERT_TRUE(used) << world.Console();
    EXPECT_EQ(used->count, 1u);
    // The answer has the record Take() reads, but comes under the quest category instead of the
    // NPC one.
    const auto byItem = Await<MsgNpcQuestAdded>(*client, NM_QUEST, NM_QUEST_BYITEM_RESULT);
    ASSERT_TRUE(byItem) << world.Console();
    EXPECT_EQ(byItem->result, 0u);
    EXPECT_EQ(byItem->questIdx, SCROLL_ERRAND);
    // 2 - 1 = 1: the scroll is used up by the unit, not by the stack.
    EXPECT_EQ(Units(character, SCROLL), 1);
    EXPECT_EQ(Held(character, SCROLL_ERRAND), 1);

    // A give-up names both the slot and the quest, so the slot comes from the answer to the
    // taking.
    ASSERT_TRUE(client->Send(MsgQuestDelReq{{NM_QUEST, NM_QUEST_DEL_REQ}, taken->slot, LETTER_ERRAND}));
    const auto gone = Await<MsgItemQuestRecords>(*client, NM_ITEM, NM_ITEM_QUEST_TAKE);
    ASSERT_TRUE(gone) << world.Console();
    EXPECT_EQ(gone->count, 1u);
    EXPECT_EQ(Result(*client, NM_QUEST, NM_QUEST_DEL_RESULT), 0u);
    EXPECT_EQ(Units(character, LETTER), 0);
    // Giving up marks the row just as a reward does; it is not deleted.
    EXPECT_EQ(Held(character, LETTER_ERRAND, 1), 1);
    // The list follows the give-up: the timed errand moved to slot 0.
    const auto list = QuestList(*client);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->front().questIdx, TIMED_ERRAND);
    // The limit of 60 s is still running, so the time left must not have reached 0.
    EXPECT_GT(list->front().remainingMs, 0u);
    EXPECT_EQ(list->back().questIdx, SCROLL_ERRAND);

    // A quest the content no longer has is removed at the next login, and only its row.
    client->Frames().Disconnect();
    {
        // The row is added while the character is logged out, so the next login is what finds it.
        // The block closes this connection before that.
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        Execute(gameDb,
                "INSERT INTO TB_QUEST_PROGRESS (character_idx, quest_idx, progress, time_value, state) VALUES (" +
                    std::to_string(character) + ", 9199, 0, 0, 0)");
    }
    InWorld back = ReEntered("b", character);
    ASSERT_TRUE(back.bot) << world.Console();
    const auto loaded = QuestList(back.bot->Client());
    ASSERT_TRUE(loaded) << world.Console();
    // The stale quest is already missing from the list sent at login, which holds the timed and
    // the scroll errand as before.
    ASSERT_EQ(loaded->size(), 2u);
    EXPECT_EQ(loaded->front().questIdx, TIMED_ERRAND);
    // Polled, because the list can arrive before the mark on the row is stored.
    EXPECT_TRUE(logtest::WaitUntil([&] { return Held(character, 9199, 1) == 1; })) << world.Console();
    // The timed errand's row must still be unmarked, which shows that the removal did not take the
    // character's other quests along.
    EXPECT_EQ(Held(character, TIMED_ERRAND), 1);
    back.bot->Client().Frames().Disconnect();
}
