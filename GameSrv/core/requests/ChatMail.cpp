// NM_CHAT 11 to 21, the mailbox requests: each passes its gates and goes to the character's mailbox; a refusal is
// answered on the request's protocol plus one with the code; the answers of those that post are in PostResults.cpp.
#include <cstddef>
#include <cstring>

#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/requests/ChatTalk.h"
#include "GameSrv/core/requests/NpcWindowGate.h"
#include "GameSrv/db/PostRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerPostSubject.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// The refusal codes of a request that changes the mailbox.
using MailGate = NpcWindowGate;
// Each request has its own set of refusal codes, so a code can be read only together with the
// protocol it answers: the same number may stand in two gates for different refusals.
constexpr MailGate WRITE_GATE{"NM_CHAT_POST_WRITE_REQ", 6, 7, 6};
constexpr MailGate DOWNLOAD_GATE{"NM_CHAT_POST_DOWNLOAD_REQ", 3, 4, 3};
constexpr MailGate DELETE_GATE{"NM_CHAT_POST_DELETE_REQ", 2, 3, 2};

// Whether the player stands at a mailbox. 0, or the refusal code.
std::uint32_t AtMailbox(cPlayer& player, PerSocketContext* connection, std::uint32_t npcId, const MailGate& gate)
{
    return AtNpcWindow(player, connection, npcId, eNPCTALK_MAIL, gate);
}

// Sends only refusals. A code of 0 means the request went through, and its answer follows from the
// posted result, so nothing is sent here. The answer's protocol is the request's plus one: 17 is
// refused on 18. Returns true in both cases, as a refusal is already answered.
bool Answer(cGameProcess& game, const ClientRequest& request, std::uint32_t code)
{
    if (code != 0)
        game.Sessions().SendResult(request.connection, NM_CHAT, static_cast<std::uint8_t>(request.Protocol() + 1),
                                   code);
    return true;
}

// 11 open: the item password 2; a dead player gets no answer.
HandlerOutcome PostOpen(cGameProcess& game, const ClientRequest& request, const MsgPostValueReq& message)
{
    cPlayer& player = *request.player;
    // Checked before the death test, so a dead player whose item password is locked still gets
    // code 2.
    if (player.ItemPassword().CheckItemPwdLock(2) != 0)
        return Answer(game, request, 2);
    const PostSubject subject = PostSubjectOf(player, game.GetServerType());
    if (subject.dead)
        return true;
    cGamePort posts(game, request.connection);
    return Answer(game, request, player.Talk().Post().PostOpen(subject, message.value, posts));
}

// 13 close: 14 with 0, or 1 for a dead player.
HandlerOutcome PostClose(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    const bool dead = PostSubjectOf(*request.player, game.GetServerType()).dead;
    // Sent directly and not through Answer, which would swallow the 0 that confirms the close.
    game.Sessions().SendResult(request.connection, NM_CHAT, NM_CHAT_POST_CLOSE_REQ + 1, dead ? 1 : 0);
    return true;
}

// Has no mailbox gate: the message carries no NPC, and the mailbox's own code decides.
HandlerOutcome PostRead(cGameProcess& game, const ClientRequest& request, const MsgPostValueReq& message)
{
    cGamePort posts(game, request.connection);
    return Answer(game, request,
                  request.player->Talk().Post().PostRead(PostSubjectOf(*request.player, game.GetServerType()),
                                                         message.value, posts));
}

HandlerOutcome PostWrite(cGameProcess& game, const ClientRequest& request, const MsgPostWriteReq&)
{
    // Works on a copy of the payload, because the texts have to be terminated and the request
    // itself is left as it came.
    MsgPostWriteReq mail;
    std::memcpy(&mail, request.payload, sizeof(mail));
    // A client may fill a text to its last unit without a NUL. The last unit of each is
    // overwritten, so a text that fills its field loses its last character and the reads below
    // stay inside it.
    mail.name[CHAT_NAME_UNITS - 1] = 0;
    mail.title[POST_TITLE_UNITS - 1] = 0;
    mail.body[POST_BODY_UNITS - 1] = 0;
    cPlayer& player = *request.player;
    std::uint32_t code = AtMailbox(player, request.connection, mail.npcId, WRITE_GATE);
    if (code == 0)
    {
        cGamePort posts(game, request.connection);
        // The mailbox is also told whether the addressee is the writer, by comparing the
        // terminated name with the player's own.
        code = player.Talk().Post().PostWrite(PostSubjectOf(player, game.GetServerType()), mail,
                                              SameCharacterName(mail.name, player.Talk().GetName()), posts);
    }
    return Answer(game, request, code);
}

HandlerOutcome PostDownload(cGameProcess& game, const ClientRequest& request, const MsgPostDownloadReq& message)
{
    cPlayer& player = *request.player;
    // The gate comes first; the mailbox is reached only with code 0, and otherwise the gate's code
    // goes straight to the client.
    std::uint32_t code = AtMailbox(player, request.connection, message.npcId, DOWNLOAD_GATE);
    if (code == 0)
    {
        cGamePort posts(game, request.connection);
        code = player.Talk().Post().PostDownload(PostSubjectOf(player, game.GetServerType()), message, posts);
    }
    return Answer(game, request, code);
}

// The mail indexes follow the fixed part; a request whose length is not exactly theirs gets no answer.
HandlerOutcome PostDelete(cGameProcess& game, const ClientRequest& request, const MsgPostDeleteReq& head)
{
    // With a count of 3 the request must be the fixed part plus 12 bytes. The count is a u8, so
    // the product is at most 1,020 and cannot overflow.
    if (request.length != sizeof(head) + head.count * sizeof(std::uint32_t))
        return true;
    cPlayer& player = *request.player;
    std::uint32_t code = AtMailbox(player, request.connection, head.npcId, DELETE_GATE);
    // Must precede the copy below, whose array holds POST_DELETE_MAX indexes. A refusal by the
    // gate keeps its own code.
    if (code == 0 && head.count > POST_DELETE_MAX)
        code = 1;
    if (code == 0)
    {
        std::uint32_t mails[POST_DELETE_MAX] = {};
        // The indexes are copied out because they follow the fixed part at whatever alignment the
        // payload has. The span covers only the `count` that were sent, not the zeroed rest of the
        // array.
        std::memcpy(mails, request.payload + sizeof(head), head.count * sizeof(std::uint32_t));
        cGamePort posts(game, request.connection);
        code = player.Talk().Post().PostDelete(PostSubjectOf(player, game.GetServerType()), head.page,
                                               std::span<const std::uint32_t>(mails, head.count), posts);
    }
    return Answer(game, request, code);
}

// Only the delete request has a variable tail: its count field's place and width, then four bytes
// for each mail. The row admits every count a u8 can hold; the tighter POST_DELETE_MAX is left to
// PostDelete, which can answer the client with a code.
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
                             UINT8_MAX)),
};
} // namespace

bool AddMailHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(MAIL_ROWS, error);
}
