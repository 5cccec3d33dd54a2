#pragma once
// A character's friend list: 50 entries in database order, kept current while friends enter and leave the game on
// any channel of the same server number. Pure state; cPlayer sends what it changes.
#include <cstdint>
#include <functional>

#include "GameSrv/protocol/ChatProtocol.h"

// What a local player tells about himself when an entry is refreshed from him.
struct FriendPresence
{
    std::uint8_t level;
    std::uint32_t job;
    std::uint16_t map;
};

class cPlayerFriends
{
public:
    void Clear();
    // The entry at `index`, or none for an index of 50 or more.
    FriendEntry* GetSlot(std::uint32_t index);
    // The entry in use of that character, or none.
    FriendEntry* Find(std::uint32_t characterIdx);
    // Takes the rows of a load (at most 50) while a load is pending; false (nothing changed) otherwise.
    bool Load(const FriendEntry* rows, std::uint32_t count);
    void SetLoadPending() { mLoadPending = true; }
    bool IsLoadPending() const { return mLoadPending; }
    bool IsLoaded() const { return mLoaded; }
    // Refreshes each active entry from the local players (`local` gives a friend's presence when he is here);
    // true when some entry changed.
    bool Refresh(const std::function<bool(std::uint32_t characterIdx, FriendPresence& presence)>& local,
                 std::uint32_t channelNo);
    // NM_CHAT 26 of the list: its length.
    std::uint32_t BuildList(MsgFriendList& message) const;
    // The friends' character indexes in list order, 0 for inactive entries, up to the first empty entry.
    void FriendIds(std::uint32_t (&ids)[FRIEND_LIST_SIZE]) const;
    // Calls `each` for every active entry in use.
    void ForEachActive(const std::function<void(const FriendEntry& entry)>& each) const;
    // The entries in use (up to the first empty one).
    std::uint32_t Count() const;

private:
    FriendEntry mEntries[FRIEND_LIST_SIZE] = {};
    bool mLoadPending = false;
    bool mLoaded = false;
};
