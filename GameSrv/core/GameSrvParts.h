#pragma once
// The seven parts of a running world server as the process object sees them: what it creates, starts, stops and
// deletes, in its fixed orders. The real parts live in WorldParts; tests put recording doubles in their place.
#include <cstdint>
#include <memory>

class cGameSrv;

enum class eGameSrvPart : std::uint8_t
{
    Sender,         // the UDP sender
    SQLAccount,    // the member-database pool
    SQLGame,       // the game-database pool
    BillConnector, // the billing client
    GameProcess,   // the game process
    Verbose,        // the console trace
    Recver,         // the UDP receiver
};

const char* GameSrvPartName(eGameSrvPart part);

class cGameSrvParts
{
public:
    virtual ~cGameSrvParts() = default;

    // Creates the part into its member of `server`; false when it cannot be created.
    virtual bool Create(cGameSrv& server, eGameSrvPart part) = 0;
    // Starts a created part with the server's settings; false when it does not start.
    virtual bool Start(cGameSrv& server, eGameSrvPart part) = 0;
    virtual bool Exists(const cGameSrv& server, eGameSrvPart part) const = 0;
    virtual void Stop(cGameSrv& server, eGameSrvPart part) = 0;
    virtual void Delete(cGameSrv& server, eGameSrvPart part) = 0;
};

using GameSrvPartsFactory = std::unique_ptr<cGameSrvParts> (*)();
