/*
 * Carries the steps that game master commands share: finding a named character, moving one,
 * answering with a name and logging the command. Names pass through CheatName16 before a lookup or
 * a reply, so both work on the same cut text. CheatMoveTo hands a move within the current map to
 * CheatPlace and leaves any other map to the character's map change. LogCheatCommand works out the
 * target from the request itself, by the same name lookup the commands can use.
 */
#include "GameSrv/core/requests/CheatCommon.h"

#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

CheatName16::CheatName16(const char16_t (&field)[CHARACTER_NAME_UNITS])
{
    std::memcpy(units, field, sizeof(units));
    // A name filling all 17 units loses its last one; without this zero, a reader looking for the
    // end would run past the array.
    units[CHARACTER_NAME_UNITS - 1] = 0;
}

cPlayer* CheatTargetByName(const char16_t (&field)[CHARACTER_NAME_UNITS])
{
    const CheatName16 name(field);
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetPlayerByName(name.units) : nullptr;
}

void CheatPlace(cPlayer& player, float x, float y)
{
    player.SetPosition(x, y);
    player.Movement().ResetMovement();
    // The destination equals the new position, so no walk towards an earlier goal remains.
    player.Movement().SetDestination(x, y);
    const MsgCheatPosition notice{{NM_CHEAT, NM_CHEAT_POSITION}, player.GetCharacterIdx(), x, y};
    // A hidden character's position must not reach the others in sight, so the notice goes to him
    // alone.
    if (player.Sight().IsGMHide())
        SendToPlayer(player, &notice, sizeof(notice));
    else
        SendToPlayersAround(player, false, &notice, sizeof(notice));
}

void CheatMoveTo(cGameProcess& game, const ClientRequest& request, cPlayer& player, std::uint16_t map, float x,
                 float y)
{
    if (map == player.GetMapIndex())
        CheatPlace(player, x, y);
    else if (!player.MapChange().CheatMapChange(map, x, y))
        game.Sessions().SendResult(request.connection, NM_PLAYER, NM_PLAYER_MAP_CHANGE + 1, 1);
}

void SendCheatNameReply(cGameProcess& game, const ClientRequest& request, std::uint8_t protocol, std::uint32_t code,
                        const char16_t (&field)[CHARACTER_NAME_UNITS])
{
    MsgCheatNameReply reply{{NM_CHEAT, protocol}, code, {}};
    std::memcpy(reply.name, CheatName16(field).units, sizeof(reply.name));
    game.Sessions().SendData(request.client.memberIdx, &reply, sizeof(reply));
}

namespace
{
// The character a command acts on, from where its request keeps him.
std::uint32_t TargetOf(const ClientRequest& request)
{
    const std::uint32_t self = request.client.characterIdx;
    switch (request.Protocol())
    {
    case NM_CHEAT_FIND:
    case NM_CHEAT_KICK:
    case NM_CHEAT_GOTO:
    case NM_CHEAT_PLACE:
    case NM_CHEAT_SUMMON:
    case NM_CHEAT_WHERE:
    case NM_CHEAT_BLOCK_REQ:
    case NM_CHEAT_RELEASE_REQ:
    case NM_CHEAT_BLOCK_LOG_REQ:
    case NM_CHEAT_FREEZE:
    case NM_CHEAT_UNFREEZE:
    case NM_CHEAT_INSPECT: {
        // A frame too short for its record logs target 0 instead of being read past its end.
        if (request.length < sizeof(MsgCheatNameReq))
            return 0;
        const cPlayer* target = CheatTargetByName(request.As<MsgCheatNameReq>().name);
        return target != nullptr ? target->GetCharacterIdx() : 0;
    }
    case NM_CHEAT_INFLUENCE:
        // The index is logged as sent, without checking that such a character is here.
        return request.length >= sizeof(MsgCheatInfluenceReq) ? request.As<MsgCheatInfluenceReq>().characterIdx : 0;
    case NM_CHEAT_THEME_RESET_REQ:
        return request.length >= sizeof(MsgCheatThemeResetReq) ? request.As<MsgCheatThemeResetReq>().characterIdx : 0;
    // A new command that names another character needs a case above, or its line shows the game
    // master as the target.
    default: return self;
    }
}
} // namespace

void LogCheatCommand(const ClientRequest& request)
{
    cGameProcess::WriteLog("CHEAT NM_CHEAT::PROTOCOL(=%d):MEMBER_IDX(=%u):GM_IDX(=%u):TARGET_IDX(=%u)",
                           request.Protocol(), request.client.memberIdx, request.client.characterIdx,
                           TargetOf(request));
}
