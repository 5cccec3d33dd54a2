/*
 * Wraps one IPv4 UDP socket whose datagrams end in a code when a key is set, and go as they are
 * without one. The code is added and checked here, so handlers get the body's length, except that
 * a receive failing the check reports the whole count. Receives share mFrom and mTail, so only one
 * may be outstanding, while sends may overlap.
 */
#include <asio.hpp>

#include "common/net/DatagramSocket.h"

#include "common/net/NetAddress.h"

bool cDatagramSocket::Open(asio::io_context& io, const sockaddr_in& bindAddr, const Options& options)
{
    mSocket = std::make_unique<asio::ip::udp::socket>(io);
    asio::error_code error;
    // Each step runs only while error is clear, so the first failure skips the rest. The options
    // go before bind because address reuse has to be set by then to affect it.
    mSocket->open(asio::ip::udp::v4(), error);
    if (!error && options.reuseAddress)
        mSocket->set_option(asio::socket_base::reuse_address(true), error);
    if (!error && options.broadcast)
        mSocket->set_option(asio::socket_base::broadcast(true), error);
    if (!error && options.receiveBuffer)
        mSocket->set_option(asio::socket_base::receive_buffer_size(options.receiveBuffer), error);
    if (!error && options.sendBuffer)
        mSocket->set_option(asio::socket_base::send_buffer_size(options.sendBuffer), error);
    if (!error)
        mSocket->bind(ToUdpEndpoint(bindAddr), error);
    if (error)
    {
        Close();
        return false;
    }
    return true;
}

void cDatagramSocket::Close()
{
    if (mSocket)
    {
        asio::error_code ignored;
        // Outstanding operations are aborted and their handlers still run, with an error; the
        // socket object itself stays.
        mSocket->close(ignored);
    }
}

sockaddr_in cDatagramSocket::LocalAddress() const
{
    if (!mSocket)
        return sockaddr_in{};
    asio::error_code error;
    const asio::ip::udp::endpoint local = mSocket->local_endpoint(error);
    return error ? sockaddr_in{} : FromUdpEndpoint(local);
}

void cDatagramSocket::Receive(PerIoContext* context, ReceiveHandler handler)
{
    char* const start = context->buffer + context->offset;
    const std::size_t room = context->length - context->offset;
    if (!mKey)
    {
        mSocket->async_receive_from(asio::buffer(start, room), mFrom,
                                    [this, context, handler = std::move(handler)](const asio::error_code& error,
                                                                                  std::size_t bytes) {
                                        // The address is filled in before the handler runs,
                                        // because cDatagramObject's handler filters on
                                        // context->addr.
                                        if (!error)
                                            context->addr = FromUdpEndpoint(mFrom);
                                        handler(error, bytes, true);
                                    });
        return;
    }
    // The tail takes what runs past the context's room, so a body that fills the context can still
    // bring its code.
    const std::array<asio::mutable_buffer, 2> buffers{asio::buffer(start, room), asio::buffer(mTail)};
    mSocket->async_receive_from(
        buffers, mFrom,
        [this, context, start, room, handler = std::move(handler)](const asio::error_code& error, std::size_t bytes) {
            if (error)
                return handler(error, bytes, false);
            context->addr = FromUdpEndpoint(mFrom);
            if (bytes < kLinkMacBytes)
                return handler(error, bytes, false);
            // The code follows the datagram's bytes, in the context and, past its end, in the tail.
            const std::size_t body = bytes - kLinkMacBytes;
            cLinkKey::Mac mac{};
            // With room 1000 and body 996, code bytes 0 to 3 come from start[996] to start[999],
            // and byte 4 from mTail[0].
            for (std::size_t i = 0; i < mac.size(); ++i)
                mac[i] = body + i < room ? static_cast<unsigned char>(start[body + i]) : mTail[body + i - room];
            const bool authentic = mKey->Verify(start, body, mac);
            handler(error, authentic ? body : bytes, authentic);
        });
}

void cDatagramSocket::Send(PerIoContext* context, Handler handler)
{
    if (!mKey)
    {
        mSocket->async_send_to(asio::buffer(context->buffer, context->offset), ToUdpEndpoint(context->addr),
                               std::move(handler));
        return;
    }
    // Several sends may be outstanding: each keeps its own code until it completes.
    auto mac = std::make_shared<const cLinkKey::Mac>(mKey->Sign(context->buffer, context->offset));
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(context->buffer, context->offset),
                                                    asio::buffer(*mac)};
    mSocket->async_send_to(buffers, ToUdpEndpoint(context->addr),
                           [mac, handler = std::move(handler)](const asio::error_code& error, std::size_t bytes) {
                               // A body of 100 bytes reports 100, without the code; a failed send
                               // with 0 bytes reports 0, where a plain subtraction would wrap.
                               handler(error, bytes > kLinkMacBytes ? bytes - kLinkMacBytes : 0);
                           });
}
