// NM_NPC 33 to 47, the consignment agent: the owner's list at the agent (33) and by page (35), consigning (39),
// taking back (41), buying (43) and the market by filters (46) and by name (47). A refusal is answered with the
// request's reply protocol and the code; the answers of those that post are in ConsignResults.cpp.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/requests/NpcWindowGate.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/db/ConsignRecords.h"
#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerPostSubject.h"
#include "GameSrv/protocol/ConsignProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// The NPC service of the agent.
constexpr std::uint32_t REFUSED = 1;
// Sent when the previous list or market search is still unanswered, by 33 and 35 through OpenList
// and by 46 and 47 directly.
constexpr std::uint32_t LIST_IN_FLIGHT = 2;

// Each change at the agent has its own gate values. AtAgent hands them to AtNpcWindow, whose
// non-zero result goes back to the client as the reply code.
constexpr NpcWindowGate ADD_GATE{"NM_NPC_ITEM_AGENT_ADD_REQ", 6, 7, 6};
constexpr NpcWindowGate DEL_GATE{"NM_NPC_ITEM_AGENT_DEL_REQ", 3, 4, 3};
constexpr NpcWindowGate GET_GATE{"NM_NPC_ITEM_AGENT_GET_REQ", 2, 3, 2};

// Code 0 means there is nothing to tell the client yet, so no packet goes out. Any other code is
// sent at once. The return is true both ways, so callers can end with this call whether they
// posted or refused.
bool Answer(cGameProcess& game, const ClientRequest& request, std::uint8_t protocol, std::uint32_t code)
{
    if (code != 0)
        game.Sessions().SendResult(request.connection, NM_NPC, protocol, code);
    return true;
}

// Reads the client's itemAgent mark. While it is non-zero no further list or market search is
// posted, so one client cannot pile up searches.
bool ListInFlight(const ClientRequest& request)
{
    return request.client.commonDb.itemAgent != 0;
}

// Takes the death flag from the same PostSubjectOf snapshot that AtAgent gives to the changes, so
// lists and changes judge a dead player alike.
bool Dead(cGameProcess& game, cPlayer& player)
{
    return PostSubjectOf(player, game.GetServerType()).dead;
}

// The owner's list from a page: a list in flight 2, a dead player 1; a post that does not go is not answered.
std::uint32_t OpenList(cGameProcess& game, const ClientRequest& request, std::uint32_t page)
{
    // The pending list is tested before death, so a dead player with a list still in flight is
    // answered 2, not 1.
    if (ListInFlight(request))
        return LIST_IN_FLIGHT;
    if (Dead(game, *request.player))
        return REFUSED;
    // The port lives only for this call and ties the post to the requesting connection.
    cGamePort posts(game, request.connection);
    request.player->ItemAgentOpen(posts, page);
    return 0;
}

// 33 open at the agent: the NPC check (6 -> 4, other -> 3), then the first page
HandlerOutcome ItemAgentOpen(cGameProcess& game, const ClientRequest& request, const MsgItemAgentOpenReq& message)
{
    cPlayer& player = *request.player;
    // Without an object manager no NPC can be looked up. The check then counts as NPCTALK_BUSY,
    // which the branch below answers with 3.
    const std::uint32_t npc = OBJECTMANAGER != nullptr
                                  ? IsNpcTalk(message.npcId, &player, NPCTALK_ITEM_AGENT, 0, nullptr)
                                  : NPCTALK_BUSY;
    if (npc != NPCTALK_OK)
    {
        cGameProcess::WriteLog("player[%u,%u,%u] return[%u]NM_NPC_ITEM_AGENT_OPEN_REQ retValue != "
                               "ERROR_NPC_OPEN_SUCCESS",
                               player.GetObjectId(), player.States().GetState(), player.States().GetStopState(), npc);
        // Only the locked-item result has a code of its own: NPCTALK_ITEM_LOCKED gives 4, while
        // busy and the other refusals give 3.
        return Answer(game, request, NM_NPC_ITEM_AGENT_OPEN_RESULT, npc == NPCTALK_ITEM_LOCKED ? 4 : 3);
    }
    // The first page is asked for, and OpenList's code is answered under the open's own protocol.
    // A dead player gets 1 here; on 0 Answer sends nothing.
    return Answer(game, request, NM_NPC_ITEM_AGENT_OPEN_RESULT, OpenList(game, request, 1));
}

// The request brings a page and no NPC id, so OpenList's two checks decide alone. Their code goes
// out as NM_NPC_ITEM_AGENT_LIST, not as the open's result.
HandlerOutcome ItemAgentPage(cGameProcess& game, const ClientRequest& request, const MsgItemAgentPageReq& message)
{
    return Answer(game, request, NM_NPC_ITEM_AGENT_LIST, OpenList(game, request, message.page));
}

// A change at the agent: its gate, then the character's agent.
template <class Message>
HandlerOutcome AtAgent(cGameProcess& game, const ClientRequest& request, const Message& message,
                       const NpcWindowGate& gate, std::uint8_t reply,
                       std::uint32_t (cPlayerConsign::*change)(const ConsignSubject&, const Message&, cSQLPort&))
{
    // The three changes share this path. Message is deduced both from the request and from the
    // member pointer, so a handler that pairs a request with another change's method does not
    // compile.
    cPlayer& player = *request.player;
    // The gate comes first: on a non-zero code the consignment is not touched and that code
    // becomes the reply.
    std::uint32_t code = AtNpcWindow(player, request.connection, message.npcId, NPCTALK_ITEM_AGENT, gate);
    if (code == 0)
    {
        cGamePort posts(game, request.connection);
        // The chosen method gets a fresh snapshot of the player and a port for its posts. Its own
        // code replaces the gate's 0, so a refusal from either place leaves through the single
        // Answer below.
        code = (player.Consign().*change)(PostSubjectOf(player, game.GetServerType()), message, posts);
    }
    return Answer(game, request, reply, code);
}

