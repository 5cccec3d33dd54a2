// Ground items: loot rights, contents, the pick lock and expiry; and a character's pick of one, its end, and the
// takes into the bag with what stays on the ground.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/tests/StatusTables.h"
#include "GameSrv/social/tests/PartyTestHost.h"
#include "GameSrv/world/Item.h"
#include "GameSrv/world/StatusAttributes.h"
#include "GameSrv/world/tests/SampleWorldTest.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
// The four known ids run without a gap because SetUp inserts row i under 9001 + i; a new id has to
// extend both. UNKNOWN gets no row, so it stands for an item without a definition.
constexpr std::uint32_t POTION = 9001; // stacks of 99
constexpr std::uint32_t GEM = 9002;    // stacks of 10, announcement grade 6
constexpr std::uint32_t STONE = 9003;  // stacks of 10, weight 40, at most 12 held
constexpr std::uint32_t ANVIL = 9004;  // weight 100
constexpr std::uint32_t UNKNOWN = 9999;
// Both players log in at this point on map 1. Tests that probe the reach move the item or the
// picker away from it along X.
constexpr float X = 6000.0f;
constexpr float Y = 6000.0f;

using Posts = cRecordingPort;

// Two players and one ground item, ready for a pick: character 7 on key 41 and character 8 on key
// 42, both in party 500 with 7 as leader. The ground item also has object id 500, which is a
// separate number space from the party. Tests drive it through the players' ItemPick(), then check
// three places: the contents left on the ground, the messages in sends, and the records in a
// recording port.
class GroundItemTest : public tSampleWorldTest<>
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the players and the item below are added through the
        // inherited objects.
        tSampleWorldTest::SetUp();
        ASSERT_TRUE(items.AllocItemDefine(4));
        // The three arrays are columns read by the same index, in the order of the id constants.
        // Index 2, for example, makes STONE: stacks of 10, grade 0, weight 40.
        const std::int16_t stacks[] = {99, 10, 10, 1};
        const std::int8_t grades[] = {0, 6, 0, 0};
        const std::int16_t weights[] = {0, 0, 40, 100};
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            ItemDefineRow row{};
            row.mIdx = i + 1;
            row.mItemId = 9001 + i;
            row.mType = 3;
            row.mStackLimit = stacks[i];
            row.mAnnounceClass = grades[i];
            row.mValue151 = weights[i];
            // Zero means no limit rather than none allowed: potions carry 0 here, yet a later test
            // ends with 99 of them in one slot.
            row.mValue175 = row.mItemId == STONE ? 12 : 0; // possession limit
            ASSERT_TRUE(items.InsertItemDefine(row));
        }
        // Loaded ahead of AddPlayer, which ends by calculating the player's status.
        statusTables.Load();
        picker = AddPlayer(41, 7);
        other = AddPlayer(42, 8);
        // The host has to know both characters before PartyCreated names them by index alone.
        host.Add(7, u"Picker");
        host.Add(8, u"Other");
        parties.SetHost(&host);
        ASSERT_TRUE(parties.Init(0));
        PartyUserInfo leader{}, member{};
        leader.characterIdx = 7;
        member.characterIdx = 8;
        // The party starts with item rule 0, under which a hand-over is refused; tests of the
        // hand-over set rule 5 themselves.
        parties.PartyCreated(500, ePARTY_TYPE_NORMAL, leader, member);
        // No owner and no party list are set, so until a test adds rights either player may pick
        // the item.
        ground = objects.AddItem(500, picker, 0);
        ASSERT_NE(ground, nullptr);
    }

    // Sets up a player who can hold items. The check on the pointer is an EXPECT because ASSERT
    // returns without a value and does not compile in a function that returns one.
    cPlayer* AddPlayer(std::uint32_t member, std::uint32_t character)
    {
        cPlayer* player = objects.AddPlayer(member, character, character == 7 ? u"Picker" : u"Other", 0, 0, "");
        EXPECT_NE(player, nullptr);
        PlayerProgress progress{};
        // Ends the bag and the warehouse at their first section. FillBag relies on the same bag
        // end when it fills up to BAG_END_FIRST.
        progress.backEnd = inventory::BAG_END_FIRST;
        progress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        player->Character().SetProgress(progress);
        player->Character().SetLoginPosition(1, X, Y);
        // A carry limit of 500.
        player->Experience().SetJob(1000);
        player->Character().SetLevel(1);
        // Runs last, so the status is worked out from the job and level set just above. The weight
        // test first asserts that the carry limit came out as 500.
        player->Combat().CalcPlayerStatusAll();
        return player;
    }
    // The ground item holds these contents only.
    void Contents(std::initializer_list<ItemContent> contents)
    {
        // Removing an entry's own count empties it. With two entries of one item, such as 10 and 5
        // stones, the first call clears the ten and the second the five.
        for (const ItemContent& held : ground->GetContentList())
            ground->RemoveContent(held.itemId, held.count);
        // Into an emptied item the entries go in the order given, so Left() can be compared with
        // the same list. Counts above the stack limit would be cut.
        for (const ItemContent& content : contents)
            ground->AddContent(content.itemId, content.count);
    }
    // Units of an item in a slot of the player, or none.
    void Held(cPlayer* player, std::uint16_t slot, std::uint32_t itemId, std::int16_t count)
    {
        // Clears what an earlier case left in the slot, so a count of 0 simply means an empty
        // slot.
        player->Inventory().RemoveBySlot(slot);
        std::int32_t placed = 0;
        if (count > 0)
        {
            ASSERT_NE(player->Inventory().Put(*items.FindItemDefine(itemId), slot, count, placed), nullptr);
        }
    }
    // Fills every bag slot of the player but `free` with full stacks of gems, and puts `potions` potions in slot 33.
    void FillBag(std::uint16_t free, std::int16_t potions, cPlayer* player = nullptr)
    {
        // A default argument cannot name a non-static member, so null stands for the picker.
        if (player == nullptr)
            player = picker;
        std::int32_t placed = 0;
        // The end slot is part of the bag, hence <=. Slot numbers start at 33, so a `free` of 0
        // matches none and the bag is filled completely.
        for (std::uint16_t slot = inventory::BAG_FIRST; slot <= inventory::BAG_END_FIRST; ++slot)
        {
            if (slot == free)
                continue;
            const bool potion = slot == inventory::BAG_FIRST;
            // Ten gems are a full stack, so a gem slot takes nothing more; the potion stack in
            // slot 33 has room for 99 less `potions`.
            TB_INVENTORY* record = player->Inventory().Put(*items.FindItemDefine(potion ? POTION : GEM), slot,
                                                           potion ? potions : 10, placed);
            ASSERT_NE(record, nullptr);
            // Gives each stack a row index as if it were already stored. Slot 33 becomes row 133,
            // which tells a grown stack in a posted record from a new one with index 0.
            record->idx = 100 + slot;
        }
    }
    // Collects the item messages of one protocol sent to one key, in sending order. The size is
    // tested before the two leading bytes are read, so shorter messages are skipped.
    std::vector<std::vector<std::uint8_t>> SentTo(std::uint32_t key, std::uint8_t protocol) const
    {
        std::vector<std::vector<std::uint8_t>> found;
        for (const SentMessage& message : sends.sent)
            if (message.key == key && message.payload.size() >= 2 && message.payload[0] == NM_ITEM &&
                message.payload[1] == protocol)
                found.push_back(message.payload);
        return found;
    }
    std::vector<ItemContent> Left() const { return ground->GetContentList(); }

    cTestStatusTables statusTables;
    cItemManager items;
    // Declared before parties, which holds a pointer to it: members are destroyed in reverse
    // order, so the host outlives the manager.
    FakeHost host;
    cPartyManager parties;
    cSendRecorder sends;
    // The three pointers come from objects and are not deleted by the fixture.
    cPlayer* picker = nullptr;
    cPlayer* other = nullptr;
    cItem* ground = nullptr;
    // The port for tests that need just one. Setting its go to false makes a post fail; tests that
    // must prove nothing was posted, or that loop over cases, use a port of their own.
    Posts posts;
};
} // namespace

