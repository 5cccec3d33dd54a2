#pragma once
// A character's mailbox: listing, reading, writing, downloading and deleting mail. The mailbox itself (its
// database requests, lists and fees) is not built yet: every operation accepts and does nothing, so the requests
// that pass their gates get no answer. An operation's result is 0, or the refusal code the request answers with.
#include <cstdint>
#include <span>

#include "GameSrv/protocol/ChatProtocol.h"

struct PerSocketContext;

class cPlayerPost
{
public:
    std::uint32_t PostOpenRequest(PerSocketContext*, const MsgPostValueReq&) { return 0; }
    std::uint32_t PostClose(PerSocketContext*) { return 0; }
    std::uint32_t PostRead(PerSocketContext*, const MsgPostValueReq&) { return 0; }
    std::uint32_t PostWrite(PerSocketContext*, const MsgPostWriteReq&) { return 0; }
    std::uint32_t PostDownload(PerSocketContext*, const MsgPostDownloadReq&) { return 0; }
    // The mail indexes are the request's, at most 10.
    std::uint32_t PostDelete(PerSocketContext*, const MsgPostDeleteReq&, std::span<const std::uint32_t>) { return 0; }
};
