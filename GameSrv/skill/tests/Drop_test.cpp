// The drop object in the sample world: its start with the content's tables, a kill whose owner has gone, a solo
// kill's experience and skill experience with the map's bonus, the kill notice, and the item rolls of a monster kind.
#include "GameSrv/skill/Drop.h"

#include <gtest/gtest.h>

#include "GameSrv/data/AutoMessageScript.h"
#include "GameSrv/data/DropScript.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/LevelScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/KillNoticeProtocol.h"
#include "GameSrv/protocol/SkillExperienceProtocol.h"
#include "GameSrv/world/Item.h"
#include "GameSrv/world/tests/MonsterTestWorld.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
// Kills monsters in the sample world through the drop object and checks what is counted, paid,
// sent and laid on the ground. A typical test adds an owner and a monster at known places, calls
// Drop with their object ids, then reads the counters, the last outcome or the recorded messages.
// The fixture starts the drop object inside the life of the base world, and registers the one item
// that the sample rolls give. Messages are seen only while a cSendRecorder is alive, so it is
// created before the kill.
class DropWorld : public MonsterWorld
{
protected:
    void SetUp() override
    {
        // The base world comes up before the drop object and goes down after it; TearDown keeps
        // the reverse order.
        MonsterWorld::SetUp();
        ASSERT_TRUE(drop.Init());
        // The item the sample kind's first group gives when every draw is 0.
        ASSERT_TRUE(items.AllocItemDefine(1));
        ItemDefineRow row{};
        row.mIdx = 1;
        row.mItemId = 20001;
        row.mType = 3;
        row.mStackLimit = 99;
        ASSERT_TRUE(items.InsertItemDefine(row));
    }
    void TearDown() override
    {
        drop.Release();
        MonsterWorld::TearDown();
    }

    // Declared before drop, so it is destroyed after it.
    cItemManager items;
    cDrop drop;
};

TEST_F(DropWorld, StartsWithTheContentAndACounterPerMonsterKind)
{
    ASSERT_NE(drop.GetDropScript(), nullptr);
    EXPECT_NE(drop.GetDropScript()->GetMonsterClasses(1001), nullptr);
    // The counter is there before any kill, with 0 kills; the later tests read it without a null
    // check.
    ASSERT_NE(drop.GetCounters().Find(1001), nullptr);
    EXPECT_EQ(drop.GetCounters().Find(1001)->mKills, 0u);
}

TEST_F(DropWorld, AKillWhoseOwnerHasGoneIsCountedAndDropsNothing)
{
    cMonster* monster = objects.AddMonster(7001, TEST_MONSTER, 0, 1, 0);
    ASSERT_NE(monster, nullptr);
    monster->SetPosition(12000.0f, 12000.0f);
    // No player with object id 4242 was added. The kill still counts, but without a receiver there
    // is neither money nor an item.
    drop.Drop(7001, 4242, 0);
    EXPECT_EQ(drop.GetCounters().Find(TEST_MONSTER)->mKills, 1u);
    EXPECT_EQ(drop.GetCounters().Find(TEST_MONSTER)->mMoneyDrops, 0u);
    EXPECT_TRUE(drop.GetLastOutcome().items.empty());

    drop.Drop(7999, 4242, 0); // no such monster: not even a kill
    // Still 1 from the first call: an unknown monster id is logged and changes no counter.
    EXPECT_EQ(drop.GetCounters().Find(TEST_MONSTER)->mKills, 1u);
    EXPECT_TRUE(Logged("drop monster idx error[7999]"));
}

TEST_F(DropWorld, AKillsItemsLieInAGroundItemOfTheOwnerWhereTheMonsterDied)
{
    // The owner stands 100 away from the monster, so the position checks below can tell the place
    // of death from the owner's own place.
    cPlayer* owner = AddPlayer(3, 12000.0f, 12100.0f);
    ASSERT_NE(owner, nullptr);
    cMonster* monster = objects.AddMonster(7002, TEST_MONSTER, 0, 1, 0);
    ASSERT_NE(monster, nullptr);
    monster->SetPosition(12000.0f, 12000.0f);
    drop.Drop(7002, owner->GetObjectId(), 0);

    const DropOutcome& outcome = drop.GetLastOutcome();
    ASSERT_EQ(outcome.items.size(), 1u);
    EXPECT_EQ(outcome.receiver, owner->GetObjectId());
    const cItem* ground = objects.GetItem(outcome.groundItem);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetX(), 12000.0f);
    EXPECT_EQ(ground->GetY(), 12000.0f);
    EXPECT_TRUE(ground->IsOwner(*owner));
    const ItemContent* content = ground->FindContent(20001);
    ASSERT_NE(content, nullptr);
    // The amount on the ground must equal the rolled amount in the outcome, so nothing is lost or
    // doubled between the two.
    EXPECT_EQ(content->count, outcome.items.at(20001));
}

