// The NM_PLAYER requests of a character in the world through real connections: what each answers, whom it tells
// and what it stores or posts.
#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/skill/SkillManager.h"

namespace
{
// Two characters stand in one world on real connections, so a test can send a request as mOwn and
// read both the answer and what mOther was told about it. Received reads a connection up to a
// marker, which lets an empty list stand for silence without a wait. What a request stores or
// posts is then looked up in the client's record, the player object or the journal. Direct access
// to the world happens under the game lock, and its scope is closed before the next request is
// sent.
class PlayerRequests : public ChatTalkTest
{
protected:
    void SetUp() override
    {
        ChatTalkTest::SetUp();
        // Member 41 plays character 7 and member 42 character 8. The tests below count on these
        // numbers, such as word 7 in the label notice and target 8 in the equipment view.
        mOwn = &Join(41, 7, u"Mover");
        mOther = &Join(42, 8, u"Viewer", 6200.0f, 6000.0f);
        cCSLock lock(mGame->Lock());
        // This comes after both joins, because GetClientInfo needs the connections that Join has
        // made.
        for (Speaker* speaker : {mOwn, mOther})
        {
            clientInfo& client = GetClientInfo(speaker->connection);
            client.complete.option = 1;
            client.complete.shortcut = 1;
        }
    }

    // Say takes a string, so the bytes are copied by range. Zero bytes inside the payload survive,
    // since the length comes from the iterators and not from a terminator.
    void Send(Speaker& speaker, const std::vector<std::uint8_t>& payload)
    {
        Say(speaker, std::string(payload.begin(), payload.end()));
    }
    // The two header bytes come first and the body bytes follow: Request(NM_PLAYER_SIT, {0}) is
    // three bytes long. Wider fields are added afterwards with Append.
    static std::vector<std::uint8_t> Request(std::uint8_t protocol, std::initializer_list<std::uint8_t> body = {})
    {
        std::vector<std::uint8_t> payload{NM_PLAYER, protocol};
        payload.insert(payload.end(), body);
        return payload;
    }
    // The value's memory is copied as it lies, so the argument's type fixes the width on the wire:
    // std::uint32_t{12} adds four bytes, and the label's array of 13 char16_t adds 26. T must
    // therefore be a plain type without pointers.
    template <class T>
    static void Append(std::vector<std::uint8_t>& payload, const T& value)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        payload.insert(payload.end(), bytes, bytes + sizeof(value));
    }
    // Every NM_PLAYER and NM_PLAYEREXT message that reached the speaker up to now.
    std::vector<std::vector<char>> Received(Speaker& speaker)
    {
        {
            // Through the path the world's messages take, so that it comes after them.
            cCSLock lock(mGame->Lock());
            // The marker's category is neither of the two that are collected, so it can end the
            // loop below without being mistaken for a result.
            const std::uint8_t marker[2] = {NM_CHAT, 99};
            mGame->Sessions().SendData(GetClientInfo(speaker.connection).memberIdx, marker, sizeof(marker));
        }
        std::vector<std::vector<char>> received;
        for (;;)
        {
            // A read that brings nothing, or a payload too short to hold category and protocol,
            // ends the loop as well. The caller then gets what was gathered so far.
            const auto next = speaker.client->Read();
            if (!next || next->payload.size() < 2)
                return received;
            // The whole payload is compared, so a longer chat message that merely begins with
            // these two bytes does not end the loop.
            if (next->payload == std::vector<char>{char(NM_CHAT), char(99)})
                return received;
            // The payload holds plain char, which may be signed. Without the cast a category above
            // 127 would turn negative and match no constant.
            const auto category = static_cast<std::uint8_t>(next->payload[0]);
            if (category == NM_PLAYER || category == NM_PLAYEREXT)
                received.push_back(next->payload);
        }
    }
    // The received messages of one category and protocol.
    std::vector<std::vector<char>> Of(Speaker& speaker, std::uint8_t category, std::uint8_t protocol)
    {
        // The call consumes: messages of other protocols that arrived before the marker are
        // dropped, not kept for a later call. To examine two protocols of one exchange, call
        // Received once and sort its result, as the revival test does.
        std::vector<std::vector<char>> found;
        for (auto& message : Received(speaker))
            if (static_cast<std::uint8_t>(message[0]) == category && static_cast<std::uint8_t>(message[1]) == protocol)
                found.push_back(message);
        return found;
    }
    // Nothing is taken out of the journal, so the figure grows over a test. The option cases
    // therefore expect the running totals 0, 1, 2, 2 and not the posts of each step.
    std::size_t Posts(std::uint32_t code)
    {
        std::size_t count = 0;
        for (std::uint32_t posted : mJournal->Codes())
            count += posted == code ? 1 : 0;
        return count;
    }

