// The character screen's requests of NM_USER: member check, game start (a server move), name check, creation,
// deletion with its waiting period, renaming, the map's model lists and the linked social-network account. Each
// checks its own gate, posts its database request and leaves the answer to the result; only refusals and the
// account link are answered here.
#include <cmath>
#include <cstring>

#include "GameSrv/core/requests/CharacterName.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/PreGame.h"
#include "GameSrv/protocol/UserProtocol.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Stored as both hp and mp of a new character, whatever its class.
constexpr std::int32_t START_VITAL = 10000;
// Copied byte for byte into the new record's sizes, so the order, the count and the 16-bit element
// type must stay in step with that field.
constexpr std::uint16_t START_SIZES[4] = {57, 10, 182, 1};

// True from the finished member check until a character is loaded. The handlers that create,
// check, rename, delete or start a character test it first and drop the request without an answer
// when it fails.
bool CharacterScreen(const clientInfo& client)
{
    return client.complete.member && !client.complete.character;
}

// NM_USER 10: u32 login index, u32 member index -> NM_USER 11 from the member check's result
HandlerOutcome UserMemberCheck(cGameProcess& game, const ClientRequest& request, const MsgMemberCheckReq& body)
{
    clientInfo& client = request.client;
    // Both flag words are compared whole, so a single bit of work under way or completed is enough
    // to drop the request. A session therefore passes here only while it is still blank, and a
    // repeated check gets no answer.
    if (client.commonDb.memberCheck || Word(client.request) != 0 || Word(client.complete) != 0)
        return true;
    sMemberCheckRecord record{};
    record.loginIdx = static_cast<std::int32_t>(body.loginIdx);
    record.memberIdx = static_cast<std::int32_t>(body.memberIdx);
    // Server and channel are this process's own numbers; the client supplies just the two indexes.
    record.serverNo = static_cast<std::int32_t>(game.GetServerNo());
    record.channelNo = static_cast<std::int32_t>(game.GetChannelNo());
    game.PostRequest<SQL_GAME_PROCESS_MEMBER_CHECK>(request.connection, record, COMMONDB_MEMBER_CHECK);
    return true;
}

// NM_USER 8: u32, u32 channel, u32 character index, u8 tutorial flag -> the move frame from the move's result
HandlerOutcome UserGameStart(cGameProcess& game, const ClientRequest& request, const MsgGameStartReq& body)
{
    clientInfo& client = request.client;
    // A character selection under way, in either flag set, also drops the move without an answer.
    if (!CharacterScreen(client) || client.request.characterSelect || client.commonDb.characterSelect)
        return true;
    // Keeps the low 16 bits and reads them as signed: 65537 (0x10001) becomes 1, and 0xFFFF
    // becomes -1.
    const auto channel = static_cast<std::int16_t>(body.channelNo & 0xFFFF);
    sGameToGameRecord record{};
    record.loginIdx = static_cast<std::int32_t>(client.loginIdx);
    record.serverNo = static_cast<std::int32_t>(game.GetServerNo());
    // The tutorial flag changes the meaning of the requested channel. Asking for 3 while on
    // channel 1 normally stores channelNo 3 and fromChannel 1; with the flag set it stores
    // channelNo TUTORIAL_CHANNEL and fromChannel 3, so the requested channel is kept for after the
    // tutorial.
    record.channelNo = body.tutorial ? static_cast<std::int32_t>(TUTORIAL_CHANNEL) : channel;
    record.fromChannel = body.tutorial ? channel : static_cast<std::int32_t>(game.GetChannelNo());
    record.characterIdx = static_cast<std::int32_t>(body.characterIdx);
    record.flag = static_cast<std::int8_t>(body.tutorial);
    // Takes the return value of the post, so the flag says that the move was handed to the
    // database, not that it succeeded. A failed post leaves it at 0.
    client.complete.gameToGame =
        game.PostRequest<SQL_GAME_PROCESS_GAME_TO_GAME>(request.connection, record, COMMONDB_GAME_TO_GAME);
    return true;
}

