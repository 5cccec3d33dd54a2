#pragma once
// The game process's posting ports: a request posted through one goes for a connection (none: for the server), or
// for the connection that serves a member when it is posted (nothing is posted when none does). A port of no game
// process posts nothing.
#include <cstdint>

#include "GameSrv/db/SQLPort.h"

class cGameProcess;
struct PerSocketContext;

class cGamePort final : public cSQLPort
{
public:
    cGamePort(cGameProcess& game, PerSocketContext* connection) : mGame(&game), mConnection(connection) {}
    static cGamePort ForServer(cGameProcess* game) { return cGamePort(game); }
    static cGamePort ForMember(cGameProcess* game, std::uint32_t memberIdx)
    {
        cGamePort port(game);
        port.mForMember = true;
        port.mMemberIdx = memberIdx;
        return port;
    }

protected:
    bool PostRecord(std::uint32_t code, const void* record, std::uint32_t size, std::uint32_t length,
                    std::uint32_t flags) override;

private:
    explicit cGamePort(cGameProcess* game) : mGame(game), mConnection(nullptr) {}

    cGameProcess* mGame;
    PerSocketContext* mConnection;
    bool mForMember = false;
    std::uint32_t mMemberIdx = 0;
};
