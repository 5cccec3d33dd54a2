// The NM_PLAYER requests of a character in the world about itself: the logout wait, movement and stopping,
// resurrection, options and the shortcut bar, posture, looks, title, label, the vehicle, the skill reset by item and
// the view of another player's equipment; and a game master's speed level, own level and revival in place. The character does the work; these rows read the request and answer.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerSkillExperience.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
constexpr std::uint32_t COMPLETE_OPTION = 1u << 7;
constexpr std::uint32_t COMPLETE_SHORTCUT = 1u << 13;
constexpr std::uint16_t TUTORIAL_MAP = 501;
constexpr auto REFUSED = static_cast<std::uint32_t>(ePlayerRefusal::Refused);

// NM_PLAYER 0 logout wait asked: no body -> NM_PLAYER 1 u32 0 while waiting, else 1
HandlerOutcome PlayerLogoutAsk(cGameProcess& game, const ClientRequest& request, const MsgPlayerPlain&)
{
    const bool waiting = request.player->States().GetRequestRejection() == eREJECTION_LOCK;
    game.Sessions().SendResult(request.connection, NM_PLAYER, NM_PLAYER_LOGOUT_RESULT, waiting ? 0 : REFUSED);
    return true;
}

// NM_PLAYER 3 back to the character list: no body -> done by the per-connection pass, or NM_PLAYER 1 u32 1
HandlerOutcome PlayerGameOut(cGameProcess& game, const ClientRequest& request, const MsgPlayerPlain&)
{
    if (request.player->States().GetRequestRejection() == eREJECTION_LOCK)
        request.client.request.gameOut = 1;
    else
        game.Sessions().SendResult(request.connection, NM_PLAYER, NM_PLAYER_LOGOUT_RESULT, REFUSED);
    return true;
}

// NM_PLAYER 10 and 19 move: client x, y, destination x, y, u32 count -> answered by the frame update
HandlerOutcome PlayerMove(cGameProcess&, const ClientRequest& request, const MsgPlayerMoveReq& body)
{
    cPlayer& player = *request.player;
    if (body.head.protocol == NM_PLAYER_MOVE2_REQ && player.States().GetState() == ePLAYER_STATE_RUSH)
        return true;
    player.Movement().MoveRequest(body.head.protocol, body.clientX, body.clientY, body.destX, body.destY,
                                  body.clientCount, 0.0f, ObjectKey{}, 0.0f, 0.0f);
    return true;
}

// NM_PLAYER 13 move to a target: range, client x, y, point x, y, destination x, y, key, u32 count
HandlerOutcome PlayerTargetMove(cGameProcess&, const ClientRequest& request, const MsgPlayerTargetMoveReq& body)
{
    request.player->Movement().MoveRequest(body.head.protocol, body.clientX, body.clientY, body.destX, body.destY,
                                body.clientCount, body.range, body.target, body.pointX, body.pointY);
    return true;
}

// NM_PLAYER 16, 21, 24 and 27 stop: x, y, u32 count -> answered by the frame update
HandlerOutcome PlayerStop(cGameProcess&, const ClientRequest& request, const MsgPlayerStopReq& body)
{
    request.player->Movement().MoveStopAt(body.x, body.y, body.clientCount, body.head.protocol);
    return true;
}

// NM_PLAYER 35 resurrection: u8 kind -> answered by the resurrection
HandlerOutcome PlayerResurrection(cGameProcess&, const ClientRequest& request, const MsgPlayerByte& message)
{
    request.player->Death().Resurrection(message.value);
    return true;
}

// NM_PLAYER 57 options: u32 -> NM_PLAYER 58 u32 0; the change is stored
HandlerOutcome PlayerOptions(cGameProcess& game, const ClientRequest& request, const MsgPlayerWord& message)
{
    const std::uint32_t options = message.value;
    if (options != request.client.playerOption)
    {
        request.client.playerOption = options;
        request.player->Looks().SetClientOptions(options);
        const sCharacterOptionRecord record{static_cast<std::int32_t>(request.player->GetCharacterIdx()),
                                            static_cast<std::int32_t>(options), 0};
        game.PostRequest<SQL_GAME_PROCESS_CHARACTER_OPTION>(request.connection, record);
    }
    game.Sessions().SendResult(request.connection, NM_PLAYER, NM_PLAYER_OPTION_RESULT, 0);
    return true;
}

// NM_PLAYER 59 shortcut bar asked: no body -> sent by the per-connection pass
HandlerOutcome PlayerShortcutAsk(cGameProcess&, const ClientRequest& request, const MsgPlayerPlain&)
{
    request.client.request.shortcut = 1;
    return true;
}

