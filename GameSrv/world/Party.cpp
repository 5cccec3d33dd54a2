/*
 * Keeps a party's membership, its members' data records, the choice of who receives an item, and
 * the item roll. Slots, records and refresh ticks are parallel arrays, so whatever moves a member
 * moves all three. A normal party is packed from slot 0 with mCount as its end, while a union
 * keeps fixed positions with gaps, where 0 marks a free slot. Setup supplies the type that adding
 * and lookups branch on, so it has to come before the first member. A roll goes from StartRoll
 * through SetRoll to IsRollOver, and its entries stay readable until ClearRoll.
 */
#include "GameSrv/world/Party.h"

#include <algorithm>
#include <cstring>

namespace
{
bool IsUnionType(std::uint32_t type)
{
    return type == ePARTY_TYPE_UNION || type == ePARTY_TYPE_UNION_ONLYPVP;
}
} // namespace

void cParty::Clear()
{
    mIndex = mItemRule = mCount = mLeader = mType = 0;
    std::memset(mSlots, 0, sizeof(mSlots));
    std::memset(mRecords, 0, sizeof(mRecords));
    std::memset(mRefreshTicks, 0, sizeof(mRefreshTicks));
    // ChooseItemReceiver steps forward before it looks, so -1 makes slot 0 the first one tried.
    mRoundRobin = -1;
    mNextRefresh = 0;
    ClearRoll();
}

void cParty::Setup(std::uint32_t partyIdx, std::uint32_t leader, std::uint32_t itemRule, std::uint32_t type,
                   std::uint64_t nextRefresh)
{
    mIndex = partyIdx;
    mLeader = leader;
    mItemRule = itemRule;
    mType = type;
    mNextRefresh = nextRefresh;
}

// Returns how many slots a scan must cover, which is the head count only for a normal party. A
// union with 3 members still yields MAX_UNIONUSER, because they may sit in any slots; callers
// therefore have to skip the zeros.
std::uint32_t cParty::GetMemberCount() const
{
    if (mCount == 0)
        return 0;
    if (mType == ePARTY_TYPE_NORMAL)
        return mCount > MAX_PARTYUSER ? 0 : mCount; // a broken normal party counts as empty
    return IsUnionType(mType) ? MAX_UNIONUSER : 0;
}

int cParty::SlotOf(std::uint32_t characterIdx) const
{
    // Free union slots hold 0, so without this test a search for 0 would find an empty slot and
    // report it as a member.
    if (characterIdx == 0)
        return -1;
    for (std::uint32_t slot = 0, n = GetMemberCount(); slot < n; ++slot)
        if (mSlots[slot] == characterIdx)
            return static_cast<int>(slot);
    return -1;
}

// Returns the slot taken, or -1 when the party is full or the type is neither normal nor union. A
// normal party appends at mCount; a union fills the lowest gap. The tick starts at 0, which
// FindStaleMember reads as not yet refreshed.
int cParty::AddUser(std::uint32_t characterIdx)
{
    if (mType == ePARTY_TYPE_NORMAL)
    {
        if (mCount >= MAX_PARTYUSER)
            return -1;
        mSlots[mCount] = characterIdx;
        mRefreshTicks[mCount] = 0;
        return static_cast<int>(mCount++);
    }
    if (!IsUnionType(mType))
        return -1;
    for (std::uint32_t slot = 0; slot < MAX_UNIONUSER; ++slot)
        if (mSlots[slot] == 0)
        {
            mSlots[slot] = characterIdx;
            mRefreshTicks[slot] = 0;
            ++mCount;
            return static_cast<int>(slot);
        }
    return -1;
}

int cParty::SetSlot(std::uint32_t slot, std::uint32_t characterIdx)
{
    if (!IsUnionType(mType) || slot >= MAX_UNIONUSER)
        return -1;
    mSlots[slot] = characterIdx;
    if (characterIdx != 0)
        ++mCount;
    return static_cast<int>(slot);
}

void cParty::MoveSlot(std::uint32_t from, std::uint32_t to)
{
    mSlots[to] = mSlots[from];
    mRecords[to] = mRecords[from];
    // The copied record still names its old slot, so it is renumbered to match its new position.
    mRecords[to].slot = to;
    mRefreshTicks[to] = mRefreshTicks[from];
}

// Removes the member but leaves mLeader as it is, so replacing a departing leader is up to the
// caller.
bool cParty::DelUser(std::uint32_t characterIdx)
{
    const int found = SlotOf(characterIdx);
    if (found < 0)
        return false;
    const auto slot = static_cast<std::uint32_t>(found);
    if (mType == ePARTY_TYPE_NORMAL)
    {
        // Closes the gap to keep a normal party packed: A B C D without B becomes A C D, and the
        // last slot is then cleared. Going upwards copies each entry before it is overwritten.
        for (std::uint32_t next = slot + 1; next < mCount; ++next)
            MoveSlot(next, next - 1);
        mSlots[mCount - 1] = 0;
        mRecords[mCount - 1] = {};
        mRefreshTicks[mCount - 1] = 0;
    }
    else
    {
        // A union only empties the slot, so the others keep their positions and with them their
        // groups.
        mSlots[slot] = 0;
        mRecords[slot] = {};
        mRefreshTicks[slot] = 0;
    }
    --mCount;
    // A leaver's pending roll counts as passed.
    if (IsRolling())
        for (PartyRoll& roll : mRolls)
            if (roll.characterIdx == characterIdx && !roll.answered)
            {
                roll.roll = 0;
                roll.answered = true;
                ++mRollAnswers;
            }
    return true;
}

