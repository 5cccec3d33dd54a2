// A field server's part of the PvP event through the dispatcher and the link: registering is refused until a PvP
// server's notice and open status reached this server; a registration the database took puts the player on the ready
// list, one it refused does not; the closing tells the ready list; the team message moves the drawn player of this
// channel to the PvP server and tells the one left out.
#include <functional>
#include <memory>

#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/db/PvPRecords.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/world/PVPManager.h"
#include "common/net/ServerMessages.h"

namespace
{
// The stone-mode PvP server of server 1.
constexpr std::uint16_t PVP_CHANNEL = 101;
constexpr std::uint32_t PVP_ORIGIN = (1u << 16) | PVP_CHANNEL;

class PvPRequestsTest : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        cCSLock lock(mGame->Lock());
        mPvP = std::make_unique<cPVPManager>();
        ASSERT_TRUE(mPvP->Init(_E_ST_ID_FIELD_, 1)) << mPvP->GetLoadError();
    }
    void TearDown() override
    {
        {
            cCSLock lock(mGame->Lock());
            mPvP->Release();
            mPvP.reset();
        }
        PlayerResultTest::TearDown();
    }

    Speaker& Player(std::uint32_t characterIdx)
    {
        Speaker& speaker = Join(800 + characterIdx, characterIdx, u"Fighter");
        cCSLock lock(mGame->Lock());
        speaker.player->Character().SetLevel(20);
        return speaker;
    }
    // NM_PVP 2; the insert posted for it, if any.
    std::vector<PostedRequest> Register(Speaker& speaker)
    {
        mJournal->Clear();
        Say(speaker, Bytes(MsgHead{NM_PVP, NM_PVP_READY_REQ}));
        std::vector<PostedRequest> posts;
        for (const PostedRequest& post : mJournal->Posts())
            if (post.code == SQL_GAME_PROCESS_PVP_USER_INSERT)
                posts.push_back(post);
        return posts;
    }
    void Link(const std::function<void(cWorldLink&)>& message)
    {
        cCSLock lock(mGame->Lock());
        message(mGame->Link());
    }

    std::unique_ptr<cPVPManager> mPvP;
};

TEST_F(PvPRequestsTest, TheReadyListFollowsTheEventOfThePvPServer)
{
    Speaker& drawn = Player(31);
    Speaker& left = Player(32);
    EXPECT_TRUE(Register(drawn).empty());
    EXPECT_EQ(ResultOf(drawn, NM_PVP, NM_PVP_READY_ACK), 1) << "no registration open";

    Link([](cWorldLink& link) { link.PVPNotice(PVP_ORIGIN, 5, PVP_CHANNEL, 0); });
    ASSERT_TRUE(drawn.client->ReadMessage(NM_PVP, NM_PVP_NOTICE));
    Link([](cWorldLink& link) { link.PVPStatus(PVP_ORIGIN, 2, PVP_CHANNEL, 0); });
    ASSERT_TRUE(drawn.client->ReadMessage(NM_PVP, NM_PVP_INVITE));

    for (Speaker* speaker : {&drawn, &left})
    {
        const auto posts = Register(*speaker);
        ASSERT_EQ(posts.size(), 1u);
        auto insert = RecordOf<sPvPUserInsertRecord>(posts[0]);
        EXPECT_EQ(insert.pvpChannel, PVP_CHANNEL);
        EXPECT_EQ(insert.channel, 1);
        EXPECT_EQ(insert.level, 20);
        insert.result = 0;
        Answer(*speaker, SQL_GAME_PROCESS_PVP_USER_INSERT, insert);
        EXPECT_EQ(ResultOf(*speaker, NM_PVP, NM_PVP_READY_ACK), 0);
        // The database refuses the second: registered already.
        insert.result = 1;
        Answer(*speaker, SQL_GAME_PROCESS_PVP_USER_INSERT, insert);
        EXPECT_EQ(ResultOf(*speaker, NM_PVP, NM_PVP_READY_ACK), 1);
    }
    {
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(mPvP->IsReadyPlayer(31));
        EXPECT_EQ(drawn.player->Attack().GetPvPRegistration(), 0u);
    }

    Link([](cWorldLink& link) { link.PVPStatus(PVP_ORIGIN, 3, PVP_CHANNEL, 0); });
    EXPECT_TRUE(left.client->ReadMessage(NM_PVP, NM_PVP_READY_CLOSED));
    EXPECT_TRUE(Register(drawn).empty()) << "registration closed";

    // The draw seats the first and leaves out the second; an entry of another channel is not this server's.
    const sPvPTeamHead head{{SERVER_MSG_PVP_TEAM, PVP_ORIGIN}, 3, 0};
    const sPvPTeamEntry entries[] = {{1, 31, 20, 1}, {1, 32, 20, 0}, {2, 31, 20, 1}};
    Link([&](cWorldLink& link) { link.PVPTeam(head, entries, 3); });
    EXPECT_EQ(ResultOf(left, NM_PVP, NM_PVP_CHARACTER), static_cast<std::int64_t>(PVP_NOT_CHOSEN));
    cCSLock lock(mGame->Lock());
    const clientInfo& moving = GetClientInfo(drawn.connection);
    EXPECT_EQ(moving.gotoCID, PVP_ORIGIN);
    EXPECT_TRUE(moving.request.gameToGame);
    EXPECT_EQ(GetClientInfo(left.connection).gotoCID, 0u);
    EXPECT_FALSE(mPvP->IsReadyPlayer(31));
    EXPECT_FALSE(mPvP->IsReadyPlayer(32));
    EXPECT_EQ(left.player->Attack().GetPvPRegistration(), 0xFFFFFFFFu);
    EXPECT_FALSE(mGame->Link().PvPField().IsRegistrationOpen());
}

class PvPServerRequestsTest : public PlayerResultTest
{
protected:
    PvPServerRequestsTest() { mChannel = PVP_CHANNEL; }
};

TEST_F(PvPServerRequestsTest, APlayerInNoMatchGoesBackToHisFieldChannel)
{
    Speaker& player = Join(831, 31, u"Fighter");
    {
        cCSLock lock(mGame->Lock());
        GetClientInfo(player.connection).lastChannel = 3;
        player.player->Attack().SetPvPDMIdx(4);
    }
    Say(player, Bytes(MsgHead{NM_PVP, NM_PVP_BACK_TO_FIELD}));
    {
        cCSLock lock(mGame->Lock());
        EXPECT_FALSE(GetClientInfo(player.connection).request.returnChannel) << "a player in a match stays";
        player.player->Attack().SetPvPDMIdx(0);
    }
    Say(player, Bytes(MsgHead{NM_PVP, NM_PVP_BACK_TO_FIELD}));
    cCSLock lock(mGame->Lock());
    const clientInfo& client = GetClientInfo(player.connection);
    EXPECT_TRUE(client.request.returnChannel);
    EXPECT_EQ(client.gotoCID, (1u << 16) | 3u);
}
} // namespace
