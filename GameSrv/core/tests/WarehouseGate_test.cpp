// NM_NPC 5 through a real connection: the move reaches the bag's moves only at a warehouse, that is a warehouse a
// summoning item opened (not another summoned service), with the item password open, or a warehouse NPC's talk.
#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/WarehouseProtocol.h"

namespace
{
class WarehouseGate : public ChatTalkTest
{
protected:
    // The code NM_NPC 6 answered, or -1 when none came.
    static std::int64_t Answer(Speaker& speaker)
    {
        const auto frame = speaker.client->ReadMessage(NM_NPC, NM_NPC_ITEM_MOV2_INVENTORY_RESULT);
        if (!frame || frame->payload.size() != sizeof(MsgResult))
            return -1;
        return RecordAt<MsgResult>(*frame)->result;
    }
};
} // namespace

TEST_F(WarehouseGate, OnlyAWarehouseAtHandLetsTheMoveThrough)
{
    Speaker& aria = Join(501, 11, u"Aria");
    {
        cCSLock lock(mGame->Lock());
        GetClientInfo(aria.connection).complete.inventory = 1;
        // Another item request in flight: a move that passes the gate is answered 3 by the bag's moves.
        aria.player->InventoryRequests() = INVENTORY_PENDING_SWAP;
    }
    const std::string move = Bytes(MsgWarehouseMoveReq{{NM_NPC, NM_NPC_ITEM_MOV2_INVENTORY_REQ}, 0, 33, 158, 0});
    struct Case
    {
        const char* what;
        std::uint8_t stop;
        eSummonedService service;
        bool locked;
        eWarehouseMoveResult answer;
    };
    const Case cases[] = {
        {"no warehouse", eSTOP_NONE, eSummonedService::None, false, eWarehouseMoveResult::Refused},
        {"a summoned mailbox", eSTOP_SUMMON_PAPER, eSummonedService::Mailbox, false, eWarehouseMoveResult::Refused},
        {"the item password shut", eSTOP_SUMMON_PAPER, eSummonedService::Warehouse, true,
         eWarehouseMoveResult::Locked},
        {"no such NPC", eSTOP_NPC_TALK, eSummonedService::None, false, eWarehouseMoveResult::NpcRefused},
        {"a summoned warehouse", eSTOP_SUMMON_PAPER, eSummonedService::Warehouse, false,
         eWarehouseMoveResult::Pending},
    };
    for (const Case& c : cases)
    {
        {
            cCSLock lock(mGame->Lock());
            aria.player->States().SetStopState(c.stop);
            if (c.service != eSummonedService::None)
                aria.player->States().SetSummonedService(c.service);
            PlayerProgress progress = aria.player->Character().GetProgress();
            progress.optionBits = c.locked ? 1 : 0; // the item password on, not unlocked
            aria.player->Character().SetProgress(progress);
        }
        Say(aria, move);
        EXPECT_EQ(Answer(aria), static_cast<std::int64_t>(c.answer)) << c.what;
    }
    // Leaving the summoned state forgets the service.
    cCSLock lock(mGame->Lock());
    aria.player->States().SetStopState(eSTOP_NONE);
    aria.player->States().SetStopState(eSTOP_SUMMON_PAPER);
    EXPECT_EQ(aria.player->States().GetSummonedService(), eSummonedService::None);
}
