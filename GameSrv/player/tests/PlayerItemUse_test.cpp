// A bag item used by its kind: the refusals keep the item and post nothing; a use takes one unit and posts it, and
// an expansion's new sizes go only after the use went.
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/ItemSummonRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/MapChangeItems.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "common/FileSystem.h"
#include "GameSrv/protocol/ItemUseProtocol.h"

namespace
{
// The values are definition row numbers, and the item number is 9000 plus the value. SetUp's kinds
// table is in the same order, so a new entry must be added in both places and DEFINES raised with
// it.
enum Define : std::uint32_t
{
    BAG_EXPANSION = 1,   // 12/0
    WEAR_EXPANSION = 2,  // 12/1
    EXP_RECOVERY = 3,    // 3/6
    UNUSABLE = 4,        // 3/2
    CARD = 5,            // 7/0: no use
    GROUP_SUMMON = 6,    // 3/13 with group 7 in its ability row
    WAREHOUSE_PAPER = 7, // 12/8: used up
    MAILBOX_PAPER = 8,   // 12/7
    LASTING_PAPER = 9,   // 12/9: kept
    FACE_ITEM = 10,      // 12/13
    SKILL_RESET = 11,    // 3/5
    MAP_CHANGE = 12,     // 4/6 for skill 300
    CASH_MOVE = 13,      // 3/8 for skill 300
    VEHICLE = 14,        // 4/7 for skill 300
    AGENT_PAPER = 15,    // 12/6
    OUTLOOK_ITEM = 16,   // 12/12
    FIRST_VARIANT_ARMOUR = 17,  // 2/0 for class variant 0 only
    SECOND_VARIANT_ARMOUR = 18, // 2/0 for class variant 1 only
    EITHER_VARIANT_ARMOUR = 19, // 2/0 for either variant
    DEFINES = 19,
};

// A bag slot inside the first bag size, so it is open at the sizes the tests use.
constexpr std::uint16_t SLOT = 40;

using Posts = cRecordingPort;

// The codes posted, in order.
std::vector<std::uint32_t> Codes(const cRecordingPort& posts)
{
    std::vector<std::uint32_t> codes;
    for (const cRecordingPort::Posted& post : posts.posted)
        codes.push_back(post.code);
    return codes;
}

class PlayerItemUse : public PlayerOnGridTest
{
protected:
    void SetUp() override
    {
        PlayerOnGridTest::SetUp();
        // Entry i belongs to the definition with value i + 1; type and subtype decide what the
        // item does when used.
        const std::pair<std::int8_t, std::int8_t> kinds[] = {{12, 0}, {12, 1}, {3, 6}, {3, 2}, {7, 0}, {3, 13},
                                                            {12, 8}, {12, 7}, {12, 9}, {12, 13}, {3, 5},
                                                            {4, 6},  {3, 8},  {4, 7},  {12, 6}, {12, 12},
                                                            {2, 0},  {2, 0},  {2, 0}};
        ASSERT_TRUE(items.AllocItemDefine(DEFINES));
        for (std::uint32_t i = 0; i < DEFINES; ++i)
        {
            ItemDefineRow row{};
            row.mIdx = i + 1;
            row.mItemId = 9000 + i + 1;
            row.mType = kinds[i].first;
            row.mSubType = kinds[i].second;
            row.mStackLimit = 10;
            // Ability row 1 goes to the group summon and row 2 to the definitions MAP_CHANGE to
            // VEHICLE, 12 to 14; the rest have 0, no ability row.
            row.mAbilityIdx = i + 1 == GROUP_SUMMON ? 1 : i + 1 >= MAP_CHANGE && i + 1 <= VEHICLE ? 2 : 0;
            // Gives the three armours limit rows 1 to 3: for value 17 i is 16, and 16 + 2 - 17 =
            // 1. The other definitions get 0, which ties them to nothing.
            row.mLimitIdx = i + 1 >= FIRST_VARIANT_ARMOUR ? i + 2 - FIRST_VARIANT_ARMOUR : 0;
            ASSERT_TRUE(items.InsertItemDefine(row));
        }
        // The armours' limit rows 1 to 3: class variant 0, 1 and 2 (either).
        ASSERT_TRUE(items.AllocItemLimit(3));
        for (std::int8_t variant = 0; variant < 3; ++variant)
        {
            ItemLimitRow limit{};
            limit.mIdx = static_cast<std::uint32_t>(variant + 1);
            limit.mValue8 = 3;
            limit.mValue9 = variant;
            ASSERT_TRUE(items.InsertItemLimit(limit));
        }
        ASSERT_TRUE(items.AllocItemAbility(2));
        ItemAbilityRow summon{};
        summon.mIdx = 1;
        summon.mValue4 = 7;
        ASSERT_TRUE(items.InsertItemAbility(summon));
        ItemAbilityRow travel{};
        travel.mIdx = 2;
        // The skill for which the travel items are made; asking with 301 finds no item.
        travel.mValue4 = 300;
        ASSERT_TRUE(items.InsertItemAbility(travel));
        Sizes(inventory::BAG_END_FIRST, inventory::WEAR_END_FIRST);
    }
    // Reads the whole progress row, changes the ends and writes it back, so other values such as
    // the stored experience survive a resize.
    void Sizes(std::uint16_t bagEnd, std::uint16_t wearEnd)
    {
        PlayerProgress progress = player.Character().GetProgress();
        progress.backEnd = bagEnd;
        progress.wearEnd = wearEnd;
        progress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        player.Character().SetProgress(progress);
    }
    // A stored stack of the define in the use's slot.
    void Hold(Define define, std::int16_t count)
    {
        // An occupied slot makes Put fail, so tests that hold several items in turn reset the
        // inventory in between.
        std::int32_t placed = 0;
        TB_INVENTORY* record = player.Inventory().Put(*items.GetItemDefine(define), SLOT, count, placed);
        ASSERT_NE(record, nullptr);
        // The number the database would have given; the posts and the item checks are expected to
        // carry this 500.
        record->idx = 500;
    }
    std::uint32_t Use(Posts& posts) { return player.ItemUse().InventoryUse(1, player.GetObjectId(), SLOT, posts); }
    // Reads the record itself, so a slot whose stack has just been used up reads 0.
    std::int16_t CountHeld() const { return player.Inventory().Records()[SLOT].count; }