TEST_F(DropWorld, ASoloKillPaysExperienceAndSkillExperienceWithTheMapsBonus)
{
    LevelScript levels;
    ASSERT_TRUE(levels.Load());
    cPlayer* owner = AddPlayer(3, 12000.0f, 12100.0f);
    ASSERT_NE(owner, nullptr);
    // Kind 1007 (level 10) is worth 600 experience and 40 SXP; map 1 adds 1 %. Level 10 needs 3,826: the second
    // kill raises him to 11, whose difference to the monster has no experience factor, and still pays the SXP of
    // the level he had.
    const struct
    {
        std::uint32_t expBefore;
        std::uint8_t level;
        std::uint32_t exp;
    } cases[] = {{0, 10, 606}, {3'500, 11, 3'500 + 606 - 3'826}};
    // The 1 % bonus makes 600 into 606. In the second case 3,500 + 606 = 4,106 passes the 3,826
    // needed, which leaves 280 at level 11.
    std::uint32_t id = 7003;
    for (const auto& c : cases)
    {
        // A new recorder for each case keeps the messages of the previous kill out of the count.
        cSendRecorder sends;
        // Level and progress are set anew for each case, so the result does not depend on what the
        // kill before it paid.
        owner->Character().SetLevel(10);
        PlayerProgress progress = owner->Character().GetProgress();
        progress.exp = c.expBefore;
        progress.sxpLevel = 1;
        // Starting from 0 makes the gain and the new total both 40 in the message and in the
        // progress.
        progress.sxp = 0;
        owner->Character().SetProgress(progress);
        cMonster* monster = objects.AddMonster(id, 1007, 0, 1, 0);
        ASSERT_NE(monster, nullptr);
        monster->SetPosition(12000.0f, 12000.0f);
        // Credits the owner with damage before the kill. The damage is booked under his object
        // key, while Drop takes his object id.
        monster->AddTakeDamage(owner->GetObjectKey(), 2400, 0, eTAKEDAMAGE_HIT);
        drop.Drop(id++, owner->GetObjectId(), 0);
        EXPECT_EQ(owner->GetLevel(), c.level) << c.expBefore;
        EXPECT_EQ(owner->Experience().GetExp(), c.exp) << c.expBefore;
        EXPECT_EQ(owner->Character().GetProgress().sxp, 40u) << c.expBefore;
        std::size_t told = 0;
        // The size is compared before the first two bytes are read, so a shorter message is
        // skipped without reading past its end.
        for (const SentMessage& message : sends.sent)
            if (message.key == owner->GetConnectionKey() && message.payload.size() == sizeof(MsgExpGain) &&
                message.payload[0] == NM_PLAYER && message.payload[1] == NM_PLAYER_SXP)
            {
                const auto gain = SentRecord<MsgExpGain>(message.payload);
                // The unary plus gives the check a plain value instead of a reference to the
                // record's field.
                EXPECT_EQ(+gain.gained, 40u);
                EXPECT_EQ(+gain.exp, 40u);
                ++told;
            }
        EXPECT_EQ(told, 1u) << c.expBefore;
    }
}

// Two conditions must meet: kind 1007 is announced only with the option set, and the plain test
// monster stays silent even with it.
TEST_F(DropWorld, TheKillOfAnAnnouncedMonsterIsToldOnlyToAnOwnerWhoAllowsIt)
{
    cAutoMessageScript messages;
    ASSERT_TRUE(messages.Load());
    cPlayer* owner = AddPlayer(3, 12000.0f, 12100.0f);
    ASSERT_NE(owner, nullptr);
    const struct
    {
        std::uint32_t kind;
        bool allowed;
        std::size_t notices;
    } cases[] = {{1007, true, 1}, {1007, false, 0}, {TEST_MONSTER, true, 0}};
    std::uint32_t id = 7100;
    for (const auto& c : cases)
    {
        cSendRecorder sends;
        PlayerProgress progress = owner->Character().GetProgress();
        // Replaces the whole option field, so no other option is set in either case.
        progress.optionBits = c.allowed ? OPTION_SOCIAL_NOTICE : 0;
        owner->Character().SetProgress(progress);
        // The id is raised before use, so Drop below gets the same id as this monster.
        cMonster* monster = objects.AddMonster(++id, c.kind, 0, 1, 0);
        ASSERT_NE(monster, nullptr);
        monster->SetPosition(12000.0f, 12000.0f);
        drop.Drop(id, owner->GetObjectId(), 0);
        std::vector<MsgKillNotice> notices;
        for (const SentMessage& message : sends.sent)
            if (message.payload.size() >= 2 && message.payload[0] == NM_SOCIAL_NOTICE)
            {
                EXPECT_EQ(message.key, owner->GetConnectionKey());
                notices.push_back(SentRecord<MsgKillNotice>(message.payload));
            }
        // Must stop on a mismatch, because the checks below read the first notice.
        ASSERT_EQ(notices.size(), c.notices) << c.kind << " allowed " << c.allowed;
        if (!notices.empty())
        {
            EXPECT_EQ(notices[0].head.protocol, NM_SOCIAL_NOTICE_KILL);
            EXPECT_EQ(+notices[0].monsterIdx, c.kind);
        }
    }
}

TEST_F(DropWorld, RollsFillTheDropMapFromTheMonsterKindsGroups)
{
    // Without random tables every draw is 0: each record rolls once and picks its first group's first item.
    drop.RollMonsterItems(1008, 12, 1.0f, 0);
    // This local name hides the fixture's item manager for the rest of the test.
    const DropItemCountMap& items = drop.GetDropItemCntMap();
    // Both records pick the same item, so there is one entry whose count adds up: 1 + 1 = 2.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->first, 20001u);
    EXPECT_EQ(items.begin()->second, 2u); // the kind's record and the level's record each drop one
}
} // namespace
