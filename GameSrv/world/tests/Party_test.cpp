// The party record: slot packing of normal parties and unions, the member limit, type changes, item receivers and
// the dice roll's deadline.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "GameSrv/world/Party.h"

namespace
{
// Setup names the first member as leader but seats nobody, so the leader is added like the others.
// The list must not be empty, since its first element is read before the loop.
cParty MakeParty(std::uint32_t type, std::initializer_list<std::uint32_t> members)
{
    cParty party;
    party.Setup(77, *members.begin(), 1, type, 0);
    // AddUser returns the slot taken, or -1 when it refuses. A refusal is reported here and not
    // hidden in a smaller party.
    for (std::uint32_t member : members)
        EXPECT_GE(party.AddUser(member), 0);
    return party;
}

// An empty slot reads as 0, which makes holes visible in the comparison.
std::vector<std::uint32_t> Slots(const cParty& party, std::uint32_t n)
{
    std::vector<std::uint32_t> slots;
    for (std::uint32_t slot = 0; slot < n; ++slot)
        slots.push_back(party.GetSlot(slot));
    return slots;
}
} // namespace

TEST(Party, LeavingPacksANormalPartyAndLeavesAHoleInAUnion)
{
    cParty normal = MakeParty(ePARTY_TYPE_NORMAL, {1, 2, 3, 4, 5});
    cParty unionParty = MakeParty(ePARTY_TYPE_UNION, {1, 2, 3, 4, 5});
    for (cParty* party : {&normal, &unionParty})
    {
        PartyUserInfo record{};
        record.characterIdx = 4;
        record.level = 40;
        // Member 4 gets a record before member 3 leaves, to show that the record moves along with
        // its member when the slots are packed.
        ASSERT_TRUE(party->SetUserDataRecord(record, 9));
        ASSERT_TRUE(party->DelUser(3));
        // Someone who has already left is not found, and the count does not drop a second time.
        EXPECT_FALSE(party->DelUser(3));
        EXPECT_EQ(party->GetCount(), 4u);
    }
    EXPECT_EQ(Slots(normal, 5), (std::vector<std::uint32_t>{1, 2, 4, 5, 0}));
    EXPECT_EQ(normal.GetRecord(2).level, 40);
    // 4 moved from slot 3 to 2. The slot number written inside the record has to be brought up to
    // date too, not just its place.
    EXPECT_EQ(normal.GetRecord(2).slot, 2u);
    EXPECT_EQ(Slots(unionParty, 5), (std::vector<std::uint32_t>{1, 2, 0, 4, 5}));
    // A newcomer takes the first hole, slot 2, and not the end of the list.
    EXPECT_EQ(unionParty.AddUser(9), 2);
}