// NM_USER 16: name (17 units) -> NM_USER 17 with 2 at once when the name rule fails, else from the result
HandlerOutcome UserCharacterName(cGameProcess& game, const ClientRequest& request, const MsgCharacterNameReq& body)
{
    clientInfo& client = request.client;
    if (!CharacterScreen(client) || client.commonDb.characterName)
        return true;
    // The rule runs on the client's own buffer here, before the copy, whereas creation and
    // renaming run it on the record's copy. The refusal is sent as this request's own result code
    // instead of through Refuse.
    if (!IsValidCharacterName(body.name, CHARACTER_NAME_UNITS))
    {
        game.Sessions().SendResult(request.connection, NM_USER, NM_USER_CHARACTER_NAME, CHARACTER_NAME_REFUSED);
        return true;
    }
    sCharacterNameRecord record{};
    CopyCharacterName(record.name, body.name);
    game.PostRequest<SQL_GAME_PROCESS_CHARACTER_NAME>(request.connection, record, COMMONDB_CHARACTER_NAME);
    return true;
}

// Ties the two values that the client sends separately: each class group accepts exactly two jobs.
// The groups do not follow the job numbers, so group 1 takes 5000 and 6000 while 3000 belongs to
// group 2; JobOfClass(1, 3000) is false. An unknown group accepts no job.
bool JobOfClass(std::uint8_t classGroup, std::uint16_t job)
{
    switch (classGroup)
    {
    case 0:
        return job == 1000 || job == 2000;
    case 1:
        return job == 5000 || job == 6000;
    case 2:
        return job == 3000 || job == 4000;
    default:
        return false;
    }
}

// NM_USER 18: name, class group, variant, job, three looks, start choice -> NM_USER 19 (6 when refused here)
HandlerOutcome UserCharacterInsert(cGameProcess& game, const ClientRequest& request, const MsgCharacterInsertReq& body)
{
    clientInfo& client = request.client;
    if (!CharacterScreen(client) || client.commonDb.characterInsert)
        return true;
    sCharacterInsertRecord record{};
    // The name is cut to its first 16 characters before the rule sees it.
    CopyCharacterName(record.name, body.name);
    // What passes the rule is exactly what gets stored, because the rule reads the record's copy
    // and not the message.
    if (!IsValidCharacterName(record.name, CHARACTER_NAME_UNITS))
        return Refuse(eCharacterRefusal::Refused);
    // Allows groups 0 to 2, variants 0 to 1 and start choices 0 to 4. These limits also keep the
    // narrowing to signed 8-bit fields further down from changing a value.
    if (body.classGroup >= 3 || body.classVariant >= 2 || body.startChoice >= 5)
        return Refuse(eCharacterRefusal::Refused);
    if (!JobOfClass(body.classGroup, body.job))
        return Refuse(eCharacterRefusal::Refused);
    // Without a stage script a default position takes its place, and map 0 counts as no position,
    // so creation is refused rather than stored with a meaningless start. The finite test keeps
    // NaN and infinity out of the database. The map serves this test alone; the record takes just
    // x and y.
    const MapPosition start = STAGESCRIPT ? STAGESCRIPT->GetMapChangePos(NEW_CHARACTER_POSITION) : MapPosition{};
    if (start.mMap == 0 || !std::isfinite(start.mX) || !std::isfinite(start.mY))
        return Refuse(eCharacterRefusal::Refused);
    record.classGroup = static_cast<std::int8_t>(body.classGroup);
    record.classVariant = static_cast<std::int8_t>(body.classVariant);
    record.job = body.job;
    record.hair1 = body.look1;
    // The unsigned 16-bit look goes into a signed field with its bits unchanged, so 40000 is
    // stored as -25536. Whoever reads it back has to cast it to unsigned again.
    record.hair2 = static_cast<std::int16_t>(body.look2);
    record.face = body.look3;
    record.posX = start.mX;
    record.posY = start.mY;
    record.hp = START_VITAL;
    record.mp = START_VITAL;
    std::memcpy(record.sizes, START_SIZES, sizeof(START_SIZES));
    record.startChoice = static_cast<std::int8_t>(body.startChoice);
    // The owner comes from the session, so a client cannot create a character under another
    // member's index.
    record.memberIdx = static_cast<std::int32_t>(client.memberIdx);
    game.PostRequest<SQL_GAME_PROCESS_CHARACTER_INSERT>(request.connection, record, COMMONDB_CHARACTER_INSERT);
    return true;
}

