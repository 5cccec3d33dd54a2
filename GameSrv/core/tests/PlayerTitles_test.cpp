// A character's titles through real connections on the sample content: the owned list loaded at the selection and
// sent, a gain saved and announced only once stored, wearing a title with the influence it grants (the old title's
// ending on a change), told to those in sight, and the title's influence, which the client may not end itself.
#include <memory>
#include <string>
#include <vector>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/TitleRecords.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/skill/SkillManager.h"

namespace
{
constexpr std::uint32_t WEARER = 7301;
// The sample content's titles: one without an influence, and two that grant the buffs 11 and 13.
constexpr std::uint32_t PLAIN_TITLE = 1;
constexpr std::uint32_t SLAYER = 2;
constexpr std::uint32_t EXPLORER = 3;
constexpr std::uint32_t SLAYER_INFLUENCE = 11;
constexpr std::uint32_t EXPLORER_INFLUENCE = 13;
constexpr std::uint32_t UNKNOWN_TITLE = 99;

// A wearer and a viewer within sight let a test follow a title from the database's answer through
// ownership to wearing. Loaded and Own give titles, Wear sends the request, and Heard collects
// what a connection was told. The title worn, the kind of influence borne and the unique index of
// the title's own influence are separate facts, so Worn, Bears and TitleInfluence read each of
// them from the player under the game lock.
class PlayerTitles : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        // A manager is made only when there is none, and before the joins, so that the characters
        // enter a world where influences can be granted. Otherwise mOwnSkills stays empty and the
        // reset in TearDown destroys nothing.
        if (!SKILLMANAGER)
            mOwnSkills = std::make_unique<cSkillManager>();
        mWearer = &Join(731, WEARER, u"Titled");
        mViewer = &Join(732, WEARER + 1, u"Viewer", 6050.0f);
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: the manager was made after the world and goes before
        // it.
        mOwnSkills.reset();
        PlayerResultTest::TearDown();
    }

    // The load's answer with these titles, then the pass that sends the list.
    void Loaded(const std::vector<TitleRow>& rows, std::uint32_t requestResult = 0)
    {
        {
            cCSLock lock(mGame->Lock());
            GetClientInfo(mWearer->connection).gameInDb.title = 1;
        }
        // The count and the bytes behind the record come from the same vector, so they cannot
        // disagree.
        const sCharacterLoadRecord record{static_cast<std::int32_t>(WEARER),
                                          static_cast<std::uint32_t>(rows.size())};
        Answer(*mWearer, SQL_GAME_PROCESS_TITLE_SELECT, record, requestResult,
               std::string(reinterpret_cast<const char*>(rows.data()), rows.size() * sizeof(TitleRow)));
        // Without this pass the list would still be unsent when a test calls Heard.
        mGame->SocketManager(TickMs());
    }
    // The title goes straight to CbTitleSelect, without a database record or a pass. An ASSERT in
    // a helper leaves only the helper, so a failure here is reported while the test runs on.
    void Own(std::initializer_list<std::uint32_t> titles)
    {
        cCSLock lock(mGame->Lock());
        for (const std::uint32_t title : titles)
            ASSERT_TRUE(mWearer->player->Titles().CbTitleSelect(title)) << title;
    }
    // NM_PLAYER 96; the code of its answer 97.
    std::int64_t Wear(std::uint32_t title)
    {
        // The request is the two header bytes and the title as four raw bytes. ResultOf gives -99
        // when no answer came, which no test expects, so silence cannot pass for a code.
        std::string request{char(NM_PLAYER), char(NM_PLAYER_TITLE)};
        request.append(reinterpret_cast<const char*>(&title), sizeof(title));
        Say(*mWearer, request);
        return ResultOf(*mWearer, NM_PLAYER, NM_PLAYER_TITLE_RESULT);
    }
    // Every message of the category and protocol that reached the speaker up to now.
    std::vector<std::vector<char>> Heard(Speaker& speaker, std::uint8_t category, std::uint8_t protocol)
    {
        {
            // Through the path the world's messages take, so that it comes after them.
            cCSLock lock(mGame->Lock());
            // The marker bounds the read, so an empty result means that nothing of the kind was
            // sent before it.
            const std::uint8_t marker[2] = {NM_CHAT, 99};
            mGame->Sessions().SendData(GetClientInfo(speaker.connection).memberIdx, marker, sizeof(marker));
        }
        std::vector<std::vector<char>> heard;
        for (;;)
        {
            const auto next = speaker.client->Read();
            // Messages of other kinds are dropped on the way to the marker. A second call for
            // another protocol therefore sees only what arrived after the first.
            if (!next || next->payload == std::vector<char>{char(NM_CHAT), char(99)})
                return heard;
            if (next->payload.size() >= 2 && static_cast<std::uint8_t>(next->payload[0]) == category &&
                static_cast<std::uint8_t>(next->payload[1]) == protocol)
                heard.push_back(next->payload);
        }
    }
    bool Bears(std::uint32_t influenceIdx)
    {
        cCSLock lock(mGame->Lock());
        return mWearer->player->Influences().IsInfluenceHave(influenceIdx);
    }
    std::uint32_t Worn()
    {
        cCSLock lock(mGame->Lock());
        return mWearer->player->Character().GetExrInfo().title;
    }
    // This is the unique index of the influence borne, the number a delete request names, and not
    // its kind 11 or 13. It is 0 while the title grants none.
    std::uint32_t TitleInfluence()
    {
        cCSLock lock(mGame->Lock());
        return mWearer->player->Titles().GetTitleInfluence();
    }

    std::unique_ptr<cSkillManager> mOwnSkills; // when the world has none
    Speaker* mWearer = nullptr;
    Speaker* mViewer = nullptr;
};
} // namespace

