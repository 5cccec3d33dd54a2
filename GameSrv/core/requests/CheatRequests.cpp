// A game master's commands on himself: rename, hiding, undying, the search of a character here, full vitals, moves
// on his map and to other maps, money, monsters, force and PvP points, the move to a special channel, the rooms of
// this server and a character's theme records. Every command passed the category's game-master gate before it comes
// here.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/requests/CheatCommon.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/player/FieldPvPPoints.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerPurse.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/ThemeManager.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/ObjectState.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
constexpr float KILL_AROUND_RANGE = 5000.0f;
constexpr std::uint32_t PVP_POINTS_MAX = 9999;

// NM_CHEAT 0 rename: name -> 1 u32 2 for the current name, 1 when not posted; the database's answer otherwise
HandlerOutcome CheatName(cGameProcess& game, const ClientRequest& request, const MsgCheatNameReq& message)
{
    if (request.client.commonDb.gmName)
        return true;
    const CheatName16 name(message.name);
    if (std::char_traits<char16_t>::compare(name.units, request.player->Talk().GetName(), CHARACTER_NAME_UNITS) == 0)
        return Refuse(eCheatRefusal::NoTarget);
    sCharacterGMNameRecord record{};
    record.characterIdx = static_cast<std::int32_t>(request.player->GetCharacterIdx());
    std::memcpy(record.name, name.units, sizeof(record.name));
    if (!game.Post<SQL_GAME_PROCESS_CHARACTER_GM_NAME>(request.connection, record, COMMONDB_GM_NAME))
        return Refuse(eCheatRefusal::Refused);
    return true;
}

// NM_CHEAT 5 hiding: u8 1 hide, 0 show -> 6 u8 value when it changed
HandlerOutcome CheatHide(cGameProcess& game, const ClientRequest& request, const MsgCheatFlag& message)
{
    cPlayer& player = *request.player;
    const bool hide = message.value != 0;
    if (player.Sight().IsGMHide() == hide)
        return true;
    player.Sight().SetGMHide(hide);
    if (cGridManager* grid = GRIDMANAGER)
        grid->ResendSight(&player, hide ? 1 : 0);
    const MsgCheatFlag reply{{NM_CHEAT, NM_CHEAT_GM_HIDE}, message.value};
    game.Sessions().SendData(request.client.memberIdx, &reply, sizeof(reply));
    return true;
}

// NM_CHEAT 7 undying: u8 flag -> 8 u8 flag
HandlerOutcome CheatUndying(cGameProcess& game, const ClientRequest& request, const MsgCheatFlag& message)
{
    request.player->Death().SetInvincible(message.value != 0);
    const MsgCheatFlag reply{{NM_CHEAT, NM_CHEAT_UNDYING_DONE}, message.value};
    game.Sessions().SendData(request.client.memberIdx, &reply, sizeof(reply));
    return true;
}

// NM_CHEAT 9 a character of this world: name -> 10 where he stands; nothing when he is not here
HandlerOutcome CheatFind(cGameProcess& game, const ClientRequest& request, const MsgCheatNameReq& message)
{
    cPlayer* target = CheatTargetByName(message.name);
    if (target == nullptr)
        return true;
    MsgCheatFound found{};
    found.head = {NM_CHEAT, NM_CHEAT_FOUND};
    found.map = target->GetMapIndex();
    found.x = target->GetX();
    found.y = target->GetY();
    found.job = static_cast<std::uint16_t>(target->Character().GetCharacterRecord().job);
    found.level = target->GetLevel();
    found.money = target->GetMoney();
    game.Sessions().SendData(request.client.memberIdx, &found, sizeof(found));
    return true;
}

