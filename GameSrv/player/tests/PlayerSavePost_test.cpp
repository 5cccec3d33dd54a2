// The character update through a running game process's request path: one ordinary save in flight, the forced
// logout save with the connection's request bit, and the server kind's position and level rules.
#include "GameSrv/core/tests/GameServerFixture.h"

#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerSkillExperience.h"

namespace
{
class PlayerSavePost : public GameServerTest
{
protected:
    // A client registered under member 501 and its character, level 40 on map 3.
    void Begin(std::uint32_t channel)
    {
        Start(channel);
        mClient = Connect();
        mConnection = Newest();
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mGame->SocketContextPool().RegisterKey(mConnection, 501));
        mPlayer.Init(501, 11, 0, 0, "account");
        mPlayer.Character().SetLevel(40);
        mPlayer.Character().SetLoginPosition(3, 100.0f, 200.0f);
    }
    std::vector<PostedRequest> Saves() const
    {
        std::vector<PostedRequest> saves;
        for (const PostedRequest& post : mJournal->Posts())
            if (post.code == 0x2033)
                saves.push_back(post);
        return saves;
    }
    static sCharacterUpdateRecord Record(const PostedRequest& post)
    {
        sCharacterUpdateRecord record{};
        if (post.record.size() == sizeof(record))
            std::memcpy(static_cast<void*>(&record), post.record.data(), sizeof(record));
        return record;
    }

    std::unique_ptr<cWorldClient> mClient;
    PerSocketContext* mConnection = nullptr;
    cPlayer mPlayer;
};
} // namespace

TEST_F(PlayerSavePost, OneOrdinarySaveAtATimeAndTheLogoutSaveForced)
{
    Begin(1);
    cCSLock lock(mGame->Lock());
    EXPECT_TRUE(mPlayer.Save().CharacterUpdate(0, eUPDATE_LEVELUP));
    EXPECT_TRUE(mPlayer.Save().IsSavePending());
    // A second level in the same frame posts nothing.
    EXPECT_FALSE(mPlayer.Save().CharacterUpdate(0, eUPDATE_LEVELUP));
    // The logout save goes even so, and marks the connection until its result.
    EXPECT_TRUE(mPlayer.Save().CharacterUpdate(1, eUPDATE_OUT));
    EXPECT_TRUE(GetClientInfo(mConnection).commonDb.characterUpdate);
    mPlayer.Save().ClearSavePending();
    EXPECT_TRUE(mPlayer.Save().CharacterUpdate(0, eUPDATE_PROCESS));

    const std::vector<PostedRequest> saves = Saves();
    ASSERT_EQ(saves.size(), 3u);
    const std::uint32_t reasons[] = {eUPDATE_LEVELUP, eUPDATE_OUT, eUPDATE_PROCESS};
    const std::uint32_t flags[] = {0, COMMONDB_CHARACTER_UPDATE, 0};
    for (std::size_t i = 0; i < saves.size(); ++i)
    {
        EXPECT_EQ(saves[i].connection, mConnection);
        ASSERT_EQ(saves[i].record.size(), 140u);
        EXPECT_EQ(Record(saves[i]).reason, reasons[i]);
        EXPECT_EQ(Record(saves[i]).memberIdx, 501u);
        EXPECT_EQ(Record(saves[i]).characterIdx, 11u);
        EXPECT_EQ(Record(saves[i]).result, -1);
        EXPECT_EQ(saves[i].flags, flags[i]);
    }
}

// The record of a save in flight was built before a skill level rose in the meantime: the first frame after that
// save's result saves again, with the new level and points.
TEST_F(PlayerSavePost, ASkillLevelRisenDuringASaveInFlightIsSavedOnceThatSaveReturns)
{
    Begin(1);
    cCSLock lock(mGame->Lock());
    ASSERT_TRUE(mPlayer.Save().CharacterUpdate(0, eUPDATE_PROCESS));
    const PlayerProgress before = mPlayer.Character().GetProgress();
    ASSERT_TRUE(SxpLevelUp(mPlayer, 1, 0, false));
    const std::uint32_t now = PlayerNow();
    mPlayer.Update(16, now);
    EXPECT_EQ(Saves().size(), 1u) << "nothing while the first save is in flight";
    mPlayer.Save().ClearSavePending();
    mPlayer.Update(16, now);

    const std::vector<PostedRequest> saves = Saves();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(Record(saves[0]).sxpLevel, before.sxpLevel);
    EXPECT_EQ(Record(saves[1]).reason, eUPDATE_PROCESS);
    EXPECT_EQ(Record(saves[1]).sxpLevel, before.sxpLevel + 1);
    EXPECT_EQ(Record(saves[1]).skillPoints, before.skillPoints + 2u); // two a level
}

