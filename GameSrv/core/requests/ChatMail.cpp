// NM_CHAT 11 to 21, the mailbox requests: each passes its gates and goes to the character's mailbox; a refusal is
// answered on the request's protocol plus one with the code.
#include <cstddef>
#include <cstring>

#include "GameSrv/core/requests/ChatTalk.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// The refusal codes of a request that changes the mailbox.
struct MailGate
{
    const char* name;
    std::uint32_t npcLock;  // the NPC check answered NPCTALK_ITEM_LOCKED
    std::uint32_t npcOther; // any other NPC refusal
    std::uint32_t itemLock; // the item password is on
};
constexpr MailGate WRITE_GATE{"NM_CHAT_POST_WRITE_REQ", 6, 7, 6};
constexpr MailGate DOWNLOAD_GATE{"NM_CHAT_POST_DOWNLOAD_REQ", 3, 4, 3};
constexpr MailGate DELETE_GATE{"NM_CHAT_POST_DELETE_REQ", 2, 3, 2};

// Whether the player stands at a mailbox: talking to a mail NPC, or, outside an NPC window, free of the item
// password and at a summoned mailbox. 0, or the refusal code.
std::uint32_t AtMailbox(cPlayer& player, PerSocketContext* connection, std::uint32_t npcId, const MailGate& gate)
{
    if (player.GetStateStop() == eSTOP_NPC_TALK)
    {
        const std::uint32_t npc =
            OBJECTMANAGER != nullptr ? OBJECTMANAGER->IsNpcTalk(npcId, &player, eNPCTALK_MAIL, 0, connection) : 1;
        if (npc == 0)
            return 0;
        cGameProcess::WriteLog("player[%u,%u,%u] return[%u]%s retValue != ERROR_NPC_OPEN_SUCCESS",
                               player.GetObjectId(), player.GetConnectionKey(), npcId, npc, gate.name);
        return npc == NPCTALK_ITEM_LOCKED ? gate.npcLock : gate.npcOther;
    }
    if (player.ItemPassword().CheckItemPwdLock(gate.itemLock) != 0)
        return gate.itemLock;
    if (player.GetStateStop() != eSTOP_SUMMON_PAPER)
    {
        cGameProcess::WriteLog("ERROR player[%u,%u,%u] %s GetStateStop() != eSTOP_SUMMON_PAPER", player.GetObjectId(),
                               player.GetConnectionKey(), npcId, gate.name);
        return 1;
    }
    return 0;
}

bool Answer(cGameProcess& game, const ClientRequest& request, std::uint32_t code)
{
    if (code != 0)
        game.Sessions().SendResult(request.connection, NM_CHAT, static_cast<std::uint8_t>(request.Protocol() + 1),
                                   code);
    return true;
}

HandlerOutcome PostOpen(cGameProcess& game, const ClientRequest& request, const MsgPostValueReq& message)
{
    return Answer(game, request,
                  request.player->Talk().Post().PostOpenRequest(request.connection, message));
}

HandlerOutcome PostClose(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    return Answer(game, request, request.player->Talk().Post().PostClose(request.connection));
}

HandlerOutcome PostRead(cGameProcess& game, const ClientRequest& request, const MsgPostValueReq& message)
{
    return Answer(game, request,
                  request.player->Talk().Post().PostRead(request.connection, message));
}

// A changing request of a record with its NPC id: its gates, then the mailbox's operation.
template <class Record>
std::uint32_t AtMailboxThen(const ClientRequest& request, const Record& record, const MailGate& gate,
                            std::uint32_t (cPlayerPost::*operation)(PerSocketContext*, const Record&))
{
    const std::uint32_t code = AtMailbox(*request.player, request.connection, record.npcId, gate);
    return code != 0 ? code : (request.player->Talk().Post().*operation)(request.connection, record);
}

HandlerOutcome PostWrite(cGameProcess& game, const ClientRequest& request, const MsgPostWriteReq&)
{
    MsgPostWriteReq mail;
    std::memcpy(&mail, request.payload, sizeof(mail));
    mail.name[CHAT_NAME_UNITS - 1] = 0;
    mail.title[POST_TITLE_UNITS - 1] = 0;
    mail.body[POST_BODY_UNITS - 1] = 0;
    return Answer(game, request, AtMailboxThen(request, mail, WRITE_GATE, &cPlayerPost::PostWrite));
}

HandlerOutcome PostDownload(cGameProcess& game, const ClientRequest& request, const MsgPostDownloadReq& message)
{
    return Answer(game, request,
                  AtMailboxThen(request, message, DOWNLOAD_GATE, &cPlayerPost::PostDownload));
}

// The mail indexes follow the fixed part; the dispatcher ignores a count above 10, or one the payload does not hold.
HandlerOutcome PostDelete(cGameProcess& game, const ClientRequest& request, const MsgPostDeleteReq& head)
{
    std::uint32_t mails[POST_DELETE_MAX] = {};
    std::memcpy(mails, request.payload + sizeof(head), head.count * sizeof(std::uint32_t));
    std::uint32_t code = AtMailbox(*request.player, request.connection, head.npcId, DELETE_GATE);
    if (code == 0)
        code = request.player->Talk().Post().PostDelete(request.connection, head,
                                                        std::span<const std::uint32_t>(mails, head.count));
    return Answer(game, request, code);
}

constexpr HandlerRow MAIL_ROWS[] = {
    MakeRow<PostOpen>(NM_CHAT, NM_CHAT_POST_OPEN_REQ, 0, "NM_CHAT 11 mail open: u32 page -> 12"),
    MakeRow<PostClose>(NM_CHAT, NM_CHAT_POST_CLOSE_REQ, 0, "NM_CHAT 13 mail close -> 14"),
    MakeRow<PostRead>(NM_CHAT, NM_CHAT_POST_READ_REQ, 0, "NM_CHAT 15 mail read: u32 mail -> 16"),
    MakeRow<PostWrite>(NM_CHAT, NM_CHAT_POST_WRITE_REQ, 0,
                       "NM_CHAT 17 mail write: name, title, u8 count, 3 x u16 slot, u32 money, u32 NPC, text -> 18"),
    MakeRow<PostDownload>(NM_CHAT, NM_CHAT_POST_DOWNLOAD_REQ, 0,
                          "NM_CHAT 19 mail download: u32 mail, u32 NPC, 3 x u16 slot, u8 money -> 20"),
    MakeRow<PostDelete>(NM_CHAT, NM_CHAT_POST_DELETE_REQ, 0,
                        "NM_CHAT 21 mail delete: u32 page, u32 NPC, u8 count, count x u32 mail -> 22", 0,
                        Tail(offsetof(MsgPostDeleteReq, count), sizeof(std::uint8_t), sizeof(std::uint32_t),
                             POST_DELETE_MAX)),
};
} // namespace

bool AddMailHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(MAIL_ROWS, error);
}