// NM_CHEAT 16 full vitals: no body -> 17 u32 HP, u32 MP; 18 to the others in sight
HandlerOutcome CheatRecover(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cPlayer& player = *request.player;
    player.Death().RestoreVitals();
    const MsgCheatRebirthDone done{{NM_CHEAT, NM_CHEAT_RECOVER_DONE}, player.GetHP(), player.GetMP()};
    game.Sessions().SendData(request.client.memberIdx, &done, sizeof(done));
    const MsgCheatRebirthSeen seen{{NM_CHEAT, NM_CHEAT_RECOVER_SEEN}, player.GetObjectId(), player.GetHP(),
                                   player.GetMP()};
    SendToPlayersAround(player, true, &seen, sizeof(seen));
    return true;
}

// NM_CHEAT 22 a point of his map: f32 x at 10, f32 y at 14 -> 24, or 23 u32 1 when he may not move now
HandlerOutcome CheatMove(cGameProcess&, const ClientRequest& request, const MsgCheatMoveReq& message)
{
    if (!request.player->States().IsChangeState(eOBJECT_STATE_MOVE, 0))
        return Refuse(eCheatRefusal::Refused);
    CheatPlace(*request.player, message.x, message.y);
    return true;
}

// NM_CHEAT 25 a map point: u16 map, f32 x, f32 y -> 24 on his map, NM_PLAYER 9 u32 1 when another map refuses
HandlerOutcome CheatTeleport(cGameProcess& game, const ClientRequest& request, const MsgCheatTeleportReq& message)
{
    CheatMoveTo(game, request, *request.player, message.map, message.x, message.y);
    return true;
}

// Channel and map moves work on a server that is not a field server only with the session's mark.
bool MovesAllowed(cGameProcess& game, const ClientRequest& request)
{
    return game.GetServerType() == _E_ST_ID_FIELD_ || request.client.cheatYN != 0;
}

// NM_CHEAT 45 a special channel: u16 channel -> 46 u32 0 when the move starts, 1 a channel refused, 2 not here
HandlerOutcome CheatChannelMove(cGameProcess& game, const ClientRequest& request,
                                const MsgCheatChannelMoveReq& message)
{
    if (!MovesAllowed(game, request))
        return Refuse(eCheatRefusal::NoTarget);
    const std::uint16_t channel = message.channel;
    cWorldLink& link = game.Link();
    bool pvp = false;
    bool open = false;
    for (const std::uint16_t number : CHEAT_PVP_CHANNELS)
        if (channel == number)
            pvp = open = link.PvPField().Entry().pvpChannel == channel;
    for (const std::uint16_t number : CHEAT_THEME_CHANNELS)
        if (channel == number)
        {
            const ThemeChannelSlot* slot = link.GetThemeChannelSlot(channel);
            open = slot != nullptr && (slot->status == 1 || slot->status == 2);
        }
    if (!open)
        return Refuse(eCheatRefusal::Refused);
    game.RequestGameToGame(request.connection, (game.GetServerNo() << 16) | channel);
    request.player->States().SetStopState(eSTOP_MAP_CHANGE);
    if (pvp)
        link.SendPVPListAdd(request.player->GetCharacterIdx(), channel);
    game.Sessions().SendResult(request.connection, NM_CHEAT, NM_CHEAT_CHANNEL_MOVE_DONE, 0);
    return true;
}

// NM_CHEAT 47 the rooms of this server: no body -> 48 u32 0, u32 n, n x u32 room: a PvP server's matches, a theme or
// tutorial server's rooms, none on a field server
HandlerOutcome CheatRoomList(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    std::vector<std::uint32_t> rooms;
    const cPVPManager* matches = PVPMANAGER;
    const cThemeManager* themes = THEMEMANAGER;
    const auto kind = game.GetServerType();
    if (kind == _E_ST_ID_PVP_ && matches != nullptr)
        rooms = matches->RoomNumbers();
    else if ((kind == _E_ST_ID_THEME_ || kind == _E_ST_ID_TUTORIAL_) && themes != nullptr)
        rooms = themes->RoomNumbers();
    MsgRoot msg;
    char* payload = game.Sessions().GetMsgRoot(msg, request.connection, NM_CHEAT, NM_CHEAT_ROOM_LIST_DONE);
    if (payload == nullptr)
        return true;
    const auto count = static_cast<std::uint32_t>(
        std::min<std::size_t>(rooms.size(), (msg.Room() - sizeof(MsgCheatRoomListHead)) / sizeof(std::uint32_t)));
    const MsgCheatRoomListHead head{{NM_CHEAT, NM_CHEAT_ROOM_LIST_DONE}, 0, count};
    std::memcpy(payload, &head, sizeof(head));
    if (count > 0)
        std::memcpy(payload + sizeof(head), rooms.data(), count * sizeof(std::uint32_t));
    game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(head) + count * sizeof(std::uint32_t)));
    return true;
}

