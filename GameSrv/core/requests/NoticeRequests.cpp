// The game masters' notices (NM_NOTICE): a text or a value to this server's players, to the game master's map, or
// to every channel of the server.
#include <algorithm>

#include "GameSrv/core/requests/ChatTalk.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/NoticeProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// The notice frame of a request's text, cut to 127 units: its length.
std::uint32_t BuildNotice(MsgNoticeText& notice, std::uint8_t protocol, const ClientRequest& request)
{
    notice.head = {NM_NOTICE, protocol};
    std::memcpy(notice.text, request.payload + sizeof(MsgHead),
                std::min<std::size_t>(request.length - sizeof(MsgHead), NOTICE_TEXT_UNITS * sizeof(char16_t)));
    return ChatLength(offsetof(MsgNoticeText, text), notice.text);
}

void ToServer(const void* notice, std::uint32_t length)
{
    if (OBJECTMANAGER != nullptr)
        OBJECTMANAGER->SendNotice(notice, length);
}

// NM_NOTICE 0: text -> NM_NOTICE 1 here and to the other channels (an empty text does nothing)
HandlerOutcome NoticeAll(cGameProcess& game, const ClientRequest& request, const MsgNoticeTextReq&)
{
    MsgNoticeText notice{};
    const std::uint32_t length = BuildNotice(notice, NM_NOTICE_ALL_TEXT, request);
    if (length == sizeof(MsgHead))
        return true;
    ToServer(&notice, length);
    game.Link().SendNoticeText(notice.text, (length - sizeof(MsgHead)) / sizeof(char16_t));
    return true;
}

// NM_NOTICE 2: text -> NM_NOTICE 3 here
HandlerOutcome NoticeServer(cGameProcess&, const ClientRequest& request, const MsgNoticeTextReq&)
{
    MsgNoticeText notice{};
    ToServer(&notice, BuildNotice(notice, NM_NOTICE_SERVER_TEXT, request));
    return true;
}

// NM_NOTICE 4: text -> NM_NOTICE 5 to the game master's map
HandlerOutcome NoticeMap(cGameProcess& game, const ClientRequest& request, const MsgNoticeTextReq&)
{
    MsgNoticeText notice{};
    game.Sessions().QuickSendMap(request.player, &notice, BuildNotice(notice, NM_NOTICE_MAP_TEXT, request));
    return true;
}

// NM_NOTICE 6: u16 value -> NM_NOTICE 7 here and to the other channels
HandlerOutcome NoticeValueAll(cGameProcess& game, const ClientRequest&, const MsgNoticeValue& message)
{
    const MsgNoticeValue notice{{NM_NOTICE, NM_NOTICE_ALL_VALUE}, message.value};
    ToServer(&notice, sizeof(notice));
    game.Link().SendNoticeValue(notice.value);
    return true;
}

// NM_NOTICE 8: u16 value -> NM_NOTICE 9 here
HandlerOutcome NoticeValueServer(cGameProcess&, const ClientRequest&, const MsgNoticeValue& message)
{
    const MsgNoticeValue notice{{NM_NOTICE, NM_NOTICE_SERVER_VALUE}, message.value};
    ToServer(&notice, sizeof(notice));
    return true;
}

constexpr HandlerRow NOTICE_ROWS[] = {
    MakeRow<NoticeAll>(NM_NOTICE, NM_NOTICE_ALL_TEXT_REQ, 0,
                       "NM_NOTICE 0 text -> NM_NOTICE 1 here and on every channel"),
    MakeRow<NoticeServer>(NM_NOTICE, NM_NOTICE_SERVER_TEXT_REQ, 0, "NM_NOTICE 2 text -> NM_NOTICE 3 here"),
    MakeRow<NoticeMap>(NM_NOTICE, NM_NOTICE_MAP_TEXT_REQ, 0,
                       "NM_NOTICE 4 text -> NM_NOTICE 5 on the game master's map"),
    MakeRow<NoticeValueAll>(NM_NOTICE, NM_NOTICE_ALL_VALUE_REQ, 0,
                            "NM_NOTICE 6 u16 value -> NM_NOTICE 7 here and on every channel"),
    MakeRow<NoticeValueServer>(NM_NOTICE, NM_NOTICE_SERVER_VALUE_REQ, 0, "NM_NOTICE 8 u16 value -> NM_NOTICE 9 here"),
};
} // namespace

bool AddNoticeHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(NOTICE_ROWS, error);
}
