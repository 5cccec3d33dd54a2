/*
 * Puts a character into a theme or tutorial room, tells him about it and takes him out again.
 * JoinRoom gets the room from the theme manager and writes the way back, the room and the entry
 * point into the player's map change. SendRoomEntry and LeaveRoom find the room again by the
 * session's themeRoomIdx, which JoinRoom reads on a theme server and sets on a tutorial server, so
 * it has to run first.
 */
#include "GameSrv/core/database/RoomEntry.h"

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/UserProtocol.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/social/ThemeManager.h"
#include "GameSrv/social/ThemeObject.h"

namespace
{
bool IsRoomServer(std::uint32_t serverType)
{
    return serverType == _E_ST_ID_THEME_ || serverType == _E_ST_ID_TUTORIAL_;
}

// Both ends count: 1 and 22 are field maps, 0 and 23 are not. JoinRoom takes a character recorded
// outside this range for a new one.
bool IsFieldMap(std::int32_t map)
{
    return map >= 1 && map <= 22;
}
} // namespace

bool JoinRoom(std::uint32_t serverType, clientInfo& session, cPlayer& player, const sCharacterSelectRecord& record)
{
    cThemeManager* themes = THEMEMANAGER;
    if (!IsRoomServer(serverType))
        return true;
    float x = 0.0f;
    float y = 0.0f;
    cThemeObject* room = nullptr;
    // Leaving the room goes back to where the character came from: his field position, or for a new character
    // the field's start.
    MapPosition back{static_cast<std::uint16_t>(record.mapIdx), record.posX, record.posY, 0.0f};
    if (serverType == _E_ST_ID_THEME_)
    {
        room = themes != nullptr ? themes->ThemeJoin(&player, static_cast<std::uint16_t>(session.themeRoomIdx),
                                                     static_cast<std::uint8_t>(session.themeMode), &x, &y)
                                 : nullptr;
        if (room == nullptr)
            cGameProcess::WriteLog("_E_ST_ID_THEME_ pTheme[%d,%d] == NULL", session.themeRoomIdx, session.themeMode);
    }
    else
    {
        room = themes != nullptr ? themes->TutorialJoin(&player, 0, &x, &y, IsFieldMap(record.mapIdx)) : nullptr;
        if (room == nullptr)
            cGameProcess::WriteLog("_E_ST_ID_TUTORIAL_ pTheme[%d,%d] == NULL", session.themeRoomIdx,
                                   session.themeMode);
        else
            session.themeRoomIdx = static_cast<std::int16_t>(room->GetRoomId());
        // With a recorded map of 5 the way back stays the recorded position; with 0 it becomes the
        // script's NEW_CHARACTER_POSITION. Without a stage script the recorded position is kept.
        if (const cStageScript* stages = STAGESCRIPT; stages != nullptr && !IsFieldMap(record.mapIdx))
            back = stages->GetMapChangePos(NEW_CHARACTER_POSITION);
    }
    // A refusal comes before the player's map change is touched.
    if (room == nullptr)
        return false;
    const cWorldServices* game = WorldServices();
    // The room's number and the instance channel are handed on separately; the channel is 0 when
    // there are no world services.
    const auto shownMap = static_cast<std::uint16_t>(game != nullptr ? game->GetInstanceChannel() : 0);
    player.MapChange().SetReturnPosition(back.mMap, back.mX, back.mY);
    player.MapChange().SetThemeRoom(room->GetRoomId(), room->GetMode());
    player.MapChange().EnterInstance(room->GetRoomId(), shownMap, x, y);
    return true;
}

void SendRoomEntry(std::uint32_t serverType, const clientInfo& session, const cPlayer& player)
{
    const cThemeManager* themes = THEMEMANAGER;
    if (!IsRoomServer(serverType) || themes == nullptr)
        return;
    if (const cThemeObject* room = themes->GetThemeObject(static_cast<std::uint16_t>(session.themeRoomIdx)))
        room->SendEntryLists(player);
}

void LeaveRoom(std::uint32_t serverType, const clientInfo& session, const cPlayer& player)
{
    if (cThemeManager* themes = THEMEMANAGER; IsRoomServer(serverType) && themes != nullptr)
        themes->ThemeOutPlayer(static_cast<std::uint16_t>(session.themeRoomIdx), player.GetObjectId());
}
