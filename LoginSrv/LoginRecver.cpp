/*
 * Copies a world server's channel status out of the delivered bytes and forwards it with the
 * sender's endpoint to cLoginProcess, which must outlive this receiver because only a reference is
 * held.
 */
#include "LoginSrv/LoginRecver.h"

#include <cstring>

#include "LoginSrv/LoginProcess.h"
#include "LoginSrv/LoginTrace.h"
#include "common/net/ServerMessages.h"

cLoginRecver::cLoginRecver(cSender& sender, cLoginProcess& process) : cRecver(sender), mProcess(process) {}

// Type 2: u32 channel id (server << 16 | channel), u8 status; every other delivered message is only consumed.
void cLoginRecver::BatchComplete(char* payload, std::uint32_t length, std::uint8_t tos)
{
    // The length test stands before payload[0], so an empty or short message is never read.
    if ((tos != kTosServerMessage && tos != kTosServerMessageOld) || length < sizeof(sChannelStatusMsg) ||
        std::uint8_t(payload[0]) != SERVER_MSG_CHANNEL_STATUS)
        return;
    sChannelStatusMsg message;
    std::memcpy(&message, payload, sizeof(message));
    ConsoleTrace(gLoginTrace.udp, "\tCID(=0x%08xh) STATUS(=%d)\n", message.channelId, message.state);
    mProcess.ChannelStatus(message.channelId, message.state, DeliveredFrom());
}
