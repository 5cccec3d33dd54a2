#pragma once
// One party as this server holds it: its slots, the member records that show members of other channels, the item
// receivers and the dice roll. Every channel of a server number keeps its own copy; the party manager keeps the
// copies in step and sends the notices, so the record itself never sends.
#include <cstdint>
#include <functional>
#include <optional>

#include "GameSrv/protocol/PartyProtocol.h"

inline constexpr std::uint64_t PARTY_ROLL_MS = 30000;
inline constexpr float PARTY_SHARE_RANGE = 4000.0f;

// Where a member connected to this server stands.
struct PartyPlace
{
    std::uint16_t map;
    float x;
    float y;
};
// The place of a member connected here, none for one elsewhere.
using PartyLocate = std::function<std::optional<PartyPlace>(std::uint32_t characterIdx)>;

struct PartyRoll
{
    char16_t name[PARTY_NAME_UNITS];
    std::uint32_t characterIdx;
    std::uint16_t roll; // 0: passed or not answered yet
    bool answered;
};

// SetRoll's codes.
enum ePartyRollCode : std::uint32_t
{
    PARTY_ROLL_TAKEN = 0,
    PARTY_ROLL_IDLE = 1,
    PARTY_ROLL_ANSWERED = 2,
    PARTY_ROLL_NO_RECORD = 4,
};

class cParty
{
public:
    cParty() { Clear(); }
    void Clear();
    void Setup(std::uint32_t partyIdx, std::uint32_t leader, std::uint32_t itemRule, std::uint32_t type,
               std::uint64_t nextRefresh);

    std::uint32_t GetIndex() const { return mIndex; }
    std::uint32_t GetType() const { return mType; }
    std::uint32_t GetLeader() const { return mLeader; }
    void SetLeader(std::uint32_t leader) { mLeader = leader; }
    std::uint32_t GetItemRule() const { return mItemRule; }
    void SetItemRule(std::uint32_t rule) { mItemRule = rule; }
    std::uint32_t GetCount() const { return mCount; }
    std::uint64_t GetNextRefresh() const { return mNextRefresh; }
    void SetNextRefresh(std::uint64_t at) { mNextRefresh = at; }
    // The number of slots every member loop scans: the count of a normal party, all 18 of a union.
    std::uint32_t GetMemberCount() const;
    std::uint32_t GetSlot(std::uint32_t slot) const { return slot < MAX_UNIONUSER ? mSlots[slot] : 0; }
    const PartyUserInfo& GetRecord(std::uint32_t slot) const { return mRecords[slot]; }
    // The occupied scanned slots' characters in slot order.
    template <class Visit>
    void ForEachMember(Visit&& visit) const
    {
        for (std::uint32_t slot = 0, n = GetMemberCount(); slot < n; ++slot)
            if (mSlots[slot] != 0)
                visit(slot, mSlots[slot]);
    }

    // Membership. AddUser and SetSlot give the slot or -1.
    int AddUser(std::uint32_t characterIdx);
    int SetSlot(std::uint32_t slot, std::uint32_t characterIdx);
    bool DelUser(std::uint32_t characterIdx);
    bool IsMember(std::uint32_t characterIdx) const { return SlotOf(characterIdx) >= 0; }
    int SlotOf(std::uint32_t characterIdx) const;
    // 0, 1 or 2 by slot (0-5, 6-11, 12-17); -1 for a non-member.
    int GetGroupIndex(std::uint32_t characterIdx) const;
    bool SwapSlot(std::uint32_t a, std::uint32_t b);
    // Only between the normal party and the union, at most six members; a change to normal packs the members.
    bool ChangeType(std::uint32_t type);
    // The same made on another channel: a change to normal places the members in the list's order.
    bool ChangeTypeWithOrder(std::uint32_t type, std::uint32_t count, const std::uint32_t* order);
    // The next leader: the slot after the leader's (normal) or the first other member (union); 0 when none.
    std::uint32_t GetNextLeader() const;

    // Member records: the slot field is set from the slot; false for a non-member.
    bool SetUserDataRecord(const PartyUserInfo& record, std::uint64_t tick);
    // The first member whose record is older than `limit` (refresh tick 0 never is), or 0.
    std::uint32_t FindStaleMember(std::uint64_t limit) const;

    // Item receivers: members connected here on `map` within 4,000 units of the point.
    // Round robin from the slot after the last receiver; 0 when nobody qualifies.
    std::uint32_t ChooseItemReceiver(std::uint16_t map, float x, float y, const PartyLocate& locate);
    // Uniformly among those who qualify; `draw(n)` gives 0 to n - 1. The next round robin starts from slot 0.
    std::uint32_t ChooseRandomItemReceiver(std::uint16_t map, float x, float y, const PartyLocate& locate,
                                           const std::function<std::uint32_t(std::uint32_t)>& draw);

    // The dice roll: false while one runs; else every member gets a record and the roll ends 30,000 ms after now.
    bool StartRoll(std::uint64_t now);
    std::uint32_t SetRoll(std::uint32_t characterIdx, std::uint16_t roll);
    void ClearRoll();
    bool IsRolling() const { return mRollDeadline != 0; }
    std::uint64_t GetRollDeadline() const { return mRollDeadline; }
    // Every voter answered, or the deadline is not after now.
    bool IsRollOver(std::uint64_t now) const;
    const PartyRoll* FindRoll(std::uint32_t characterIdx) const;
    const PartyRoll (&GetRolls() const)[MAX_UNIONUSER] { return mRolls; }

private:
    void MoveSlot(std::uint32_t from, std::uint32_t to);
    bool IsReceiver(std::uint32_t characterIdx, std::uint16_t map, float x, float y,
                    const PartyLocate& locate) const;

    std::uint32_t mIndex;
    std::uint32_t mItemRule;
    std::uint32_t mSlots[MAX_UNIONUSER];
    PartyUserInfo mRecords[MAX_UNIONUSER];
    std::uint64_t mRefreshTicks[MAX_UNIONUSER];
    std::uint32_t mCount;
    std::uint32_t mLeader;
    std::int32_t mRoundRobin;
    std::uint64_t mNextRefresh;
    PartyRoll mRolls[MAX_UNIONUSER];
    std::uint16_t mRollVoters;
    std::uint16_t mRollAnswers;
    std::uint64_t mRollDeadline;
    std::uint32_t mType;
};