    cItemManager items;
};

// Deadlines far to either side of the present, so the outcome does not hang on the day the tests
// run.
constexpr TIMESTAMP_STRUCT LONG_AGO{2001, 1, 1, 0, 0, 0, 0};
constexpr TIMESTAMP_STRUCT FAR_AHEAD{2200, 1, 1, 0, 0, 0, 0};
} // namespace

TEST_F(PlayerItemUse, ARefusedUseAnswersItsCodeKeepsTheItemAndPostsNothing)
{
    struct Case
    {
        const char* name;
        Define define;
        std::uint16_t bagEnd;
        std::uint32_t storedExp;
        TIMESTAMP_STRUCT deadline;
        std::int8_t seal;
        std::uint32_t pending;
        // The code expected while the rest of the row differs from a good use in the one point its
        // name tells.
        eItemUseResult expected;
    } cases[] = {
        {"a bag at its largest", BAG_EXPANSION, inventory::BAG_LAST, 0, FAR_AHEAD, 0, 0, eItemUseResult::LargestSize},
        {"a bag off the steps", BAG_EXPANSION, 60, 0, FAR_AHEAD, 0, 0, eItemUseResult::Refused},
        {"experience after its deadline", EXP_RECOVERY, 57, 500, LONG_AGO, 0, 0, eItemUseResult::NoStoredExp},
        {"no stored experience", EXP_RECOVERY, 57, 0, FAR_AHEAD, 0, 0, eItemUseResult::NoStoredExp},
        {"a consumable that is not used", UNUSABLE, 57, 0, FAR_AHEAD, 0, 0, eItemUseResult::Refused},
        {"a kind without a use", CARD, 57, 0, FAR_AHEAD, 0, 0, eItemUseResult::Refused},
        {"a group summon on map 1", GROUP_SUMMON, 57, 0, FAR_AHEAD, 0, 0, eItemUseResult::FirstMapGroupSummon},
        {"sealed", BAG_EXPANSION, 57, 0, FAR_AHEAD, 2, 0, eItemUseResult::Sealed},
        {"another request in flight", BAG_EXPANSION, 57, 0, FAR_AHEAD, 0, 1u << 4, eItemUseResult::Pending},
    };
    for (const Case& c : cases)
    {
        // Empties the slot for this case's item, as Put refuses an occupied one.
        player.Inventory().Reset();
        Sizes(c.bagEnd, inventory::WEAR_END_FIRST);
        // Read after Sizes, so that writing the row back keeps the bag end just set.
        PlayerProgress progress = player.Character().GetProgress();
        progress.storedExp = c.storedExp;
        player.Character().SetProgress(progress);
        player.Death().SetStoredExpDeadline(c.deadline);
        Hold(c.define, 2);
        // A value other than 0 here seals the item; this test tries 2 and the summon test 1.
        player.Inventory().Slot(SLOT)->value41 = c.seal;
        player.InventoryRequests() = c.pending;
        Posts posts;
        EXPECT_EQ(Use(posts), static_cast<std::uint32_t>(c.expected)) << c.name;
        // Two units were held, so a unit taken too early and not returned would show as 1.
        EXPECT_EQ(CountHeld(), 2) << c.name;
        EXPECT_TRUE(posts.posted.empty()) << c.name;
        EXPECT_EQ(player.Character().GetProgress().backEnd, c.bagEnd) << c.name;
        // The bits live on the player and outlast the loop's round, so they are cleared by hand.
        player.InventoryRequests() = 0;
    }
}