int cParty::GetGroupIndex(std::uint32_t characterIdx) const
{
    const int slot = SlotOf(characterIdx);
    return slot < 0 ? -1 : slot / static_cast<int>(PARTY_GROUP_SIZE);
}

// Slot a must be occupied, but b may be empty, in which case the swap is a plain move.
bool cParty::SwapSlot(std::uint32_t a, std::uint32_t b)
{
    if (!IsUnionType(mType) || a >= MAX_UNIONUSER || b >= MAX_UNIONUSER || mSlots[a] == 0)
        return false;
    std::swap(mSlots[a], mSlots[b]);
    std::swap(mRecords[a], mRecords[b]);
    std::swap(mRefreshTicks[a], mRefreshTicks[b]);
    // When b was empty, a is now the empty one, and its record goes back to slot 0 like any
    // cleared record.
    mRecords[a].slot = mSlots[a] != 0 ? a : 0;
    mRecords[b].slot = b;
    return true;
}

// Keeps the members in their current slot order; ChangeTypeWithOrder does the conversion.
bool cParty::ChangeType(std::uint32_t type)
{
    std::uint32_t order[MAX_PARTYUSER] = {};
    std::uint32_t n = 0;
    ForEachMember([&](std::uint32_t, std::uint32_t member) {
        if (n < MAX_PARTYUSER)
            order[n++] = member;
    });
    return ChangeTypeWithOrder(type, n, order);
}

bool cParty::ChangeTypeWithOrder(std::uint32_t type, std::uint32_t count, const std::uint32_t* order)
{
    // Types above ePARTY_TYPE_UNION can't be converted from or to, and more members than a normal
    // party holds are refused before anything changes.
    if (mType > ePARTY_TYPE_UNION || type > ePARTY_TYPE_UNION || type == mType || mCount > MAX_PARTYUSER)
        return false;
    if (type == ePARTY_TYPE_NORMAL)
    {
        // Works from copies because the new packed order may overlap the old positions. With A in
        // slot 0, C in slot 5 and the order C, A, the result is C in slot 0, A in slot 1 and
        // mCount 2. Members the order doesn't name are dropped. Going to a union needs none of
        // this, since a packed list is already a valid union layout.
        std::uint32_t slots[MAX_UNIONUSER];
        PartyUserInfo records[MAX_UNIONUSER];
        std::uint64_t ticks[MAX_UNIONUSER];
        std::memcpy(slots, mSlots, sizeof(slots));
        std::memcpy(records, mRecords, sizeof(records));
        std::memcpy(ticks, mRefreshTicks, sizeof(ticks));
        std::memset(mSlots, 0, sizeof(mSlots));
        std::memset(mRecords, 0, sizeof(mRecords));
        std::memset(mRefreshTicks, 0, sizeof(mRefreshTicks));
        std::uint32_t placed = 0;
        for (std::uint32_t i = 0; i < std::min(count, MAX_PARTYUSER); ++i)
            for (std::uint32_t from = 0; from < MAX_UNIONUSER; ++from)
                if (order[i] != 0 && slots[from] == order[i])
                {
                    mSlots[placed] = slots[from];
                    mRecords[placed] = records[from];
                    mRecords[placed].slot = placed;
                    mRefreshTicks[placed] = ticks[from];
                    ++placed;
                    break;
                }
        mCount = placed;
    }
    mType = type;
    return true;
}

std::uint32_t cParty::GetNextLeader() const
{
    const int leaderSlot = SlotOf(mLeader);
    if (mType == ePARTY_TYPE_NORMAL)
    {
        if (mCount < 2)
            return 0;
        // The modulo wraps from the last slot to the first: with 3 members and the leader in slot
        // 2, (2 + 1) % 3 gives slot 0. A leader who is no longer a member also leads to slot 0.
        const std::uint32_t next = leaderSlot < 0 ? 0 : (static_cast<std::uint32_t>(leaderSlot) + 1) % mCount;
        return mSlots[next];
    }
    // A union has gaps, so the lowest occupied slot other than the leader's is taken; 0 means
    // nobody else is left.
    for (std::uint32_t slot = 0, n = GetMemberCount(); slot < n; ++slot)
        if (mSlots[slot] != 0 && static_cast<int>(slot) != leaderSlot)
            return mSlots[slot];
    return 0;
}