// NM_CHEAT 90 a character's theme records: name -> 91 from the answer; 91 u32 1 when not posted
HandlerOutcome CheatThemeUsers(cGameProcess& game, const ClientRequest& request, const MsgCheatNameReq& message)
{
    sThemeGMUserSelectRecord record{};
    std::memcpy(record.name, CheatName16(message.name).units, sizeof(record.name));
    if (!game.Post<SQL_GAME_PROCESS_GM_THEME_USER_SELECT>(request.connection, record))
        return Refuse(eCheatRefusal::Refused);
    return true;
}

// NM_CHEAT 49 a map's first start position: u16 map at 6 -> 50 u32 1 when refused, 2 not on this server
HandlerOutcome CheatMap(cGameProcess& game, const ClientRequest& request, const MsgCheatMapReq& message)
{
    if (!MovesAllowed(game, request))
        return Refuse(eCheatRefusal::NoTarget);
    if (message.map == 0 || !request.player->MapChange().CheatMapChange(message.map, 0.0f, 0.0f))
        return Refuse(eCheatRefusal::Refused);
    return true;
}

// NM_CHEAT 51 a map point by the tutorial's way: u16 map, f32 x, f32 y -> 52 u32 1 when refused
HandlerOutcome CheatTutorialMap(cGameProcess&, const ClientRequest& request, const MsgCheatTeleportReq& message)
{
    if (!request.player->MapChange().GMMapChangeByTutorial(message.map, message.x, message.y))
        return Refuse(eCheatRefusal::Refused);
    return true;
}

// NM_CHEAT 62 every living monster within 5,000 dies, nobody's kill; no body, no answer
HandlerOutcome CheatKillAround(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    if (cObjectManager* objects = OBJECTMANAGER)
        objects->CheatKillAround(request.player, KILL_AROUND_RANGE, 0);
    return true;
}

// NM_CHEAT 63 the same, each a kill of the game master
HandlerOutcome CheatKillAroundBy(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    if (cObjectManager* objects = OBJECTMANAGER)
        objects->CheatKillAround(request.player, KILL_AROUND_RANGE, 1);
    return true;
}

// NM_CHEAT 71 money: i32 amount -> the money notice. Only 1 to 1,000,000,000 is taken: the most one step hands
// over, and never a debit.
HandlerOutcome CheatMoney(cGameProcess&, const ClientRequest& request, const MsgCheatValue& message)
{
    const auto amount = static_cast<std::int32_t>(message.value);
    if (amount <= 0 || static_cast<std::uint32_t>(amount) > MONEY_HANDOVER_CAP)
        return true;
    request.player->AddMoney(request.player->GetObjectKey(), std::int64_t{amount}, true);
    return true;
}

// NM_CHEAT 72 monsters at his point: u32 class, u8 count; no answer
HandlerOutcome CheatMonsterAdd(cGameProcess&, const ClientRequest& request, const MsgCheatMonsterAddReq& message)
{
    cPlayer& player = *request.player;
    if (cAIManager* ai = AIMANAGER)
        ai->CheatAddMonster(player.GetMapIndex(), player.GetX(), player.GetY(), message.monsterClass, message.count);
    return true;
}