// The first owner stays: the second SetOwner returns false and character 7 keeps the right. The
// party list takes members 1 to 18 and turns the nineteenth away without changing the list.
TEST_F(GroundItemTest, RightsAreSetOnceAndTheListHoldsEighteen)
{
    EXPECT_TRUE(ground->SetOwner(7));
    EXPECT_FALSE(ground->SetOwner(8));
    EXPECT_TRUE(ground->IsOwner(*picker));
    EXPECT_FALSE(ground->IsOwner(*other));
    for (std::uint32_t member = 1; member <= ITEM_PARTY_MAX; ++member)
        EXPECT_TRUE(ground->AddPartyOwner(member, 0)) << member;
    EXPECT_FALSE(ground->AddPartyOwner(19, 0));
    EXPECT_TRUE(ground->IsPartyOwner(18));
    EXPECT_FALSE(ground->IsPartyOwner(19));
}

// Entries are separate stacks that do not merge. After the 99 potions are gone, 4 gems go into the
// freed first entry although the 3 gems further on have room, which gives {4, 3}.
TEST_F(GroundItemTest, ContentsAreCutToTheStackLimitAndRefilledFirstEntryFirst)
{
    EXPECT_EQ(ground->AddContent(POTION, 250), 99);
    EXPECT_EQ(ground->AddContent(UNKNOWN, 1), 0);
    EXPECT_EQ(ground->AddContent(GEM, 3), 3);
    ground->RemoveContent(POTION, 100); // more than the entry holds: nothing
    ground->RemoveContent(POTION, 99);
    EXPECT_EQ(ground->GetContentCount(), 1);
    EXPECT_EQ(ground->AddContent(GEM, 4), 4);
    EXPECT_EQ(Left(), (std::vector<ItemContent>{{GEM, 4}, {GEM, 3}}));
    // Single potions open an entry per call, so the loop reaches the maximum; one more then
    // returns 0.
    while (ground->GetContentCount() < ITEM_CONTENT_MAX)
        ASSERT_EQ(ground->AddContent(POTION, 1), 1);
    EXPECT_EQ(ground->AddContent(POTION, 1), 0);
    // The potions have grade 0, so the 6 comes from the gems among them.
    EXPECT_EQ(ground->GetContentGrade(), 6);
}

