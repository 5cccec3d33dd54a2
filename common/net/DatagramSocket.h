#pragma once
// A UDP socket of a network object: receives and sends whole datagrams straight from and into I/O contexts.
// One receive is outstanding at a time; the caller serialises calls with its own lock. With a link key each
// datagram sent gets its code after the context's bytes, and each one received is checked and its code taken off:
// the contexts hold the same bytes with and without a key.
#include <asio/error_code.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "common/IoContextPool.h"
#include "common/net/LinkKey.h"

class cDatagramSocket
{
public:
    using Handler = std::function<void(const asio::error_code& error, std::size_t bytes)>;
    // `authentic` is false for a datagram without the key's valid code (always true without a key); `bytes`
    // leaves the code out.
    using ReceiveHandler = std::function<void(const asio::error_code& error, std::size_t bytes, bool authentic)>;

    struct Options
    {
        bool reuseAddress = false; // several receivers of one port on a host
        bool broadcast = false;
        int receiveBuffer = 0; // 0 keeps the system's size
        int sendBuffer = 0;
    };

    bool Open(asio::io_context& io, const sockaddr_in& bindAddr, const Options& options);
    void Close();
    // Frees the socket object; done before its io_context goes, which must outlive it.
    void Destroy() { mSocket.reset(); }
    bool IsOpen() const { return mSocket && mSocket->is_open(); }
    // The bound endpoint (the port the system chose when 0 was asked for); zero when there is no socket.
    sockaddr_in LocalAddress() const;

    // Set before the first receive; null: datagrams go out and are taken as they are.
    void SetKey(std::shared_ptr<const cLinkKey> key) { mKey = std::move(key); }

    // Receives into `buffer` from `offset` on; the source goes into the context's `addr`.
    void Receive(PerIoContext* context, ReceiveHandler handler);
    // Sends `buffer[0..offset)` to the context's `addr`.
    void Send(PerIoContext* context, Handler handler);

private:
    std::unique_ptr<asio::ip::udp::socket> mSocket;
    asio::ip::udp::endpoint mFrom; // source of the one outstanding receive
    std::shared_ptr<const cLinkKey> mKey;
    // Where the code lands when the datagram fills the context: one receive is outstanding at a time.
    cLinkKey::Mac mTail{};
};