// This handler and the next two differ only in gate, reply protocol and method. The three must be
// changed together, or a refusal reaches the client under another request's reply.
HandlerOutcome ItemAgentAdd(cGameProcess& game, const ClientRequest& request, const MsgItemAgentAddReq& message)
{
    return AtAgent(game, request, message, ADD_GATE, NM_NPC_ITEM_AGENT_ADD_RESULT, &cPlayerConsign::Add);
}

HandlerOutcome ItemAgentDel(cGameProcess& game, const ClientRequest& request, const MsgItemAgentDelReq& message)
{
    return AtAgent(game, request, message, DEL_GATE, NM_NPC_ITEM_AGENT_DEL_RESULT, &cPlayerConsign::TakeBack);
}

HandlerOutcome ItemAgentGet(cGameProcess& game, const ClientRequest& request, const MsgItemAgentGetReq& message)
{
    return AtAgent(game, request, message, GET_GATE, NM_NPC_ITEM_AGENT_GET_RESULT, &cPlayerConsign::Buy);
}

// 46 the market by filters: a list in flight 2, a dead player 1
HandlerOutcome ItemAgentByType(cGameProcess& game, const ClientRequest& request, const MsgItemAgentTypeReq& message)
{
    // The same order as in OpenList, but the code goes out under the market's protocol.
    if (ListInFlight(request))
        return Answer(game, request, NM_NPC_ITEM_AGENT_MARKET, LIST_IN_FLIGHT);
    if (Dead(game, *request.player))
        return Answer(game, request, NM_NPC_ITEM_AGENT_MARKET, REFUSED);
    sItemAgentByTypeRecord record{};
    // Pages start at 1, so anything lower is raised to it: 0 becomes 1, and 4 stays 4.
    record.page = message.page > 1 ? message.page : 1;
    // The client's bytes are stored as signed values, so 255 arrives in the record as -1 while
    // values up to 127 keep their number. The grade and the four filters below are treated the
    // same way.
    record.kind = static_cast<std::int8_t>(message.kind);
    record.grade = static_cast<std::int8_t>(message.grade);
    record.level = static_cast<std::int16_t>(message.level);
    for (std::size_t i = 0; i < 4; ++i)
        record.filters[i] = static_cast<std::int8_t>(message.filters[i]);
    // The post is made with COMMONDB_ITEM_AGENT, and nothing is sent to the client from here.
    game.Post<SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_TYPE>(request.connection, record, COMMONDB_ITEM_AGENT);
    return true;
}

// 47 the market by name: a list in flight 2, a dead player 1
HandlerOutcome ItemAgentByAll(cGameProcess& game, const ClientRequest& request, const MsgItemAgentAllReq& message)
{
    if (ListInFlight(request))
        return Answer(game, request, NM_NPC_ITEM_AGENT_MARKET, LIST_IN_FLIGHT);
    if (Dead(game, *request.player))
        return Answer(game, request, NM_NPC_ITEM_AGENT_MARKET, REFUSED);
    sItemAgentByAllRecord record{};
    // SearchOf is static, so the search is built from the page and the client's search fields
    // without touching this player's consignment.
    record.search = cPlayerConsign::SearchOf(message.page, message.search);
    game.Post<SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_ALL>(request.connection, record, COMMONDB_ITEM_AGENT);
    return true;
}

// Ties each request protocol to its handler. AddConsignHandlers registers this table alone, so a
// handler without a row here is not reached.
constexpr HandlerRow CONSIGN_ROWS[] = {
    MakeRow<ItemAgentOpen>(NM_NPC, NM_NPC_ITEM_AGENT_OPEN_REQ, 0, "NM_NPC 33 consignment open: u32 NPC id -> 36"),
    MakeRow<ItemAgentPage>(NM_NPC, NM_NPC_ITEM_AGENT_PAGE_REQ, 0, "NM_NPC 35 consignment page: u32 page -> 36"),
    MakeRow<ItemAgentAdd>(NM_NPC, NM_NPC_ITEM_AGENT_ADD_REQ, 0,
                          "NM_NPC 39 consign: u32 page, u8 hours, u16 slot, u16 count, u32 unit price, u32 NPC id at "
                          "15 -> 40"),
    MakeRow<ItemAgentDel>(NM_NPC, NM_NPC_ITEM_AGENT_DEL_REQ, 0,
                          "NM_NPC 41 take back: u32 page, u32 entry, u32 NPC id at 10 -> 42"),
    MakeRow<ItemAgentGet>(NM_NPC, NM_NPC_ITEM_AGENT_GET_REQ, 0,
                          "NM_NPC 43 buy: u32 entry, u32 NPC id, u16 slot, i32 page, the market search -> 44"),
    MakeRow<ItemAgentByType>(NM_NPC, NM_NPC_ITEM_AGENT_TYPE_REQ, 0,
                             "NM_NPC 46 market by filters: i32 page, u8, u8, u16, 4 x u8 -> 48",
                             NM_NPC_ITEM_AGENT_MARKET),
    MakeRow<ItemAgentByAll>(NM_NPC, NM_NPC_ITEM_AGENT_ALL_REQ, 0,
                            "NM_NPC 47 market by name: i32 page, the market search -> 48"),
};
} // namespace

bool AddConsignHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(CONSIGN_ROWS, error);
}