TEST_F(PlayerTitles, TheLoadedTitlesKnownToTheTableAreOwnedAndListed)
{
    // The capture must exist before the load, since the line about title 99 is written while the
    // answer is handled.
    cLogCapture log;
    Loaded({{SLAYER, 0}, {UNKNOWN_TITLE, 0}, {PLAIN_TITLE, 5}, {0, 0}});
    const auto lists = Heard(*mWearer, NM_PLAYER, NM_PLAYER_TITLE_LIST);
    ASSERT_EQ(lists.size(), 1u);
    // Two header bytes and a 4-byte count make 6, and a title adds 4, so two titles give 14. An
    // empty list is 6 bytes, which is what the failed load below expects.
    ASSERT_EQ(lists[0].size(), 6u + 2 * 4);
    const auto list = As<MsgPlayerTitleList>(lists[0]);
    EXPECT_EQ(list.count, 2u);
    // Two of the four rows are taken, as 99 is unknown and 0 is no title. The list runs 1, 2
    // although the rows came as 2, 1.
    EXPECT_EQ(list.titles[0], PLAIN_TITLE);
    EXPECT_EQ(list.titles[1], SLAYER);
    EXPECT_TRUE(log.Has("SQL_GAME_PROCESS_TITLE_SELECT, heroIdx = " + std::to_string(WEARER) + " titleIdx = 99"));

    // A load again starts from nothing; a failed one lists nothing.
    Loaded({{EXPLORER, 0}});
    auto again = Heard(*mWearer, NM_PLAYER, NM_PLAYER_TITLE_LIST);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(As<MsgPlayerTitleList>(again[0]).count, 1u);
    EXPECT_EQ(As<MsgPlayerTitleList>(again[0]).titles[0], EXPLORER);
    // Request result 1 marks the load as failed. The row that comes with it is not taken, and the
    // EXPLORER of the load before is gone too.
    Loaded({{SLAYER, 0}}, 1);
    again = Heard(*mWearer, NM_PLAYER, NM_PLAYER_TITLE_LIST);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].size(), 6u);
    cCSLock lock(mGame->Lock());
    EXPECT_FALSE(mWearer->player->Titles().HasTitle(EXPLORER));
}