// NM_PLAYER 61 shortcut bar: 450 bytes -> no answer; entries of unknown kinds are cleared
HandlerOutcome PlayerShortcutSave(cGameProcess&, const ClientRequest& request, const MsgPlayerShortcut& message)
{
    if (request.player->MapChange().GetFriendMapIndex() == TUTORIAL_MAP)
        return true;
    std::uint8_t block[SHORTCUT_SENT_SIZE];
    std::memcpy(block, message.block, sizeof(block));
    for (std::size_t at = 0; at + SHORTCUT_ENTRY_BYTES <= sizeof(block); at += SHORTCUT_ENTRY_BYTES)
    {
        std::uint32_t second = 0;
        std::memcpy(&second, block + at + 5, sizeof(second));
        const auto kind = static_cast<std::int8_t>(block[at]);
        if ((kind == 1 && second == 0) || kind >= 5)
            std::memset(block + at, 0, SHORTCUT_ENTRY_BYTES);
    }
    std::memcpy(request.client.shortcutBlock, block, sizeof(block));
    return true;
}

// NM_PLAYER 63 stance: u8 value -> NM_PLAYER 64 to the others in sight
HandlerOutcome PlayerStance(cGameProcess&, const ClientRequest& request, const MsgPlayerByte& message)
{
    request.player->States().SetStance(message.value);
    return true;
}

// NM_PLAYER 65 sit or stand: u8 1 sit, else stand -> NM_PLAYER 66, and 67 to the others when done
HandlerOutcome PlayerSit(cGameProcess&, const ClientRequest& request, const MsgPlayerByte& message)
{
    request.player->States().SitOrStand(message.value == SIT_DOWN);
    return true;
}

// NM_PLAYER 74 emote: u32 -> NM_PLAYER 75 u32 code, u32 emote; 76 to the others when done
HandlerOutcome PlayerEmote(cGameProcess& game, const ClientRequest& request, const MsgPlayerWord& message)
{
    const std::uint32_t emote = message.value;
    const MsgPlayerWordPair answer{{NM_PLAYER, NM_PLAYER_EMOTE_RESULT}, request.player->Looks().ChangeLook(emote), emote};
    game.Sessions().SendData(request.client.memberIdx, &answer, sizeof(answer));
    return true;
}

// NM_PLAYER 86 shown value: u32 -> NM_PLAYER 87 to everyone in sight
HandlerOutcome PlayerShownValue(cGameProcess&, const ClientRequest& request, const MsgPlayerWord& message)
{
    request.player->Looks().SetShownValue(message.value);
    return true;
}

// NM_PLAYER 88 lock: no body -> NM_PLAYER 89 u32 result
HandlerOutcome PlayerLock(cGameProcess& game, const ClientRequest& request, const MsgPlayerPlain&)
{
    game.Sessions().SendResult(request.connection, NM_PLAYER, NM_PLAYER_LOCK_RESULT, request.player->States().LockRequest());
    return true;
}

// NM_PLAYER 90 unlock: no body -> no answer
HandlerOutcome PlayerUnlock(cGameProcess&, const ClientRequest& request, const MsgPlayerPlain&)
{
    request.player->States().EndRequestRejection(eREJECTION_LOCK);
    return true;
}

// NM_PLAYER 96 title: u32 -> NM_PLAYER 97 u32 0 worn, 1 refused
HandlerOutcome PlayerTitle(cGameProcess& game, const ClientRequest& request, const MsgPlayerWord& message)
{
    cPlayer& player = *request.player;
    const bool worn = !player.GetStateDie() && player.Titles().ChangeTitle(message.value);
    game.Sessions().SendResult(request.connection, NM_PLAYER, NM_PLAYER_TITLE_RESULT, worn ? 0 : REFUSED);
    return true;
}

// NM_PLAYER 105 vehicle off: no body -> the ride's end is told by the vehicle's release
HandlerOutcome PlayerVehicleOff(cGameProcess&, const ClientRequest& request, const MsgPlayerPlain&)
{
    request.player->Looks().VehicleOff();
    return true;
}

// NM_PLAYER 106 label: u32 value, 13 UTF-16 units -> NM_PLAYER 107 to the character, 108 to the others
HandlerOutcome PlayerLabel(cGameProcess&, const ClientRequest& request, const MsgPlayerLabelReq& body)
{
    if (request.player->GetStateDie())
        return Refuse(ePlayerRefusal::LabelDead);
    char16_t text[LABEL_UNITS];
    std::memcpy(text, body.text, sizeof(text));
    request.player->Looks().SetLabel(text, body.value);
    return true;
}

// NM_PLAYER 109 skill reset by item: u16 bag slot -> NM_PLAYER 110 u32 code on refusal
HandlerOutcome PlayerSkillReset(cGameProcess&, const ClientRequest& request, const MsgPlayerSlot& message)
{
    if (const std::uint32_t code = request.player->ItemSkillReset(message.slot); code != 0)
        return Refuse(static_cast<eSkillResetRefusal>(code));
    return true;
}