TEST_F(PlayerItemUse, AnExpansionPostsItsUseThenTheNextSizeWhichGrowsTheBagOnceStored)
{
    // From 82 the next bag size is 107; the size goes to the database first and reaches the player
    // with its answer.
    Sizes(82, inventory::WEAR_END_FIRST);
    Hold(BAG_EXPANSION, 1);
    Posts posts;
    ASSERT_EQ(Use(posts), 0u);
    // The use has to come first: the new size may go only when the item has been paid for it.
    EXPECT_EQ(Codes(posts),
              (std::vector<std::uint32_t>{SQL_GAME_PROCESS_INVENTORY_USE, SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE}));
    ASSERT_TRUE(posts.Last<SQL_GAME_PROCESS_INVENTORY_USE>() && posts.Last<SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE>());
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_INVENTORY_USE>()->idx, 500);
    // The last unit is gone from the record at once, while the slot stays taken until the answer.
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_INVENTORY_USE>()->count, 0);
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE>()->characterIdx, 7);
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE>()->bagEnd, 107);
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE>()->wearEnd, inventory::WEAR_END_FIRST);
    EXPECT_EQ(CountHeld(), 0);
    // Another use waits for both answers.
    EXPECT_EQ(Use(posts), static_cast<std::uint32_t>(eItemUseResult::Pending));

    // The answer is made from the posted record itself, so its number and slot match what is in
    // flight.
    TB_INVENTORY stored = *posts.Last<SQL_GAME_PROCESS_INVENTORY_USE>();
    stored.useMark = 1;
    bool answered = false;
    EXPECT_FALSE(player.ItemUse().CbInventoryUse(stored, 0, answered).has_value());
    EXPECT_TRUE(answered);
    // The answer for a stack at 0 frees the slot, not the use itself.
    EXPECT_FALSE(player.Inventory().IsUsed(SLOT));
    // The use is answered but the size is not, and that alone still blocks another request.
    EXPECT_EQ(Use(posts), static_cast<std::uint32_t>(eItemUseResult::Pending));
    // The size is taken from the record in the answer; up to here the bag still ended at 82.
    player.ItemUse().CbInvenSize(*posts.Last<SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE>(), true);
    EXPECT_EQ(player.Character().GetProgress().backEnd, 107);
    EXPECT_TRUE(player.Inventory().Caps().IsBagIndex(107));
    // A repeated answer finds nothing in flight.
    EXPECT_FALSE(player.ItemUse().CbInventoryUse(stored, 0, answered).has_value());
    EXPECT_FALSE(answered);
}

