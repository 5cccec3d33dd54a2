// NM_PLAYEREXT requests of a character in the world: the channel list and the change to another channel through
// the logout wait and the server move, appearance changes with items, and targeting. The item password and the
// game shop add their own rows (ItemPasswordRequests.cpp, GameShop.cpp). A refusal is returned as its typed code
// and answered with the request's protocol plus one.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerRules.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
constexpr std::uint32_t LAST_CHANNEL = 41;
constexpr std::uint8_t LOAD_LOW = 2;
constexpr std::uint8_t LOAD_FULL = 5;

bool RegisteredForPvP(const cPlayer& player)
{
    return player.Attack().GetPvPRegistration() != PVP_NOT_REGISTERED;
}

// The open channel's load: joinable, full, or closed (closed or no load reported).
eChannelRefusal ChannelRefusal(cGameProcess& game, std::uint32_t channel)
{
    const ChannelTableEntry entry = game.Link().GetChannelTable()[channel - 1];
    if (!entry.open || entry.status < LOAD_LOW || entry.status > LOAD_FULL)
        return eChannelRefusal::Closed;
    return entry.status == LOAD_FULL ? eChannelRefusal::Full : eChannelRefusal::Joinable;
}

// 0 channel list: no body -> 1 [u32 0][u32 this channel][u32 count][count x {u32 channel, u8 level}]
HandlerOutcome ExtChannelList(cGameProcess& game, const ClientRequest& request, const MsgExtPlain&)
{
    cPlayer& player = *request.player;
    if (RegisteredForPvP(player))
        return Refuse(eChannelListRefusal::PvPRegistered);
    if (player.Attack().IsFieldPVPMap())
        return Refuse(eChannelListRefusal::FieldPvPMap);
    if (player.States().GetState() != eOBJECT_STATE_IDLE && player.States().GetState() != ePLAYER_STATE_SITDOWN)
        return Refuse(eChannelListRefusal::Busy);
    MsgRoot msg;
    char* payload = game.Sessions().GetMsgRoot(msg, request.connection, NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_LIST_RESULT);
    if (payload == nullptr)
        return true;
    MsgExtChannelListHead head{{NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_LIST_RESULT}, 0, game.GetChannelNo(), 0};
    std::uint32_t length = sizeof(head);
    const ChannelTableEntry* table = game.Link().GetChannelTable();
    for (std::uint32_t channel = 1; channel <= LISTED_CHANNELS; ++channel)
    {
        if (!table[channel - 1].open)
            continue;
        const MsgExtChannelEntry entry{channel, table[channel - 1].status};
        std::memcpy(payload + length, &entry, sizeof(entry));
        length += sizeof(entry);
        ++head.count;
    }
    std::memcpy(payload, &head, sizeof(head));
    game.Sessions().SendPacket(msg, length);
    return true;
}

// 2 channel change: u32 channel -> 3 u32 result; the character waits in the logout wait for the confirmation
HandlerOutcome ExtChannelChange(cGameProcess& game, const ClientRequest& request, const MsgExtChannel& message)
{
    cPlayer& player = *request.player;
    if (game.GetServerType() != _E_ST_ID_FIELD_)
        return Refuse(eChannelRefusal::NotField);
    if (player.States().IsRequestRejection() || player.Trial().IsAutoTrial() || player.GetStateDie())
        return Refuse(eChannelRefusal::Refused);
    if (RegisteredForPvP(player))
        return Refuse(eChannelRefusal::PvPRegistered);
    const std::uint32_t channel = message.channel;
    if (channel < 1 || channel > LAST_CHANNEL)
        return Refuse(eChannelRefusal::Refused);
    if (channel == game.GetChannelNo())
        return Refuse(eChannelRefusal::SameChannel);
    if (!player.States().IsChangeState(eOBJECT_STATE_STOP, 0))
        return Refuse(eChannelRefusal::Refused);
    if (const eChannelRefusal refusal = ChannelRefusal(game, channel); refusal != eChannelRefusal::Joinable)
        return Refuse(refusal);
    player.States().ChangeState(eOBJECT_STATE_STOP);
    player.States().SetStopState(eSTOP_BUSY);
    player.States().StartRequestRejection(eREJECTION_LOCK);
    request.client.gotoCID = (game.GetServerNo() << 16) | channel;
    game.Sessions().SendResult(request.connection, NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_CHANGE_RESULT, 0);
    return true;
}

// 4 give up the change: no body -> no answer
HandlerOutcome ExtChannelCancel(cGameProcess&, const ClientRequest& request, const MsgExtPlain&)
{
    request.player->States().EndRequestRejection(eREJECTION_LOCK);
    return true;
}

// The confirmation's refusal, joinable when the move may go.
eChannelRefusal ConfirmRefusal(cGameProcess& game, const ClientRequest& request)
{
    const cPlayer& player = *request.player;
    if (player.States().GetRequestRejection() != eREJECTION_LOCK)
        return eChannelRefusal::Refused;
    if (game.GetServerType() != _E_ST_ID_FIELD_)
        return eChannelRefusal::NotField;
    if (RegisteredForPvP(player))
        return eChannelRefusal::ConfirmPvPRegistered;
    const std::uint32_t target = request.client.gotoCID;
    const std::uint32_t channel = target & 0xFFFF;
    if (target >> 16 != game.GetServerNo() || channel == game.GetChannelNo() || channel < 1 || channel > LAST_CHANNEL)
        return eChannelRefusal::Refused;
    return ChannelRefusal(game, channel);
}