// NM_USER 20: u32 character index -> NM_USER 21 from the result
HandlerOutcome UserCharacterDelete(cGameProcess& game, const ClientRequest& request, const MsgCharacterReq& message)
{
    clientInfo& client = request.client;
    // Deletion, marking for deletion and cancelling all test this one flag, so while it is set
    // none of the three is posted.
    if (!CharacterScreen(client) || client.commonDb.characterDelete)
        return true;
    // The final 1 marks a deletion that the client asked for and that has to be answered. The
    // member index is again the session's, not the client's.
    PostCharacterDelete(game, request.connection, client.memberIdx, message.characterIdx, 1);
    return true;
}

// NM_USER 29: u32 character index -> NM_USER 30 from the result
HandlerOutcome UserDeleteWait(cGameProcess& game, const ClientRequest& request, const MsgCharacterReq& message)
{
    clientInfo& client = request.client;
    if (!CharacterScreen(client) || client.commonDb.characterDelete)
        return true;
    sCharacterDeleteWaitRecord record{};
    record.row.characterIdx = static_cast<std::int32_t>(message.characterIdx);
    record.memberIdx = static_cast<std::int32_t>(client.memberIdx);
    // Posted under the deletion flag tested at the top, not under one of its own; the cancel
    // request does the same.
    game.PostRequest<SQL_GAME_PROCESS_CHARACTER_DELETE_WAIT>(request.connection, record, COMMONDB_CHARACTER_DELETE);
    return true;
}

// NM_USER 31: u32 character index -> NM_USER 32 from the result
HandlerOutcome UserDeleteCancel(cGameProcess& game, const ClientRequest& request, const MsgCharacterReq& message)
{
    clientInfo& client = request.client;
    if (!CharacterScreen(client) || client.commonDb.characterDelete)
        return true;
    sCharacterDeleteCancelRecord record{};
    record.row.characterIdx = static_cast<std::int32_t>(message.characterIdx);
    record.memberIdx = static_cast<std::int32_t>(client.memberIdx);
    game.PostRequest<SQL_GAME_PROCESS_CHARACTER_DELETE_CANCEL>(request.connection, record,
                                                               COMMONDB_CHARACTER_DELETE);
    return true;
}

// NM_USER 35: u32 character index, new name (17 units) -> NM_USER 36 (6 when refused here)
HandlerOutcome UserRename(cGameProcess& game, const ClientRequest& request, const MsgRenameReq& body)
{
    clientInfo& client = request.client;
    // Renaming uses creation's flag, both in this test and in the post at the end, so the two
    // requests hold each other off while one is pending.
    if (!CharacterScreen(client) || client.commonDb.characterInsert)
        return true;
    sCharacterRenameRecord record{};
    CopyCharacterName(record.name, body.name);
    // As in creation, the name is cut first and checked afterwards, so the rule judges the text
    // that will be stored.
    if (!IsValidCharacterName(record.name, CHARACTER_NAME_UNITS))
        return Refuse(eCharacterRefusal::Refused);
    record.memberIdx = static_cast<std::int32_t>(client.memberIdx);
    record.characterIdx = static_cast<std::int32_t>(body.characterIdx);
    game.PostRequest<SQL_GAME_PROCESS_CHARACTER_COMBINE_RENAME>(request.connection, record,
                                                                COMMONDB_CHARACTER_INSERT);
    return true;
}

// NM_USER 24: no body -> NM_MONSTER 0 and NM_NPC 0, the model lists of the player's map
HandlerOutcome UserModelList(cGameProcess&, const ClientRequest& request, const MsgUserPlain&)
{
    // Without a player or an object manager there is no map to list, and the request ends without
    // an answer.
    if (!request.player || !OBJECTMANAGER)
        return true;
    // The map is read once, so both lists describe the same one.
    const std::uint16_t map = request.player->GetMapIndex();
    OBJECTMANAGER->SendMsgMonsterModelNumberToPlayer(request.client.memberIdx, map);
    OBJECTMANAGER->SendMsgNpcModelNumberToPlayer(request.client.memberIdx, map);
    return true;
}