TEST_F(PlayerItemUse, AUseThatDoesNotGoGrowsNothingAndAFailedAnswerPutsTheUnitBack)
{
    Sizes(57, 11);
    player.Inventory().Reset();
    Hold(WEAR_EXPANSION, 3);
    Posts refused;
    // The port refuses the post, so the use fails after its checks.
    refused.go = false;
    EXPECT_EQ(Use(refused), static_cast<std::uint32_t>(eItemUseResult::Refused));
    EXPECT_TRUE(refused.posted.empty());
    // Whatever the use took before posting is back: the stack is whole and nothing is on its way.
    EXPECT_EQ(CountHeld(), 3);

    Posts posts;
    ASSERT_EQ(Use(posts), 0u);
    ASSERT_TRUE(posts.Last<SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE>());
    // A wear expansion opens one more slot, from 11 to 12, unlike the bag's steps of 25.
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE>()->wearEnd, 12);
    EXPECT_EQ(CountHeld(), 2);
    bool answered = false;
    // A database error of 5 comes back as a fault for the caller to handle, and the unit taken at
    // the use returns, from 2 to 3.
    const PlayerResult fault =
        player.ItemUse().CbInventoryUse(*posts.Last<SQL_GAME_PROCESS_INVENTORY_USE>(), 5, answered);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->kind, ResultFault::Kind::RequestError);
    EXPECT_EQ(CountHeld(), 3);
    // The size request is answered on its own; a failed one leaves the wear end at 11.
    player.ItemUse().CbInvenSize(*posts.Last<SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE>(), false);
    EXPECT_EQ(player.Character().GetProgress().wearEnd, 11);
}

TEST_F(PlayerItemUse, StoredExperienceComesBackOnceWithTheUsePostedAndTheStackLosesOneUnit)
{
    PlayerProgress progress = player.Character().GetProgress();
    progress.storedExp = 500;
    player.Character().SetProgress(progress);
    player.Death().SetStoredExpDeadline(FAR_AHEAD);
    Hold(EXP_RECOVERY, 2);
    Posts refused;
    refused.go = false;
    EXPECT_EQ(Use(refused), static_cast<std::uint32_t>(eItemUseResult::Refused));
    // The experience is given back only with a use that was posted, so a refused post leaves both
    // the 500 and the item.
    EXPECT_EQ(player.Experience().GetStoredExp(), 500u);
    EXPECT_EQ(CountHeld(), 2);
    Posts posts;
    ASSERT_EQ(Use(posts), 0u);
    // Emptied at the use and not at the answer, which is why the same 500 cannot be recovered
    // twice.
    EXPECT_EQ(player.Experience().GetStoredExp(), 0u);
    EXPECT_EQ(Codes(posts), (std::vector<std::uint32_t>{SQL_GAME_PROCESS_INVENTORY_USE}));
    ASSERT_TRUE(posts.Last<SQL_GAME_PROCESS_INVENTORY_USE>());
    // The post carries the count left, 2 - 1, not the number of units used.
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_INVENTORY_USE>()->count, 1);
    TB_INVENTORY stored = *posts.Last<SQL_GAME_PROCESS_INVENTORY_USE>();
    bool answered = false;
    EXPECT_FALSE(player.ItemUse().CbInventoryUse(stored, 0, answered).has_value());
    EXPECT_TRUE(answered);
    EXPECT_EQ(CountHeld(), 1);
    // NoStoredExp and not Pending: the answer has ended the request, and the empty store is what
    // stops the second use.
    EXPECT_EQ(Use(posts), static_cast<std::uint32_t>(eItemUseResult::NoStoredExp));
}

TEST_F(PlayerItemUse, AWarehouseSummonChecksItsItemAndTheCharacter)
{
    struct Case
    {
        const char* name;
        Define define;
        std::int8_t seal;
        // Whether some service stands open already, and below it whether the item password is
        // shut; both belong to the character, not to the item.
        bool summoned;
        bool locked;
        eItemSummonResult expected;
    } cases[] = {
        {"a mailbox's item", MAILBOX_PAPER, 0, false, false, eItemSummonResult::Refused},
        {"no summoning item", BAG_EXPANSION, 0, false, false, eItemSummonResult::Refused},
        {"sealed", WAREHOUSE_PAPER, 1, false, false, eItemSummonResult::Sealed},
        {"a service summoned already", WAREHOUSE_PAPER, 0, true, false, eItemSummonResult::Refused},
        {"the item password shut", WAREHOUSE_PAPER, 0, false, true, eItemSummonResult::Locked},
    };
    for (const Case& c : cases)
    {
        player.Inventory().Reset();
        Hold(c.define, 2);
        player.Inventory().Slot(SLOT)->value41 = c.seal;
        if (c.summoned)
            player.States().SetSummonedService(eSummonedService::Mailbox);
        else
            player.States().SetStopState(eSTOP_NONE);
        PlayerProgress progress = player.Character().GetProgress();
        // Bit 1 of the options shuts the item password; the other cases write 0 to open it again.
        progress.optionBits = c.locked ? 1 : 0;
        player.Character().SetProgress(progress);
        Posts posts;
        EXPECT_EQ(player.ItemUse().ItemSummon(eSummonedService::Warehouse, SLOT, posts),
                  static_cast<std::uint32_t>(c.expected))
            << c.name;
        EXPECT_TRUE(posts.posted.empty()) << c.name;
        EXPECT_EQ(CountHeld(), 2) << c.name;
    }
}