    Speaker* mOwn = nullptr;
    Speaker* mOther = nullptr;
};
} // namespace

// Result 1 means that no wait is running, 0 that one is. Once NM_PLAYER_LOCK has started the wait,
// the request to leave gets no logout result at all, and its acceptance shows only in gameOut
// going from 0 to 1.
TEST_F(PlayerRequests, TheLogoutWaitIsAskedAndLeftForTheCharacterListOnlyWhileItRuns)
{
    Send(*mOwn, Request(NM_PLAYER_LOGOUT_ASK));
    auto answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_LOGOUT_RESULT);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(As<MsgResult>(answers[0]).result, 1u) << "not waiting";
    Send(*mOwn, Request(NM_PLAYER_GAMEOUT_REQ));
    answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_LOGOUT_RESULT);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(As<MsgResult>(answers[0]).result, 1u);
    {
        // The refused request must leave no trace, or the 1 checked at the end could stem from
        // this first attempt.
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(GetClientInfo(mOwn->connection).request.gameOut, 0u);
    }
    Send(*mOwn, Request(NM_PLAYER_LOCK));
    ASSERT_EQ(Of(*mOwn, NM_PLAYER, NM_PLAYER_LOCK_RESULT).size(), 1u);
    Send(*mOwn, Request(NM_PLAYER_LOGOUT_ASK));
    answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_LOGOUT_RESULT);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(As<MsgResult>(answers[0]).result, 0u) << "waiting";
    Send(*mOwn, Request(NM_PLAYER_GAMEOUT_REQ));
    EXPECT_TRUE(Of(*mOwn, NM_PLAYER, NM_PLAYER_LOGOUT_RESULT).empty());
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(GetClientInfo(mOwn->connection).request.gameOut, 1u);
}

TEST_F(PlayerRequests, OptionsArePostedOnlyWhenChanged)
{
    // The field posts is the total after the case. The shift binds before the or, so 1 | 1u << 8
    // is 1 | 256 = 257, and sending 257 twice leaves the total at 2.
    struct Case
    {
        const char* name;
        std::uint32_t options;
        std::size_t posts;
    } cases[] = {
        {"the stored options again", 0, 0},
        {"bit 0", 1, 1},
        {"bit 8", 1 | 1u << 8, 2},
        {"the same again", 1 | 1u << 8, 2},
    };
    for (const Case& c : cases)
    {
        auto payload = Request(NM_PLAYER_OPTION_REQ);
        Append(payload, c.options);
        Send(*mOwn, payload);
        const auto answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_OPTION_RESULT);
        ASSERT_EQ(answers.size(), 1u) << c.name;
        // The answer is 0 whether or not the value changed, so only the post count tells the two
        // apart.
        EXPECT_EQ(As<MsgResult>(answers[0]).result, 0u) << c.name;
        EXPECT_EQ(Posts(SQL_GAME_PROCESS_CHARACTER_OPTION), c.posts) << c.name;
    }
    cCSLock lock(mGame->Lock());
    // The value is held in two places, the client's record and the player's looks, and both must
    // end at 257.
    EXPECT_EQ(GetClientInfo(mOwn->connection).playerOption, 1u | 1u << 8);
    EXPECT_EQ(mOwn->player->Looks().GetClientOptions(), 1u | 1u << 8);
}