// The item is new, so the full times are still left: 30,000 ms for the owner and 60,000 ms for the
// party.
TEST_F(GroundItemTest, TheAppearRecordCarriesRightsGradeAndPartyList)
{
    ground->AddContent(GEM, 1);
    ground->SetOwner(7);
    for (std::uint32_t member : {7u, 8u, 9u})
        ground->AddPartyOwner(member, 0);
    const std::vector<std::uint8_t> appear = ground->BuildAppear(NM_ITEM_GROUND_SIGHT);
    ASSERT_EQ(appear.size(), 108u);
    const auto head = SentRecord<MsgItemAppear>(appear);
    EXPECT_EQ(head.head.protocol, NM_ITEM_GROUND_SIGHT);
    EXPECT_EQ(head.ownerId, 7u);
    EXPECT_EQ(head.ownerLeft, 30000u);
    EXPECT_EQ(head.partyLeft, 60000u);
    EXPECT_EQ(head.grade, 6);
    EXPECT_EQ(head.objectId, 500u);
    EXPECT_EQ(head.partyCount, 3);
    // Members are four bytes each after the head, so offset 8 is the third. Offset 12 lies past
    // the three listed and still reads as zero: the record keeps room for members that are not
    // there.
    EXPECT_EQ(SentRecord<std::uint32_t>(appear, sizeof(head) + 8), 9u);
    EXPECT_EQ(SentRecord<std::uint32_t>(appear, sizeof(head) + 12), 0u);
}

