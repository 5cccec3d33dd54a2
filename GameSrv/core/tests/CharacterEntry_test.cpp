// The selection's and the world entry's extras through a real connection: the game masters' timed events the
// character takes along or hears of later, a game master hidden before anybody sees him, and what the entry posts
// and sends.
#include <ctime>

#include "GameSrv/core/tests/CapturePool.h"
#include "GameSrv/core/tests/PreGameFixture.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Drives a character's selection and world entry over a real connection, with both database pools
// replaced by recording ones, so that a test supplies the database's answers itself. SetUp hooks
// the pools into the game; Selected then opens a member's connection and answers the character
// load, after which the object manager knows character 42. From there the tests hand timed events
// to the link or send the entry request, and check the player, the recorded posts and the frames
// the client reads. The game's own objects are reached under its lock.
class CharacterEntry : public PreGameTest
{
protected:
    void SetUp() override
    {
        PreGameTest::SetUp();
        ASSERT_TRUE(mMemberPool.Startup("NYRA_NONE", "nobody", "none", 0, SQL_REQUEST_BUFFER));
        ASSERT_TRUE(mGamePool.Startup("NYRA_NONE", "nobody", "none", 0, SQL_REQUEST_BUFFER));
        cCSLock lock(mGame->Lock());
        mGame->SetSQLPools(&mMemberPool, &mGamePool);
    }
    void TearDown() override
    {
        {
            cCSLock lock(mGame->Lock());
            // The game was given bare pointers to two members of this fixture, so they are taken
            // back before the base class tears down and before the members are destroyed.
            mGame->SetSQLPools(nullptr, nullptr);
        }
        PreGameTest::TearDown();
    }

    // Member 77's character 42 selected on map 1 and its loads answered; `gameMaster` sets slevel 1.
    Peer Selected(bool gameMaster)
    {
        // characterSelect is set as if the selection had been posted, so the answer handed in
        // below meets a request in flight.
        Peer peer = Open([gameMaster](clientInfo& client) {
            Member(client);
            client.characterIdx = 42;
            client.commonDb.characterSelect = 1;
            client.slevel = gameMaster ? 1 : 0;
        });
        sCharacterSelectRecord record{};
        record.requestedIdx = record.characterIdx = 42;
        record.memberIdx = 77;
        record.mapIdx = 1;
        record.posX = record.posY = 10000.0f;
        SetName(record.name, "Alden");
        {
            // The key is the same 77 as the record's memberIdx. A test that selects twice
            // unregisters it between the rounds.
            cCSLock lock(mGame->Lock());
            EXPECT_TRUE(mGame->SocketContextPool().RegisterKey(peer.connection, 77));
        }
        Answer(peer, SQL_GAME_PROCESS_CHARACTER_SELECT, record);
        cCSLock lock(mGame->Lock());
        // Clears the whole word of gameInDb flags in one write, so no load counts as outstanding
        // when the entry is asked for.
        SetWord(GetClientInfo(peer.connection).gameInDb, 0);
        return peer;
    }
    // Counts the recorded posts with this request code; the comparison adds 1 or 0. The list is
    // not emptied here, so a caller interested in new posts compares two counts.
    std::size_t GamePosts(std::uint32_t code)
    {
        std::size_t count = 0;
        for (const cCapturePool::Post& post : mGamePool.mPosts)
            count += post.context->iParam == code;
        return count;
    }

    cCapturePool mMemberPool{"cSQLAccount"};
    cCapturePool mGamePool{"cSQLGame"};
};
} // namespace

TEST_F(CharacterEntry, TheCharacterTakesAlongTheTimedEventsNotYetOver)
{
    const auto now = static_cast<std::uint64_t>(std::time(nullptr));
    sGMEventUpdateMsg running{};
    running.eventIdx = 11;
    // Running since a minute ago and for another hour. The copies change one bound each: `later`
    // starts in ten minutes, `over` ended a second ago.
    running.start = now - 60;
    running.end = now + 3600;
    sGMEventUpdateMsg later = running;
    later.eventIdx = 12;
    later.start = now + 600;
    sGMEventUpdateMsg over = running;
    over.eventIdx = 13;
    over.end = now - 1;
    for (const auto& event : {running, later, over})
        {
            cCSLock lock(mGame->Lock());
            // Handed in while no character is selected yet, so the character can get them only
            // from what was kept until his selection.
            mGame->Link().GMEventUpdate(event);
        }
    Selected(false);
    cCSLock lock(mGame->Lock());
    const cPlayer* player = OBJECTMANAGER->GetPlayer(42);
    ASSERT_NE(player, nullptr);
    std::vector<std::uint32_t> waiting;
    for (const TimedEvent& event : player->Influences().GetScheduledEvents())
        waiting.push_back(event.eventIdx);
    EXPECT_EQ(waiting, (std::vector<std::uint32_t>{11, 12})) << "the one over is not taken";
}