// NM_PLAYER 111 motion: no body -> NM_PLAYER 113 to everyone in sight, or 112 to the requester
HandlerOutcome PlayerMotion(cGameProcess&, const ClientRequest& request, const MsgPlayerPlain&)
{
    request.player->States().Motion();
    return true;
}

// NM_PLAYER 125 equipment view: u32 player id -> NM_PLAYER 126 u32 0 and the view, or u32 1
HandlerOutcome PlayerEquipView(cGameProcess& game, const ClientRequest& request, const MsgPlayerWord& message)
{
    const cObjectManager* objects = OBJECTMANAGER;
    const cPlayer* target = objects != nullptr ? objects->GetPlayer(message.value) : nullptr;
    if (target == nullptr)
        return Refuse(ePlayerRefusal::Refused);
    MsgPlayerEquipView view;
    const std::size_t length = target->Looks().BuildEquipView(view);
    game.Sessions().SendData(request.client.memberIdx, &view, static_cast<std::uint32_t>(length));
    return true;
}

// NM_CHEAT 2 a game master's speed level: u32 level; no answer
HandlerOutcome CheatSpeed(cGameProcess&, const ClientRequest& request, const MsgCheatSpeedReq& message)
{
    request.player->Sight().SetGMSpeed(message.level);
    return true;
}

// NM_CHEAT 19 a game master revives in place: no body -> NM_CHEAT 20 u32 HP, u32 MP; 21 to the others in sight
HandlerOutcome CheatRevive(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    cPlayer& player = *request.player;
    player.Death().CheatRebirth();
    const MsgCheatRebirthDone done{{NM_CHEAT, NM_CHEAT_REBIRTH_DONE}, player.GetHP(), player.GetMP()};
    game.Sessions().SendData(request.client.memberIdx, &done, sizeof(done));
    const MsgCheatRebirthSeen seen{{NM_CHEAT, NM_CHEAT_REBIRTH_SEEN}, player.GetObjectId(), player.GetHP(),
                                   player.GetMP()};
    SendToPlayersAround(player, true, &seen, sizeof(seen));
    return true;
}

// NM_CHEAT 64 a game master's own level raised: u8 levels; 0, or a level past the table's last, changes nothing
HandlerOutcome CheatLevelUp(cGameProcess&, const ClientRequest& request, const MsgCheatLevelUpReq& message)
{
    if (message.levels != 0)
        request.player->Experience().LevelUp(message.levels, 0, true, 0);
    return true;
}

// NM_CHEAT 65 a game master's own SXP level raised: u8 levels, the SXP left 0; 0, or a level past the SXP table's
// last, changes nothing
HandlerOutcome CheatSxpLevelUp(cGameProcess&, const ClientRequest& request, const MsgCheatLevelUpReq& message)
{
    if (message.levels != 0)
        SxpLevelUp(*request.player, message.levels, 0, true);
    return true;
}