TEST_F(PlayerRequests, ShortcutEntriesOfUnknownKindsAreClearedAndTheTutorialMapIgnoresTheBar)
{
    auto payload = Request(NM_PLAYER_SHORTCUT_SAVE);
    std::vector<std::uint8_t> block(SHORTCUT_SENT_SIZE, 0);
    // An entry is a kind byte and two 4-byte words, low byte first: the first one is kind 2 with
    // the words 1 and 5. The kind 0xF0 is -16 when read as a signed byte.
    const std::uint8_t entries[][9] = {{2, 1, 0, 0, 0, 5, 0, 0, 0},
                                       {7, 1, 0, 0, 0, 5, 0, 0, 0},
                                       {1, 1, 0, 0, 0, 0, 0, 0, 0},
                                       {1, 1, 0, 0, 0, 3, 0, 0, 0},
                                       {0xF0, 1, 0, 0, 0, 3, 0, 0, 0}};
    // Entry i starts at byte i * 9, so the five fill bytes 0 to 44 and the rest of the block stays
    // zero. The offsets 9, 18, 27 and 36 in the checks below follow from this.
    for (std::size_t i = 0; i < std::size(entries); ++i)
        std::memcpy(block.data() + i * 9, entries[i], 9);
    payload.insert(payload.end(), block.begin(), block.end());
    Send(*mOwn, payload);
    {
        cCSLock lock(mGame->Lock());
        const std::uint8_t* stored = GetClientInfo(mOwn->connection).shortcutBlock;
        const std::uint8_t zero[9] = {};
        EXPECT_EQ(std::memcmp(stored, entries[0], 9), 0) << "kind 2 kept";
        EXPECT_EQ(std::memcmp(stored + 9, zero, 9), 0) << "kind 7 cleared";
        EXPECT_EQ(std::memcmp(stored + 18, zero, 9), 0) << "kind 1 without its second word cleared";
        EXPECT_EQ(std::memcmp(stored + 27, entries[3], 9), 0) << "kind 1 kept";
        EXPECT_EQ(std::memcmp(stored + 36, entries[4], 9), 0) << "a negative kind kept";
        // The first argument is the map. Moving the character to 501 between the two saves makes
        // the second one the save that must be ignored.
        mOwn->player->Character().SetLoginPosition(501, 6000.0f, 6000.0f);
    }
    // Everything behind the two header bytes becomes zero. Had this save been taken, the first
    // stored entry would be zeros, so finding kind 2 still there proves that it was ignored.
    std::fill(payload.begin() + 2, payload.end(), 0);
    Send(*mOwn, payload);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(std::memcmp(GetClientInfo(mOwn->connection).shortcutBlock, entries[0], 9), 0);
}

// A body byte of 0 asks to stand up. The answer carries word 1 for the failure and repeats the 0,
// and the viewer hears nothing because nothing changed.
TEST_F(PlayerRequests, StandingUpWhileStandingFails)
{
    Send(*mOwn, Request(NM_PLAYER_SIT, {0}));
    const auto answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_SIT_RESULT);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(As<MsgPlayerWordByte>(answers[0]).word, 1u);
    EXPECT_EQ(As<MsgPlayerWordByte>(answers[0]).value, 0);
    EXPECT_TRUE(Of(*mOther, NM_PLAYER, NM_PLAYER_SIT_NOTICE).empty());
}

TEST_F(PlayerRequests, TheLockIsRefusedWhileAnotherRejectionIsPending)
{
    {
        cCSLock lock(mGame->Lock());
        mOwn->player->States().StartRequestRejection(eREJECTION_PARTY);
    }
    Send(*mOwn, Request(NM_PLAYER_LOCK));
    const auto answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_LOCK_RESULT);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(As<MsgResult>(answers[0]).result, 1u);
    cCSLock lock(mGame->Lock());
    // A refused lock must not apply in part: the character's state has to be what it was before.
    EXPECT_EQ(mOwn->player->States().GetState(), eOBJECT_STATE_IDLE);
}

