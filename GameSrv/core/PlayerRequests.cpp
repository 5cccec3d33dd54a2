// The NM_PLAYER requests of a character in the world about itself: the logout wait, movement and stopping,
// resurrection, options and the shortcut bar, posture, looks, title, label, the vehicle, the skill reset by item and
// the view of another player's equipment. The character does the work; these rows read the request and answer.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerMoveWire.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
#pragma pack(push, 1)
struct MsgPlayerPlain
{
    MsgHead head;
};
static_assert(sizeof(MsgPlayerPlain) == 2);
struct MsgPlayerByte
{
    MsgHead head;
    std::uint8_t value;
};
static_assert(sizeof(MsgPlayerByte) == 3);
struct MsgPlayerWord
{
    MsgHead head;
    std::uint32_t value;
};
static_assert(sizeof(MsgPlayerWord) == 6);
struct MsgPlayerSlot
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgPlayerSlot) == 4);
// NM_PLAYER 61: the shortcut bar, 50 entries of {u8 kind, u32, u32}.
struct MsgPlayerShortcut
{
    MsgHead head;
    std::uint8_t block[SHORTCUT_SENT_SIZE];
};
static_assert(sizeof(MsgPlayerShortcut) == 452);
#pragma pack(pop)

constexpr std::uint8_t NM_PLAYER_LOGOUT_ASK = 0;
constexpr std::uint8_t NM_PLAYER_LOGOUT_RESULT = 1;
constexpr std::uint8_t NM_PLAYER_GAMEOUT_REQ = 3;
constexpr std::uint8_t NM_PLAYER_RESURRECTION = 35;
constexpr std::uint8_t NM_PLAYER_SHORTCUT_ASK = 59;
constexpr std::uint8_t NM_PLAYER_SHORTCUT_SAVE = 61;
constexpr std::uint8_t NM_PLAYER_VEHICLE_OFF = 105;
constexpr std::uint8_t NM_PLAYER_SKILL_RESET = 109;
constexpr std::uint8_t SIT = 1;
constexpr std::uint32_t COMPLETE_OPTION = 1u << 7;
constexpr std::uint32_t COMPLETE_SHORTCUT = 1u << 13;
constexpr std::uint16_t TUTORIAL_MAP = 501;
constexpr std::size_t SHORTCUT_ENTRY = 9;
constexpr std::uint32_t REFUSED = 1;
constexpr std::uint32_t LABEL_REFUSED_DEAD = 2;

// NM_PLAYER 0 logout wait asked: no body -> NM_PLAYER 1 u32 0 while waiting, else 1
bool PlayerLogoutAsk(cGameProcess& game, const ClientRequest& request)
{
    const bool waiting = request.player->GetRequestRejection() == eREJECTION_LOCK;
    game.SendResult(request.connection, NM_PLAYER, NM_PLAYER_LOGOUT_RESULT, waiting ? 0 : REFUSED);
    return true;
}

// NM_PLAYER 3 back to the character list: no body -> done by the per-connection pass, or NM_PLAYER 1 u32 1
bool PlayerGameOut(cGameProcess& game, const ClientRequest& request)
{
    if (request.player->GetRequestRejection() == eREJECTION_LOCK)
        request.client.request.gameOut = 1;
    else
        game.SendResult(request.connection, NM_PLAYER, NM_PLAYER_LOGOUT_RESULT, REFUSED);
    return true;
}

// NM_PLAYER 10 and 19 move: client x, y, destination x, y, u32 count -> answered by the frame update
bool PlayerMove(cGameProcess&, const ClientRequest& request)
{
    const auto& body = request.As<MsgPlayerMoveReq>();
    cPlayer& player = *request.player;
    if (body.head.protocol == NM_PLAYER_MOVE2_REQ && player.GetState() == ePLAYER_STATE_RUSH)
        return true;
    player.Movement().MoveRequest(body.head.protocol, body.clientX, body.clientY, body.destX, body.destY,
                                  body.clientCount, 0.0f, ObjectKey{}, 0.0f, 0.0f);
    return true;
}

// NM_PLAYER 13 move to a target: range, client x, y, point x, y, destination x, y, key, u32 count
bool PlayerTargetMove(cGameProcess&, const ClientRequest& request)
{
    const auto& body = request.As<MsgPlayerTargetMoveReq>();
    request.player->Movement().MoveRequest(body.head.protocol, body.clientX, body.clientY, body.destX, body.destY,
                                body.clientCount, body.range, body.target, body.pointX, body.pointY);
    return true;
}