constexpr HandlerRow PLAYER_ROWS[] = {
    MakeRow<PlayerLogoutAsk>(NM_PLAYER, NM_PLAYER_LOGOUT_ASK, 0,
                             "NM_PLAYER 0 logout wait asked: no body -> NM_PLAYER 1 u32 0 waiting, 1 not"),
    MakeRow<PlayerGameOut>(NM_PLAYER, NM_PLAYER_GAMEOUT_REQ, 0,
                           "NM_PLAYER 3 back to the character list: no body -> NM_PLAYER 1 u32 1 when not waiting"),
    MakeRow<PlayerMove>(NM_PLAYER, NM_PLAYER_MOVE_REQ, 0,
                        "NM_PLAYER 10 move: f32 cx, cy, dx, dy, u32 count -> 11 refused, 12 to the others"),
    MakeRow<PlayerTargetMove>(NM_PLAYER, NM_PLAYER_TARGET_MOVE_REQ, 0,
                              "NM_PLAYER 13 move to a target: f32 range, cx, cy, px, py, dx, dy, key, u32 count -> 14"
                              " refused, 15 to the others"),
    MakeRow<PlayerStop>(NM_PLAYER, NM_PLAYER_STOP_REQ, 0,
                        "NM_PLAYER 16 stop: f32 x, y, u32 count -> 17 refused, 18 to the others"),
    MakeRow<PlayerMove>(NM_PLAYER, NM_PLAYER_MOVE2_REQ, 0,
                        "NM_PLAYER 19 move, ignored while rushing: as 10 -> 20 refused, 12 to the others"),
    MakeRow<PlayerStop>(NM_PLAYER, NM_PLAYER_STOP2_REQ, 0, "NM_PLAYER 21 stop: as 16 -> 22 refused, 23 to the others"),
    MakeRow<PlayerStop>(NM_PLAYER, NM_PLAYER_STOP3_REQ, 0, "NM_PLAYER 24 stop: as 16 -> 25 refused, 26 to the others"),
    MakeRow<PlayerStop>(NM_PLAYER, NM_PLAYER_STOP4_REQ, 0, "NM_PLAYER 27 stop: as 16 -> 28 refused, 29 to the others"),
    MakeRow<PlayerResurrection>(NM_PLAYER, NM_PLAYER_RESURRECTION, 0, "NM_PLAYER 35 resurrection: u8 kind"),
    MakeRow<PlayerOptions>(NM_PLAYER, NM_PLAYER_OPTION_REQ, COMPLETE_OPTION,
                           "NM_PLAYER 57 options: u32 -> NM_PLAYER 58 u32 0"),
    MakeRow<PlayerShortcutAsk>(NM_PLAYER, NM_PLAYER_SHORTCUT_ASK, COMPLETE_SHORTCUT,
                               "NM_PLAYER 59 shortcut bar asked: no body -> NM_PLAYER 60"),
    MakeRow<PlayerShortcutSave>(NM_PLAYER, NM_PLAYER_SHORTCUT_SAVE, COMPLETE_SHORTCUT,
                                "NM_PLAYER 61 shortcut bar: 50 x {u8 kind, u32, u32} -> no answer"),
    MakeRow<PlayerStance>(NM_PLAYER, NM_PLAYER_STANCE, 0,
                          "NM_PLAYER 63 stance: u8 value -> NM_PLAYER 64 to the others"),
    MakeRow<PlayerSit>(NM_PLAYER, NM_PLAYER_SIT, 0,
                       "NM_PLAYER 65 sit or stand: u8 1 sit -> NM_PLAYER 66, 67 to the others"),
    MakeRow<PlayerEmote>(NM_PLAYER, NM_PLAYER_EMOTE, 0,
                         "NM_PLAYER 74 emote: u32 -> NM_PLAYER 75 u32 code, u32 emote; 76 to the others"),
    MakeRow<PlayerShownValue>(NM_PLAYER, NM_PLAYER_SHOWN_VALUE_REQ, 0,
                              "NM_PLAYER 86 shown value: u32 -> NM_PLAYER 87 to everyone in sight"),
    MakeRow<PlayerLock>(NM_PLAYER, NM_PLAYER_LOCK, 0, "NM_PLAYER 88 lock: no body -> NM_PLAYER 89"),
    MakeRow<PlayerUnlock>(NM_PLAYER, NM_PLAYER_UNLOCK, 0, "NM_PLAYER 90 unlock: no body"),
    MakeRow<PlayerTitle>(NM_PLAYER, NM_PLAYER_TITLE, 0, "NM_PLAYER 96 title: u32 -> NM_PLAYER 97"),
    MakeRow<PlayerVehicleOff>(NM_PLAYER, NM_PLAYER_VEHICLE_OFF, 0, "NM_PLAYER 105 vehicle off: no body"),
    MakeRow<PlayerLabel>(NM_PLAYER, NM_PLAYER_LABEL, 0,
                         "NM_PLAYER 106 label: u32 value, 13 UTF-16 -> NM_PLAYER 107, 108 to the others"),
    MakeRow<PlayerSkillReset>(NM_PLAYER, NM_PLAYER_SKILL_RESET, 0,
                              "NM_PLAYER 109 skill reset by item: u16 slot -> NM_PLAYER 110 u32 code on refusal"),
    MakeRow<PlayerMotion>(NM_PLAYER, NM_PLAYER_MOTION_REQ, 0,
                          "NM_PLAYER 111 motion: no body -> NM_PLAYER 113 to all, or 112"),
    MakeRow<PlayerEquipView>(NM_PLAYER, NM_PLAYER_EQUIP_VIEW, 0,
                             "NM_PLAYER 125 equipment view: u32 player id -> NM_PLAYER 126"),
    MakeRow<CheatSpeed>(NM_CHEAT, NM_CHEAT_SPEED, 0, "NM_CHEAT 2 speed level: u32 level 0 to 5"),
    MakeRow<CheatRevive>(NM_CHEAT, NM_CHEAT_REBIRTH, 0,
                         "NM_CHEAT 19 revival in place: no body -> NM_CHEAT 20, 21 to the others"),
    MakeRow<CheatLevelUp>(NM_CHEAT, NM_CHEAT_LEVEL_UP, 0, "NM_CHEAT 64 own level: u8 levels; no answer"),
    MakeRow<CheatSxpLevelUp>(NM_CHEAT, NM_CHEAT_SXP_LEVEL_UP, 0,
                             "NM_CHEAT 65 own SXP level: u8 levels -> NM_PLAYER 45, 46 to everyone in sight"),
};
} // namespace

bool AddPlayerHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(PLAYER_ROWS, error);
}