TEST_F(PlayerRequests, EmoteTitleAndLabelAnswerTheCharacterAndTellTheOthers)
{
    auto emote = Request(NM_PLAYER_EMOTE);
    Append(emote, std::uint32_t{12});
    Send(*mOwn, emote);
    auto answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_EMOTE_RESULT);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(As<MsgPlayerWordPair>(answers[0]).word, 0u);
    // The number sent comes back unchanged in value, while word is the result in this answer. In
    // the label's notice further down, word names the acting character instead.
    EXPECT_EQ(As<MsgPlayerWordPair>(answers[0]).value, 12u);
    auto told = Of(*mOther, NM_PLAYER, NM_PLAYER_EMOTE_NOTICE);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(As<MsgPlayerWordPair>(told[0]).value, 12u);

    auto label = Request(NM_PLAYER_LABEL);
    Append(label, std::uint32_t{5});
    const char16_t text[13] = u"fortune";
    Append(label, text);
    Send(*mOwn, label);
    answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_LABEL_RESULT);
    ASSERT_EQ(answers.size(), 1u);
    // Acceptance and refusal of a label share one protocol and differ in length: a full
    // MsgPlayerLabel here, a bare MsgResult for the dead character below. Check the size before
    // reading the fields.
    EXPECT_EQ(answers[0].size(), sizeof(MsgPlayerLabel));
    EXPECT_EQ(As<MsgPlayerLabel>(answers[0]).value, 5u);
    EXPECT_EQ(As<MsgPlayerLabel>(answers[0]).text[0], u'f');
    told = Of(*mOther, NM_PLAYER, NM_PLAYER_LABEL_NOTICE);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(As<MsgPlayerLabel>(told[0]).word, 7u);

    // A dead character may neither wear a title nor write a label.
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mOwn->player->States().ChangeState(eOBJECT_STATE_DIE, 0));
    }
    auto title = Request(NM_PLAYER_TITLE);
    Append(title, std::uint32_t{0});
    Send(*mOwn, title);
    answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_TITLE_RESULT);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(As<MsgResult>(answers[0]).result, 1u);
    // This is the very payload that was accepted above, so code 2 comes from the death and not
    // from the label's content.
    Send(*mOwn, label);
    answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_LABEL_RESULT);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size(), sizeof(MsgResult));
    EXPECT_EQ(As<MsgResult>(answers[0]).result, 2u);
}

TEST_F(PlayerRequests, TheEquipmentViewNamesTheTargetOrRefusesAMissingOne)
{
    auto view = Request(NM_PLAYER_EQUIP_VIEW);
    Append(view, std::uint32_t{999});
    Send(*mOwn, view);
    auto answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_EQUIP_VIEW_RESULT);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size(), sizeof(MsgResult));
    EXPECT_EQ(As<MsgResult>(answers[0]).result, 1u);
    {
        cCSLock lock(mGame->Lock());
        mOther->player->Character().SetName(u"Viewer");
    }
    view = Request(NM_PLAYER_EQUIP_VIEW);
    Append(view, std::uint32_t{8});
    Send(*mOwn, view);
    answers = Of(*mOwn, NM_PLAYER, NM_PLAYER_EQUIP_VIEW_RESULT);
    ASSERT_EQ(answers.size(), 1u);
    // Items stand last in the message and only worn ones are sent, so the answer for a bare
    // character stops where they would begin.
    EXPECT_EQ(answers[0].size(), offsetof(MsgPlayerEquipView, items)) << "no equipment worn";
    EXPECT_EQ(As<MsgPlayerEquipView>(answers[0]).objectId, 8u);
    EXPECT_EQ(As<MsgPlayerEquipView>(answers[0]).name[0], u'V');
}

