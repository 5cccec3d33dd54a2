/*
 * Keeps the friend list as a fixed array filled from the front, and every walk stops at the first
 * entry without a record index. Load accepts rows only after SetLoadPending, and takes them once
 * per pending request. Refresh then overwrites level, job and map from players found locally,
 * while BuildList, FriendIds and ForEachActive read the same array to produce a message, an id
 * array or callbacks. Nothing here sends or saves.
 */
#include "GameSrv/player/PlayerFriends.h"

#include <algorithm>
#include <cstring>

namespace
{
bool InUse(const FriendEntry& entry)
{
    return entry.recordIdx >= 1;
}
} // namespace

void cPlayerFriends::Clear()
{
    std::memset(mEntries, 0, sizeof(mEntries));
}

FriendEntry* cPlayerFriends::GetSlot(std::uint32_t index)
{
    return index < FRIEND_LIST_SIZE ? &mEntries[index] : nullptr;
}

std::uint32_t cPlayerFriends::Count() const
{
    std::uint32_t count = 0;
    // An unused entry in the middle hides all entries after it, so whoever empties a slot through
    // GetSlot has to close the gap.
    while (count < FRIEND_LIST_SIZE && InUse(mEntries[count]))
        ++count;
    return count;
}

FriendEntry* cPlayerFriends::Find(std::uint32_t characterIdx)
{
    const std::uint32_t count = Count();
    for (std::uint32_t i = 0; i < count; ++i)
        if (mEntries[i].characterIdx == characterIdx)
            return &mEntries[i];
    return nullptr;
}

bool cPlayerFriends::Load(const FriendEntry* rows, std::uint32_t count)
{
    if (!mLoadPending)
        return false;
    Clear();
    // Rows past the array's size are dropped. The Clear before this leaves the tail empty when
    // fewer rows come, which is what ends the walk in Count.
    std::memcpy(mEntries, rows, std::min<std::uint32_t>(count, FRIEND_LIST_SIZE) * sizeof(FriendEntry));
    mLoadPending = false;
    mLoaded = true;
    return true;
}

bool cPlayerFriends::Refresh(const std::function<bool(std::uint32_t, FriendPresence&)>& local,
                             std::uint32_t channelNo)
{
    bool changed = false;
    const std::uint32_t count = Count();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        FriendEntry& entry = mEntries[i];
        if (entry.inactive)
            continue;
        FriendPresence presence{};
        const bool here = local(entry.characterIdx, presence);
        if (entry.channelNo == 0)
            changed = true;
        else if (!here)
            changed = true;
        else if (entry.level != presence.level || entry.job != presence.job || entry.map != presence.map)
            changed = true;
        // A friend who is not found locally keeps his last level, job and map, since `presence` is
        // still all zeros here.
        if (!here)
            continue;
        entry.level = presence.level;
        entry.job = presence.job;
        entry.map = presence.map;
        // A channel already set is kept; just an entry at 0 takes the caller's channel.
        if (entry.channelNo == 0)
            entry.channelNo = channelNo;
    }
    return changed;
}

std::uint32_t cPlayerFriends::BuildList(MsgFriendList& message) const
{
    const std::uint32_t count = Count();
    message.head = {NM_CHAT, NM_CHAT_FRIEND_LIST};
    message.count = count;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const FriendEntry& from = mEntries[i];
        MsgFriendListEntry& to = message.entries[i];
        to.recordIdx = static_cast<std::uint32_t>(from.recordIdx);
        to.characterIdx = from.characterIdx;
        std::memcpy(to.name, from.name, sizeof(to.name));
        to.value1 = from.value1;
        to.value2 = from.value2;
        to.level = from.level;
        to.job = static_cast<std::uint16_t>(from.job);
        to.map = from.map;
        to.channelNo = from.channelNo;
        to.value3 = from.value3;
        to.inactive = from.inactive;
    }
    // The length covers the head and the filled entries alone, so an empty list is sent as just
    // the part before `entries`.
    return static_cast<std::uint32_t>(offsetof(MsgFriendList, entries) + count * sizeof(MsgFriendListEntry));
}

void cPlayerFriends::FriendIds(std::uint32_t (&ids)[FRIEND_LIST_SIZE]) const
{
    std::memset(ids, 0, sizeof(ids));
    const std::uint32_t count = Count();
    // Inactive friends leave a 0 in place, so an id's position still matches its list index.
    for (std::uint32_t i = 0; i < count; ++i)
        ids[i] = mEntries[i].inactive ? 0 : mEntries[i].characterIdx;
}

void cPlayerFriends::ForEachActive(const std::function<void(const FriendEntry&)>& each) const
{
    const std::uint32_t count = Count();
    for (std::uint32_t i = 0; i < count; ++i)
        if (!mEntries[i].inactive)
            each(mEntries[i]);
}
