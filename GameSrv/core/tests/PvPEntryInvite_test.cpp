// A character who enters the world of a field server while the PvP registration is open is invited on entering,
// for the answer time the registration has left and with the arena's level range of his level; one who enters
// before the invitation, after its time ran out, after it closed, or while already registered is not.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/tests/FieldPvPFixture.h"
#include "GameSrv/player/PlayerRules.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/world/PVPManager.h"

namespace
{
constexpr std::uint16_t ARENA = 101;
constexpr std::uint32_t ARENA_ORIGIN = (1u << 16) | ARENA;
constexpr std::uint8_t MARKER = 99;

class PvPEntryInviteTest : public FieldPvPTest
{
protected:

    void OpenInvitation()
    {
        Link([](cWorldLink& link) {
            link.PVPNotice(ARENA_ORIGIN, 5, ARENA, 0);
            link.PVPStatus(ARENA_ORIGIN, 2, ARENA, 0);
        });
    }

    // A chosen character of that level asks to enter the world; one pass of the connections lets him in.
    Speaker& Enter(std::uint32_t characterIdx, std::uint8_t level, const std::function<void(cPlayer&)>& before = {})
    {
        Speaker speaker{Connect(), Newest(), nullptr};
        {
            cCSLock lock(mGame->Lock());
            const std::uint32_t memberIdx = 900 + characterIdx;
            EXPECT_TRUE(mGame->SocketContextPool().RegisterKey(speaker.connection, memberIdx));
            clientInfo& client = GetClientInfo(speaker.connection);
            client.complete.member = client.complete.character = 1;
            client.memberIdx = memberIdx;
            client.characterIdx = characterIdx;
            speaker.player = mObjects->AddPlayer(memberIdx, characterIdx, u"Comer", 0, 0, "127.0.0.1");
            EXPECT_NE(speaker.player, nullptr);
            speaker.player->SetConnectionHandle(speaker.connection->socket);
            speaker.player->SetPosition(6000.0f, 6000.0f);
            speaker.player->Character().SetLevel(level);
            if (before)
                before(*speaker.player);
            client.request.gameIn = 1;
        }
        mGame->SocketManager(TickMs());
        {
            cCSLock lock(mGame->Lock());
            EXPECT_TRUE(GetClientInfo(speaker.connection).complete.gameIn);
        }
        mSpeakers.push_back(std::move(speaker));
        return mSpeakers.back();
    }

    // The invitation among the messages of the entry, read up to a marker sent after them; none when none came.
    std::optional<MsgPvPInvite> InviteAtEntry(Speaker& speaker)
    {
        {
            cCSLock lock(mGame->Lock());
            mGame->Sessions().SendAck(speaker.connection, NM_CHAT, MARKER);
        }
        std::optional<MsgPvPInvite> invite;
        for (;;)
        {
            const auto next = speaker.client->Read();
            if (!next)
            {
                ADD_FAILURE() << "the marker did not come";
                return invite;
            }
            if (IsMessage(next->payload, NM_CHAT, MARKER))
                return invite;
            if (IsMessage(next->payload, NM_PVP, NM_PVP_INVITE))
                invite = As<MsgPvPInvite>(*next);
        }
    }
};

TEST_F(PvPEntryInviteTest, AnOpenRegistrationInvitesWhoEntersForTheTimeItHasLeft)
{
    EXPECT_FALSE(InviteAtEntry(Enter(41, 20))) << "no registration open yet";

    OpenInvitation();
    std::uint64_t deadline = 0;
    {
        cCSLock lock(mGame->Lock());
        deadline = mGame->Link().PvPField().Entry().inviteDeadline;
    }
    // The game clock runs on in the background: the entries come at least 45 s into the invitation's minute.
    const auto enterLate = [&](std::uint32_t characterIdx, std::uint8_t level,
                               const std::function<void(cPlayer&)>& before = {}) -> Speaker& {
        *mClock.now = std::max(mClock.now->load(), deadline - 15'000);
        return Enter(characterIdx, level, before);
    };
    const auto invite = InviteAtEntry(enterLate(42, 20));
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->pvpMap, ARENA);
    EXPECT_GT(invite->answerMs, 0u);
    EXPECT_LE(invite->answerMs, 15'000u) << "the time gone is not offered again";
    EXPECT_EQ(invite->lowestLevel, 1);
    EXPECT_EQ(invite->highestLevel, 30);
    const auto higher = InviteAtEntry(enterLate(43, 40));
    ASSERT_TRUE(higher);
    EXPECT_EQ(higher->lowestLevel, 31);
    EXPECT_EQ(higher->highestLevel, 100);

    EXPECT_FALSE(InviteAtEntry(enterLate(44, 20, [](cPlayer& player) { player.Attack().SetPvPRegistration(0); })))
        << "registered already";

    *mClock.now = std::max(mClock.now->load(), deadline);
    EXPECT_FALSE(InviteAtEntry(Enter(45, 20))) << "the invitation's time has run out";
}

TEST_F(PvPEntryInviteTest, AClosedRegistrationInvitesNobody)
{
    for (const std::uint8_t status : {3, 4, 5})
    {
        OpenInvitation();
        Link([status](cWorldLink& link) { link.PVPStatus(ARENA_ORIGIN, status, ARENA, 0); });
        EXPECT_FALSE(InviteAtEntry(Enter(50 + status, 20))) << "status " << int(status);
    }
}
} // namespace