// Each refused case has exactly one reason to fail, so the expected result names the check that
// stopped it. The party list, where there is one, holds only member 8; its flag decides whether
// character 7 is let in all the same.
TEST_F(GroundItemTest, CheckPickRefusesInOrderAndLocksForThePicker)
{
    ground->AddContent(POTION, 5);
    // The reach counts the picker's own radius and includes its end: exactly at it the pick
    // succeeds, one unit further it is TooFar.
    const float reach = picker->GetObjectRadius() + ITEM_PICK_RANGE;
    struct Case
    {
        const char* name;
        bool lockedByOther;
        bool owner;
        std::uint8_t partyFlag; // the picker is not in the party list; 2: no party list
        float distance;
        eItemPickResult expected;
    };
    const Case cases[] = {
        {"locked", true, true, 2, 0.0f, eItemPickResult::Picking},
        {"another's loot", false, false, 2, 0.0f, eItemPickResult::NotOwner},
        {"another party's loot", false, true, 0, 0.0f, eItemPickResult::NotParty},
        {"party flag set", false, true, 1, 0.0f, eItemPickResult::Done},
        {"out of reach", false, true, 2, reach + 1.0f, eItemPickResult::TooFar},
        {"at the reach", false, true, 2, reach, eItemPickResult::Done},
    };
    for (const Case& c : cases)
    {
        cItem item;
        item.Init(600, picker, 0);
        item.AddContent(POTION, 1);
        if (c.lockedByOther)
        {
            // The other player locks the item before an owner is set; afterwards the owner right
            // of character 7 would refuse him.
            ASSERT_EQ(item.CheckPick(*other), eItemPickResult::Done);
        }
        item.SetOwner(c.owner ? 7 : 8);
        if (c.partyFlag != 2)
            item.AddPartyOwner(8, c.partyFlag);
        item.SetPosition(X + c.distance, Y);
        EXPECT_EQ(item.CheckPick(*picker), c.expected) << c.name;
        // The lock comes with Done alone. A refused check must not leave the item locked for the
        // picker.
        EXPECT_EQ(item.IsPickingBy(*picker), c.expected == eItemPickResult::Done) << c.name;
    }
}

// Update returns whether the item stays in the world. The owner's right still holds at exactly
// 30,000 and has lapsed at 30,001, when a stranger's check succeeds and takes the lock.
TEST_F(GroundItemTest, RightsLapseAndTheItemGoesWhenEmptyOrOld)
{
    ground->AddContent(POTION, 5);
    ground->SetOwner(8);
    EXPECT_EQ(ground->CheckPick(*picker), eItemPickResult::NotOwner);
    EXPECT_TRUE(ground->Update(16, 30000));
    EXPECT_EQ(ground->CheckPick(*picker), eItemPickResult::NotOwner);
    EXPECT_TRUE(ground->Update(16, 30001));
    EXPECT_EQ(ground->CheckPick(*picker), eItemPickResult::Done);
    EXPECT_TRUE(ground->ReleasePick());
    // The first release gave up the lock taken by the last check, so there is none left to
    // release.
    EXPECT_FALSE(ground->ReleasePick());
    EXPECT_FALSE(ground->Update(16, 90000)) << "past its delete time";

    cItem emptied;
    emptied.Init(601, picker, 0);
    emptied.AddContent(POTION, 5);
    EXPECT_TRUE(emptied.Update(16, 100));
    emptied.RemoveContent(POTION, 5);
    // With its contents gone the item leaves at the next update, long before its delete time.
    EXPECT_FALSE(emptied.Update(16, 116));
    cItem offGrid;
    // Off the grid, an item that nobody is picking goes at its first update, even with potions in
    // it.
    offGrid.Init(602, picker, 1);
    offGrid.AddContent(POTION, 5);
    EXPECT_FALSE(offGrid.Update(16, 16));
}

