// The talk requests of NM_CHAT: area, map, party, guild, PvP team and world talk, each relayed with the speaker's
// index or name, job and linked item; and the event prize mail, which game masters alone may write.
#include <algorithm>
#include <ctime>

#include "GameSrv/core/requests/ChatTalk.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/social/BaseDeathMatch.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/world/PVPManager.h"

namespace
{
constexpr std::uint8_t GUILD_LOG_CHAT = 8;

// `to` is a name slot of a packed relay: written bytewise.
void CopyName(void* to, const cPlayer& player)
{
    std::memcpy(to, player.Talk().GetName(), CHAT_NAME_UNITS * sizeof(char16_t));
}

// Relays 2 and 44 around the speaker, himself included: his index, the talk value, the job (0 for team talk), the
// item, the name, the text.
bool RelayAround(cGameProcess& game, const ClientRequest& request, std::uint8_t protocol, bool withJob)
{
    cPlayer& player = *request.player;
    TalkText text{};
    if (!TakeTalkText(request, sizeof(MsgChatAreaReq), text))
        return true;
    const auto& head = request.As<MsgChatAreaReq>();
    MsgChatArea relay{};
    relay.head = {NM_CHAT, protocol};
    relay.characterIdx = player.GetCharacterIdx();
    relay.value = head.value;
    relay.job = withJob ? TalkJob(player) : 0;
    relay.item = player.Chat().LinkedItem(head.slot, head.itemIdx);
    CopyName(relay.name, player);
    const std::uint32_t length = PutTalkText(relay, text);
    // Team talk in a death match reaches the speaker's team only.
    cPVPManager* pvp = PVPMANAGER;
    auto* match = protocol == NM_CHAT_PVP && pvp != nullptr
                      ? dynamic_cast<cBaseDeathMatch*>(pvp->GetPvPObject(player.Attack().GetPvPDMIdx()))
                      : nullptr;
    if (match != nullptr)
        match->SendAroundTeam(player, &relay, length);
    else
        game.Sessions().QuickSend(&player, &relay, length);
    return true;
}

// NM_CHAT 0 area talk: u32 value, u16 slot, u32 item index, text -> NM_CHAT 2 around the speaker (1 when blocked)
HandlerOutcome AreaTalk(cGameProcess& game, const ClientRequest& request, const MsgChatAreaReq&)
{
    return RefuseBlockedTalk(game, *request.player, NM_CHAT_BLOCKED) || RelayAround(game, request, NM_CHAT_AREA, true);
}

// NM_CHAT 42 PvP team talk: as 0 -> NM_CHAT 44 around the speaker, job 0 (no block test)
HandlerOutcome TeamTalk(cGameProcess& game, const ClientRequest& request, const MsgChatAreaReq&)
{
    return RelayAround(game, request, NM_CHAT_PVP, false);
}

// NM_CHAT 3 map talk: text -> NM_CHAT 5 to the speaker's map (1 when blocked)
HandlerOutcome MapTalk(cGameProcess& game, const ClientRequest& request, const MsgChatMapReq&)
{
    cPlayer& player = *request.player;
    TalkText text{};
    if (RefuseBlockedTalk(game, player, NM_CHAT_BLOCKED) ||
        !TakeTalkText(request, sizeof(MsgChatMapReq), text))
        return true;
    MsgChatMap relay{};
    relay.head = {NM_CHAT, NM_CHAT_MAP};
    relay.characterIdx = player.GetCharacterIdx();
    relay.job = TalkJob(player);
    CopyName(relay.name, player);
    game.Sessions().QuickSendMap(&player, &relay, PutTalkText(relay, text));
    return true;
}

// NM_CHAT 6 map talk with an item: u16 slot, u32 item index, text -> NM_CHAT 7 to the speaker's map (1 when blocked)
HandlerOutcome MapItemTalk(cGameProcess& game, const ClientRequest& request, const MsgChatItemReq& head)
{
    cPlayer& player = *request.player;
    TalkText text{};
    if (game.GetServerType() == _E_ST_ID_PVP_ || RefuseBlockedTalk(game, player, NM_CHAT_BLOCKED) ||
        !TakeTalkText(request, sizeof(MsgChatItemReq), text))
        return true;
    MsgChatItem relay{};
    relay.head = {NM_CHAT, NM_CHAT_MAP_ITEM};
    relay.item = player.Chat().LinkedItem(head.slot, head.itemIdx);
    relay.job = TalkJob(player);
    CopyName(relay.name, player);
    game.Sessions().QuickSendMap(&player, &relay, PutTalkText(relay, text));
    return true;
}

// NM_CHAT 35 party talk: u16 slot, u32 item index, text -> NM_CHAT 37 through the party (1 when blocked)
HandlerOutcome PartyTalk(cGameProcess& game, const ClientRequest& request, const MsgChatItemReq& head)
{
    cPlayer& player = *request.player;
    TalkText text{};
    if (RefuseBlockedTalk(game, player, NM_CHAT_BLOCKED) ||
        !TakeTalkText(request, sizeof(MsgChatItemReq), text))
        return true;
    if (PARTYMANAGER == nullptr || PARTYMANAGER->FindParty(&player) == nullptr)
        return true;
    MsgChatParty relay{};
    relay.head = {NM_CHAT, NM_CHAT_PARTY};
    relay.characterIdx = player.GetCharacterIdx();
    relay.job = TalkJob(player);
    relay.item = player.Chat().LinkedItem(head.slot, head.itemIdx);
    CopyName(relay.name, player);
    PARTYMANAGER->PartyChat(player.GetCharacterIdx(), &relay, PutTalkText(relay, text));
    return true;
}

// NM_CHAT 39 guild talk: u16 slot, u32 item index, text -> the guild's members here and on the other channels
HandlerOutcome GuildTalk(cGameProcess& game, const ClientRequest& request, const MsgChatItemReq& head)
{
    cPlayer& player = *request.player;
    TalkText text{};
    if (game.GetServerType() == _E_ST_ID_PVP_ || RefuseBlockedTalk(game, player, NM_CHAT_BLOCKED) ||
        !TakeTalkText(request, sizeof(MsgChatItemReq), text) || GUILDMANAGER == nullptr)
        return true;
    char16_t units[CHAT_TEXT_UNITS] = {};
    std::memcpy(units, text.bytes, text.length);
    const std::uint32_t length = 2 * static_cast<std::uint32_t>(WideTextUnits(units, CHAT_TEXT_UNITS));
    const ItemWireRecord item = player.Chat().LinkedItem(head.slot, head.itemIdx);
    GUILDMANAGER->SendGuildChat(&player, units, length, item);
    if (!GUILDMANAGER->PostGuildChat(&player, units, length, item))
        game.LogWriter().LogGuildEvent(player.GetObjectId(), 0, GUILD_LOG_CHAT, "FAIL - PostGuildChat()");
    return true;
}

// NM_CHAT 51 world talk: u32 talk item, u32 value, u16 slot, u32 item index, text -> NM_CHAT 53 to every channel
// (52 when blocked; result 52 code 2 without a usable talk item)
HandlerOutcome WorldTalk(cGameProcess& game, const ClientRequest& request, const MsgChatWorldReq& head)
{
    cPlayer& player = *request.player;
    TalkText text{};
    if (RefuseBlockedTalk(game, player, NM_CHAT_WORLD_BLOCKED) ||
        !TakeTalkText(request, sizeof(MsgChatWorldReq), text))
        return true;
    if (!player.Chat().UseChatItem(head.inventoryIdx))
        return game.Sessions().SendResult(request.connection, NM_CHAT, NM_CHAT_WORLD_BLOCKED, WORLD_TALK_NO_ITEM), true;
    MsgChatWorld relay{};
    relay.head = {NM_CHAT, NM_CHAT_WORLD};
    relay.channelNo = game.GetChannelNo();
    relay.characterIdx = player.GetCharacterIdx();
    relay.value = head.value;
    relay.job = TalkJob(player);
    relay.item = player.Chat().LinkedItem(head.slot, head.itemIdx);
    CopyName(relay.name, player);
    game.Link().SendWorldChat(&relay, PutTalkText(relay, text));
    return true;
}

// NM_CHAT 24 event prize mail: recipient, title, text, u16 value -> 25 with a code on refusal. Prize mail is a
// game master's tool: from anyone else the request is ignored.
HandlerOutcome EventPrizePost(cGameProcess& game, const ClientRequest& request, const MsgEventPrizePostReq& mail)
{
    if (request.client.slevel != 1)
        return true;
    const std::uint32_t code = request.player->Chat().EventPrizePostWrite(request.connection, mail);
    if (code != 0)
    {
        const MsgEventPrizePostResult reply{{NM_CHAT, NM_CHAT_EVENT_PRIZE_POST_RESULT}, code, mail.value};
        game.Sessions().SendData(request.player->GetConnectionKey(), &reply, sizeof(reply));
    }
    return true;
}

constexpr HandlerRow CHAT_ROWS[] = {
    MakeRow<AreaTalk>(NM_CHAT, NM_CHAT_AREA_REQ, 0,
                      "NM_CHAT 0 area talk: u32 value, u16 slot, u32 item, text -> NM_CHAT 2 around"),
    MakeRow<MapTalk>(NM_CHAT, NM_CHAT_MAP_REQ, 0, "NM_CHAT 3 map talk: text -> NM_CHAT 5 on the map"),
    MakeRow<MapItemTalk>(NM_CHAT, NM_CHAT_MAP_ITEM_REQ, 0,
                         "NM_CHAT 6 map talk: u16 slot, u32 item, text -> NM_CHAT 7 on the map"),
    MakeRow<EventPrizePost>(NM_CHAT, NM_CHAT_EVENT_PRIZE_POST_REQ, 0,
                            "NM_CHAT 24 event prize mail: name, title, text, u16 value -> 25 on refusal"),
    MakeRow<PartyTalk>(NM_CHAT, NM_CHAT_PARTY_REQ, 0,
                       "NM_CHAT 35 party talk: u16 slot, u32 item, text -> NM_CHAT 37 to the party"),
    MakeRow<GuildTalk>(NM_CHAT, NM_CHAT_GUILD_REQ, 0,
                       "NM_CHAT 39 guild talk: u16 slot, u32 item, text -> the guild's members"),
    MakeRow<TeamTalk>(NM_CHAT, NM_CHAT_PVP_REQ, 0,
                      "NM_CHAT 42 team talk: u32 value, u16 slot, u32 item, text -> NM_CHAT 44 around"),
    MakeRow<WorldTalk>(NM_CHAT, NM_CHAT_WORLD_REQ, 0,
                       "NM_CHAT 51 world talk: u32 talk item, u32 value, u16 slot, u32 item, text -> 53"),
};
} // namespace

bool RefuseBlockedTalk(cGameProcess& game, cPlayer& player, std::uint8_t replyProtocol)
{
    if (!player.Talk().IsChatBlocked(std::time(nullptr)))
        return false;
    const MsgChatBlocked reply{{NM_CHAT, replyProtocol}, 1, player.Talk().GetBlockEnd()};
    game.Sessions().SendData(player.GetConnectionKey(), &reply, sizeof(reply));
    return true;
}

bool SameCharacterName(const char16_t* a, const char16_t* b)
{
    const auto fold = [](char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit - u'A' + u'a') : unit; };
    for (std::size_t i = 0; i < CHAT_NAME_UNITS; ++i)
    {
        if (fold(a[i]) != fold(b[i]))
            return false;
        if (a[i] == 0)
            return true;
    }
    return true;
}

bool AddChatHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(CHAT_ROWS, error) && AddWhisperHandlers(table, error) && AddFriendHandlers(table, error) &&
           AddNoticeHandlers(table, error) && AddMailHandlers(table, error);
}
