// The status exchange with the login server and the channel tables: types 0, 1, 2, 14 and 23.
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/GameSender.h"

void cGameProcess::SetLink(cGameSender* sender, std::string hostName)
{
    cCSLock lock(Lock());
    mLinkSender = sender;
    mLogWriter.SetHostName(std::move(hostName));
}

void cGameProcess::SetLinkRecver(cRecver* recver)
{
    cCSLock lock(Lock());
    mLinkRecver = recver;
}

bool cGameProcess::IsStarted()
{
    AssertGameThread();
    return (mStartStage & START_CHANNEL_CHECKED) != 0;
}

// Type 0: no body; answered with the own status.
void cGameProcess::ServerStatusRequest()
{
    AssertGameThread();
    SendChannelStatus(mChannelStatus);
}

// Type 2 (5: u8 status) and each entry of type 1, for a channel of the own server number.
void cGameProcess::ServerStatus(std::uint32_t id, std::uint8_t status)
{
    AssertGameThread();
    if (ChannelOfId(id) == mChannelNo)
    {
        if (status == CHANNEL_RUNABLE && mChannelStatus == CHANNEL_RUNABLE)
        {
            // The login server has answered the start-up announcement: from now on the load level is reported.
            mRunStage |= RUN_ECHO;
            mChannelStatus = CHANNEL_RUNNING_S1;
            SendChannelStatus(mChannelStatus);
        }
        else if (status >= CHANNEL_FIN_WAIT1 && status <= CHANNEL_LAST_ACK)
        {
            // The login server takes this channel for silent: it hears from it at once.
            SendChannelStatus(mChannelStatus);
        }
    }
    const auto index = static_cast<std::uint16_t>(ChannelOfId(id) - 1);
    if (index < CHANNEL_TABLE_SIZE && status <= CHANNEL_ERROR)
    {
        ChannelTableEntry& entry = mChannelTable[index];
        entry.open = status >= CHANNEL_RUNABLE && status <= CHANNEL_RUNNING_S4 ? 1 : 0;
        entry.status = status;
    }
}

// Type 14: 5 u8 status, 6 u16 theme channel; stored by the body's channel, not the origin's.
void cGameProcess::ThemeStatus(std::uint32_t originId, std::uint8_t status, std::uint16_t themeChannel)
{
    ThemeChannelSlot* slot = GetThemeChannelSlot(themeChannel);
    if (slot == nullptr)
        return;
    AssertGameThread();
    slot->originId = originId;
    slot->status = status;
}

// Type 23: 1 u32 member index; only the server that holds the member acts. The client is told (NM_USER 33)
// before its connection closes; the staged save follows as for every closed connection.
void cGameProcess::KickSession(const sKickSessionMsg& message)
{
    AssertGameThread();
    if (!mSocketContextPool)
        return;
    if (PerSocketContext* connection = mSocketContextPool->FindSocketContext(message.memberIdx))
    {
        Sessions().SendAck(connection, NM_USER, NM_USER_KICK_SESSION);
        // A closing connection sends nothing more: the notice goes out before the close.
        Sessions().IoContextPresent();
        Sessions().CloseSocket(connection);
    }
}

bool cGameProcess::SendThemeStatus(std::uint8_t status)
{
    cGameSender* sender = LinkSender();
    return sender != nullptr &&
           sender->SendThemeStatus(GetOriginId(), status, static_cast<std::uint16_t>(mInstanceChannel));
}