// NM_CHEAT 73 a monster dies, nobody's kill: u32 monster id; no answer
HandlerOutcome CheatMonsterKill(cGameProcess&, const ClientRequest&, const MsgCheatValue& message)
{
    if (cObjectManager* objects = OBJECTMANAGER)
        objects->CheatKillMonster(message.value);
    return true;
}

// NM_CHEAT 74 a monster dies as his kill, not while he is hidden: u32 monster id; no answer
HandlerOutcome CheatMonsterKillBy(cGameProcess&, const ClientRequest& request, const MsgCheatValue& message)
{
    cObjectManager* objects = OBJECTMANAGER;
    if (objects != nullptr && !request.player->Sight().IsGMHide())
        objects->CheatKillMonsterBy(message.value, request.player->GetCharacterIdx());
    return true;
}

// NM_CHEAT 66 his guild's level: u8 levels -> 67 u32 code (0 raised)
HandlerOutcome CheatGuildLevel(cGameProcess& game, const ClientRequest& request, const MsgCheatLevelUpReq& message)
{
    const std::uint32_t guildIdx = request.player->Character().GetGuildIdx();
    eCheatGuildLevel code = eCheatGuildLevel::NoGuild;
    if (message.levels == 0)
        code = eCheatGuildLevel::Refused;
    else if (guildIdx != 0 && GUILDMANAGER != nullptr)
        code = GUILDMANAGER->CheatGuildLevelUp(guildIdx, message.levels);
    game.Sessions().SendResult(request.connection, NM_CHEAT, NM_CHEAT_GUILD_LEVEL_UP_DONE,
                               static_cast<std::uint32_t>(code));
    return true;
}

// NM_CHEAT 101 his PvP points: u32 1 to 9,999 -> 102 u32 0, or 1 and nothing changed
HandlerOutcome CheatPvPPoint(cGameProcess& game, const ClientRequest& request, const MsgCheatValue& message)
{
    if (message.value < 1 || message.value > PVP_POINTS_MAX)
        return Refuse(eCheatRefusal::Refused);
    cFieldPvPPoints(*request.player).CheatPvPPoint(message.value);
    game.Sessions().SendResult(request.connection, NM_CHEAT, NM_CHEAT_PVP_POINT_DONE, 0);
    return true;
}

// NM_CHEAT 86 force points: u32 points -> NM_PLAYER 71 u32 total, i32 added; 87 u32 4 for none, 3 at the cap
HandlerOutcome CheatForcePoint(cGameProcess&, const ClientRequest& request, const MsgCheatValue& message)
{
    if (message.value < 1)
        return Refuse(eCheatForceRefusal::Zero);
    cPlayer& player = *request.player;
    cPlayerExperience& experience = player.Experience();
    const std::uint32_t before = experience.AddForcePoint(0, false);
    const std::uint32_t after = experience.AddForcePoint(message.value, false);
    if (after == before)
        return Refuse(eCheatForceRefusal::Capped);
    experience.SaveForcePoint();
    const MsgPointNotice notice{{NM_PLAYER, NM_PLAYER_FORCE_POINT_CHANGE}, after,
                                static_cast<std::int32_t>(after - before)};
    SendToPlayer(player, &notice, sizeof(notice));
    return true;
}

