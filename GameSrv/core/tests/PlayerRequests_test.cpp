// The NM_PLAYER requests of a character in the world through real connections: what each answers, whom it tells
// and what it stores or posts.
#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
class PlayerRequests : public ChatTalkTest
{
protected:
    void SetUp() override
    {
        ChatTalkTest::SetUp();
        mOwn = &Join(41, 7, u"Mover");
        mOther = &Join(42, 8, u"Viewer", 6200.0f, 6000.0f);
        cCSLock lock(mGame->Lock());
        for (Speaker* speaker : {mOwn, mOther})
        {
            clientInfo& client = GetClientInfo(speaker->connection);
            client.complete.option = 1;
            client.complete.shortcut = 1;
        }
    }

    void Send(Speaker& speaker, const std::vector<std::uint8_t>& payload)
    {
        Say(speaker, std::string(payload.begin(), payload.end()));
    }
    static std::vector<std::uint8_t> Request(std::uint8_t protocol, std::initializer_list<std::uint8_t> body = {})
    {
        std::vector<std::uint8_t> payload{NM_PLAYER, protocol};
        payload.insert(payload.end(), body);
        return payload;
    }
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
            const std::uint8_t marker[2] = {NM_CHAT, 99};
            mGame->Sessions().SendData(GetClientInfo(speaker.connection).memberIdx, marker, sizeof(marker));
        }
        std::vector<std::vector<char>> received;
        for (;;)
        {
            const auto next = speaker.client->Read();
            if (!next || next->payload.size() < 2)
                return received;
            if (next->payload == std::vector<char>{char(NM_CHAT), char(99)})
                return received;
            const auto category = static_cast<std::uint8_t>(next->payload[0]);
            if (category == NM_PLAYER || category == NM_PLAYEREXT)
                received.push_back(next->payload);
        }
    }
    // The received messages of one category and protocol.
    std::vector<std::vector<char>> Of(Speaker& speaker, std::uint8_t category, std::uint8_t protocol)
    {
        std::vector<std::vector<char>> found;
        for (auto& message : Received(speaker))
            if (static_cast<std::uint8_t>(message[0]) == category && static_cast<std::uint8_t>(message[1]) == protocol)
                found.push_back(message);
        return found;
    }
    template <class T>
    static T At(const std::vector<char>& bytes, std::size_t offset)
    {
        T value{};
        if (offset + sizeof(T) <= bytes.size())
            std::memcpy(&value, bytes.data() + offset, sizeof(T));
        return value;
    }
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