TEST_F(PlayerItemUse, ALastingSummonAnswersOneAndKeepsTheItemAUsedOneOpensOnItsAnswer)
{
    Hold(LASTING_PAPER, 1);
    Posts posts;
    // Kept is a success of its own: the item is not used up, so there is no database answer to
    // wait for and the service opens within the call.
    EXPECT_EQ(player.ItemUse().ItemSummon(eSummonedService::Warehouse, SLOT, posts),
              static_cast<std::uint32_t>(eItemSummonResult::Kept));
    EXPECT_TRUE(posts.posted.empty()) << "the warehouse needs no list";
    EXPECT_EQ(CountHeld(), 1);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_STOP);
    EXPECT_EQ(player.States().GetSummonedService(), eSummonedService::Warehouse);

    // Undoes the first summon, since an open service would refuse the second.
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_IDLE));
    player.States().SetStopState(eSTOP_NONE);
    player.Inventory().Reset();
    Hold(WAREHOUSE_PAPER, 1);
    Posts used;
    ASSERT_EQ(player.ItemUse().ItemSummon(eSummonedService::Warehouse, SLOT, used), 0u);
    EXPECT_EQ(Codes(used), (std::vector<std::uint32_t>{SQL_GAME_PROCESS_ITEM_SUMMON_WAREHOUSE}));
    // An item that is used up opens nothing yet; the service waits for the database's word.
    EXPECT_EQ(player.States().GetSummonedService(), eSummonedService::None);
    TB_INVENTORY stored = used.Last<SQL_GAME_PROCESS_ITEM_SUMMON_WAREHOUSE>()->item;
    stored.useMark = 1;
    // Filled by the answer with the item as the client should now see it, here number 500 with 0
    // units left.
    ItemWireRecord wire{};
    bool answered = false;
    bool opened = false;
    EXPECT_FALSE(
        player.ItemUse().CbItemSummon(eSummonedService::Warehouse, stored, 0, wire, answered, opened).has_value());
    // answered says that a request was in flight for this answer, opened that the service stands
    // open now.
    EXPECT_TRUE(answered && opened);
    EXPECT_EQ(wire.idx, 500);
    EXPECT_EQ(wire.count, 0);
    // The used-up stack leaves its slot with the answer.
    EXPECT_FALSE(player.Inventory().IsUsed(SLOT));
    EXPECT_EQ(player.States().GetSummonedService(), eSummonedService::Warehouse);
}

TEST_F(PlayerItemUse, AFaceChangeToTheCurrentFaceAnswersFourAndANewFaceTakesTheItemsUnit)
{
    // In the calls below 3 and 4 are the hair's values and 21 the face.
    player.Character().SetAppearance(3, 4, 21);
    Hold(FACE_ITEM, 2);
    Posts posts;
    EXPECT_EQ(player.Looks().CharacterFaceChange(SLOT, 21, posts), 4u);
    // The comparison with the current look comes before the check of the item: the same call shape
    // with new hair values answers 1 at the end, because the item is a face item.
    EXPECT_EQ(player.Looks().CharacterHairChange(SLOT, 3, 4, posts), 4u);
    // Both refusals above answered without a post, so this is the first and only code recorded.
    EXPECT_EQ(player.Looks().CharacterFaceChange(SLOT, 22, posts), 0u);
    EXPECT_EQ(Codes(posts), (std::vector<std::uint32_t>{SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE}));
    ASSERT_TRUE(posts.Last<SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE>());
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE>()->kind, 2);
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE>()->face, 22);
    EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE>()->item.count, 1);
    EXPECT_EQ(CountHeld(), 1);
    // A second change waits for the first's answer.
    EXPECT_EQ(player.Looks().CharacterFaceChange(SLOT, 23, posts), 2u);
    // The face item opens no hair change.
    sCharacterOutlookRecord stored = *posts.Last<SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE>();
    // The answer writes the new face into the character's record and frees him for the next
    // request.
    EXPECT_FALSE(player.Resets().CbCharacterFaceChange(nullptr, stored, 0).has_value());
    EXPECT_EQ(player.Character().GetCharacterRecord().face, 22u);
    EXPECT_EQ(player.Looks().CharacterHairChange(SLOT, 5, 6, posts), 1u);
}

