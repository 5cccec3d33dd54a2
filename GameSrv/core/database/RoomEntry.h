#pragma once
// The theme and tutorial servers' side of a character's arrival and departure: the room he is placed in at his
// select, what he learns of it as he enters its map, and the room he leaves with his connection.
#include <cstdint>

class cPlayer;
struct clientInfo;
struct sCharacterSelectRecord;

// A theme server places the character in the room his entry names, a tutorial server in one with a free place; the
// room's number becomes his map. False refuses him. Other servers place nobody and answer true.
bool JoinRoom(std::uint32_t serverType, clientInfo& session, cPlayer& player, const sCharacterSelectRecord& record);
// The closed doors and open portals of the character's room, as he enters its map.
void SendRoomEntry(std::uint32_t serverType, const clientInfo& session, const cPlayer& player);
// The character's connection is saved and closed: he leaves his room.
void LeaveRoom(std::uint32_t serverType, const clientInfo& session, const cPlayer& player);
