// NM_NPC 59 to 69 at the guild-storage NPC: the storage's list and log, moves inside it and between the bag and it,
// and its money; NM_GUILD 60, the master's withdrawal from the finance. The NPC check runs first; the member's
// storage use checks and posts; the answers are in GuildStorageResults.cpp.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/db/GuildStorageRecords.h"
#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/player/GuildStorage.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTalk.h"
#include "GameSrv/protocol/GuildStorageProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
const cGuild* GuildOf(const cPlayer& player)
{
    return player.Character().GetGuildIdx() != 0 && GUILDMANAGER ? GUILDMANAGER->FindGuild(player.Character().GetGuildIdx()) : nullptr;
}

GuildStorageMember MemberOf(cGameProcess& game, cPlayer& player)
{
    return {player.GetItemRequester(game.GetServerType()), player.Character().GetExrInfo().guildGrade, player.Talk().GetName(),
            static_cast<std::uint32_t>(game.GetClock())};
}

// The NPC check of the storage's function; its refusal is logged with the request's name.
std::uint32_t StorageNpcCheck(cPlayer& player, std::uint32_t npcId, const char* request)
{
    const cObjectManager* objects = OBJECTMANAGER;
    const std::uint32_t check =
        objects ? IsNpcTalk(npcId, &player, NPCTALK_GUILD_STORAGE, 0, nullptr) : NPCTALK_BUSY;
    if (check != NPCTALK_OK)
        cGameProcess::WriteLog("player[%d,%d,%d] return[%d]%s retValue != ERROR_NPC_OPEN_SUCCESS", player.GetObjectId(),
                               player.States().GetState(), player.States().GetStopState(), check, request);
    return check;
}

// 59 open the storage: u32 NPC id, u8 refresh -> 60 (the list) and 71 (the log) once read, or the refusal on 60
HandlerOutcome GuildSelect(cGameProcess& game, const ClientRequest& request, const MsgGuildSelectReq& message)
{
    cPlayer& player = *request.player;
    if (const std::uint32_t check = StorageNpcCheck(player, message.npcId, "NM_NPC_GUILD_SELECT_REQ"))
        return Refuse(check == NPCTALK_ITEM_LOCKED ? eGuildSelectResult::ItemLocked : eGuildSelectResult::NpcRefused);
    cGamePort posts(game, request.connection);
    const eGuildSelectResult result =
        player.GuildStorage().Select(MemberOf(game, player), GuildOf(player), message.refresh != 0, posts);
    if (result != eGuildSelectResult::Done)
        return Refuse(result);
    GUILDMANAGER->AddGuildInvenUser(player.Character().GetGuildIdx(), player.GetCharacterIdx());
    return true;
}

// 61 move inside the storage: u32 NPC id, u16 from, u16 to, i32, i32 -> 62 once stored
HandlerOutcome GuildMove(cGameProcess& game, const ClientRequest& request, const MsgGuildMoveReq& message)
{
    cPlayer& player = *request.player;
    if (const std::uint32_t check = StorageNpcCheck(player, message.npcId, "NM_NPC_GUILD_MOVE_REQ"))
        return Refuse(check == NPCTALK_ITEM_LOCKED ? eGuildMoveResult::ItemLocked : eGuildMoveResult::NpcRefused);
    cGamePort posts(game, request.connection);
    const eGuildMoveResult result = player.GuildStorage().Move(MemberOf(game, player), GuildOf(player), message.from,
                                                               message.to, message.value1, message.value2, posts);
    if (result != eGuildMoveResult::Done)
        return Refuse(result);
    return true;
}

// 64 between the bag and the storage: u32 NPC id, u16 from, u16 to, i32 count -> 65 once stored
HandlerOutcome GuildMove2(cGameProcess& game, const ClientRequest& request, const MsgGuildMove2Req& message)
{
    cPlayer& player = *request.player;
    if (const std::uint32_t check = StorageNpcCheck(player, message.npcId, "NM_NPC_GUILD_MOVE2_REQ"))
        return Refuse(check == NPCTALK_ITEM_LOCKED ? eGuildMoveResult::ItemLocked : eGuildMoveResult::NpcRefused);
    cGamePort posts(game, request.connection);
    const eGuildMoveResult result = player.GuildStorage().Move2(MemberOf(game, player), GuildOf(player),
                                                                message.from, message.to, message.count, posts);
    if (result != eGuildMoveResult::Done)
        return Refuse(result);
    return true;
}