TEST_F(PlayerRequests, TheLogoutWaitIsAskedAndLeftForTheCharacterListOnlyWhileItRuns)
{
    Send(*mOwn, Request(0));
    auto answers = Of(*mOwn, NM_PLAYER, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(At<std::uint32_t>(answers[0], 2), 1u) << "not waiting";
    Send(*mOwn, Request(3));
    answers = Of(*mOwn, NM_PLAYER, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(At<std::uint32_t>(answers[0], 2), 1u);
    {
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(GetClientInfo(mOwn->connection).request.gameOut, 0u);
    }
    Send(*mOwn, Request(88));
    ASSERT_EQ(Of(*mOwn, NM_PLAYER, 89).size(), 1u);
    Send(*mOwn, Request(0));
    answers = Of(*mOwn, NM_PLAYER, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(At<std::uint32_t>(answers[0], 2), 0u) << "waiting";
    Send(*mOwn, Request(3));
    EXPECT_TRUE(Of(*mOwn, NM_PLAYER, 1).empty());
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(GetClientInfo(mOwn->connection).request.gameOut, 1u);
}

TEST_F(PlayerRequests, OptionsArePostedOnlyWhenChanged)
{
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
        auto payload = Request(57);
        Append(payload, c.options);
        Send(*mOwn, payload);
        const auto answers = Of(*mOwn, NM_PLAYER, 58);
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_EQ(At<std::uint32_t>(answers[0], 2), 0u) << c.name;
        EXPECT_EQ(Posts(SQL_GAME_PROCESS_CHARACTER_OPTION), c.posts) << c.name;
    }
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(GetClientInfo(mOwn->connection).playerOption, 1u | 1u << 8);
    EXPECT_EQ(mOwn->player->Looks().GetClientOptions(), 1u | 1u << 8);
}

TEST_F(PlayerRequests, ShortcutEntriesOfUnknownKindsAreClearedAndTheTutorialMapIgnoresTheBar)
{
    auto payload = Request(61);
    std::vector<std::uint8_t> block(SHORTCUT_SENT_SIZE, 0);
    const std::uint8_t entries[][9] = {{2, 1, 0, 0, 0, 5, 0, 0, 0},
                                       {7, 1, 0, 0, 0, 5, 0, 0, 0},
                                       {1, 1, 0, 0, 0, 0, 0, 0, 0},
                                       {1, 1, 0, 0, 0, 3, 0, 0, 0},
                                       {0xF0, 1, 0, 0, 0, 3, 0, 0, 0}};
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
        mOwn->player->SetLoginPosition(501, 6000.0f, 6000.0f);
    }
    std::fill(payload.begin() + 2, payload.end(), 0);
    Send(*mOwn, payload);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(std::memcmp(GetClientInfo(mOwn->connection).shortcutBlock, entries[0], 9), 0);
}

TEST_F(PlayerRequests, StandingUpWhileStandingFails)
{
    Send(*mOwn, Request(65, {0}));
    const auto answers = Of(*mOwn, NM_PLAYER, 66);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(At<std::uint32_t>(answers[0], 2), 1u);
    EXPECT_EQ(At<std::uint8_t>(answers[0], 6), 0);
    EXPECT_TRUE(Of(*mOther, NM_PLAYER, 67).empty());
}

TEST_F(PlayerRequests, TheLockIsRefusedWhileAnotherRejectionIsPending)
{
    {
        cCSLock lock(mGame->Lock());
        mOwn->player->StartRequestRejection(eREJECTION_PARTY);
    }
    Send(*mOwn, Request(88));
    const auto answers = Of(*mOwn, NM_PLAYER, 89);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(At<std::uint32_t>(answers[0], 2), 1u);
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(mOwn->player->GetState(), eOBJECT_STATE_IDLE);
}

TEST_F(PlayerRequests, EmoteTitleAndLabelAnswerTheCharacterAndTellTheOthers)
{
    auto emote = Request(74);
    Append(emote, std::uint32_t{12});
    Send(*mOwn, emote);
    auto answers = Of(*mOwn, NM_PLAYER, 75);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(At<std::uint32_t>(answers[0], 2), 0u);
    EXPECT_EQ(At<std::uint32_t>(answers[0], 6), 12u);
    auto told = Of(*mOther, NM_PLAYER, 76);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(At<std::uint32_t>(told[0], 6), 12u);

    auto label = Request(106);
    Append(label, std::uint32_t{5});
    const char16_t text[13] = u"fortune";
    Append(label, text);
    Send(*mOwn, label);
    answers = Of(*mOwn, NM_PLAYER, 107);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size(), 36u);
    EXPECT_EQ(At<std::uint32_t>(answers[0], 6), 5u);
    EXPECT_EQ(At<char16_t>(answers[0], 10), u'f');
    told = Of(*mOther, NM_PLAYER, 108);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(At<std::uint32_t>(told[0], 2), 7u);

    // A dead character may neither wear a title nor write a label.
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mOwn->player->ChangeState(eOBJECT_STATE_DIE, 0));
    }
    auto title = Request(96);
    Append(title, std::uint32_t{0});
    Send(*mOwn, title);
    answers = Of(*mOwn, NM_PLAYER, 97);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(At<std::uint32_t>(answers[0], 2), 1u);
    Send(*mOwn, label);
    answers = Of(*mOwn, NM_PLAYER, 107);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size(), 6u);
    EXPECT_EQ(At<std::uint32_t>(answers[0], 2), 2u);
}

TEST_F(PlayerRequests, TheEquipmentViewNamesTheTargetOrRefusesAMissingOne)
{
    auto view = Request(125);
    Append(view, std::uint32_t{999});
    Send(*mOwn, view);
    auto answers = Of(*mOwn, NM_PLAYER, 126);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size(), 6u);
    EXPECT_EQ(At<std::uint32_t>(answers[0], 2), 1u);
    {
        cCSLock lock(mGame->Lock());
        mOther->player->SetName(u"Viewer");
    }
    view = Request(125);
    Append(view, std::uint32_t{8});
    Send(*mOwn, view);
    answers = Of(*mOwn, NM_PLAYER, 126);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size(), 67u) << "no equipment worn";
    EXPECT_EQ(At<std::uint32_t>(answers[0], 6), 8u);
    EXPECT_EQ(At<char16_t>(answers[0], 10), u'V');
}