// 5 confirm the change: no body -> 6 u32 result; the pass then saves the character and moves the connection
HandlerOutcome ExtChannelConfirm(cGameProcess& game, const ClientRequest& request, const MsgExtPlain&)
{
    const eChannelRefusal refusal = ConfirmRefusal(game, request);
    if (refusal != eChannelRefusal::Joinable)
        request.player->States().EndRequestRejection(eREJECTION_LOCK);
    else
        request.client.request.returnChannel = 1;
    game.Sessions().SendResult(request.connection, NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_CONFIRM_RESULT,
                    static_cast<std::uint32_t>(refusal));
    return true;
}

HandlerOutcome LooksRefusal(std::uint32_t code)
{
    if (code != 0)
        return Refuse(static_cast<eLooksRefusal>(code));
    return true;
}

// 21 outlook: u16 slot, u8 class variant, u32 hair 1, u32 hair 2, u32 face -> 22 from the answer
HandlerOutcome ExtOutlookChange(cGameProcess& game, const ClientRequest& request, const MsgOutlookChangeReq& message)
{
    cGamePort posts(game, request.connection);
    const LooksChange looks{message.classVariant, message.hair1, message.hair2, message.face};
    return LooksRefusal(request.player->Looks().CharacterOutlookChange(message.slot, looks, posts));
}

// 24 face: u16 slot, u32 face -> 25 from the answer
HandlerOutcome ExtFaceChange(cGameProcess& game, const ClientRequest& request, const MsgFaceChangeReq& message)
{
    cGamePort posts(game, request.connection);
    return LooksRefusal(request.player->Looks().CharacterFaceChange(message.slot, message.face, posts));
}

// 26 hair: u16 slot, u32 hair 1, u32 hair 2 -> 27 from the answer
HandlerOutcome ExtHairChange(cGameProcess& game, const ClientRequest& request, const MsgHairChangeReq& message)
{
    cGamePort posts(game, request.connection);
    return LooksRefusal(
        request.player->Looks().CharacterHairChange(message.slot, message.hair1, message.hair2, posts));
}

// 33 aim: u8 object type, u32 object id -> no answer
HandlerOutcome ExtTarget(cGameProcess&, const ClientRequest& request, const MsgExtTarget& target)
{
    request.player->SetTarget(target.type, target.id);
    return true;
}

// 34 whom a player aims at: u32 player id -> 35 [u32 0][u8 type][u32 id]
HandlerOutcome ExtTargetQuery(cGameProcess& game, const ClientRequest& request, const MsgExtTargetQuery& message)
{
    cObjectManager* objects = OBJECTMANAGER;
    cPlayer* other = objects ? objects->GetPlayer(message.playerId) : nullptr;
    if (other == nullptr || request.player->GetStateDie())
        return Refuse(eTargetQueryRefusal::NoTarget);
    const ObjectKey key = *other->GetTargetKey();
    const MsgExtTargetAnswer answer{{NM_PLAYEREXT, NM_PLAYEREXT_TARGET_ANSWER}, 0, key.type, key.id};
    MsgRoot msg;
    if (char* payload = game.Sessions().GetMsgRoot(msg, request.connection, NM_PLAYEREXT, NM_PLAYEREXT_TARGET_ANSWER))
    {
        std::memcpy(payload, &answer, sizeof(answer));
        game.Sessions().SendPacket(msg, sizeof(answer));
    }
    return true;
}

constexpr HandlerRow PLAYEREXT_ROWS[] = {
    MakeRow<ExtChannelList>(NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_LIST, 0,
                            "NM_PLAYEREXT 0 channel list: no body -> 1 [u32 0][u32 channel][u32 n][n x u32, u8]"),
    MakeRow<ExtChannelChange>(NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_CHANGE, 0,
                              "NM_PLAYEREXT 2 channel change: u32 channel -> 3 u32 result"),
    MakeRow<ExtChannelCancel>(NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_CANCEL, 0,
                              "NM_PLAYEREXT 4 give up the channel change: no body"),
    MakeRow<ExtChannelConfirm>(NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_CONFIRM, 0,
                               "NM_PLAYEREXT 5 confirm the channel change: no body -> 6 u32 result"),
    MakeRow<ExtOutlookChange>(NM_PLAYEREXT, NM_PLAYEREXT_OUTLOOK_CHANGE, 0,
                              "NM_PLAYEREXT 21 outlook change: u16 slot, u8 variant, u32 hair, u32 hair, u32 face -> 22"),
    MakeRow<ExtFaceChange>(NM_PLAYEREXT, NM_PLAYEREXT_FACE_CHANGE, 0,
                           "NM_PLAYEREXT 24 face change: u16 slot, u32 face -> 25"),
    MakeRow<ExtHairChange>(NM_PLAYEREXT, NM_PLAYEREXT_HAIR_CHANGE, 0,
                           "NM_PLAYEREXT 26 hair change: u16 slot, u32 hair, u32 hair -> 27"),
    MakeRow<ExtTarget>(NM_PLAYEREXT, NM_PLAYEREXT_TARGET, 0, "NM_PLAYEREXT 33 aim: u8 type, u32 id"),
    MakeRow<ExtTargetQuery>(NM_PLAYEREXT, NM_PLAYEREXT_TARGET_QUERY, 0,
                            "NM_PLAYEREXT 34 whom a player aims at: u32 id -> 35 [u32 0][u8 type][u32 id]"),
};
} // namespace

bool AddPlayerExtHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(PLAYEREXT_ROWS, error) && AddItemPasswordHandlers(table, error) &&
           AddGameShopHandlers(table, error);
}
