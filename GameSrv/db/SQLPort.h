#pragma once
// The one posting port of the world server: a component that sends a request to the database holds a port and
// posts port.Post<CODE>(record). The record is the one bound to the code (SQL_RECORD beside the record), so a
// record of another code does not compile; whom the request goes for (a connection, the connection that serves a
// member, the server) is the port's, handed out by the game process; tests hold a recording port.
#include <cstdint>

#include "GameSrv/db/SQLRecordOf.h"

class cSQLPort
{
public:
    virtual ~cSQLPort() = default;

    // False when nothing was posted. `flags` go into the posting connection's commonDb once posted.
    template <std::uint32_t Code>
    bool Post(const SQLRecord<Code>& record, std::uint32_t flags = 0)
    {
        return PostRecord(Code, &record, sizeof(record), SQLRecordOf<Code>::length, flags);
    }

protected:
    // `size` bytes of the record go into the code's buffer, zeros up to the code's `length`.
    virtual bool PostRecord(std::uint32_t code, const void* record, std::uint32_t size, std::uint32_t length,
                            std::uint32_t flags) = 0;
};