TEST_F(PlayerItemUse, AnOutlookChangeIsRefusedWhileARunningQuestAsksForAClassVariant)
{
    namespace fs = std::filesystem;
    // The process number keeps runs at the same time out of each other's directory.
    const fs::path root = fs::temp_directory_path() / ("nyra_outlook_" + std::to_string(::getpid()));
    fs::create_directories(root / "Script" / "Resource");
    std::ofstream(root / "Script" / "Resource" / "List_Quest.txt") << "questlist { \"Quests.txt\" }";
    std::ofstream(root / "Script" / "Resource" / "NpcQuestList.txt") << "";
    // The two quests differ only in the trigger of quest 2, so the trigger must be what refuses
    // the change.
    std::ofstream(root / "Script" / "Resource" / "Quests.txt")
        << "quest 1 { description 1 2 takenpc 5 duty { hunt 7 1 } }\n"
           "quest 2 { description 1 2 takenpc 5 duty { hunt 7 1 } trigger TE_GENDER ( 0 ) }\n";
    // The scripts are found by paths relative to the working directory, so it is switched for the
    // load. It is restored and the files removed before the assertion, so a failed load leaves
    // neither behind.
    const fs::path previous = fs::current_path();
    fs::current_path(root);
    cFileSystem files;
    cQuestScript script;
    cQuestManager quests;
    // The quest script is read first; if that fails the manager is not started.
    const bool loaded = script.Init() && quests.Init();
    fs::current_path(previous);
    fs::remove_all(root);
    ASSERT_TRUE(loaded) << quests.GetLoadError();

    player.Character().SetAppearance(3, 4, 21);
    Hold(OUTLOOK_ITEM, 2);
    // A reference to the player's own quest slot, so changing questIdx below swaps the running
    // quest in place.
    QuestProgressRow& held = player.Quests().Slot(0);
    held.questKey = 70;
    held.questIdx = 2;
    Posts posts;
    // The last three values equal his present look, so the change asked for lies in the first
    // value alone.
    const LooksChange looks{1, 3, 4, 21};
    EXPECT_EQ(player.Looks().CharacterOutlookChange(SLOT, looks, posts), 5u) << "quest 2 asks for a variant";
    EXPECT_TRUE(posts.posted.empty());
    held.questIdx = 1;
    // With quest 1 running, the same item and the same wish go through.
    EXPECT_EQ(player.Looks().CharacterOutlookChange(SLOT, looks, posts), 0u);
    EXPECT_EQ(Codes(posts), (std::vector<std::uint32_t>{SQL_GAME_PROCESS_CHARACTER_OUTLOOK_CHANGE}));
}