TEST_F(PlayerTitles, AGainIsSavedAndOwnedAndAnnouncedOnlyOnceStored)
{
    Own({SLAYER});
    // The port keeps what GainTitle posts, so the test can play the database and hand in the
    // answers itself.
    cRecordingPort posts;
    {
        cCSLock lock(mGame->Lock());
        cPlayerTitles& titles = mWearer->player->Titles();
        // The three refusals must come before anything is posted. Only then does the single insert
        // counted below belong to EXPLORER.
        EXPECT_FALSE(titles.GainTitle(SLAYER, posts)) << "owned already";
        EXPECT_FALSE(titles.GainTitle(UNKNOWN_TITLE, posts));
        EXPECT_FALSE(titles.GainTitle(0, posts));
        ASSERT_TRUE(posts.posted.empty());
        ASSERT_TRUE(titles.GainTitle(EXPLORER, posts));
    }
    const auto saved = posts.All<SQL_GAME_PROCESS_TITLE_INSERT>();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].characterIdx, static_cast<std::int32_t>(WEARER));
    EXPECT_EQ(saved[0].titleIdx, static_cast<std::int32_t>(EXPLORER));
    EXPECT_EQ(saved[0].value, 0);

    // A save that failed gives nothing.
    cLogCapture log;
    Answer(*mWearer, SQL_GAME_PROCESS_TITLE_INSERT, saved[0], 1);
    // The gain is posted at this point but not yet owned, so a failed answer needs nothing taken
    // back and simply stays unannounced.
    EXPECT_TRUE(Heard(*mWearer, NM_PLAYER, NM_PLAYER_TITLE_GAINED).empty());
    EXPECT_TRUE(log.Has("SQL_GAME_PROCESS_TITLE_INSERT ERROR"));
    Answer(*mWearer, SQL_GAME_PROCESS_TITLE_INSERT, saved[0]);
    const auto gained = Heard(*mWearer, NM_PLAYER, NM_PLAYER_TITLE_GAINED);
    ASSERT_EQ(gained.size(), 1u);
    EXPECT_EQ(gained[0].size(), 6u);
    EXPECT_EQ(As<MsgPlayerWord>(gained[0]).value, EXPLORER);
    // The same answer again is no news.
    Answer(*mWearer, SQL_GAME_PROCESS_TITLE_INSERT, saved[0]);
    EXPECT_TRUE(Heard(*mWearer, NM_PLAYER, NM_PLAYER_TITLE_GAINED).empty());
    // A title that is not owned answers 1, so the 0 proves that the stored gain made EXPLORER the
    // wearer's.
    EXPECT_EQ(Wear(EXPLORER), 0);
}

TEST_F(PlayerTitles, WearingGrantsTheTitlesInfluenceAndAChangeEndsTheOldOne)
{
    Own({SLAYER, EXPLORER});
    // The cases build on one another: a case starts with the title the one before left on, so
    // their order matters. The flag told says whether the viewer gets a notice, and the last two
    // say which influence is borne afterwards.
    struct Case
    {
        const char* name;
        std::uint32_t title;
        std::int64_t code;
        bool told;
        bool slayerInfluence;
        bool explorerInfluence;
    };
    // Asking for the title already worn answers 0 but tells nobody, while title 0 takes the title
    // off and is told like any other change.
    const Case cases[] = {
        {"a title not owned", PLAIN_TITLE, 1, false, false, false},
        {"a title the table does not know", UNKNOWN_TITLE, 1, false, false, false},
        {"the slayer", SLAYER, 0, true, true, false},
        {"the slayer again", SLAYER, 0, false, true, false},
        {"the explorer in its place", EXPLORER, 0, true, false, true},
        {"a title not owned while one is worn", PLAIN_TITLE, 1, false, false, true},
        {"the slayer back", SLAYER, 0, true, true, false},
        {"none", 0, 0, true, false, false},
        {"the explorer", EXPLORER, 0, true, false, true},
    };
    std::uint32_t worn = 0;
    const auto check = [&](const Case& c) {
        EXPECT_EQ(Wear(c.title), c.code) << c.name;
        // A refusal leaves the old title on: with the explorer worn, the request for PLAIN_TITLE
        // answers 1 and worn stays 3.
        worn = c.code == 0 ? c.title : worn;
        EXPECT_EQ(Worn(), worn) << c.name;
        const auto told = Heard(*mViewer, NM_PLAYER, NM_PLAYER_TITLE_NOTICE);
        // The ASSERT protects told[0] below, but it ends only the lambda and not the loop over the
        // cases.
        ASSERT_EQ(told.size(), c.told ? 1u : 0u) << c.name;
        if (c.told)
        {
            EXPECT_EQ(told[0].size(), 10u);
            EXPECT_EQ(As<MsgPlayerWordPair>(told[0]).word, mWearer->player->GetObjectId()) << c.name;
            EXPECT_EQ(As<MsgPlayerWordPair>(told[0]).value, c.title) << c.name;
        }
        EXPECT_TRUE(Heard(*mWearer, NM_PLAYER, NM_PLAYER_TITLE_NOTICE).empty()) << c.name;
        EXPECT_EQ(Bears(SLAYER_INFLUENCE), c.slayerInfluence) << c.name;
        EXPECT_EQ(Bears(EXPLORER_INFLUENCE), c.explorerInfluence) << c.name;
        // The stored index must agree with the influences borne. A change that ended the buff but
        // kept its index would show here.
        EXPECT_EQ(TitleInfluence() != 0, c.slayerInfluence || c.explorerInfluence) << c.name;
    };
    for (const Case& c : cases)
        check(c);
    // A title without an influence in place of one with: the old influence ends all the same.
    Own({PLAIN_TITLE});
    // The wearer owns PLAIN_TITLE by now, so the request that answered 1 in the table answers 0.
    // The explorer's influence must go and the stored index return to 0.
    check({"a title without an influence", PLAIN_TITLE, 0, true, false, false});
}