// NM_USER 27: account text (65 bytes), password text (65 bytes) -> NM_USER 28: 0 posted, 1 not. Only the account
// is stored: a third-party password is never kept, in clear or otherwise.
HandlerOutcome UserTwitter(cGameProcess& game, const ClientRequest& request, const MsgTwitterReq& body)
{
    clientInfo& client = request.client;
    sMemberTwitterRecord record{};
    record.memberIdx = static_cast<std::int32_t>(client.memberIdx);
    // The copy ends at the first NUL or at TWITTER_STORED_BYTES, whichever comes first, so text
    // without a NUL is cut there. The record started zeroed, so after a short text such as "abc"
    // the remaining bytes stay 0. The password field of the message is not read at all.
    std::memcpy(record.userId, body.account, strnlen(body.account, TWITTER_STORED_BYTES));
    // Tells just that the request went out. The client's 0 therefore does not promise that the
    // database has stored the account.
    const bool posted =
        game.PostRequest<SQL_GAME_PROCESS_MEMBER_TWITTER>(request.connection, record);
    game.Sessions().SendResult(request.connection, NM_USER, NM_USER_TWITTER, posted ? 0 : 1);
    return true;
}

// Completion bits for the rows below. A mask can ask for bits that are set but not for bits that
// are clear, which is why MEMBER rows still call CharacterScreen to rule out a loaded character.
constexpr std::uint32_t MEMBER = COMPLETE_MEMBER;
constexpr std::uint32_t LOADED = COMPLETE_MEMBER | COMPLETE_CHARACTER;

// The member check asks for no bit because its handler accepts just a session whose completion
// word is 0; with a mask here, no request could pass both tests.
constexpr HandlerRow PRE_GAME_ROWS[] = {
    MakeRow<UserGameStart>(NM_USER, NM_USER_GAME_START_REQ, MEMBER,
                           "NM_USER 8 game start: u32, u32 channel, u32 character, u8 tutorial -> move frame"),
    MakeRow<UserMemberCheck>(NM_USER, NM_USER_MEMBER_CHECK_REQ, 0,
                             "NM_USER 10 member check: u32 login index, u32 member index -> NM_USER 11"),
    MakeRow<UserCharacterName>(NM_USER, NM_USER_CHARACTER_NAME_REQ, MEMBER,
                               "NM_USER 16 name check: name[17] -> NM_USER 17"),
    MakeRow<UserCharacterInsert>(NM_USER, NM_USER_CHARACTER_INSERT_REQ, MEMBER,
                                 "NM_USER 18 create: name[17], u8 class, u8 variant, u16 job, u8, u16, u8 looks, u8"
                                 " start -> NM_USER 19"),
    MakeRow<UserCharacterDelete>(NM_USER, NM_USER_CHARACTER_DELETE_REQ, MEMBER,
                                 "NM_USER 20 delete: u32 character -> NM_USER 21"),
    MakeRow<UserModelList>(NM_USER, NM_USER_MODEL_LIST_REQ, LOADED,
                           "NM_USER 24 model lists: no body -> NM_MONSTER 0, NM_NPC 0"),
    MakeRow<UserTwitter>(NM_USER, NM_USER_TWITTER_REQ, COMPLETE_IN_WORLD,
                         "NM_USER 27 social account: account[65], password[65] -> NM_USER 28"),
    MakeRow<UserDeleteWait>(NM_USER, NM_USER_DELETE_WAIT_REQ, MEMBER,
                            "NM_USER 29 mark for deletion: u32 character -> NM_USER 30"),
    MakeRow<UserDeleteCancel>(NM_USER, NM_USER_DELETE_CANCEL_REQ, MEMBER,
                              "NM_USER 31 cancel the deletion: u32 character -> NM_USER 32"),
    MakeRow<UserRename>(NM_USER, NM_USER_RENAME_REQ, MEMBER,
                        "NM_USER 35 rename: u32 character, name[17] -> NM_USER 36"),
};
} // namespace

// Tests no flag and no ownership itself: callers check the session first and pass the member index
// they trust to be the owner. The reply value travels in the record as `requested`, so it reaches
// the database request along with the two indexes. The return value tells whether the request was
// posted, not whether the character is gone.
bool PostCharacterDelete(cGameProcess& game, PerSocketContext* connection, std::uint32_t memberIdx,
                         std::uint32_t characterIdx, std::uint8_t reply)
{
    sCharacterDeleteRecord record{};
    record.row.characterIdx = static_cast<std::int32_t>(characterIdx);
    record.memberIdx = static_cast<std::int32_t>(memberIdx);
    record.requested = reply;
    return game.PostRequest<SQL_GAME_PROCESS_CHARACTER_DELETE>(connection, record);
}

// The one way to reach the handlers, which are local to this file; a caller must look at the
// result, as it is the table's own verdict on the rows.
bool AddPreGameHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(PRE_GAME_ROWS, error);
}
