// NM_HELMDESK: what the operators' console asks a world server. The category's rules (plain TOS 10 frames only,
// protocols below 16, no game session underway) are the dispatcher's; these handlers also refuse a console
// outside the operators' networks.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "common/net/HelmdeskMessages.h"

namespace
{
// False (the connection closes) for a peer outside the operators' networks. An operator's console is admitted:
// it stays connected without a member check.
bool FromOperator(cGameProcess& game, const ClientRequest& request)
{
    if (game.GetOperatorAllow().Allows(request.connection->addr))
    {
        game.Sessions().Admit(request.connection);
        return true;
    }
    cGameProcess::WriteLog("END TASK - NOT AN OPERATOR NM_HELMDESK::PROTOCOL(=%d):INETNUM(=%s).", request.Protocol(),
                           Inetnum(request.connection->addr).c_str());
    return false;
}

template <class Record>
bool Reply(cGameProcess& game, const ClientRequest& request, const Record& record)
{
    MsgRoot msg;
    char* payload = game.Sessions().GetMsgRoot(msg, request.connection, record.root.category, record.root.protocol);
    std::memcpy(payload, &record, sizeof(record));
    game.Sessions().SendPacket(msg, sizeof(record));
    return true;
}

// NM_HELMDESK 0 ping: u32 echo -> NM_HELMDESK 1 {u32 echo, u32 connections in use, u32 0xFFFFFFFF, u32 0}
HandlerOutcome HelmdeskPing(cGameProcess& game, const ClientRequest& request, const sConsolePing& message)
{
    if (!FromOperator(game, request))
        return false;
    std::uint32_t busy = 0, free = 0, total = 0;
    game.GetSocketContextCount(busy, free, total);
    const sConsolePingReply reply{
        {kCategoryHelmdesk, NM_HELMDESK_PING_REPLY}, message.echo, busy, kNoLoginMode, 0};
    return Reply(game, request, reply);
}

// NM_HELMDESK 4 server information: no body -> NM_HELMDESK 5 {4 zero bytes, channel name (UTF-16, 51 slots),
// u32 server number, u32 channel number}
HandlerOutcome HelmdeskServerInfo(cGameProcess& game, const ClientRequest& request, const sHelmdeskRoot&)
{
    if (!FromOperator(game, request))
        return false;
    sConsoleServerInfo reply{};
    reply.root = {kCategoryHelmdesk, NM_HELMDESK_SERVER_INFO};
    // The console's field holds 50 characters and the terminator.
    const char16_t* name = game.StartUp().GetChannelName();
    for (std::size_t i = 0; i + 1 < kChannelNameChars && name[i] != u'\0'; ++i)
        reply.channelName[i] = name[i];
    reply.serverNo = game.GetServerNo();
    reply.channelNo = game.GetChannelNo();
    return Reply(game, request, reply);
}

constexpr HandlerRow HELMDESK_ROWS[] = {
    MakeRow<HelmdeskPing>(NM_HELMDESK, NM_HELMDESK_PING, 0, "NM_HELMDESK 0 ping: u32 echo -> NM_HELMDESK 1"),
    MakeRow<HelmdeskServerInfo>(NM_HELMDESK, NM_HELMDESK_SERVER_INFO_REQ, 0,
                                "NM_HELMDESK 4 server information: no body -> NM_HELMDESK 5"),
};
} // namespace

bool AddHelmdeskHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(HELMDESK_ROWS, error);
}
