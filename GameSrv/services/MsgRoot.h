#pragma once
// One outgoing client message while it is being built: a send context whose buffer holds the frame (8-byte
// header, then the payload: category, protocol, body) and whose lParam names the connection.
#include <cstdint>

#include "common/IoContextPool.h"
#include "common/net/PacketHeader.h"

struct MsgRoot
{
    PerIoContext* context = nullptr;

    char* Frame() const { return context->buffer; }
    char* Payload() const { return context->buffer + sizeof(PacketHeader); }
    // Payload bytes the context can hold.
    std::uint32_t Room() const { return context->length - static_cast<std::uint32_t>(sizeof(PacketHeader)); }
};