bool cParty::SetUserDataRecord(const PartyUserInfo& record, std::uint64_t tick)
{
    const int slot = SlotOf(record.characterIdx);
    if (slot < 0)
        return false;
    mRecords[slot] = record;
    // The party's own slot wins over whatever slot the incoming record carries.
    mRecords[slot].slot = static_cast<std::uint32_t>(slot);
    mRefreshTicks[slot] = tick;
    return true;
}

// Returns one member at a time, the lowest slot whose tick is before the limit. Until
// SetUserDataRecord renews that tick, the same member is returned again. Members with tick 0 are
// passed over.
std::uint32_t cParty::FindStaleMember(std::uint64_t limit) const
{
    for (std::uint32_t slot = 0, n = GetMemberCount(); slot < n; ++slot)
        if (mSlots[slot] != 0 && mRefreshTicks[slot] != 0 && mRefreshTicks[slot] < limit)
            return mSlots[slot];
    return 0;
}

bool cParty::IsReceiver(std::uint32_t characterIdx, std::uint16_t map, float x, float y,
                        const PartyLocate& locate) const
{
    if (characterIdx == 0)
        return false;
    const std::optional<PartyPlace> place = locate(characterIdx);
    if (!place || place->map != map)
        return false;
    const float dx = place->x - x;
    const float dy = place->y - y;
    // Comparing squares avoids a square root; a member exactly at PARTY_SHARE_RANGE still counts.
    return dx * dx + dy * dy <= PARTY_SHARE_RANGE * PARTY_SHARE_RANGE;
}

std::uint32_t cParty::ChooseItemReceiver(std::uint16_t map, float x, float y, const PartyLocate& locate)
{
    const std::uint32_t n = GetMemberCount();
    for (std::uint32_t tried = 0; tried < n; ++tried)
    {
        // The position persists between calls, so the search resumes after the last receiver. It
        // makes at most one full round, and the modulo also brings the position back into range
        // after the party has shrunk. With n at 0 the loop never runs, so there is no division by
        // zero.
        mRoundRobin = static_cast<std::int32_t>((static_cast<std::uint32_t>(mRoundRobin + 1)) % n);
        const std::uint32_t member = mSlots[mRoundRobin];
        if (IsReceiver(member, map, x, y, locate))
            return member;
    }
    return 0;
}

std::uint32_t cParty::ChooseRandomItemReceiver(std::uint16_t map, float x, float y, const PartyLocate& locate,
                                               const std::function<std::uint32_t(std::uint32_t)>& draw)
{
    std::uint32_t found[MAX_UNIONUSER];
    std::uint32_t n = 0;
    ForEachMember([&](std::uint32_t, std::uint32_t member) {
        if (IsReceiver(member, map, x, y, locate))
            found[n++] = member;
    });
    if (n == 0)
        return 0;
    // The modulo keeps the index within the eligible members whatever number draw returns.
    const std::uint32_t chosen = found[draw(n) % n];
    // The character index stands in the position, so the next round robin starts over from slot 0.
    mRoundRobin = -1;
    return chosen;
}

bool cParty::StartRoll(std::uint64_t now)
{
    if (IsRolling())
        return false;
    ForEachMember([&](std::uint32_t slot, std::uint32_t member) {
        // Entries are filed by the slot held at the start but later found by character index, so
        // members changing slots during a roll don't disturb it.
        PartyRoll& roll = mRolls[slot];
        std::memcpy(roll.name, mRecords[slot].name, sizeof(roll.name));
        roll.characterIdx = member;
        roll.roll = 0;
        roll.answered = false;
        // Counts up from the zero left by ClearRoll, which therefore has to run between two rolls.
        ++mRollVoters;
    });
    mRollDeadline = now + PARTY_ROLL_MS;
    return true;
}

std::uint32_t cParty::SetRoll(std::uint32_t characterIdx, std::uint16_t roll)
{
    if (!IsRolling())
        return PARTY_ROLL_IDLE;
    for (PartyRoll& record : mRolls)
        if (record.characterIdx != 0 && record.characterIdx == characterIdx)
        {
            // The first answer stands, including the pass entered for a member who left.
            if (record.answered)
                return PARTY_ROLL_ANSWERED;
            record.roll = roll;
            record.answered = true;
            ++mRollAnswers;
            return PARTY_ROLL_TAKEN;
        }
    return PARTY_ROLL_NO_RECORD;
}

void cParty::ClearRoll()
{
    std::memset(mRolls, 0, sizeof(mRolls));
    mRollVoters = mRollAnswers = 0;
    mRollDeadline = 0;
}

// Over once everyone has answered or the deadline is reached: with 3 voters and 2 answers it waits
// for the third or for mRollDeadline. It only reports this and doesn't end the roll.
bool cParty::IsRollOver(std::uint64_t now) const
{
    return IsRolling() && (mRollAnswers >= mRollVoters || mRollDeadline <= now);
}

const PartyRoll* cParty::FindRoll(std::uint32_t characterIdx) const
{
    // Unused entries have index 0, so the zero test keeps a lookup of 0 from matching one.
    for (const PartyRoll& roll : mRolls)
        if (roll.characterIdx != 0 && roll.characterIdx == characterIdx)
            return &roll;
    return nullptr;
}