// A normal party holds six. A union goes on to slot 6, which belongs to its second group of six,
// group 1. Someone who is not a member has group -1.
TEST(Party, TheSeventhMemberOfANormalPartyIsRefused)
{
    cParty party = MakeParty(ePARTY_TYPE_NORMAL, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(party.AddUser(7), -1);
    EXPECT_EQ(party.GetCount(), 6u);
    cParty unionParty = MakeParty(ePARTY_TYPE_UNION, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(unionParty.AddUser(7), 6);
    EXPECT_EQ(unionParty.GetGroupIndex(7), 1);
    EXPECT_EQ(unionParty.GetGroupIndex(99), -1);
}

TEST(Party, AUnionOfSlots3And7And15BecomesANormalPartyInSlotOrder)
{
    cParty party;
    party.Setup(5, 30, 1, ePARTY_TYPE_UNION, 0);
    // SetSlot places a member at a chosen slot, which AddUser would not do, as it fills the first
    // free one.
    party.SetSlot(3, 30);
    party.SetSlot(7, 70);
    party.SetSlot(15, 150);
    ASSERT_TRUE(party.ChangeType(ePARTY_TYPE_NORMAL));
    EXPECT_EQ(party.GetType(), ePARTY_TYPE_NORMAL);
    EXPECT_EQ(Slots(party, 4), (std::vector<std::uint32_t>{30, 70, 150, 0}));
    EXPECT_EQ(party.GetMemberCount(), 3u);
    EXPECT_FALSE(party.ChangeType(ePARTY_TYPE_NORMAL));      // unchanged
    EXPECT_FALSE(party.ChangeType(ePARTY_TYPE_UNION_ONLYPVP)); // only between 0 and 1
    ASSERT_TRUE(party.ChangeType(ePARTY_TYPE_UNION));
    // Going back to a union does not restore slots 3, 7 and 15; the members stay packed.
    EXPECT_EQ(Slots(party, 3), (std::vector<std::uint32_t>{30, 70, 150}));
}

TEST(Party, ATypeChangeFromAnotherChannelPlacesTheMembersInItsOrder)
{
    cParty party;
    party.Setup(5, 30, 1, ePARTY_TYPE_UNION, 0);
    party.SetSlot(3, 30);
    party.SetSlot(7, 70);
    // The reverse of the slot order, so the outcome shows that the given order was followed.
    const std::uint32_t order[] = {70, 30};
    ASSERT_TRUE(party.ChangeTypeWithOrder(ePARTY_TYPE_NORMAL, 2, order));
    EXPECT_EQ(Slots(party, 2), (std::vector<std::uint32_t>{70, 30}));
}

TEST(Party, SwappingUnionSlotsAndTheNextLeader)
{
    cParty party = MakeParty(ePARTY_TYPE_UNION, {1, 2, 3});
    // Swapping with an empty slot is allowed and simply moves the member.
    EXPECT_TRUE(party.SwapSlot(0, 10));
    EXPECT_EQ(party.GetSlot(10), 1u);
    EXPECT_FALSE(party.SwapSlot(0, 11)); // slot 0 is empty now
    // The leader, 1, now sits in slot 10. No member follows there, so the search wraps round and
    // finds 2 in slot 1.
    EXPECT_EQ(party.GetNextLeader(), 2u);
    cParty normal = MakeParty(ePARTY_TYPE_NORMAL, {1, 2, 3});
    // A normal party has no free arrangement of slots, so it refuses even when both slots are
    // taken.
    EXPECT_FALSE(normal.SwapSlot(0, 1));
    normal.SetLeader(3);
    EXPECT_EQ(normal.GetNextLeader(), 1u); // wraps to slot 0
}

TEST(Party, ItemReceiversStandWithin4000UnitsOnTheDropsMap)
{
    cParty party = MakeParty(ePARTY_TYPE_NORMAL, {1, 2, 3});
    // Member 1 stands exactly at the limit and still counts, 2 is one unit beyond it, and 3 is on
    // the spot but on another map.
    std::map<std::uint32_t, PartyPlace> places{{1, {1, 0.0f, 4000.0f}}, {2, {1, 0.0f, 4001.0f}}, {3, {2, 0, 0}}};
    const PartyLocate locate = [&](std::uint32_t idx) -> std::optional<PartyPlace> {
        const auto found = places.find(idx);
        return found == places.end() ? std::nullopt : std::optional<PartyPlace>(found->second);
    };
    // Repeated because receivers take turns: the turn must skip members 2 and 3 every time and
    // come back to 1.
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(party.ChooseItemReceiver(1, 0, 0, locate), 1u);
    // From 20000 even member 1 is 16000 away. 0 means that nobody receives the item.
    EXPECT_EQ(party.ChooseItemReceiver(1, 0, 20000.0f, locate), 0u);
    // The draw is given the number of members in reach. That is 1 here, so n - 1 picks index 0;
    // counting all three members would give index 2.
    EXPECT_EQ(party.ChooseRandomItemReceiver(1, 0, 0, locate, [](std::uint32_t n) { return n - 1; }), 1u);
    // A member who cannot be located is out of reach, which leaves nobody to draw from.
    places.erase(1);
    EXPECT_EQ(party.ChooseRandomItemReceiver(1, 0, 0, locate, [](std::uint32_t) { return 0u; }), 0u);
}

TEST(Party, ARollEndsAfter30000MsOrWhenEveryMemberAnswered)
{
    cParty empty;
    empty.Setup(1, 0, 1, ePARTY_TYPE_NORMAL, 0);
    // The deadline is the start plus 30000 ms.
    ASSERT_TRUE(empty.StartRoll(1000));
    EXPECT_EQ(empty.GetRollDeadline(), 31000u);

    cParty party = MakeParty(ePARTY_TYPE_NORMAL, {1, 2});
    EXPECT_EQ(party.SetRoll(1, 50), PARTY_ROLL_IDLE);
    ASSERT_TRUE(party.StartRoll(1000));
    // A running roll is not started over, so its deadline and answers stand.
    EXPECT_FALSE(party.StartRoll(1000));
    EXPECT_EQ(party.SetRoll(9, 50), PARTY_ROLL_NO_RECORD);
    EXPECT_EQ(party.SetRoll(1, 50), PARTY_ROLL_TAKEN);
    // The first answer counts; a later one is turned away.
    EXPECT_EQ(party.SetRoll(1, 60), PARTY_ROLL_ANSWERED);
    EXPECT_FALSE(party.IsRollOver(30999));
    EXPECT_TRUE(party.IsRollOver(31000));
    ASSERT_TRUE(party.DelUser(2)); // a leaver's roll counts as passed
    // At 1000 the deadline is still far off. The roll is over because 1 has answered and 2 is
    // gone.
    EXPECT_TRUE(party.IsRollOver(1000));
    party.ClearRoll();
    EXPECT_FALSE(party.IsRolling());
}

TEST(Party, StaleMembersAreThoseWithAnOldRefresh)
{
    cParty party = MakeParty(ePARTY_TYPE_NORMAL, {1, 2});
    PartyUserInfo record{};
    record.characterIdx = 2;
    ASSERT_TRUE(party.SetUserDataRecord(record, 100));
    // A refresh at exactly the given time is not old. Member 1 never had a record and is not
    // reported either, here or in the next check, which names 2.
    EXPECT_EQ(party.FindStaleMember(100), 0u);
    EXPECT_EQ(party.FindStaleMember(101), 2u);
    record.characterIdx = 9;
    EXPECT_FALSE(party.SetUserDataRecord(record, 100));
}
