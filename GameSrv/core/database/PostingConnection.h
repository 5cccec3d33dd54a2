#pragma once
// The way from a server result back to the connection that posted its request.
#include <cstdint>

class cGameProcess;
class cPlayer;
struct PerIoContext;
struct PerSocketContext;

// The connection that posted the request, while it still serves the character's player (in `player`); null, and
// no player, when that connection has gone.
PerSocketContext* PostingConnection(cGameProcess& game, const PerIoContext& context, std::uint32_t characterIdx,
                                    cPlayer*& player);