// The pick is ended by the item's own Update, which looks at where its picker stands, and not by
// the player's move itself.
TEST_F(GroundItemTest, APickShowsTheContentsAndMovingAwayEndsIt)
{
    ground->AddContent(POTION, 5);
    ground->AddContent(GEM, 2);
    ASSERT_EQ(picker->ItemPick().ItemPickRequest(500), eItemPickResult::Done);
    EXPECT_EQ(picker->States().GetState(), ePLAYER_STATE_ITEMPICK);
    const auto started = SentTo(41, NM_ITEM_PICK_RESULT);
    ASSERT_EQ(started.size(), 1u);
    // An 11-byte head, then 6 bytes per entry: a four-byte id and a two-byte count. The second
    // entry, the gems, therefore starts at byte 17.
    ASSERT_EQ(started[0].size(), 11u + 2 * 6);
    EXPECT_EQ(SentRecord<MsgItemPickStarted>(started[0]).objectId, 500u);
    EXPECT_EQ(SentRecord<ItemContent>(started[0], 17).itemId, GEM);
    EXPECT_EQ(other->ItemPick().ItemPickRequest(500), eItemPickResult::Picking);

    // Still in reach: the lock stays.
    EXPECT_TRUE(ground->Update(16, 16));
    EXPECT_TRUE(ground->IsPickingBy(*picker));
    // 1,000 units is beyond the reach, but the lock is still held until the next Update runs.
    picker->SetPosition(X + 1000.0f, Y);
    EXPECT_TRUE(ground->Update(16, 32));
    EXPECT_FALSE(ground->IsPickingBy(*picker));
    EXPECT_EQ(picker->States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_FALSE(picker->ItemPick().IsPicking());
    const auto ended = SentTo(41, NM_ITEM_PICK_END);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(SentRecord<MsgResult>(ended[0]).result, 0u);
    // The other player is free to pick now, which shows that the lock on the item went together
    // with the picker's state.
    EXPECT_EQ(other->ItemPick().ItemPickRequest(500), eItemPickResult::Done);
}

TEST_F(GroundItemTest, PickRefusals)
{
    ground->AddContent(POTION, 5);
    EXPECT_EQ(picker->ItemPick().ItemPickRequest(501), eItemPickResult::Refused) << "no such item";
    picker->SetPosition(X + 500.0f, Y);
    EXPECT_EQ(picker->ItemPick().ItemPickRequest(500), eItemPickResult::TooFar);
    // Back in reach, so that being dead is the one reason left for the next refusal.
    picker->SetPosition(X, Y);
    picker->States().ChangeState(eOBJECT_STATE_DIE);
    EXPECT_EQ(picker->ItemPick().ItemPickRequest(500), eItemPickResult::Refused) << "dead";
    EXPECT_FALSE(picker->ItemPick().IsPicking());
    EXPECT_EQ(picker->ItemPick().ItemPickConfirm(), eItemGetResult::Refused) << "not picking";
    // A fresh port, so the check below proves that a take without a pick posts nothing.
    Posts none;
    EXPECT_EQ(picker->ItemPick().ItemGet(ITEM_GET_ALL, none), eItemGetResult::Refused) << "not picking";
    EXPECT_FALSE(none.Last<SQL_GAME_PROCESS_ITEM_GET>());
}

// Follows one take from the request to the stored answer. Slot 40 is free and slot 33 has 95
// potions, so the gems take the free slot and 4 potions fill the stack to 99. The first potion
// entry keeps 95 and the second stays at 99.
TEST_F(GroundItemTest, TakingEverythingWithRoomForPartLeavesTheRestOnTheGround)
{
    ground->AddContent(GEM, 10);
    ground->AddContent(POTION, 99);
    ground->AddContent(POTION, 99);
    FillBag(40, 95);
    ASSERT_EQ(picker->ItemPick().ItemPickRequest(500), eItemPickResult::Done);
    // Done means posted, not stored: the units are already off the ground while the answer is
    // awaited, and a second take is refused until it comes.
    ASSERT_EQ(picker->ItemPick().ItemGet(ITEM_GET_ALL, posts), eItemGetResult::Done);
    ASSERT_TRUE(posts.Last<SQL_GAME_PROCESS_ITEM_GET>());
    const sItemGetRecord sent = *posts.Last<SQL_GAME_PROCESS_ITEM_GET>();
    EXPECT_EQ(sent.characterIdx, 7);
    ASSERT_EQ(sent.count, 2u);
    // The gems in the free slot as a new stack; four potions on the stack with room, by its row.
    EXPECT_EQ(sent.items[0].idx, 0);
    EXPECT_EQ(sent.items[0].slot, 40);
    EXPECT_EQ(sent.items[0].count, 10);
    EXPECT_EQ(sent.items[0].itemId, static_cast<std::int32_t>(GEM));
    EXPECT_EQ(sent.items[1].idx, 133);
    EXPECT_EQ(sent.items[1].slot, 33);
    // The record carries the units taken, not the size of the stack they join; the answer below
    // carries the new total.
    EXPECT_EQ(sent.items[1].count, 4);
    EXPECT_EQ(Left(), (std::vector<ItemContent>{{POTION, 95}, {POTION, 99}}));
    const auto left = SentTo(41, NM_ITEM_PICK_LEFT);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].size(), 3u + 2 * 6);
    EXPECT_EQ(picker->ItemPick().ItemGet(ITEM_GET_ALL, posts), eItemGetResult::Refused) << "a take in flight";

    // Plays the database's answer: the new stack receives its row index 700, and the grown stack
    // comes back with its total of 99.
    sItemGetRecord stored = sent;
    stored.items[0].idx = 700;
    stored.items[1].count = 99;
    const ItemGetAnswer answer = picker->ItemPick().Got(stored, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    // One flag per entry: true for the gems, which made a new stack, false for the potions, which
    // joined an old one.
    EXPECT_EQ(answer.added, (std::vector<bool>{true, false}));
    EXPECT_EQ(picker->Inventory().Slot(40)->idx, 700);
    EXPECT_EQ(picker->Inventory().Slot(33)->count, 99);
    // The request has to be counted off again, or the bag would stay busy for later takes.
    EXPECT_EQ(picker->InventoryRequests(), 0u);
    EXPECT_EQ(picker->States().GetState(), ePLAYER_STATE_ITEMPICK) << "the pick goes on";
    // A late repeat is dropped.
    EXPECT_FALSE(picker->ItemPick().Got(stored, 0).applied);

    // The bag is full now: a take finds no room and changes nothing.
    EXPECT_EQ(picker->ItemPick().ItemGet(POTION, posts), eItemGetResult::Refused);
    EXPECT_EQ(Left(), (std::vector<ItemContent>{{POTION, 95}, {POTION, 99}}));
    // Confirming ends the pick by the player's own wish, with potions still on the ground, and
    // frees the lock.
    EXPECT_EQ(picker->ItemPick().ItemPickConfirm(), eItemGetResult::Done);
    EXPECT_EQ(picker->States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_FALSE(ground->IsPickingBy(*picker));
}

// Two ways to fail after the gems have been moved: the post is refused at once, or the database
// answers with an error later. Both must leave slot 33 empty and the contents in their old order.
TEST_F(GroundItemTest, ATakeThatFailsPutsTheBagAndTheGroundBack)
{
    ground->AddContent(GEM, 7);
    ground->AddContent(POTION, 3);
    ASSERT_EQ(picker->ItemPick().ItemPickRequest(500), eItemPickResult::Done);
    EXPECT_EQ(picker->ItemPick().ItemGet(UNKNOWN, posts), eItemGetResult::Refused) << "not among the contents";
    EXPECT_FALSE(posts.Last<SQL_GAME_PROCESS_ITEM_GET>());
    posts.go = false;
    EXPECT_EQ(picker->ItemPick().ItemGet(GEM, posts), eItemGetResult::Refused) << "not posted";
    EXPECT_FALSE(picker->Inventory().IsUsed(33));
    EXPECT_EQ(Left(), (std::vector<ItemContent>{{GEM, 7}, {POTION, 3}}));

    posts.go = true;
    ASSERT_EQ(picker->ItemPick().ItemGet(GEM, posts), eItemGetResult::Done);
    EXPECT_EQ(Left(), (std::vector<ItemContent>{{POTION, 3}}));
    // A result other than 0 is a failure. The answer still counts as applied, since it closes the
    // open request, and fault reports that the take was undone.
    const ItemGetAnswer answer = picker->ItemPick().Got(*posts.Last<SQL_GAME_PROCESS_ITEM_GET>(), 1);
    ASSERT_TRUE(answer.applied);
    EXPECT_TRUE(answer.fault);
    EXPECT_FALSE(picker->Inventory().IsUsed(33));
    // The gems return to the entry they left free, so they stand before the potions again.
    EXPECT_EQ(Left(), (std::vector<ItemContent>{{GEM, 7}, {POTION, 3}}));
    EXPECT_EQ(picker->InventoryRequests(), 0u);
}

// The giver picks and asks, but the receiver's bag is filled and the receiver handles the answer.
// Refusals come first, and each is cleared before the next step, so one pick serves the whole
// test.
TEST_F(GroundItemTest, AHandOverFillsTheReceiversBagAndLeavesWhatFoundNoRoomOnTheGround)
{
    ground->AddContent(POTION, 99);
    ASSERT_EQ(picker->ItemPick().ItemPickRequest(500), eItemPickResult::Done);
    EXPECT_EQ(picker->ItemPick().ItemGetPartyGive(8, POTION, posts), eItemGiveResult::Rule) << "rule 0";
    parties.FindParty(500)->SetItemRule(5);
    EXPECT_EQ(picker->ItemPick().ItemGetPartyGive(9, POTION, posts), eItemGiveResult::NoReceiver);
    EXPECT_EQ(picker->ItemPick().ItemGetPartyGive(8, GEM, posts), eItemGiveResult::Refused) << "not among the contents";
    other->Character().SetLoginPosition(2, X, Y);
    EXPECT_EQ(picker->ItemPick().ItemGetPartyGive(8, POTION, posts), eItemGiveResult::OtherMap);
    other->Character().SetLoginPosition(1, X, Y);

    // Room for 30 potions on the receiver's stack of 69, none elsewhere.
    FillBag(0, 69, other);
    // Of 99 potions 30 fit, since 69 + 30 = 99, so 69 stay on the ground. They equal the
    // receiver's old stack by coincidence of the numbers.
    ASSERT_EQ(picker->ItemPick().ItemGetPartyGive(8, POTION, posts), eItemGiveResult::Done);
    ASSERT_TRUE(posts.Last<SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE>());
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE>()->giverIdx, 7);
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE>()->characterIdx, 8);
    ASSERT_EQ(posts.Last<SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE>()->count, 1u);
    // Row 133 is the receiver's stack in slot 33, not one of the giver's.
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE>()->items[0].idx, 133);
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE>()->items[0].count, 30);
    EXPECT_EQ(Left(), (std::vector<ItemContent>{{POTION, 69}}));
    EXPECT_EQ(SentTo(41, NM_ITEM_PICK_LEFT).size(), 1u);
    EXPECT_EQ(picker->ItemPick().ItemGetPartyGive(8, POTION, posts), eItemGiveResult::Refused)
        << "the receiver is busy";

    sItemGetPartyGiveRecord stored = *posts.Last<SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE>();
    stored.items[0].count = 99;
    // The answer goes to Received on the receiver, who has the open request; the giver has none to
    // close.
    const ItemGetAnswer answer = other->ItemPick().Received(stored, 0);
    ASSERT_TRUE(answer.applied);
    EXPECT_FALSE(answer.fault);
    EXPECT_EQ(other->Inventory().Slot(33)->count, 99);
    EXPECT_EQ(other->InventoryRequests(), 0u);
    EXPECT_EQ(picker->InventoryRequests(), 0u);
    // The receiver's bag is full now.
    EXPECT_EQ(picker->ItemPick().ItemGetPartyGive(8, POTION, posts), eItemGiveResult::NoRoom);
    EXPECT_EQ(Left(), (std::vector<ItemContent>{{POTION, 69}}));
}