// NM_PLAYER 16, 21, 24 and 27 stop: x, y, u32 count -> answered by the frame update
bool PlayerStop(cGameProcess&, const ClientRequest& request)
{
    const auto& body = request.As<MsgPlayerStopReq>();
    request.player->Movement().MoveStopAt(body.x, body.y, body.clientCount, body.head.protocol);
    return true;
}

// NM_PLAYER 35 resurrection: u8 kind -> answered by the resurrection
bool PlayerResurrection(cGameProcess&, const ClientRequest& request)
{
    request.player->Resurrection(request.As<MsgPlayerByte>().value);
    return true;
}

// NM_PLAYER 57 options: u32 -> NM_PLAYER 58 u32 0; the change is stored
bool PlayerOptions(cGameProcess& game, const ClientRequest& request)
{
    const std::uint32_t options = request.As<MsgPlayerWord>().value;
    if (options != request.client.playerOption)
    {
        request.client.playerOption = options;
        request.player->Looks().SetClientOptions(options);
        const sCharacterOptionRecord record{static_cast<std::int32_t>(request.player->GetCharacterIdx()),
                                            static_cast<std::int32_t>(options), 0};
        game.PostRequest(request.connection, SQL_GAME_PROCESS_CHARACTER_OPTION, &record, sizeof(record), 0);
    }
    game.SendResult(request.connection, NM_PLAYER, NM_PLAYER_OPTION_RESULT, 0);
    return true;
}

// NM_PLAYER 59 shortcut bar asked: no body -> sent by the per-connection pass
bool PlayerShortcutAsk(cGameProcess&, const ClientRequest& request)
{
    request.client.request.shortcut = 1;
    return true;
}

// NM_PLAYER 61 shortcut bar: 450 bytes -> no answer; entries of unknown kinds are cleared
bool PlayerShortcutSave(cGameProcess&, const ClientRequest& request)
{
    if (request.player->GetFriendMapIndex() == TUTORIAL_MAP)
        return true;
    std::uint8_t block[SHORTCUT_SENT_SIZE];
    std::memcpy(block, request.As<MsgPlayerShortcut>().block, sizeof(block));
    for (std::size_t at = 0; at + SHORTCUT_ENTRY <= sizeof(block); at += SHORTCUT_ENTRY)
    {
        std::uint32_t second = 0;
        std::memcpy(&second, block + at + 5, sizeof(second));
        const auto kind = static_cast<std::int8_t>(block[at]);
        if ((kind == 1 && second == 0) || kind >= 5)
            std::memset(block + at, 0, SHORTCUT_ENTRY);
    }
    std::memcpy(request.client.shortcutBlock, block, sizeof(block));
    return true;
}

// NM_PLAYER 63 stance: u8 value -> NM_PLAYER 64 to the others in sight
bool PlayerStance(cGameProcess&, const ClientRequest& request)
{
    request.player->SetStance(request.As<MsgPlayerByte>().value);
    return true;
}

// NM_PLAYER 65 sit or stand: u8 1 sit, else stand -> NM_PLAYER 66, and 67 to the others when done
bool PlayerSit(cGameProcess&, const ClientRequest& request)
{
    request.player->SitOrStand(request.As<MsgPlayerByte>().value == SIT);
    return true;
}

// NM_PLAYER 74 emote: u32 -> NM_PLAYER 75 u32 code, u32 emote; 76 to the others when done
bool PlayerEmote(cGameProcess& game, const ClientRequest& request)
{
    const std::uint32_t emote = request.As<MsgPlayerWord>().value;
    const MsgPlayerWordPair answer{
        {NM_PLAYER, NM_PLAYER_EMOTE_RESULT}, request.player->Looks().ChangeLook(emote), emote};
    game.SendData(request.client.memberIdx, &answer, sizeof(answer));
    return true;
}

// NM_PLAYER 86 shown value: u32 -> NM_PLAYER 87 to everyone in sight
bool PlayerShownValue(cGameProcess&, const ClientRequest& request)
{
    request.player->Looks().SetShownValue(request.As<MsgPlayerWord>().value);
    return true;
}

// NM_PLAYER 88 lock: no body -> NM_PLAYER 89 u32 result
bool PlayerLock(cGameProcess& game, const ClientRequest& request)
{
    game.SendResult(request.connection, NM_PLAYER, NM_PLAYER_LOCK_RESULT, request.player->LockRequest());
    return true;
}

// NM_PLAYER 90 unlock: no body -> no answer
bool PlayerUnlock(cGameProcess&, const ClientRequest& request)
{
    request.player->EndRequestRejection(eREJECTION_LOCK);
    return true;
}

