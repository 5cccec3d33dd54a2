// The consignment agent's requests through real connections: a second list while one is in flight is refused with
// 2, and the changing requests are refused away from the agent, under the item password and at a wrong NPC.
#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ConsignProtocol.h"

namespace
{
// Requests go out as raw bytes from one joined speaker, and the refusal codes are read back from
// the replies. The first case leaves its opening page request unanswered, so the connection's
// itemAgent stays set and turns away later lists. The second runs three changing requests through
// one shared window check.
class ConsignRequests : public ChatTalkTest
{
protected:
    static std::int64_t Refusal(Speaker& speaker, std::uint8_t protocol)
    {
        return RefusalOf(speaker, NM_NPC, protocol);
    }
    // Members not set here stay zero through the braces, among them the NPC id, count and unit
    // price.
    static std::string Add()
    {
        MsgItemAgentAddReq request{};
        request.head = {NM_NPC, NM_NPC_ITEM_AGENT_ADD_REQ};
        request.hours = 24;
        request.slot = 35;
        return Bytes(request);
    }
    static std::string Get()
    {
        MsgItemAgentGetReq request{};
        request.head = {NM_NPC, NM_NPC_ITEM_AGENT_GET_REQ};
        return Bytes(request);
    }
};
} // namespace

TEST_F(ConsignRequests, ASecondListWhileOneIsInFlightIsRefusedWithTwo)
{
    Speaker& aria = Join(501, 11, u"Aria");
    Say(aria, Bytes(MsgItemAgentPageReq{{NM_NPC, NM_NPC_ITEM_AGENT_PAGE_REQ}, 1}));
    {
        // The refusals below prove nothing unless the first request is still pending. The braces
        // free the lock before the next request is said.
        cCSLock lock(mGame->Lock());
        ASSERT_NE(GetClientInfo(aria.connection).commonDb.itemAgent, 0u);
    }
    Say(aria, Bytes(MsgItemAgentPageReq{{NM_NPC, NM_NPC_ITEM_AGENT_PAGE_REQ}, 2}));
    EXPECT_EQ(Refusal(aria, NM_NPC_ITEM_AGENT_LIST), 2);
    // Lists of other kinds meet the same mark, though they answer as NM_NPC_ITEM_AGENT_MARKET, not
    // as NM_NPC_ITEM_AGENT_LIST.
    Say(aria, Bytes(MsgItemAgentTypeReq{{NM_NPC, NM_NPC_ITEM_AGENT_TYPE_REQ}, 1, 0, 0, 0, {}}));
    EXPECT_EQ(Refusal(aria, NM_NPC_ITEM_AGENT_MARKET), 2);
    MsgItemAgentAllReq byName{};
    byName.head = {NM_NPC, NM_NPC_ITEM_AGENT_ALL_REQ};
    Say(aria, Bytes(byName));
    EXPECT_EQ(Refusal(aria, NM_NPC_ITEM_AGENT_MARKET), 2);
}

TEST_F(ConsignRequests, ChangingRequestsAreRefusedAwayFromTheAgentUnderTheItemPasswordAndAtAWrongNpc)
{
    Speaker& aria = Join(501, 11, u"Aria");
    // Refusal codes differ by request: 1, 6, 7 for adding, 1, 3, 4 for deleting and 1, 2, 3 for
    // getting.
    const WindowGateCase cases[] = {
        {Add(), NM_NPC_ITEM_AGENT_ADD_RESULT, 1, 6, 7, eSummonedService::Consignment},
        {Bytes(MsgItemAgentDelReq{{NM_NPC, NM_NPC_ITEM_AGENT_DEL_REQ}, 1, 8, {}, 0}), NM_NPC_ITEM_AGENT_DEL_RESULT, 1,
         3, 4, eSummonedService::Consignment},
        {Get(), NM_NPC_ITEM_AGENT_GET_RESULT, 1, 2, 3, eSummonedService::Consignment},
    };
    for (const WindowGateCase& c : cases)
        ExpectWindowGate(aria, NM_NPC, c);
}
