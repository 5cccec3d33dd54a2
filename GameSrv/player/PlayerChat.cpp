// The player's side of talk: the item a talk links, the talk item of world talk and its cool time, a game master's
// prize mail, and the friend news it sends and receives.
#include <cstring>
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "common/net/SocketContextPool.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/EventPostRecords.h"
#include "GameSrv/player/EventPostsInFlight.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Fills the packed friend list of a relay from the player's list.
template <class Relay>
void SetFriendIds(Relay& relay, const cPlayerFriends& friends)
{
    // The ids pass through an aligned local array and are copied as raw bytes because the relay's
    // list is packed. `FriendIds` writes a full FRIEND_LIST_SIZE array, so the relay's field must
    // hold that many 4-byte ids.
    std::uint32_t ids[FRIEND_LIST_SIZE];
    friends.FriendIds(ids);
    std::memcpy(static_cast<void*>(relay.friends), ids, sizeof(ids));
}

// Both ends belong to the bag, the same range `UseChatItem` walks.
bool IsBagSlot(std::uint32_t slot)
{
    return slot >= BAG_FIRST_SLOT && slot <= BAG_LAST_SLOT;
}

// Without world services the message is dropped silently; callers get no result to test.
void Send(const cPlayer& player, const void* message, std::uint32_t length)
{
    if (cWorldServices* game = WorldServices())
        game->Sessions().SendData(player.GetConnectionKey(), message, length);
}

// Null covers index 0, no object manager and a character not found here, so callers need only one
// test.
cPlayer* LocalPlayer(std::uint32_t characterIdx)
{
    return OBJECTMANAGER != nullptr && characterIdx != 0 ? OBJECTMANAGER->GetPlayer(characterIdx) : nullptr;
}

// 0 stands for no world services; the friend news also uses 0 as the channel of a friend who is
// gone.
std::uint32_t ChannelNo()
{
    cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetChannelNo() : 0;
}
} // namespace

ItemWireRecord cPlayerChat::LinkedItem(std::uint16_t slot, std::uint32_t itemIdx) const
{
    // Zeroed first, so a link with neither a bag item nor an index returns an empty record.
    ItemWireRecord item{};
    // The range test comes first, so `IsUsed` is not asked about a slot outside the bag. A used
    // slot wins even when `itemIdx` is given too.
    if (IsBagSlot(slot) && mPlayer.Inventory().IsUsed(slot))
        CopyInventoryRecord(&item, mPlayer.Inventory().Slot(slot));
    else if (itemIdx > 0)
        item.itemId = static_cast<std::int32_t>(itemIdx);
    return item;
}

// The first used slot holding this record index decides the answer; the search does not go on
// after a refusal. Success means the cool time has started, so call it only when the talk will
// really be sent.
bool cPlayerChat::UseChatItem(std::uint32_t inventoryIdx) const
{
    for (std::uint32_t slot = BAG_FIRST_SLOT; slot <= BAG_LAST_SLOT; ++slot)
    {
        const TB_INVENTORY& record = *mPlayer.Inventory().Slot(slot);
        if (!mPlayer.Inventory().IsUsed(slot) || static_cast<std::uint32_t>(record.idx) != inventoryIdx)
            continue;
        const ItemDefineRow* define =
            ITEMMANAGER != nullptr ? ITEMMANAGER->GetItemDefine(static_cast<std::uint32_t>(record.itemIdx)) : nullptr;
        // The null test must stay first, as the kind tests read the define row. It covers both a
        // missing item manager and an item without a row.
        if (define == nullptr || IsSealed(record) ||
            define->mType != TALK_ITEM_TYPE || define->mSubType != TALK_ITEM_SUBTYPE)
            return false;
        // The item is not used up; its cool time (and its group's) starts.
        const std::time_t now = std::time(nullptr);
        // The check and the start below share one `now`, so both judge the same moment. Starting
        // before checking would make the item refuse itself.
        if (mPlayer.ItemTimers().IsCoolTime(static_cast<std::uint32_t>(record.itemIdx), now))
            return false;
        mPlayer.ItemTimers().Use(record, now);
        return true;
    }
    return false;
}

// Returns 0 once the record is handed to the database queue, which is not yet proof that it was
// stored. Each refusal gives 1, whether for mail to himself, no connection, no services, a prize
// mail still in flight or a failed post.
std::uint32_t cPlayerChat::EventPrizePostWrite(PerSocketContext* connection, const MsgEventPrizePostReq& mail)
{
    sEventPrizePostRecord record{};
    std::memcpy(record.receiver, mail.recipient, sizeof(record.receiver));
    // The text comes from a message and may fill its field completely, so the last unit is forced
    // to zero here and for the title and body below.
    record.receiver[CHAT_NAME_UNITS - 1] = 0;
    if (std::memcmp(record.receiver, mPlayer.Talk().GetName(), sizeof(record.receiver)) == 0 || connection == nullptr)
        return 1;
    record.kind = EVENT_POST_KIND;
    record.kind2 = EVENT_PRIZE_KIND2;
    record.senderIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
    std::memcpy(record.sender, mPlayer.Talk().GetName(), sizeof(record.sender));
    record.sender[CHAT_NAME_UNITS - 1] = 0;
    std::memcpy(record.title, mail.title, sizeof(record.title));
    record.title[POST_TITLE_UNITS - 1] = 0;
    std::memcpy(record.body, mail.text, sizeof(record.body));
    record.body[POST_BODY_UNITS - 1] = 0;
    record.value = mail.value;
    // One prize mail at a time: its answer is told to the one who wrote it.
    cEventPostsInFlight& inFlight = cEventPostsInFlight::Instance();
    cWorldServices* game = WorldServices();
    // The in-flight mark is taken before posting, keyed by character and socket, so a second
    // request is refused while the first is pending.
    if (game == nullptr || !inFlight.StartPrize(mPlayer.GetCharacterIdx(), connection->socket))
        return 1;
    // A failed post has to release the mark itself, or the character could not start another prize
    // mail on this socket. After a successful post the mark stays.
    if (!game->Post<SQL_GAME_PROCESS_EVENT_PRIZE_POST_INSERT>(connection, record))
    {
        inFlight.EndPrize(mPlayer.GetCharacterIdx(), connection->socket);
        return 1;
    }
    return 0;
}

