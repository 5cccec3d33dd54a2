#pragma once
// The world services' posting ports: a request posted through one goes for a connection (none: for the server), or
// for the connection that serves a member when it is posted (nothing is posted when none does). A port of no
// services posts nothing.
#include <cstdint>

#include "GameSrv/db/SQLPort.h"

class cWorldServices;
struct PerSocketContext;

class cGamePort final : public cSQLPort
{
public:
    cGamePort(cWorldServices& game, PerSocketContext* connection) : mGame(&game), mConnection(connection) {}
    static cGamePort ForServer(cWorldServices* game) { return cGamePort(game); }
    static cGamePort ForMember(cWorldServices* game, std::uint32_t memberIdx)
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
    explicit cGamePort(cWorldServices* game) : mGame(game), mConnection(nullptr) {}

    cWorldServices* mGame;
    PerSocketContext* mConnection;
    bool mForMember = false;
    std::uint32_t mMemberIdx = 0;
};