TEST_F(PlayerTitles, TheClientMayNotEndTheTitlesInfluence)
{
    Own({SLAYER});
    ASSERT_EQ(Wear(SLAYER), 0);
    // The index is kept so that the check after the request would also notice a buff that was
    // ended and granted anew under another index.
    const std::uint32_t unique = TitleInfluence();
    ASSERT_NE(unique, 0u);
    cLogCapture log;
    Say(*mWearer, Bytes(MsgInfluenceUnique{{NM_SKILL, NM_SKILL_INFLUENCE_DELETE}, unique}));
    EXPECT_TRUE(Heard(*mWearer, NM_SKILL, NM_SKILL_INFLUENCE_END).empty());
    EXPECT_TRUE(Bears(SLAYER_INFLUENCE));
    EXPECT_EQ(TitleInfluence(), unique);
    // The refusal is silent on both sides: the client gets no end message and the log no line.
    EXPECT_FALSE(log.Has("ClientDeleteInfluenceObject"));

    // The same buff given otherwise is the client's to end.
    std::uint32_t other = 0;
    {
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(SKILLMANAGER->AddInfluence(mWearer->player, EXPLORER_INFLUENCE));
        // The influence just added is the last in the list, and its unique index is what the
        // client's request has to name.
        other = mWearer->player->GetInfluenceList()->Indexes().back();
    }
    Say(*mWearer, Bytes(MsgInfluenceUnique{{NM_SKILL, NM_SKILL_INFLUENCE_DELETE}, other}));
    EXPECT_FALSE(Bears(EXPLORER_INFLUENCE));
}

TEST_F(PlayerTitles, TheWornTitlesInfluenceIsGrantedAtTheEntryOnce)
{
    std::size_t borne = 0;
    {
        cCSLock lock(mGame->Lock());
        // The character may bear other influences already, so the later check is on borne + 1 and
        // not on 1.
        borne = mWearer->player->GetInfluenceList()->Indexes().size();
        // SetTitle only records the title, and InitTitle grants its influence. The wearer was
        // never given EXPLORER in this test, so the grant goes by the title worn and not by the
        // titles owned.
        mWearer->player->Character().SetTitle(EXPLORER);
        EXPECT_TRUE(mWearer->player->Titles().InitTitle());
    }
    EXPECT_TRUE(Bears(EXPLORER_INFLUENCE));
    const auto seen = mViewer->client->ReadMessage(NM_SKILL, NM_SKILL_INFLUENCE_ADD);
    ASSERT_TRUE(seen);
    EXPECT_EQ(As<MsgInfluenceApply>(*seen).entry.influenceIdx, EXPLORER_INFLUENCE);
    const std::uint32_t granted = TitleInfluence();
    ASSERT_NE(granted, 0u);
    // Entering again (a map change) keeps it: it is borne once.
    {
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(mWearer->player->Titles().InitTitle());
        EXPECT_EQ(mWearer->player->GetInfluenceList()->Indexes().size(), borne + 1);
    }
    EXPECT_EQ(TitleInfluence(), granted);

    // A worn title the table does not know grants nothing.
    cLogCapture log;
    {
        cCSLock lock(mGame->Lock());
        // Taking the title off first ends the explorer's influence, so the 0 and the false at the
        // end tell about title 99 and not about a leftover.
        ASSERT_TRUE(mWearer->player->Titles().ChangeTitle(0));
        mWearer->player->Character().SetTitle(UNKNOWN_TITLE);
        EXPECT_FALSE(mWearer->player->Titles().InitTitle());
    }
    EXPECT_TRUE(log.Has("ERROR InitTitle(" + std::to_string(WEARER) + ",99)"));
    EXPECT_EQ(TitleInfluence(), 0u);
    EXPECT_FALSE(Bears(EXPLORER_INFLUENCE));
}