// Loot is listed first and becomes an item when the pick starts. Argument 0 drops the list without
// making an item, 1 turns it into an item that its gatherer has already locked.
TEST_F(GroundItemTest, GatheredLootBecomesAnOwnGroundItemPickedAtOnce)
{
    EXPECT_EQ(picker->ItemPick().ItemGetAutoPush(UNKNOWN, 3), 0);
    EXPECT_EQ(picker->ItemPick().ItemGetAutoPush(GEM, 25), 10) << "cut to the stack limit";
    picker->ItemPick().ItemPickStart(0);
    EXPECT_FALSE(picker->ItemPick().IsPicking()) << "nothing given: no item, the list emptied";

    // Thirty pushes succeed only if the earlier gems are gone from the list; a gem left over would
    // let just 29 in.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(picker->ItemPick().ItemGetAutoPush(POTION, 1), 1) << i;
    EXPECT_EQ(picker->ItemPick().ItemGetAutoPush(POTION, 1), 0) << "30 listed";
    picker->ItemPick().ItemPickStart(1);
    ASSERT_TRUE(picker->ItemPick().IsPicking());
    EXPECT_EQ(picker->States().GetState(), ePLAYER_STATE_ITEMPICK);
    // The loot has an object id of its own, so it is looked up through the id the pick remembers.
    cItem* loot = objects.GetItem(picker->ItemPick().GetPickedId());
    ASSERT_NE(loot, nullptr);
    EXPECT_TRUE(loot->IsOffGrid());
    EXPECT_TRUE(loot->IsPickingBy(*picker));
    EXPECT_FALSE(loot->IsOwner(*other));
    EXPECT_EQ(loot->GetContentCount(), 30);
    const auto gathered = SentTo(41, NM_ITEM_GATHERED);
    ASSERT_EQ(gathered.size(), 1u);
    EXPECT_EQ(gathered[0].size(), 11u + 30 * 6);
    EXPECT_EQ(SentRecord<MsgItemGathered>(gathered[0]).count, 30);
}

