#pragma once
// The seven parts of a running world server as the process object sees them: it declares each, in its start
// order, on its parts list, and fixes the list's stop and release orders. The real parts live in WorldParts; tests
// put recording doubles in their place.
#include <cstdint>
#include <memory>

class cGameSrv;
class cProgramParts;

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

    // Declares `part` as the next part of `parts`, named GameSrvPartName(part): how it is made with the server's
    // settings, started (the billing client only when the server has one), stopped and released.
    virtual void Declare(cGameSrv& server, cProgramParts& parts, eGameSrvPart part) = 0;
};

using GameSrvPartsFactory = std::unique_ptr<cGameSrvParts> (*)();
