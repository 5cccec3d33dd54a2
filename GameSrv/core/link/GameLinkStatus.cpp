// The status exchange with the login server and the channel tables: types 0, 1, 2, 14 and 23.
#include "GameSrv/core/link/WorldLink.h"

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/core/link/GameSender.h"

std::size_t ThemeChannelIndex(std::uint32_t channelNo)
{
    std::size_t index = 0;
    while (index < THEME_CHANNEL_COUNT && THEME_CHANNELS[index] != channelNo)
        ++index;
    return index;
}

cWorldLink::cWorldLink(cGameProcess& game) : mGame(game)
{
    for (std::size_t index = 0; index < THEME_CHANNEL_COUNT; ++index)
        mThemeChannels[index] = {THEME_CHANNELS[index], 0, 0};
}

ThemeChannelSlot* cWorldLink::GetThemeChannelSlot(std::uint32_t channelNo)
{
    const std::size_t index = ThemeChannelIndex(channelNo);
    return index < THEME_CHANNEL_COUNT ? &mThemeChannels[index] : nullptr;
}

void cWorldLink::SetLink(cGameSender* sender, std::string hostName)
{
    cCSLock lock(mGame.Lock());
    mLinkSender = sender;
    mGame.LogWriter().SetHostName(std::move(hostName));
}

void cWorldLink::SetLinkRecver(cRecver* recver)
{
    cCSLock lock(mGame.Lock());
    mLinkRecver = recver;
}

bool cWorldLink::IsStarted()
{
    AssertGameThread();
    return (mGame.StartUp().mStartStage & START_CHANNEL_CHECKED) != 0;
}

// Type 0: no body; answered with the own status.
void cWorldLink::ServerStatusRequest()
{
    AssertGameThread();
    cGameStartUp& startUp = mGame.StartUp();
    startUp.SendChannelStatus(startUp.mChannelStatus);
}

// Type 2 (5: u8 status) and each entry of type 1, for a channel of the own server number.
void cWorldLink::ServerStatus(std::uint32_t id, std::uint8_t status)
{
    AssertGameThread();
    if (ChannelOfId(id) == mGame.GetChannelNo())
    {
        cGameStartUp& startUp = mGame.StartUp();
        if (status == CHANNEL_RUNABLE && startUp.mChannelStatus == CHANNEL_RUNABLE)
        {
            // The login server has answered the start-up announcement: from now on the load level is reported.
            startUp.mRunStage |= RUN_ECHO;
            startUp.mChannelStatus = CHANNEL_RUNNING_S1;
            startUp.SendChannelStatus(startUp.mChannelStatus);
        }
        else if (status >= CHANNEL_FIN_WAIT1 && status <= CHANNEL_LAST_ACK)
        {
            // The login server takes this channel for silent: it hears from it at once.
            startUp.SendChannelStatus(startUp.mChannelStatus);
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
void cWorldLink::ThemeStatus(std::uint32_t originId, std::uint8_t status, std::uint16_t themeChannel)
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
void cWorldLink::KickSession(const sKickSessionMsg& message)
{
    AssertGameThread();
    cSocketContextPool* connections = mGame.Connections();
    if (!connections)
        return;
    if (PerSocketContext* connection = connections->FindSocketContext(message.memberIdx))
    {
        mGame.Sessions().SendAck(connection, NM_USER, NM_USER_KICK_SESSION);
        // A closing connection sends nothing more: the notice goes out before the close.
        mGame.Sessions().IoContextPresent();
        mGame.Sessions().CloseSocket(connection);
    }
}

bool cWorldLink::SendThemeStatus(std::uint8_t status)
{
    return SendThrough<&cGameSender::SendThemeStatus>(LinkSender(), mGame.GetOriginId(), status,
                                                      static_cast<std::uint16_t>(mGame.GetInstanceChannel()));
}