constexpr HandlerRow CHEAT_ROWS[] = {
    MakeRow<CheatName>(NM_CHEAT, NM_CHEAT_NAME, 0, "NM_CHEAT 0 rename: name -> 1 u32 code", NM_CHEAT_RENAME),
    MakeRow<CheatHide>(NM_CHEAT, NM_CHEAT_HIDE, 0, "NM_CHEAT 5 hiding: u8 1 hide, 0 show -> 6 u8 when changed"),
    MakeRow<CheatUndying>(NM_CHEAT, NM_CHEAT_UNDYING, 0, "NM_CHEAT 7 undying: u8 flag -> 8 u8 flag"),
    MakeRow<CheatFind>(NM_CHEAT, NM_CHEAT_FIND, 0, "NM_CHEAT 9 a character here: name -> 10 where he stands"),
    MakeRow<CheatRecover>(NM_CHEAT, NM_CHEAT_RECOVER, 0,
                          "NM_CHEAT 16 full vitals: no body -> 17 u32 HP, u32 MP, 18 to the others"),
    MakeRow<CheatMove>(NM_CHEAT, NM_CHEAT_MOVE, 0, "NM_CHEAT 22 a point of his map: f32 x at 10, y at 14 -> 24 or 23"),
    MakeRow<CheatTeleport>(NM_CHEAT, NM_CHEAT_TELEPORT, 0,
                           "NM_CHEAT 25 a map point: u16 map, f32 x, y -> 24, or NM_PLAYER 9 u32 1"),
    MakeRow<CheatChannelMove>(NM_CHEAT, NM_CHEAT_CHANNEL_MOVE, 0,
                              "NM_CHEAT 45 special channel: u16 channel -> 46 u32 code"),
    MakeRow<CheatRoomList>(NM_CHEAT, NM_CHEAT_ROOM_LIST, 0, "NM_CHEAT 47 this server's rooms: no body -> 48 u32 0, n, rooms"),
    MakeRow<CheatMap>(NM_CHEAT, NM_CHEAT_MAP, 0, "NM_CHEAT 49 a map: u16 map at 6 -> 50 u32 code on refusal"),
    MakeRow<CheatTutorialMap>(NM_CHEAT, NM_CHEAT_TUTORIAL_MAP, 0,
                              "NM_CHEAT 51 a map point, tutorial way: u16 map, f32 x, y -> 52 u32 1 on refusal"),
    MakeRow<CheatKillAround>(NM_CHEAT, NM_CHEAT_KILL_AROUND, 0, "NM_CHEAT 62 monsters around die: no body"),
    MakeRow<CheatKillAroundBy>(NM_CHEAT, NM_CHEAT_KILL_AROUND_BY, 0,
                               "NM_CHEAT 63 monsters around die as his kills: no body"),
    MakeRow<CheatMoney>(NM_CHEAT, NM_CHEAT_MONEY, 0, "NM_CHEAT 71 money: i32 1 to 1,000,000,000 -> money notice"),
    MakeRow<CheatMonsterAdd>(NM_CHEAT, NM_CHEAT_MONSTER_ADD, 0, "NM_CHEAT 72 monsters: u32 class, u8 count"),
    MakeRow<CheatMonsterKill>(NM_CHEAT, NM_CHEAT_MONSTER_KILL, 0, "NM_CHEAT 73 a monster dies: u32 monster id"),
    MakeRow<CheatMonsterKillBy>(NM_CHEAT, NM_CHEAT_MONSTER_KILL_BY, 0,
                                "NM_CHEAT 74 a monster dies as his kill: u32 monster id"),
    MakeRow<CheatForcePoint>(NM_CHEAT, NM_CHEAT_FORCE_POINT, 0,
                             "NM_CHEAT 86 force points: u32 points -> NM_PLAYER 71, or 87 u32 code"),
    MakeRow<CheatGuildLevel>(NM_CHEAT, NM_CHEAT_GUILD_LEVEL_UP, 0, "NM_CHEAT 66 his guild's level: u8 levels -> 67 u32 code"),
    MakeRow<CheatThemeUsers>(NM_CHEAT, NM_CHEAT_THEME_USERS, 0,
                             "NM_CHEAT 90 a character's theme records: name -> 91 rows or u32 code"),
    MakeRow<CheatPvPPoint>(NM_CHEAT, NM_CHEAT_PVP_POINT, 0, "NM_CHEAT 101 PvP points: u32 1 to 9,999 -> 102 u32 code"),
};
} // namespace

bool AddCheatHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(CHEAT_ROWS, error) && AddCheatTargetHandlers(table, error) && AddCheatEventHandlers(table, error);
}