// The sample content's experience-loss guard (influence 92) holds one use: a revival that would cost experience
// spends it, loses nothing, and the guard ends.
TEST_F(PlayerRequests, ARevivalSpendsTheGuardsLastUseAndLosesNothing)
{
    constexpr std::uint32_t GUARD = 92;
    {
        cCSLock lock(mGame->Lock());
        cPlayer& player = *mOwn->player;
        player.Character().SetLevel(10);
        player.Vitals().SetMaxHP(100);
        player.Vitals().SetHP(100);
        PlayerProgress progress = player.Character().GetProgress();
        // The two sums differ so that the end can tell them apart: exp must still be 5,000, while
        // the stored loss goes from 700 to 0 because this revival lost nothing.
        progress.exp = 5'000;
        progress.storedExp = 700; // an earlier revival's loss
        player.Character().SetProgress(progress);
        ASSERT_TRUE(SKILLMANAGER->AddInfluence(&player, GUARD));
        ASSERT_EQ(player.GetInfluenceList()->Indexes().size(), 1u);
        bool died = false;
        player.Death().Die(ObjectKey{eOBJECTTYPE_MONSTER, 900}, 100, died, false);
        ASSERT_TRUE(died);
    }
    // Whatever the influence and the death sent is read off here, so that the counts below cover
    // the revival alone.
    Received(*mOwn);
    Received(*mOther);
    Send(*mOwn, Request(NM_PLAYER_RESURRECTION, {1}));
    std::vector<std::vector<char>> answers;
    // Both answer protocols are picked from a single Received, since asking Of for one would
    // discard the other. The guard's form must replace the plain result, not follow it.
    for (auto& message : Received(*mOwn))
    {
        const auto protocol = static_cast<std::uint8_t>(message[1]);
        if (static_cast<std::uint8_t>(message[0]) == NM_PLAYER &&
            (protocol == NM_PLAYER_RESURRECTION_RESULT || protocol == NM_PLAYER_RESURRECTION_GUARD))
            answers.push_back(message);
    }
    ASSERT_EQ(answers.size(), 1u) << "one answer";
    ASSERT_EQ(static_cast<std::uint8_t>(answers[0][1]), NM_PLAYER_RESURRECTION_GUARD);
    ASSERT_EQ(answers[0].size(), sizeof(MsgResurrectionGuard));
    const auto answer = As<MsgResurrectionGuard>(answers[0]);
    // The unary plus hands the macro a temporary value, because EXPECT_EQ takes its arguments by
    // reference and a packed field cannot be bound to one.
    EXPECT_EQ(+answer.body.result, 0u);
    EXPECT_EQ(+answer.body.expLost, 0u);
    EXPECT_EQ(+answer.body.exp, 5'000u);
    EXPECT_EQ(+answer.guardIdx, GUARD);
    EXPECT_EQ(+answer.usesLeft, 0);
    EXPECT_EQ(Of(*mOther, NM_PLAYER, NM_PLAYER_RESURRECTION_NOTICE).size(), 1u);
    cCSLock lock(mGame->Lock());
    EXPECT_FALSE(mOwn->player->GetStateDie());
    EXPECT_EQ(+mOwn->player->Character().GetProgress().exp, 5'000u);
    EXPECT_EQ(mOwn->player->Experience().GetStoredExp(), 0u);
    // The guard has ended: it is marked so at once, and the frame's pass takes it off.
    const std::vector<std::uint32_t>& borne = mOwn->player->GetInfluenceList()->Indexes();
    ASSERT_EQ(borne.size(), 1u);
    // The list holds the unique indexes of influences, not their kinds, so the object has to be
    // looked up before it can be compared with 92.
    const cInfluenceObject* guard = SKILLMANAGER->Influences().Map().Find(borne[0]);
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->GetInfluenceIdx(), GUARD);
    EXPECT_TRUE(guard->IsFinished());
}
