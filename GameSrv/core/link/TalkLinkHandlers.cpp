// Server messages that the other channels send for this channel's players: notices, world talk, mail arrival,
// item announcements, and the character blocks and kicks of game masters.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/NoticeProtocol.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
void SendNotice(const void* body, std::uint32_t length)
{
    if (OBJECTMANAGER != nullptr)
        OBJECTMANAGER->SendNotice(body, length);
}

void ItemNotice(std::uint8_t protocol, const sItemNoticeMsg& message)
{
    MsgItemNotice notice{};
    notice.head = {NM_CHAT, protocol};
    if (message.name[0] != 0)
        std::memcpy(notice.name, message.name, sizeof(notice.name) - 2);
    std::memcpy(&notice.item, message.item, sizeof(notice.item));
    SendNotice(&notice, sizeof(notice));
}
} // namespace

// Type 3: 5 notice text, 256-byte field -> NM_NOTICE 1 to every player here, at most 127 units.
void cWorldLink::NoticeText(std::uint32_t, const void* text)
{
    MsgNoticeText notice{};
    notice.head = {NM_NOTICE, NM_NOTICE_ALL_TEXT};
    std::memcpy(notice.text, text, NOTICE_TEXT_UNITS * sizeof(char16_t));
    AssertGameThread();
    SendNotice(&notice, ChatLength(offsetof(MsgNoticeText, text), notice.text));
}

// Type 4: 5 u16 value -> NM_NOTICE 7 to every player here.
void cWorldLink::NoticeValue(std::uint32_t, std::uint16_t value)
{
    const MsgNoticeValue notice{{NM_NOTICE, NM_NOTICE_ALL_VALUE}, value};
    AssertGameThread();
    SendNotice(&notice, sizeof(notice));
}

// Type 5: 5 a world-talk client message -> as it stands to every connection in the world.
void cWorldLink::WorldChat(std::uint32_t, const char* body, std::uint32_t length)
{
    if (length < sizeof(MsgHead) || length > sizeof(MsgChatWorld))
        return;
    AssertGameThread();
    for (PerSocketContext* connection = mGame.Connections()->GetBusyHead(); connection; connection = connection->next)
    {
        if (!mGame.Sessions().Session(connection).complete.gameIn)
            continue;
        MsgRoot msg;
        char* payload = mGame.Sessions().GetMsgRoot(msg, connection, 0, 0);
        std::memcpy(payload, body, length);
        mGame.Sessions().SendPacket(msg, length);
    }
}

// Type 15: 5 u32 character index -> NM_CHAT 23 (new mail) to him when he is here.
void cWorldLink::PostArrival(const sCharacterMsg& message)
{
    AssertGameThread();
    cBaseObject* player = GRIDMANAGER != nullptr ? GRIDMANAGER->GetPlayer(message.characterIdx) : nullptr;
    if (player != nullptr)
        mGame.Sessions().SendAck(player->GetConnectionKey(), NM_CHAT, NM_CHAT_POST_ARRIVAL);
}

// Type 17: 5 character name, 39 43-byte item -> NM_CHAT 47 to every player here.
void cWorldLink::EnhanceNotice(const sItemNoticeMsg& message)
{
    AssertGameThread();
    ItemNotice(NM_CHAT_ENHANCE_NOTICE, message);
}

// Type 19: 5 character name, 39 43-byte item -> NM_CHAT 48 to every player here.
void cWorldLink::ItemGetNotice(const sItemNoticeMsg& message)
{
    AssertGameThread();
    ItemNotice(NM_CHAT_ITEM_NOTICE, message);
}

// Type 18: 5 u32 character index, 9 u32 seconds (0 lifts the block) -> NM_CHEAT 37 or 41 to him when he is here.
void cWorldLink::CharacterBlock(const sCharacterBlockMsg& message)
{
    AssertGameThread();
    cPlayer* player = OBJECTMANAGER != nullptr ? OBJECTMANAGER->GetPlayer(message.characterIdx) : nullptr;
    if (player == nullptr)
        return;
    const bool block = message.seconds != 0;
    if (player->Talk().SetCharacterBlock(block ? 1 : 0, message.seconds, std::time(nullptr)))
        mGame.Sessions().SendAck(player->GetConnectionKey(), NM_CHEAT, block ? NM_CHEAT_BLOCKED : NM_CHEAT_UNBLOCKED);
}

// Type 22: 5 u32 character index -> NM_CHEAT 14 to him and his connection closed (the save runs as at any close).
void cWorldLink::GMKick(const sCharacterMsg& message)
{
    AssertGameThread();
    cPlayer* player = OBJECTMANAGER != nullptr ? OBJECTMANAGER->GetPlayer(message.characterIdx) : nullptr;
    if (player == nullptr)
        return;
    mGame.Sessions().SendAck(player->GetConnectionKey(), NM_CHEAT, NM_CHEAT_KICKED);
    mGame.Sessions().CloseSocketByIndex(player->GetConnectionKey());
}
