// The character's item bills in play: shown at the world entry, walked by the frame, charged when the character
// leaves the world and released at logout; the requests they post.
#include <cstring>
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemProtocol.h"

void cPlayer::SendItemBill()
{
    const std::vector<ItemBillEntry> bills = mItemTimers->StartBills(std::time(nullptr));
    // An empty result sends nothing at all, so the client gets no list with a count of 0.
    if (bills.empty())
        return;
    // One flat buffer holds the head, a 32-bit count and the entries byte for byte: 3 bills take
    // sizeof(MsgHead) + 4 + 3 * sizeof(ItemBillEntry) bytes. The layout of ItemBillEntry is
    // therefore the wire layout, and changing it changes what the client reads.
    std::vector<char> message(sizeof(MsgHead) + sizeof(std::uint32_t) + bills.size() * sizeof(ItemBillEntry));
    const MsgHead head{NM_ITEM, NM_ITEM_BILL_LIST};
    const auto count = static_cast<std::uint32_t>(bills.size());
    std::memcpy(message.data(), &head, sizeof(head));
    std::memcpy(message.data() + sizeof(head), &count, sizeof(count));
    std::memcpy(message.data() + sizeof(head) + sizeof(count), bills.data(), bills.size() * sizeof(ItemBillEntry));
    SendSelf(message.data(), message.size());
}

void cPlayerDuties::ProcessItemBills()
{
    cWorldServices* game = WorldServices();
    cGamePort posts = cGamePort::ForServer(game);
    cGamePort memberPosts = cGamePort::ForMember(game, mPlayer.mMemberIdx);
    // The walk gets the bag and its pending request bits together with two ports, one made for the
    // server and one for this character's member index.
    mPlayer.mItemTimers->RunBills(static_cast<std::int32_t>(mPlayer.GetCharacterIdx()), std::time(nullptr), mPlayer.mInventoryItems,
                          mPlayer.mInventoryRequests, posts, memberPosts);
}

void cPlayer::ItemBillUpdate()
{
    cGamePort posts = cGamePort::ForServer(WorldServices());
    mItemTimers->LeaveWorld(static_cast<std::int32_t>(GetCharacterIdx()), std::time(nullptr), posts);
}