TEST_F(PlayerSavePost, RefusedPostLeavesNothingPending)
{
    Begin(1);
    cCSLock lock(mGame->Lock());
    mRequests->postsSucceed = false;
    EXPECT_FALSE(mPlayer.Save().CharacterUpdate(1, eUPDATE_OUT));
    EXPECT_FALSE(mPlayer.Save().IsSavePending());
    mRequests->postsSucceed = true;
    // A character whose connection is gone is not saved through another's.
    cPlayer stranger;
    stranger.Init(999, 12, 0, 0, "account");
    EXPECT_FALSE(stranger.Save().CharacterUpdate(1, eUPDATE_OUT));
    EXPECT_TRUE(mPlayer.Save().CharacterUpdate(1, eUPDATE_OUT));
    EXPECT_EQ(Saves().size(), 2u); // the refused one was asked for, the stranger's never
}

TEST_F(PlayerSavePost, PvPServerSavesTheRealLevelInEverySave)
{
    Begin(101);
    cCSLock lock(mGame->Lock());
    ASSERT_EQ(mGame->GetServerType(), _E_ST_ID_PVP_);
    sCharacterUpdateRecord record;
    mPlayer.Save().BuildCharacterUpdate(record, eUPDATE_OUT);
    EXPECT_EQ(record.level, 40); // nothing capped
    mPlayer.Character().SetUncappedLevel(25);
    mPlayer.Save().BuildCharacterUpdate(record, eUPDATE_OUT);
    EXPECT_EQ(record.level, 25);
    mPlayer.Save().BuildCharacterUpdate(record, eUPDATE_PROCESS);
    EXPECT_EQ(record.level, 25);
    // In a room the return position is saved.
    mPlayer.MapChange().SetReturnPosition(7, 1.0f, 2.0f);
    mPlayer.MapChange().SetInstancedMode(true, 700);
    mPlayer.Save().BuildCharacterUpdate(record, eUPDATE_OUT);
    EXPECT_EQ(record.map, 7);
    EXPECT_EQ(record.x, 1.0f);
}

TEST_F(PlayerSavePost, TutorialSavesTheShownMapWithTheCurrentPlace)
{
    Begin(501);
    cCSLock lock(mGame->Lock());
    ASSERT_EQ(mGame->GetServerType(), _E_ST_ID_TUTORIAL_);
    mPlayer.MapChange().SetReturnPosition(7, 1.0f, 2.0f);
    mPlayer.MapChange().SetInstancedMode(true, 501);
    sCharacterUpdateRecord record;
    mPlayer.Save().BuildCharacterUpdate(record, eUPDATE_OUT);
    EXPECT_EQ(record.map, 501);
    EXPECT_EQ(record.x, 100.0f);
    EXPECT_EQ(record.y, 200.0f);
    // An uncapped level counts on PvP servers only.
    mPlayer.Character().SetUncappedLevel(25);
    mPlayer.Save().BuildCharacterUpdate(record, eUPDATE_OUT);
    EXPECT_EQ(record.level, 40);
}

TEST_F(PlayerSavePost, FrameUpdateSavesEveryFifteenMinutesOneAtATime)
{
    Begin(1);
    cCSLock lock(mGame->Lock());
    mPlayer.InitGameIn();
    const std::uint32_t entry = mGame->GetAccumTime();
    EXPECT_EQ(mPlayer.Save().GetNextSaveTime(), entry + 900'000);
    mPlayer.Update(0, 0);
    EXPECT_TRUE(Saves().empty());
    // Due: posted with reason 1; the next one waits for this one's result.
    mPlayer.InitGameIn();
    SetPlayerClock([entry] { return entry + 900'000; });
    mPlayer.Update(0, 0);
    SetPlayerClock([entry] { return entry + 1'800'000; });
    mPlayer.Update(0, 0);
    SetPlayerClock({});
    const std::vector<PostedRequest> saves = Saves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(Record(saves[0]).reason, std::uint32_t{eUPDATE_PROCESS});
    EXPECT_EQ(mPlayer.Save().GetNextSaveTime(), entry + 1'800'000);
}

TEST_F(PlayerSavePost, PvPServerMakesNoPeriodicSave)
{
    Begin(101);
    cCSLock lock(mGame->Lock());
    mPlayer.InitGameIn();
    const std::uint32_t due = mPlayer.Save().GetNextSaveTime();
    SetPlayerClock([due] { return due + 1; });
    mPlayer.Update(0, 0);
    SetPlayerClock({});
    EXPECT_TRUE(Saves().empty());
}