TEST_F(CharacterEntry, TimedEventsHeardLaterReachTheCharacterAndDeletedOnesLeaveHim)
{
    Selected(false);
    const auto now = static_cast<std::uint64_t>(std::time(nullptr));
    sGMEventUpdateMsg added{};
    added.eventIdx = 21;
    added.influenceIdx = 5;
    added.start = now + 600;
    added.end = now + 3600;
    sGMEventDeleteMsg deleted{};
    deleted.eventIdx = 21;
    deleted.influenceIdx = 5;
    cCSLock lock(mGame->Lock());
    const cPlayer* player = OBJECTMANAGER->GetPlayer(42);
    ASSERT_NE(player, nullptr);
    mGame->Link().GMEventUpdate(added);
    ASSERT_EQ(player->Influences().GetScheduledEvents().size(), 1u);
    EXPECT_EQ(player->Influences().GetScheduledEvents()[0].eventIdx, 21u);
    // The event is matched before its start has come: it begins in ten minutes, so it is still in
    // the scheduled list when the deletion arrives.
    mGame->Link().GMEventDelete(deleted);
    EXPECT_TRUE(player->Influences().GetScheduledEvents().empty());
}

TEST_F(CharacterEntry, AGameMasterEntersHiddenAndIsTold)
{
    for (const bool gameMaster : {false, true})
    {
        SCOPED_TRACE(gameMaster ? "game master" : "player");
        Peer peer = Selected(gameMaster);
        // Taken before the request, because the second round still finds the first round's posts
        // in the pool; the check below expects exactly one more.
        const std::size_t friendLoads = GamePosts(SQL_GAME_PROCESS_FRIEND_SELECT);
        Deliver(peer, MsgUserPlain{NM_USER, NM_USER_GAMEIN_REQ});
        const auto entered = peer.client->ReadMessage(NM_USER, NM_USER_GAMEIN);
        ASSERT_TRUE(entered.has_value());
        ASSERT_EQ(entered->payload.size(), sizeof(MsgGameIn));
        EXPECT_EQ(RecordAt<MsgGameIn>(*entered)->result, 0u);
        {
            cCSLock lock(mGame->Lock());
            cPlayer* player = OBJECTMANAGER->GetPlayer(42);
            ASSERT_NE(player, nullptr);
            EXPECT_EQ(player->IsGMHide(), gameMaster);
            const clientInfo& client = GetClientInfo(peer.connection);
            EXPECT_TRUE(client.complete.gameIn);
            EXPECT_FALSE(client.complete.firstEntry);
            // The friend list is loaded again now that the character stands in the world.
            EXPECT_EQ(GamePosts(SQL_GAME_PROCESS_FRIEND_SELECT), friendLoads + 1);
        }
        // The notice comes only to a game master (the sight messages of the grid are passed over).
        {
            cCSLock lock(mGame->Lock());
            // A marker sent after the entry: frames arrive in order, so once the client reads 99,
            // a notice the entry sent would already have been read.
            mGame->Sessions().SendAck(peer.connection, NM_USER, 99);
        }
        bool told = false;
        for (auto next = peer.client->Read(); next.has_value(); next = peer.client->Read())
        {
            if (next->payload == std::vector<char>{char(NM_USER), 99})
                break;
            told = told || next->payload == std::vector<char>{char(NM_CHEAT), 6, 1};
        }
        EXPECT_EQ(told, gameMaster);
        cCSLock lock(mGame->Lock());
        // The next round selects character 42 again on a new connection, so the player leaves the
        // grid and the object manager, and the connection gives up its flags and its key.
        GRIDMANAGER->RemovePlayer(OBJECTMANAGER->GetPlayer(42));
        OBJECTMANAGER->RemovePlayer(42);
        SetWord(GetClientInfo(peer.connection).complete, 0);
        mGame->SocketContextPool().UnregisterKey(peer.connection);
    }
}