bool cPlayerChat::SendFriendList()
{
    // The callback returns false for a friend who is not on this server and otherwise fills in his
    // current level, job and map.
    return mPlayer.Talk().Friends().Refresh(
        [](std::uint32_t characterIdx, FriendPresence& presence) {
            cPlayer* friendHere = LocalPlayer(characterIdx);
            if (friendHere == nullptr)
                return false;
            presence = {friendHere->GetLevel(), TalkJob(*friendHere), friendHere->GetMapIndex()};
            return true;
        },
        ChannelNo());
}

void cPlayerChat::SendFriendListPacket()
{
    MsgFriendList message{};
    // `BuildList` fills the message and returns the length to send; both happen before `Send` is
    // entered.
    Send(mPlayer, &message, mPlayer.Talk().Friends().BuildList(message));
}

void cPlayerChat::SendFriendLogin(std::uint8_t in)
{
    // Built once and sent unchanged to each friend. On leaving (`in` 0) the channel is 0 as well.
    const MsgFriendState news{{NM_CHAT, NM_CHAT_FRIEND_STATE}, mPlayer.GetCharacterIdx(), mPlayer.GetLevel(), TalkJob(mPlayer),
                              mPlayer.GetMapIndex(), in, in != 0 ? ChannelNo() : 0};
    mPlayer.Talk().Friends().ForEachActive([&](const FriendEntry& entry) {
        // Friends not found here are skipped; `SendFriendStateToServers` carries the same news to
        // the other channels.
        if (cPlayer* friendHere = LocalPlayer(entry.characterIdx))
            Send(*friendHere, &news, sizeof(news));
    });
}

void cPlayerChat::SendFriendStateToServers(std::uint8_t in)
{
    // The number after `in` is sent as 0 here, and the friend list starts zeroed until
    // `SetFriendIds` fills it.
    MsgFriendStateRelay news{{NM_CHAT, NM_CHAT_FRIEND_STATE_RELAY}, mPlayer.GetCharacterIdx(), mPlayer.GetLevel(), TalkJob(mPlayer),
                             mPlayer.GetMapIndex(), in, 0, {}};
    SetFriendIds(news, mPlayer.Talk().Friends());
    if (cWorldServices* game = WorldServices())
        game->LinkSends().SendFriendStatus(&news, sizeof(news));
}

void cPlayerChat::SendFriendValueToServers(std::uint8_t value)
{
    MsgFriendValueRelay news{{NM_CHAT, NM_CHAT_FRIEND_VALUE_RELAY}, mPlayer.GetCharacterIdx(), value, {}};
    // The friend ids travel inside the message, as in the state relay; only the header kind and
    // the payload differ.
    SetFriendIds(news, mPlayer.Talk().Friends());
    if (cWorldServices* game = WorldServices())
        game->LinkSends().SendFriendStatus(&news, sizeof(news));
}

void cPlayerChat::SendFriendOutlook(std::uint8_t value)
{
    const MsgFriendValue news{{NM_CHAT, NM_CHAT_FRIEND_VALUE}, mPlayer.GetCharacterIdx(), value};
    mPlayer.Talk().Friends().ForEachActive([&](const FriendEntry& entry) {
        if (cPlayer* friendHere = LocalPlayer(entry.characterIdx))
            Send(*friendHere, &news, sizeof(news));
    });
}

void cPlayerChat::RecvFriendState(std::uint32_t characterIdx, std::uint8_t level, std::uint32_t job, std::uint16_t map,
                              std::uint8_t online, std::uint32_t channelNo)
{
    FriendEntry* entry = mPlayer.Talk().Friends().Find(characterIdx);
    // News about someone not in the list, or whose entry is inactive, is dropped without changing
    // anything.
    if (entry == nullptr || entry->inactive)
        return;
    entry->level = level;
    entry->job = job;
    entry->map = map;
    // An offline friend never keeps a channel: `online` 0 with `channelNo` 3 stores 0, and the
    // message below reads the stored value, so the client is told 0 too.
    entry->channelNo = online != 0 ? channelNo : 0;
    const MsgFriendState news{{NM_CHAT, NM_CHAT_FRIEND_STATE}, characterIdx, level, job, map, online,
                              entry->channelNo};
    Send(mPlayer, &news, sizeof(news));
}

void cPlayerChat::RecvFriendOutlook(std::uint32_t characterIdx, std::uint8_t value)
{
    // Unlike the state news, the value is only passed on to the client; the entry is not changed.
    const FriendEntry* entry = mPlayer.Talk().Friends().Find(characterIdx);
    if (entry == nullptr || entry->inactive)
        return;
    const MsgFriendValue news{{NM_CHAT, NM_CHAT_FRIEND_VALUE}, characterIdx, value};
    Send(mPlayer, &news, sizeof(news));
}
