#include <asio.hpp>

#include "common/net/DatagramSocket.h"

#include "common/net/NetAddress.h"

bool cDatagramSocket::Open(asio::io_context& io, const sockaddr_in& bindAddr, const Options& options)
{
    mSocket = std::make_unique<asio::ip::udp::socket>(io);
    asio::error_code error;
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

void cDatagramSocket::Receive(PerIoContext* context, Handler handler)
{
    mSocket->async_receive_from(asio::buffer(context->buffer + context->offset, context->length - context->offset),
                                mFrom, [this, context, handler = std::move(handler)](const asio::error_code& error,
                                                                                      std::size_t bytes) {
                                    if (!error)
                                        context->addr = FromUdpEndpoint(mFrom);
                                    handler(error, bytes);
                                });
}

void cDatagramSocket::Send(PerIoContext* context, Handler handler)
{
    mSocket->async_send_to(asio::buffer(context->buffer, context->offset), ToUdpEndpoint(context->addr),
                           std::move(handler));
}
