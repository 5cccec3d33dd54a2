#pragma once
// Pending party invitations, one per invited character, keyed by the invitee's name; each expires 15,000 ms
// after it was made.
#include <cstdint>

#include "GameSrv/services/pools/NodePool.h"

inline constexpr std::uint32_t PARTY_USER_INFO_SIZE = 77; // the party member record of the party messages
inline constexpr std::uint64_t PARTY_JOIN_LIFETIME_MS = 15000;

struct PartyJoinRecord : PerNode
{
    char16_t name[NAME_UNITS];  // invitee
    std::uint32_t partyIndex;   // 0 when the inviter has no party yet
    std::uint8_t kind;          // 0 party, 1 union
    std::uint8_t inviter[PARTY_USER_INFO_SIZE];
    std::uint64_t expiry;       // tick (ms)
};

class cPartyJoinPool : public cNodePool<PartyJoinRecord>, public cSingleInstance<cPartyJoinPool>
{
public:
    ~cPartyJoinPool() override { ReleaseIndex(mRecords); }
    PartyJoinRecord* Find(const char16_t* name) const;
    // None when an invitation for that name is pending; the name is cut to 16 units.
    PartyJoinRecord* Add(const char16_t* name, std::uint64_t now);
    // The record is cleared before it goes back.
    void Remove(PartyJoinRecord* record) { EraseCleared(mRecords, record); }
    PartyJoinRecord* First() const { return static_cast<PartyJoinRecord*>(mRecords.head); }

private:
    NodeSet mRecords;
};

#define PARTYJOINPOOL cPartyJoinPool::GetInstance()