// Stones in the warehouse count toward the limit of 12, and an entry is taken whole or not at all.
// With none held, ten are taken and five more would make 15, so they stay rather than being cut to
// two.
TEST_F(GroundItemTest, AnEntryPastThePossessionLimitStaysOnTheGroundWhole)
{
    const struct
    {
        const char* name;
        std::int16_t stonesHeld; // in the warehouse
        std::uint32_t asked;
        eItemGetResult result;
        std::vector<ItemContent> left;
    } cases[] = {
        {"ten to none held, five more stay", 0, ITEM_GET_ALL, eItemGetResult::Done, {{STONE, 5}}},
        // Ten stay; the five taken leave the first entry that holds five.
        {"ten to three held stay, five taken", 3, ITEM_GET_ALL, eItemGetResult::Done, {{STONE, 5}, {STONE, 5}}},
        {"the asked stone at the limit", 12, STONE, eItemGetResult::Refused, {{STONE, 10}, {STONE, 5}, {POTION, 3}}},
    };
    // One pick covers all the cases: a take, whether refused or undone, does not end it.
    ASSERT_EQ(picker->ItemPick().ItemPickRequest(500), eItemPickResult::Done);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Contents({{STONE, 10}, {STONE, 5}, {POTION, 3}});
        Held(picker, inventory::WAREHOUSE_FIRST, STONE, c.stonesHeld);
        Posts sent;
        EXPECT_EQ(picker->ItemPick().ItemGet(c.asked, sent), c.result);
        EXPECT_EQ(Left(), c.left);
        // The database refuses the take: the bag and the ground as they were.
        if (c.result == eItemGetResult::Done)
        {
            // The failed answer also closes the request and empties the bag slots, so the next
            // case starts with the same bag.
            EXPECT_TRUE(picker->ItemPick().Got(*sent.Last<SQL_GAME_PROCESS_ITEM_GET>(), 1).fault);
        }
    }
}