TEST_F(PlayerItemUse, AnOutlookChangeIsRefusedWhileAWornItemFitsOneClassVariantOnly)
{
    player.Character().SetAppearance(3, 4, 21);
    Hold(OUTLOOK_ITEM, 2);
    const LooksChange looks{1, 3, 4, 21};
    // Puts an item straight into a slot without the checks of a real equip, so the test can choose
    // what he wears.
    const auto wear = [&](std::uint16_t slot, Define define) {
        std::int32_t placed = 0;
        return player.Inventory().Put(*items.GetItemDefine(define), slot, 1, placed) != nullptr;
    };
    Posts posts;
    // Both single variants are tried, so the refusal cannot depend on which one he has now.
    for (const Define bound : {FIRST_VARIANT_ARMOUR, SECOND_VARIANT_ARMOUR})
    {
        // Put needs an empty slot, which is why the armour is wiped at the end of the round.
        ASSERT_TRUE(wear(inventory::EQUIP_LAST, bound));
        EXPECT_EQ(player.Looks().CharacterOutlookChange(SLOT, looks, posts), 4u) << bound;
        *player.Inventory().Slot(inventory::EQUIP_LAST) = TB_INVENTORY{};
    }
    EXPECT_TRUE(posts.posted.empty());
    EXPECT_EQ(CountHeld(), 2) << "a refusal keeps the item";
    // An item for either variant and one without a limit row bind nothing.
    ASSERT_TRUE(wear(0, EITHER_VARIANT_ARMOUR));
    // BAG_EXPANSION has limit 0 and so no row to ask about a variant.
    ASSERT_TRUE(wear(inventory::EQUIP_LAST, BAG_EXPANSION));
    EXPECT_EQ(player.Looks().CharacterOutlookChange(SLOT, looks, posts), 0u);
    EXPECT_EQ(Codes(posts), (std::vector<std::uint32_t>{SQL_GAME_PROCESS_CHARACTER_OUTLOOK_CHANGE}));
}

TEST_F(PlayerItemUse, ACashItemMovesOnlyWithinTheNormalMapsWhileItsSkillActs)
{
    // The move is asked for while the item's skill acts, so he has to be in the attack state.
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_ATTACK));
    // Map 23 lies just past the last map allowed and 22 is the last one, so the two calls test
    // both sides of the bound.
    EXPECT_FALSE(player.MapChange().CashItemMapChange(23, 100.0f, 100.0f, 500));
    EXPECT_TRUE(Logged("cPlayer::CashItemMapChange MAP_MIN > mapNumber || mapNumber < MAP_MAX[7,23,100.000000,"
                       "100.000000]"));
    // The refused call must not leave a change begun, or the good one below would be turned away.
    EXPECT_FALSE(player.MapChange().IsMapChange());
    EXPECT_TRUE(player.MapChange().CashItemMapChange(22, 100.0f, 200.0f, 500));
    EXPECT_TRUE(player.MapChange().IsMapChange());
    // The target is kept with the change, ready for when it is carried out.
    EXPECT_EQ(player.MapChange().GetMapChangeTarget().map, 22);
    EXPECT_EQ(player.MapChange().GetMapChangeTarget().y, 200.0f);
    // One change at a time.
    EXPECT_FALSE(player.MapChange().CashItemMapChange(21, 100.0f, 200.0f, 500));
}

TEST_F(PlayerItemUse, ASkillResetNeedsItsItemAndAPostThatDoesNotGoLeavesTheCharacterAsItWas)
{
    struct Case
    {
        const char* name;
        Define define;
        std::int8_t seal;
        // The answers tell the causes apart: 2 for a wrong item, 4 for a sealed one, 3 for a post
        // that did not go.
        std::uint32_t expected;
    } cases[] = {
        {"no skill-reset item", EXP_RECOVERY, 0, 2},
        {"sealed", SKILL_RESET, 2, 4},
        // No game process takes the request here: the post does not go.
        {"the post does not go", SKILL_RESET, 0, 3},
    };
    for (const Case& c : cases)
    {
        player.Inventory().Reset();
        Hold(c.define, 2);
        player.Inventory().Slot(SLOT)->value41 = c.seal;
        EXPECT_EQ(player.ItemSkillReset(SLOT), c.expected) << c.name;
        // State, stop state and item count are checked together, because a failed post must undo
        // whatever the reset had begun.
        EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE) << c.name;
        EXPECT_EQ(player.States().GetStopState(), eSTOP_NONE) << c.name;
        EXPECT_EQ(CountHeld(), 2) << c.name;
    }
}