// NM_PLAYER 96 title: u32 -> NM_PLAYER 97 u32 0 worn, 1 refused
bool PlayerTitle(cGameProcess& game, const ClientRequest& request)
{
    cPlayer& player = *request.player;
    const bool worn = !player.GetStateDie() && player.Looks().ChangeTitle(request.As<MsgPlayerWord>().value);
    game.SendResult(request.connection, NM_PLAYER, NM_PLAYER_TITLE_RESULT, worn ? 0 : REFUSED);
    return true;
}

// NM_PLAYER 105 vehicle off: no body -> the ride's end is told by the vehicle's release
bool PlayerVehicleOff(cGameProcess&, const ClientRequest& request)
{
    request.player->Looks().VehicleOff();
    return true;
}

// NM_PLAYER 106 label: u32 value, 13 UTF-16 units -> NM_PLAYER 107 to the character, 108 to the others
bool PlayerLabel(cGameProcess&, const ClientRequest& request)
{
    if (request.player->GetStateDie())
        throw static_cast<int>(LABEL_REFUSED_DEAD);
    const auto& body = request.As<MsgPlayerLabelReq>();
    char16_t text[LABEL_UNITS];
    std::memcpy(text, body.text, sizeof(text));
    request.player->Looks().SetLabel(text, body.value);
    return true;
}

// NM_PLAYER 109 skill reset by item: u16 bag slot -> NM_PLAYER 110 u32 code on refusal
bool PlayerSkillReset(cGameProcess&, const ClientRequest& request)
{
    if (const std::uint32_t code = request.player->ItemSkillReset(request.As<MsgPlayerSlot>().slot); code != 0)
        throw static_cast<int>(code);
    return true;
}

// NM_PLAYER 111 motion: no body -> NM_PLAYER 113 to everyone in sight, or 112 to the requester
bool PlayerMotion(cGameProcess&, const ClientRequest& request)
{
    request.player->Motion();
    return true;
}

// NM_PLAYER 125 equipment view: u32 player id -> NM_PLAYER 126 u32 0 and the view, or u32 1
bool PlayerEquipView(cGameProcess& game, const ClientRequest& request)
{
    const cObjectManager* objects = OBJECTMANAGER;
    const cPlayer* target = objects != nullptr ? objects->GetPlayer(request.As<MsgPlayerWord>().value) : nullptr;
    if (target == nullptr)
        throw static_cast<int>(REFUSED);
    MsgPlayerEquipView view;
    const std::size_t length = target->Looks().BuildEquipView(view);
    game.SendData(request.client.memberIdx, &view, static_cast<std::uint32_t>(length));
    return true;
}

