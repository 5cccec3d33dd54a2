/*
 * Guards a link sender aimed at one log port: Open sets the pacing before initializing it, Send
 * refuses records until that succeeded, and Close, also run by the destructor, shuts it down only
 * if open.
 */
#include "tools/logwriter/LogRecordSender.h"

#include "common/net/UdpPacketHeader.h"

namespace
{
constexpr std::uint32_t kBufferSize = 0x8000;
}

cLogRecordSender::cLogRecordSender(std::uint16_t logPort, std::uint8_t tos)
    : mLogPort(logPort), mTos(tos), mSender({logPort}, 0)
{
}

cLogRecordSender::~cLogRecordSender() { Close(); }

bool cLogRecordSender::Open(const char* sendAddress, const char* ownAddress, std::uint32_t pacingMs)
{
    mSender.SetPacing(pacingMs);
    mOpen = mSender.Initialize(sendAddress, ownAddress, 1, kBufferSize);
    return mOpen;
}

void cLogRecordSender::Close()
{
    if (mOpen)
        mSender.Shutdown(~0u);
    mOpen = false;
}

bool cLogRecordSender::Send(const std::string& record)
{
    // This limit also keeps the size within the 16 bits it is cast to.
    if (!mOpen || record.size() > kBufferSize - kUdpHlen)
        return false;
    return mSender.SendPacket(mLogPort, mTos, record.data(), static_cast<std::uint16_t>(record.size()));
}