TEST_F(PlayerItemUse, AMapChangeOrVehicleSkillFindsItsItemOnlyOfItsKindUnsealedAndForThatSkill)
{
    struct Case
    {
        const char* name;
        Define define;
        // Says which kind is asked for: 0 looks for a map-change item and 1 for a cash move item,
        // and neither is found under the other's value.
        std::uint8_t cash;
        std::uint32_t skill;
        std::int8_t seal;
        bool found;
    } cases[] = {
        {"a map-change item", MAP_CHANGE, 0, 300, 0, true},
        {"a cash move item", CASH_MOVE, 1, 300, 0, true},
        {"a cash move item asked as normal", CASH_MOVE, 0, 300, 0, false},
        {"a map-change item asked as paid", MAP_CHANGE, 1, 300, 0, false},
        {"another skill", MAP_CHANGE, 0, 301, 0, false},
        {"sealed", MAP_CHANGE, 0, 300, 1, false},
        {"a vehicle item", VEHICLE, 0, 300, 0, false},
    };
    for (const Case& c : cases)
    {
        player.Inventory().Reset();
        Hold(c.define, 1);
        player.Inventory().Slot(SLOT)->value41 = c.seal;
        const std::int32_t itemId = static_cast<std::int32_t>(9000 + c.define);
        // The answer is the stored number of the item in the slot, 500, and 0 when it does not
        // fit.
        EXPECT_EQ(CheckMapChangeItem(player, SLOT, itemId, c.cash, c.skill), c.found ? 500 : 0) << c.name;
        // The item number the caller names must match the one in the slot; one higher fails even
        // where the rest fits.
        EXPECT_EQ(CheckMapChangeItem(player, SLOT, itemId + 1, c.cash, c.skill), 0) << c.name << ": another item";
        // The vehicle check answers with the item number instead, 9014 for the vehicle item, and 0
        // for the map-change and cash move items.
        EXPECT_EQ(IsItemUseMapChange(player, SLOT, itemId, c.skill),
                  c.define == VEHICLE && c.skill == 300 && c.seal == 0 ? itemId : 0)
            << c.name;
    }
    player.Inventory().Reset();
    Hold(MAP_CHANGE, 1);
    // An item that would fit in SLOT is not looked for elsewhere: the slot asked for counts.
    EXPECT_EQ(CheckMapChangeItem(player, SLOT + 1, 9000 + MAP_CHANGE, 0, 300), 0) << "an empty slot";
}

TEST_F(PlayerItemUse, AConsumingMailboxOrAgentItemOpensItsOwnServiceOnTheAnswer)
{
    const std::pair<Define, eSummonedService> kinds[] = {{MAILBOX_PAPER, eSummonedService::Mailbox},
                                                         {AGENT_PAPER, eSummonedService::Consignment}};
    for (const auto& [define, service] : kinds)
    {
        // The first round leaves him stopped with a service open, so he is brought back to idle
        // and the service cleared before the second.
        if (player.States().GetState() != eOBJECT_STATE_IDLE)
        {
            ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_IDLE));
        }
        player.States().SetStopState(eSTOP_NONE);
        player.Inventory().Reset();
        Hold(define, 2);
        Posts posts;
        // The refusal leaves posts empty, so the code list below can expect a single entry from
        // the summon that follows.
        EXPECT_EQ(player.ItemUse().ItemSummon(eSummonedService::Warehouse, SLOT, posts),
                  static_cast<std::uint32_t>(eItemSummonResult::Refused))
            << "not the warehouse's item";
        ASSERT_EQ(player.ItemUse().ItemSummon(service, SLOT, posts), 0u);
        const bool mailbox = service == eSummonedService::Mailbox;
        // Each service has a post code of its own, although the record carries the item in the
        // same way.
        EXPECT_EQ(Codes(posts), (std::vector<std::uint32_t>{mailbox ? SQL_GAME_PROCESS_ITEM_SUMMON_POST
                                                                    : SQL_GAME_PROCESS_ITEM_SUMMON_AGENT}));
        const TB_INVENTORY used = mailbox ? posts.Last<SQL_GAME_PROCESS_ITEM_SUMMON_POST>()->item
                                          : posts.Last<SQL_GAME_PROCESS_ITEM_SUMMON_AGENT>()->item;
        // The unit is taken when the request is posted, 2 - 1, ahead of the answer.
        EXPECT_EQ(CountHeld(), 1);
        EXPECT_EQ(player.States().GetSummonedService(), eSummonedService::None) << "nothing opens before the answer";
        ItemWireRecord wire{};
        bool answered = false;
        bool opened = false;
        EXPECT_FALSE(player.ItemUse().CbItemSummon(service, used, 0, wire, answered, opened).has_value());
        EXPECT_TRUE(answered && opened);
        // The stack still has a unit, so the client is told 1.
        EXPECT_EQ(wire.count, 1);
        EXPECT_EQ(player.States().GetSummonedService(), service);
    }
}
