#pragma once
// What a character's talk needs of him: the name and job that relayed talk carries, the chat block, the friend list
// and the mailbox.
#include <cstdint>
#include <ctime>

#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/player/PlayerFriends.h"
#include "GameSrv/player/PlayerPost.h"

class cPlayer;

// Bit 13 of the client's option word (`cPlayerLooks::GetClientOptions`): whispers are refused.
inline constexpr std::uint32_t OPTION_REFUSE_WHISPER = 1u << 13;
// The bag: slots 33 up to the last open bag slot (57 at first, 132 with every expansion).
inline constexpr std::uint16_t BAG_FIRST_SLOT = 33;
inline constexpr std::uint16_t BAG_LAST_SLOT = 132;
// Item kind and sub-kind of the talk items that world talk uses.
inline constexpr std::int8_t TALK_ITEM_TYPE = 3;
inline constexpr std::int8_t TALK_ITEM_SUBTYPE = 9;

class cPlayerTalk
{
public:
    void Reset(const char16_t* name);
    const char16_t* GetName() const { return mName; }
    // The chat block: true while it runs at `now`; an expired block is cleared.
    bool IsChatBlocked(std::time_t now);
    std::int64_t GetBlockEnd() const { return mBlockEnd; }
    // `on` 1 blocks until now + seconds, 0 lifts the block; false when the end cannot be formed.
    bool SetCharacterBlock(std::uint8_t on, std::uint32_t seconds, std::time_t now);
    cPlayerFriends& Friends() { return mFriends; }
    const cPlayerFriends& Friends() const { return mFriends; }
    cPlayerPost& Post() { return mPost; }

private:
    char16_t mName[CHAT_NAME_UNITS] = {};
    std::int64_t mBlockEnd = 0; // calendar seconds; 0: no block
    cPlayerFriends mFriends;
    cPlayerPost mPost;
};

// The job that talk carries: the low 16 bits of the character record's job.
std::uint16_t TalkJob(const cPlayer& player);