// A money refusal keeps the answer's layout: the code, no amount, and the storage money (0 without a guild).
HandlerOutcome GuildMoney(cGameProcess& game, const ClientRequest& request, const MsgGuildMoneyReq& message,
                          bool deposit)
{
    cPlayer& player = *request.player;
    const cGuild* guild = GuildOf(player);
    eGuildMoneyResult result = eGuildMoneyResult::Done;
    if (player.States().GetState() != eOBJECT_STATE_STOP || player.States().GetStopState() != eSTOP_NPC_TALK)
        result = eGuildMoneyResult::Refused;
    else if (const std::uint32_t check = StorageNpcCheck(
                 player, message.npcId, deposit ? "cPlayer::NpcGuildDeposit" : "cPlayer::NpcGuildWithdraw"))
        result = check == NPCTALK_ITEM_LOCKED ? eGuildMoneyResult::ItemLocked : eGuildMoneyResult::NpcRefused;
    else
    {
        cGamePort posts(game, request.connection);
        cGuildStorage& storage = player.GuildStorage();
        const GuildStorageMember member = MemberOf(game, player);
        result = deposit ? storage.Deposit(member, guild, message.amount, posts)
                         : storage.Withdraw(member, guild, message.amount, posts);
    }
    if (result == eGuildMoneyResult::Done)
        return true;
    const std::uint8_t protocol = deposit ? NM_NPC_GUILD_DEPOSIT_RESULT : NM_NPC_GUILD_WITHDRAW_RESULT;
    const MsgGuildMoneyResult reply{{NM_NPC, protocol}, static_cast<std::uint32_t>(result), 0,
                                    guild ? guild->Info().money : 0};
    game.Sessions().SendData(player.GetConnectionKey(), &reply, sizeof(reply));
    return true;
}

// 67 pay money in: u32 NPC id, u32 amount -> 68 [u32 code][i32 amount][u32 storage money]
HandlerOutcome GuildDeposit(cGameProcess& game, const ClientRequest& request, const MsgGuildMoneyReq& message)
{
    return GuildMoney(game, request, message, true);
}

// 69 take money out: u32 NPC id, u32 amount -> 70 [u32 code][i32 minus the amount][u32 storage money]
HandlerOutcome GuildWithdraw(cGameProcess& game, const ClientRequest& request, const MsgGuildMoneyReq& message)
{
    return GuildMoney(game, request, message, false);
}

// NM_GUILD 60 the master takes finance: i32 amount -> 61 [u32 code][i32 change][u32 finance] once paid
HandlerOutcome GuildFinanceGet(cGameProcess& game, const ClientRequest& request, const MsgGuildFinanceReq& message)
{
    cPlayer& player = *request.player;
    cGamePort posts(game, request.connection);
    const cGuild* guild = GuildOf(player);
    const eGuildFinanceResult result =
        player.GuildStorage().FinanceWithdraw(MemberOf(game, player), guild, message.amount, posts);
    if (result == eGuildFinanceResult::Done)
        return true;
    const MsgGuildFinanceResult reply{{NM_GUILD, NM_GUILD_FINANCE_GET_RESULT}, static_cast<std::uint32_t>(result), 0,
                                      guild ? guild->Info().finance : 0};
    game.Sessions().SendData(player.GetConnectionKey(), &reply, sizeof(reply));
    return true;
}

constexpr HandlerRow GUILD_STORAGE_ROWS[] = {
    MakeRow<GuildSelect>(NM_NPC, NM_NPC_GUILD_SELECT_REQ, 0,
                         "NM_NPC 59 open the guild storage: u32 NPC id, u8 refresh -> 60, 71"),
    MakeRow<GuildMove>(NM_NPC, NM_NPC_GUILD_MOVE_REQ, 0,
                       "NM_NPC 61 move in the guild storage: u32 NPC id, u16 from, u16 to, i32, i32 -> 62"),
    MakeRow<GuildMove2>(NM_NPC, NM_NPC_GUILD_MOVE2_REQ, 0,
                        "NM_NPC 64 between bag and guild storage: u32 NPC id, u16 from, u16 to, i32 count -> 65"),
    MakeRow<GuildDeposit>(NM_NPC, NM_NPC_GUILD_DEPOSIT_REQ, 0,
                          "NM_NPC 67 guild money in: u32 NPC id, u32 amount -> 68"),
    MakeRow<GuildWithdraw>(NM_NPC, NM_NPC_GUILD_WITHDRAW_REQ, 0,
                           "NM_NPC 69 guild money out: u32 NPC id, u32 amount -> 70"),
    MakeRow<GuildFinanceGet>(NM_GUILD, NM_GUILD_FINANCE_GET_REQ, 0,
                             "NM_GUILD 60 the master takes finance: i32 amount -> 61"),
};
} // namespace

bool AddGuildStorageHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(GUILD_STORAGE_ROWS, error);
}