// Nine stones weigh 9 x 40 = 360. On top of an anvil and a stone, 140, they reach 500 exactly and
// are refused; on the anvil alone they make 460 and pass. The possession limit is inclusive
// instead: 9 + 3 = 12 passes, 9 + 4 = 13 does not.
TEST_F(GroundItemTest, AHandOverPastTheReceiversPossessionOrWeightLimitIsRefused)
{
    ASSERT_FLOAT_EQ(other->Combat().Status().Attribute(ATTR_CARRY_LIMIT), 500.0f);
    parties.FindParty(500)->SetItemRule(5);
    ASSERT_EQ(picker->ItemPick().ItemPickRequest(500), eItemPickResult::Done);
    const struct
    {
        const char* name;
        std::int16_t anvils, stonesInBag, stonesInWarehouse;
        eItemGiveResult result;
    } cases[] = {
        {"nine stones to four held", 0, 0, 4, eItemGiveResult::OverLimit},
        {"nine stones to three held: twelve", 0, 0, 3, eItemGiveResult::Done},
        {"360 onto 140 reaches 500", 1, 1, 0, eItemGiveResult::Overweight},
        {"360 onto 100 stays below", 1, 0, 0, eItemGiveResult::Done},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Contents({{STONE, 9}});
        Held(other, 34, ANVIL, c.anvils);
        Held(other, 35, STONE, c.stonesInBag);
        Held(other, inventory::WAREHOUSE_FIRST, STONE, c.stonesInWarehouse);
        Posts sent;
        EXPECT_EQ(picker->ItemPick().ItemGetPartyGive(8, STONE, sent), c.result);
        // A refused hand-over must not have posted a record.
        EXPECT_EQ(sent.Last<SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE>().has_value(), c.result == eItemGiveResult::Done);
        if (c.result == eItemGiveResult::Done)
        {
            // Answering with a failure takes the stones out of the receiver's bag again, so nine
            // lie on the ground after accepted and refused cases alike.
            EXPECT_TRUE(other->ItemPick().Received(*sent.Last<SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE>(), 1).fault);
        }
        EXPECT_EQ(Left(), (std::vector<ItemContent>{{STONE, 9}}));
    }
}