constexpr HandlerRow PLAYER_ROWS[] = {
    MakeRow<MsgPlayerPlain>(NM_PLAYER, NM_PLAYER_LOGOUT_ASK, 0, PlayerLogoutAsk,
                            "NM_PLAYER 0 logout wait asked: no body -> NM_PLAYER 1 u32 0 waiting, 1 not"),
    MakeRow<MsgPlayerPlain>(NM_PLAYER, NM_PLAYER_GAMEOUT_REQ, 0, PlayerGameOut,
                            "NM_PLAYER 3 back to the character list: no body -> NM_PLAYER 1 u32 1 when not waiting"),
    MakeRow<MsgPlayerMoveReq>(NM_PLAYER, NM_PLAYER_MOVE_REQ, 0, PlayerMove,
                              "NM_PLAYER 10 move: f32 cx, cy, dx, dy, u32 count -> 11 refused, 12 to the others"),
    MakeRow<MsgPlayerTargetMoveReq>(NM_PLAYER, NM_PLAYER_TARGET_MOVE_REQ, 0, PlayerTargetMove,
                                    "NM_PLAYER 13 move to a target: f32 range, cx, cy, px, py, dx, dy, key, u32 count "
                                    "-> 14 refused, 15 to the others"),
    MakeRow<MsgPlayerStopReq>(NM_PLAYER, NM_PLAYER_STOP_REQ, 0, PlayerStop,
                              "NM_PLAYER 16 stop: f32 x, y, u32 count -> 17 refused, 18 to the others"),
    MakeRow<MsgPlayerMoveReq>(NM_PLAYER, NM_PLAYER_MOVE2_REQ, 0, PlayerMove,
                              "NM_PLAYER 19 move, ignored while rushing: as 10 -> 20 refused, 12 to the others"),
    MakeRow<MsgPlayerStopReq>(NM_PLAYER, NM_PLAYER_STOP2_REQ, 0, PlayerStop,
                              "NM_PLAYER 21 stop: as 16 -> 22 refused, 23 to the others"),
    MakeRow<MsgPlayerStopReq>(NM_PLAYER, NM_PLAYER_STOP3_REQ, 0, PlayerStop,
                              "NM_PLAYER 24 stop: as 16 -> 25 refused, 26 to the others"),
    MakeRow<MsgPlayerStopReq>(NM_PLAYER, NM_PLAYER_STOP4_REQ, 0, PlayerStop,
                              "NM_PLAYER 27 stop: as 16 -> 28 refused, 29 to the others"),
    MakeRow<MsgPlayerByte>(NM_PLAYER, NM_PLAYER_RESURRECTION, 0, PlayerResurrection,
                           "NM_PLAYER 35 resurrection: u8 kind"),
    MakeRow<MsgPlayerWord>(NM_PLAYER, NM_PLAYER_OPTION_REQ, COMPLETE_OPTION, PlayerOptions,
                           "NM_PLAYER 57 options: u32 -> NM_PLAYER 58 u32 0"),
    MakeRow<MsgPlayerPlain>(NM_PLAYER, NM_PLAYER_SHORTCUT_ASK, COMPLETE_SHORTCUT, PlayerShortcutAsk,
                            "NM_PLAYER 59 shortcut bar asked: no body -> NM_PLAYER 60"),
    MakeRow<MsgPlayerShortcut>(NM_PLAYER, NM_PLAYER_SHORTCUT_SAVE, COMPLETE_SHORTCUT, PlayerShortcutSave,
                               "NM_PLAYER 61 shortcut bar: 50 x {u8 kind, u32, u32} -> no answer"),
    MakeRow<MsgPlayerByte>(NM_PLAYER, NM_PLAYER_STANCE, 0, PlayerStance,
                           "NM_PLAYER 63 stance: u8 value -> NM_PLAYER 64 to the others"),
    MakeRow<MsgPlayerByte>(NM_PLAYER, NM_PLAYER_SIT, 0, PlayerSit,
                           "NM_PLAYER 65 sit or stand: u8 1 sit -> NM_PLAYER 66, 67 to the others"),
    MakeRow<MsgPlayerWord>(NM_PLAYER, NM_PLAYER_EMOTE, 0, PlayerEmote,
                           "NM_PLAYER 74 emote: u32 -> NM_PLAYER 75 u32 code, u32 emote; 76 to the others"),
    MakeRow<MsgPlayerWord>(NM_PLAYER, NM_PLAYER_SHOWN_VALUE_REQ, 0, PlayerShownValue,
                           "NM_PLAYER 86 shown value: u32 -> NM_PLAYER 87 to everyone in sight"),
    MakeRow<MsgPlayerPlain>(NM_PLAYER, NM_PLAYER_LOCK, 0, PlayerLock, "NM_PLAYER 88 lock: no body -> NM_PLAYER 89"),
    MakeRow<MsgPlayerPlain>(NM_PLAYER, NM_PLAYER_UNLOCK, 0, PlayerUnlock, "NM_PLAYER 90 unlock: no body"),
    MakeRow<MsgPlayerWord>(NM_PLAYER, NM_PLAYER_TITLE, 0, PlayerTitle, "NM_PLAYER 96 title: u32 -> NM_PLAYER 97"),
    MakeRow<MsgPlayerPlain>(NM_PLAYER, NM_PLAYER_VEHICLE_OFF, 0, PlayerVehicleOff,
                            "NM_PLAYER 105 vehicle off: no body"),
    MakeRow<MsgPlayerLabelReq>(NM_PLAYER, NM_PLAYER_LABEL, 0, PlayerLabel,
                               "NM_PLAYER 106 label: u32 value, 13 UTF-16 -> NM_PLAYER 107, 108 to the others"),
    MakeRow<MsgPlayerSlot>(NM_PLAYER, NM_PLAYER_SKILL_RESET, 0, PlayerSkillReset,
                           "NM_PLAYER 109 skill reset by item: u16 slot -> NM_PLAYER 110 u32 code on refusal"),
    MakeRow<MsgPlayerPlain>(NM_PLAYER, NM_PLAYER_MOTION_REQ, 0, PlayerMotion,
                            "NM_PLAYER 111 motion: no body -> NM_PLAYER 113 to all, or 112"),
    MakeRow<MsgPlayerWord>(NM_PLAYER, NM_PLAYER_EQUIP_VIEW, 0, PlayerEquipView,
                           "NM_PLAYER 125 equipment view: u32 player id -> NM_PLAYER 126"),
};
} // namespace

void AddPlayerHandlers(cHandlerTable& table)
{
    for (const HandlerRow& row : PLAYER_ROWS)
        table.Add(row);
}
