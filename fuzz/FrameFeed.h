#pragma once
// Shared by the TCP fuzz targets: a program's client endpoint without sockets or threads, fed the input as the
// bytes one connection receives, cut into pieces as the network might cut them. Receives stay with the feed,
// closes are noted, and sends and posted jobs are released at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/IoContextPool.h"
#include "common/net/PacketHeader.h"
#include "common/net/SocketContextPool.h"

template <class Server>
class tFrameFeed : public Server
{
public:
    static constexpr std::uint32_t kBufferSize = 65'536;

    template <class... Args>
    explicit tFrameFeed(Args&&... args) : Server(std::forward<Args>(args)...)
    {
        this->mIoContextPool = std::make_unique<cIoContextPool>(kBufferSize);
    }
    ~tFrameFeed() override { this->Shutdown(~0u); }

    bool RecvPost(PerIoContext* /*context*/) override { return true; }
    void Close(PerSocketContext* /*connection*/, PerIoContext* context) override
    {
        mClosed = true;
        this->mIoContextPool->ReleaseIoContext(context);
    }
    void CloseSocket(PerSocketContext* /*connection*/) override { mClosed = true; }
    bool SendPost(PerIoContext* context) override
    {
        this->mIoContextPool->ReleaseIoContext(context);
        return true;
    }
    bool PostCompletion(PerSocketContext* /*key*/, PerIoContext* context, std::uint32_t /*bytes*/) override
    {
        this->mIoContextPool->ReleaseIoContext(context);
        return true;
    }

    // Feeds the bytes in pieces of at most `piece` bytes to a fresh connection whose record keeps `recordSize`
    // bytes before its buffered frames; then checks that the buffer holds whole frames only. Returns the frames.
    std::vector<std::pair<const char*, std::uint16_t>> Feed(const std::uint8_t* data, std::size_t size,
                                                            std::size_t piece, std::uint32_t recordSize)
    {
        mBlock.assign(kBufferSize, 0);
        mConnection = std::make_unique<PerSocketContext>();
        mConnection->socket = 1;
        mConnection->recvBlock = mBlock.data();
        mConnection->recvOffset = recordSize;
        mConnection->recvSize = kBufferSize;
        mClosed = false;
        PerIoContext* context = this->mIoContextPool->AllocIoContext(mConnection->socket, IO_REQUEST_RECV);
        for (std::size_t at = 0; at < size && !mClosed;)
        {
            const std::size_t n = std::min({piece, size - at, std::size_t{context->length - context->offset}});
            // A partial frame that fills the buffer can never complete: the frame layer must have closed.
            if (n == 0)
                std::abort();
            std::memcpy(context->buffer + context->offset, data + at, n);
            at += n;
            this->RecvComplete(mConnection.get(), context, static_cast<std::uint32_t>(n));
        }
        if (!mClosed)
            this->mIoContextPool->ReleaseIoContext(context);

        std::vector<std::pair<const char*, std::uint16_t>> frames;
        const char* buffered = mConnection->recvBlock + mConnection->recvOffset;
        std::uint32_t position = 0;
        while (position < mConnection->recvLength)
        {
            const PacketHeader header = ReadPacketHeader(buffered + position);
            if (header.tlen < sizeof(PacketHeader) || header.tlen > mConnection->recvLength - position)
                std::abort();
            frames.emplace_back(buffered + position, header.tlen);
            position += header.tlen;
        }
        return frames;
    }
    PerSocketContext* Connection() { return mConnection.get(); }
    bool Closed() const { return mClosed; }

private:
    std::vector<char> mBlock;
    std::unique_ptr<PerSocketContext> mConnection;
    bool mClosed = false;
};
