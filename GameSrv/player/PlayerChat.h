#pragma once
// The character's talk in the world (PlayerChat.cpp): the items talk links and uses, the friend list's refresh and
// the friends' news between characters and channels, and a game master's event prize mail.
#include <cstdint>

#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/data/InventoryRecord.h"

class cPlayer;
struct PerSocketContext;

class cPlayerChat
{
public:
    explicit cPlayerChat(cPlayer& player) : mPlayer(player) {}

    // The 43-byte form of the item that talk links: the bag record in `slot` when it holds an item, else an empty
    // record carrying `itemIdx` when it is above 0, else zeros. A slot outside the bag holds no item.
    ItemWireRecord LinkedItem(std::uint16_t slot, std::uint32_t itemIdx) const;
    // The talk item of world talk: a bag record of that index, unsealed, of the talk item kind.
    bool UseChatItem(std::uint32_t inventoryIdx) const;
    // Refreshes the friend entries from the local players; true when one changed.
    bool SendFriendList();
    // NM_CHAT 26 with the list.
    void SendFriendListPacket();
    // The character's coming and going to the local friends and to the other channels.
    void SendFriendLogin(std::uint8_t in);
    void SendFriendStateToServers(std::uint8_t in);
    // A friend's news from another channel or from a local friend: NM_CHAT 33 or 34 when he is in the list.
    void RecvFriendState(std::uint32_t characterIdx, std::uint8_t level, std::uint32_t job, std::uint16_t map,
                         std::uint8_t online, std::uint32_t channelNo);
    void RecvFriendOutlook(std::uint32_t characterIdx, std::uint8_t value);
    // The outlook value to the local friends (NM_CHAT 34) and to the other channels (type 11, kind 50).
    void SendFriendOutlook(std::uint8_t value);
    void SendFriendValueToServers(std::uint8_t value);
    // The event prize mail of a game master: 0 when written, else the refusal code (1: to himself). Mail storage
    // is not built yet: nothing is written so far.
    std::uint32_t EventPrizePostWrite(PerSocketContext* connection, const MsgEventPrizePostReq& mail);

private:
    cPlayer& mPlayer;
};
