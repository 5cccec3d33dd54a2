#pragma once
// Where the world code's client messages leave it: one payload (category, protocol, fields) to one player's
// connection, through the game process's send path, or to a sink that takes its place.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// The payload room of one client send buffer (16,384 bytes less the 8-byte frame header): lists that do not fit
// are split over several messages.
inline constexpr std::size_t WORLD_MESSAGE_MAX = 16384 - 8;

// A sink sees each recipient as the send names it: a connection key, or the connection handle of a player (a
// test's objects give one number for both).
using WorldSendSink = std::function<void(std::uint64_t recipient, const std::uint8_t* payload, std::size_t length)>;

// Replaces the sink (an empty one detaches it); returns the one it replaced.
WorldSendSink SetWorldSendSink(WorldSendSink sink);
void SendToConnection(std::uint32_t connectionKey, const void* payload, std::size_t length);

class cBaseObject;

// To a player's connection by its handle: the hot sends (sight, combat) take no look-up by member index.
void SendToPlayer(const cBaseObject& player, const void* payload, std::size_t length);
// One payload to each player's connection, built into a frame once for them all.
void SendToPlayers(std::span<const cBaseObject* const> players, const void* payload, std::size_t length);

// To every player whose sight window holds `object`'s cell (hidden ones too), `object` itself left out when
// `exceptObject`.
void SendToPlayersAround(cBaseObject& object, bool exceptObject, const void* payload, std::size_t length);

// The generic leave-sight message: [category][protocol][u32 object id], 6 bytes.
bool SendObjectOut(const cBaseObject& object, std::uint8_t category, std::uint8_t protocol, const cBaseObject& viewer);
