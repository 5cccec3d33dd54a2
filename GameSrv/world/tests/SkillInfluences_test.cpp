// The skill manager's influences: the replacement table, application with its notices, switched influences and the
// vehicle's, removal at once and at the end of the frame, dispels, the client's removal requests, and the lists the
// clients are told.
#include "GameSrv/world/influence/SkillInfluences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/influence/InfluenceList.h"
#include "GameSrv/world/influence/Replacement.h"
#include "GameSrv/world/tests/InfluenceTestWorld.h"

namespace
{
using namespace influencetest;

// Mind the field names: mGroup holds the overlap id, while the replacement group is in mValue11
// and the level in mValueG. The tests below write these fields directly under the same reading.
sInfluenceInfo Row(std::uint8_t kind, std::uint32_t overlapId, std::uint32_t group, std::uint32_t level,
                   std::uint32_t overlapKey = 0)
{
    sInfluenceInfo s{};
    s.mKind = kind;
    s.mGroup = overlapId;
    s.mValue11 = group;
    s.mValueG = level;
    s.mValue14 = overlapKey;
    return s;
}

// How many influences of the index the scene's bearer bears.
int Borne(Scene& s, std::uint32_t influenceIdx)
{
    int count = 0;
    // The list holds unique indexes and the map holds the objects. Counting by influence index is
    // needed because a unique index can be given out again after its influence ended.
    for (const std::uint32_t unique : s.bearer.list.Indexes())
        if (const cInfluenceObject* influence = s.world.influences.Map().Find(unique))
            count += influence->GetInfluenceIdx() == influenceIdx ? 1 : 0;
    return count;
}
} // namespace

// The overlap id is judged before the replacement group. REFUSE keeps the existing influence and
// drops the new one, REPLACE ends the existing one, and NONE lets both stand. For example, two
// buffs of overlap 5 and group 3 replace at levels 4 and 4, but refuse at 4 and then 3.
TEST(InfluenceReplacement, TableRowByRow)
{
    struct Case
    {
        const char* name;
        // The kinds used in the rows are 1 for a buff, 2 for a debuff, 11 for a paid and 12 for a
        // fixed influence. The last two hold their place whatever the levels, except that a paid
        // one replaces a fixed one of its overlap.
        sInfluenceInfo existing;
        sInfluenceInfo added;
        eReplacement decision;
    } cases[] = {
        {"overlap, existing paid", Row(11, 5, 0, 1), Row(1, 5, 0, 9), eReplacement::REFUSE},
        {"overlap, existing fixed, new buff", Row(12, 5, 0, 1), Row(1, 5, 0, 9), eReplacement::REFUSE},
        {"overlap, existing fixed, new fixed", Row(12, 5, 0, 1), Row(12, 5, 0, 9), eReplacement::REFUSE},
        {"overlap, existing fixed, new paid", Row(12, 5, 0, 1), Row(11, 5, 0, 1), eReplacement::REPLACE},
        {"overlap, new paid", Row(1, 5, 0, 1), Row(11, 5, 0, 0), eReplacement::REPLACE},
        {"overlap, new without group", Row(1, 5, 3, 1), Row(1, 5, 0, 9), eReplacement::NONE},
        {"overlap, other groups", Row(1, 5, 3, 9), Row(1, 5, 4, 1), eReplacement::REPLACE},
        {"overlap, same group, equal level", Row(1, 5, 3, 4), Row(1, 5, 3, 4), eReplacement::REPLACE},
        {"overlap, same group, lower level", Row(1, 5, 3, 4), Row(1, 5, 3, 3), eReplacement::REFUSE},
        {"overlap pair listed", Row(1, 6, 0, 1), Row(11, 5, 0, 1, 70), eReplacement::REPLACE},
        {"overlap pair listed the other way", Row(1, 7, 0, 1, 71), Row(11, 5, 0, 1), eReplacement::REPLACE},
        {"new without overlap id never matches", Row(1, 0, 0, 1), Row(11, 0, 0, 1), eReplacement::NONE},
        {"group, existing paid", Row(11, 0, 3, 1), Row(1, 0, 3, 9), eReplacement::REFUSE},
        {"group, existing fixed, new debuff", Row(12, 0, 3, 1), Row(2, 0, 3, 9), eReplacement::REFUSE},
        {"group, new fixed", Row(1, 0, 3, 9), Row(12, 0, 3, 1), eReplacement::REPLACE},
        {"group, lower level", Row(1, 0, 3, 5), Row(1, 0, 3, 4), eReplacement::REFUSE},
        {"group, equal level", Row(1, 0, 3, 5), Row(1, 0, 3, 5), eReplacement::REPLACE},
        {"other groups without overlap", Row(1, 0, 3, 5), Row(1, 0, 4, 1), eReplacement::NONE},
    };
    // Pairs of an overlap key and the overlap id it also matches. {70, 6} lets a new row with key
    // 70 match an existing row of id 6; {71, 5} is found through the key of the existing row, so
    // both directions are looked up.
    const std::set<std::pair<std::uint32_t, std::uint32_t>> listed = {{70, 6}, {71, 5}};
    const auto overlap = [&listed](std::uint32_t key, std::uint32_t id) { return listed.count({key, id}) != 0; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecideReplacement(c.existing, c.added, overlap), c.decision);
    }
}

// An influence that lasts is filed twice, as an object in the manager's map and as a unique index
// in its bearer's list. The bearer is recalculated once, and one message goes to those around.
TEST(SkillInfluences, AddedBuffIsFiledAnnouncedAndRecalculates)
{
    Scene s;
    s.world.Add(11, eINFKIND_BUFF, 30'000, 101, 15);
    ASSERT_TRUE(s.Add(11));
    ASSERT_EQ(s.bearer.list.Indexes().size(), 1u);
    const std::uint32_t unique = s.bearer.list.Indexes()[0];
    EXPECT_NE(s.world.influences.Map().Find(unique), nullptr);
    // Buffs and debuffs have separate sets of kinds, so code 101 held as a buff must not answer
    // for a debuff.
    EXPECT_TRUE(s.bearer.list.HasBuffKind(101));
    EXPECT_FALSE(s.bearer.list.HasDebuffKind(101));
    EXPECT_EQ(s.bearer.recalcs, 1);
    ASSERT_EQ(s.world.around.size(), 1u);
    const auto& bytes = s.world.around[0].second;
    // The size is asserted before the copy, which would otherwise read past the end of a shorter
    // message.
    ASSERT_EQ(bytes.size(), sizeof(MsgInfluenceApply));
    MsgInfluenceApply message;
    std::memcpy(&message, bytes.data(), sizeof message);
    EXPECT_EQ(message.head.protocol, NM_SKILL_INFLUENCE_ADD);
    EXPECT_EQ(message.entry.uniqueIdx, unique);
    EXPECT_EQ(message.entry.influenceIdx, 11u);
    EXPECT_EQ(message.entry.caster, s.caster.GetObjectKey());
}

// Without a duration there is nothing to keep. Add still returns true, because the influence did
// its work, but no object is created and nothing is announced.
TEST(SkillInfluences, InstantOnlyInfluenceCreatesNothing)
{
    Scene s;
    s.world.Add(20, eINFKIND_BUFF, 0, 0, 0);
    EXPECT_TRUE(s.Add(20));
    EXPECT_EQ(s.world.influences.Map().Size(), 0u);
    EXPECT_TRUE(s.world.around.empty());
    s.world.Add(21, eINFKIND_BUFF, 0, 702, 10); // 10 % of 1,000 as the one-shot takes it
    // Hit points start at 0 so that the whole gain can be read off the result.
    s.bearer.hp = 0;
    EXPECT_TRUE(s.Add(21));
    EXPECT_EQ(s.bearer.hp, 99);
}

// Influences 11 and 12 share replacement group 3 at levels 5 and 4. The lower one is refused and
// leaves the first untouched; applying 11 again meets an equal level and replaces it.
TEST(SkillInfluences, SameGroupReplacesAtEqualLevelAndRefusesLower)
{
    Scene s;
    s.world.Add(11, eINFKIND_BUFF, 30'000, 101).mValue11 = 3;
    s.world.scripts[11].mValueG = 5;
    s.world.Add(12, eINFKIND_BUFF, 30'000, 101).mValue11 = 3;
    s.world.scripts[12].mValueG = 4;
    ASSERT_TRUE(s.Add(11));
    const std::uint32_t first = s.bearer.list.Indexes()[0];
    EXPECT_FALSE(s.Add(12));
    EXPECT_EQ(s.bearer.list.Indexes(), std::vector<std::uint32_t>{first});
    ASSERT_TRUE(s.Add(11));
    ASSERT_EQ(s.bearer.list.Indexes().size(), 1u);
    // The replaced influence must leave the map as well as the list. Otherwise its object would
    // stay behind with no bearer.
    EXPECT_EQ(s.world.influences.Map().Size(), 1u);
    // The first ends (70) before the new one is announced (66).
    EXPECT_EQ(s.world.AroundProtocols(), (std::vector<std::uint8_t>{66, 70, 66}));
}

// The manager creates and registers the object before the bearer's list takes it. When the list
// refuses, the registration has to be undone, or each refusal would use up an index.
TEST(SkillInfluences, InfluenceRefusedByItsBearerIsNotLeftRegistered)
{
    Scene s;
    s.world.Add(11, eINFKIND_BUFF, 30'000, 101);
    s.bearer.refuse = true;
    EXPECT_FALSE(s.Add(11));
    EXPECT_EQ(s.world.influences.Map().Size(), 0u);
    EXPECT_TRUE(s.world.log.Has("->AddSkillInfluence[1,11] == false"));
    s.bearer.refuse = false;
    ASSERT_TRUE(s.Add(11));
    EXPECT_EQ(s.bearer.list.Indexes()[0], 1u); // the refused one's index was given back
}

TEST(SkillInfluences, SuccessRateRollsAgainstTheDraw)
{
    // A rate of 0 means that no roll is needed. Otherwise the influence is added when the draw
    // modulo 100 is below the rate: 149 gives 49, below 50, and is added, while 50 is not.
    for (const auto& [rate, roll, added] : {std::tuple{0, 99u, true}, {100, 99u, true}, {50, 49u, true},
                                            {50, 50u, false}, {50, 149u, true}})
    {
        Scene s;
        s.world.Add(11, eINFKIND_BUFF, 30'000, 101).mValue17 = static_cast<std::uint8_t>(rate);
        s.world.roll = roll;
        EXPECT_EQ(s.Add(11), added) << rate << " " << roll;
    }
}

TEST(SkillInfluences, DispelByGroupTakesTheFirstUpToItsLevel)
{
    Scene s;
    // The three share a code but have no overlap id or replacement group, so they stand side by
    // side.
    for (std::uint32_t idx : {31u, 32u, 33u})
    {
        sInfluenceInfo& row = s.world.Add(idx, eINFKIND_DEBUFF, 30'000, 220);
        row.mValue9 = 8;                  // dispel group
        row.mValueG = idx == 31 ? 6 : 5; // levels 6, 5, 5
        ASSERT_TRUE(s.Add(idx));
    }
    const std::vector<std::uint32_t> before = s.bearer.list.Indexes();
    // Goes through the list in order and ends the first influence of group 8 whose level is at
    // most 5. 31 has level 6 and is passed over, 32 ends, and 33 stays because one call takes one
    // influence.
    s.world.influences.DispelInfluence(s.bearer.GetObjectKey(), 8, 5);
    EXPECT_EQ(s.bearer.list.Indexes(), (std::vector<std::uint32_t>{before[0], before[2]}));
    // No influence has dispel group 9, so even a level of 99 ends nothing.
    s.world.influences.DispelInfluence(s.bearer.GetObjectKey(), 9, 99);
    EXPECT_EQ(s.bearer.list.Indexes().size(), 2u);
}

TEST(SkillInfluences, DeferredRemovalsEndAtTheFramePassAndExpiryToo)
{
    Scene s;
    s.world.Add(11, eINFKIND_BUFF, 30'000, 101);
    s.world.Add(12, eINFKIND_BUFF, 5'000, 102);
    s.world.Add(13, eINFKIND_DEBUFF, 30'000, 220).mValueG = 3;
    ASSERT_TRUE(s.Add(11));
    ASSERT_TRUE(s.Add(12));
    ASSERT_TRUE(s.Add(13));
    const std::uint32_t buff = s.bearer.list.Indexes()[0];
    // DeleteInfluence puts the unique index in a queue that Process works off. Until then the
    // influence stays in force and in the list.
    s.world.influences.DeleteInfluence(buff);
    s.world.influences.DeleteInfluence(buff); // queued twice: the second finds nothing
    // This dispel is queued as well. It takes 13, whose level is 3.
    s.world.influences.DispelInfluenceByLevel(s.bearer.GetObjectKey(), 3);
    EXPECT_EQ(s.bearer.list.Indexes().size(), 3u);
    // One millisecond before influence 12 runs out, so this pass shows the queue alone: 11 and 13
    // go, 12 stays.
    s.world.influences.Process(NOW + 4'999);
    ASSERT_EQ(s.bearer.list.Indexes().size(), 1u);
    EXPECT_EQ(s.world.influences.Map().Find(s.bearer.list.Indexes()[0])->GetInfluenceIdx(), 12u);
    // An influence ends in the pass that reaches its end time, not in the one after it: 5'000 ms
    // are enough.
    s.world.influences.Process(NOW + 5'000);
    EXPECT_TRUE(s.bearer.list.Indexes().empty());
    EXPECT_EQ(s.world.influences.Map().Size(), 0u);
}

// A removal queued for an influence that then ended at once must not end the influence that drew its index again.
TEST(SkillInfluences, AQueuedRemovalSparesTheInfluenceThatDrewItsIndexSince)
{
    Scene s;
    s.world.Add(11, eINFKIND_BUFF, 30'000, 101);
    s.world.Add(12, eINFKIND_BUFF, 30'000, 102);
    ASSERT_TRUE(s.Add(11));
    const std::uint32_t first = s.bearer.list.Indexes()[0];
    // The queue now holds the index, but the next line ends the influence at once and frees that
    // index while the entry is still waiting.
    s.world.influences.DeleteInfluence(first);
    s.world.influences.EraseSkillInfluence(s.bearer.GetObjectKey(), first);
    ASSERT_TRUE(s.Add(12));
    // Confirms that 12 really drew the freed index. Without that, the pass below would prove
    // nothing.
    ASSERT_EQ(s.bearer.list.Indexes(), std::vector<std::uint32_t>{first});
    // The stale entry comes up here. Going by the index alone would end influence 12, which nobody
    // asked to remove.
    s.world.influences.Process(NOW + 1);
    ASSERT_EQ(s.bearer.list.Indexes(), std::vector<std::uint32_t>{first});
    EXPECT_EQ(s.world.influences.Map().Find(first)->GetInfluenceIdx(), 12u);
}

// A client's request counts only for its own character and only for a buff. The first call asks
// for another's influence and is logged, the second names a debuff and the third a buff with 501
// in mValue9. All three leave the list as it was.
TEST(SkillInfluences, ClientRemovalOnlyOfOwnBuffs)
{
    Scene s;
    s.world.Add(11, eINFKIND_BUFF, 30'000, 101);
    s.world.Add(12, eINFKIND_DEBUFF, 30'000, 220);
    s.world.Add(13, eINFKIND_BUFF, 30'000, 102).mValue9 = 501;
    ASSERT_TRUE(s.Add(11));
    ASSERT_TRUE(s.Add(12));
    ASSERT_TRUE(s.Add(13));
    const std::vector<std::uint32_t> held = s.bearer.list.Indexes();
    s.world.influences.ClientDeleteInfluenceObject(s.caster.GetObjectId(), held[0]);
    EXPECT_TRUE(s.world.log.Has("ClientDeleteInfluenceObject Hack"));
    s.world.influences.ClientDeleteInfluenceObject(s.bearer.GetObjectId(), held[1]);
    s.world.influences.ClientDeleteInfluenceObject(s.bearer.GetObjectId(), held[2]);
    EXPECT_EQ(s.bearer.list.Indexes().size(), 3u);
    // An allowed request takes effect at once; no Process is needed before the list shows it.
    s.world.influences.ClientDeleteInfluenceObject(s.bearer.GetObjectId(), held[0]);
    EXPECT_EQ(s.bearer.list.Indexes(), (std::vector<std::uint32_t>{held[1], held[2]}));
}

TEST(SkillInfluences, OwnListsSplitGuardsAndSightListLeavesOutExpired)
{
    Scene s;
    s.world.Add(11, eINFKIND_BUFF, 30'000, 101);
    s.world.Add(12, eINFKIND_BUFF, 1'000, 102);
    // Code 573 with a second code and mValueM makes this a guard, which the bearer is told about
    // in a list of its own.
    sInfluenceInfo& guard = s.world.Add(13, eINFKIND_BUFF, 30'000, 573, 500);
    guard.mCodeL = 574;
    guard.mValueM = 3;
    ASSERT_TRUE(s.Add(11));
    ASSERT_TRUE(s.Add(12));
    ASSERT_TRUE(s.Add(13));
    // The bearer gets two messages, the plain list first and the guard list second. In both, byte
    // 1 is the protocol, byte 2 the number of entries, and the entries begin at byte 3.
    s.world.influences.SendMsgInfluenceToPlayer(s.bearer);
    ASSERT_EQ(s.world.direct.size(), 2u);
    const auto& plain = s.world.direct[0].second;
    const auto& guarded = s.world.direct[1].second;
    EXPECT_EQ(plain[1], NM_SKILL_INFLUENCE_LIST);
    EXPECT_EQ(plain[2], 2);
    EXPECT_EQ(plain.size(), 3u + 2 * sizeof(InfluenceListEntry));
    EXPECT_EQ(guarded[1], NM_SKILL_INFLUENCE_GUARD_LIST);
    EXPECT_EQ(guarded[2], 1);
    InfluenceGuardListEntry entry;
    std::memcpy(&entry, guarded.data() + 3, sizeof entry);
    EXPECT_EQ(entry.entry.influenceIdx, 13u);
    EXPECT_EQ(entry.entry.remainTime, 30'000u);
    // The count comes from mValueM of the row and the value from its first entry, 500.
    EXPECT_EQ(entry.guardCount, 3);
    EXPECT_EQ(entry.guardValue, 500);

    s.world.influences.SetNow(NOW + 1'000); // influence 12 has run out but is not removed yet
    const cBaseObject* viewer = &s.caster;
    // The viewers are passed as a pointer and a count, here a single one. The message goes to the
    // viewer but names the bearer as the player it is about.
    s.world.influences.SendAddSynMsgInfluenceToPlayer({&viewer, 1}, s.bearer.GetObjectId());
    const auto& sight = s.world.direct[2].second;
    EXPECT_EQ(s.world.direct[2].first, s.caster.GetObjectId());
    MsgInfluenceSightHead head;
    std::memcpy(&head, sight.data(), sizeof head);
    EXPECT_EQ(head.head.protocol, NM_SKILL_INFLUENCE_SIGHT_LIST);
    EXPECT_EQ(head.player, s.bearer.GetObjectKey());
    // 11 and 13 remain. In this list the guard is an ordinary entry, and the influence that has
    // run out is left out although it is still in the bearer's list.
    EXPECT_EQ(head.count, 2);
    ASSERT_EQ(sight.size(), 8u + 2 * 26);
    InfluenceListEntry first;
    std::memcpy(&first, sight.data() + 8, sizeof first);
    EXPECT_EQ(first.influenceIdx, 11u);
    // The remaining time is worked out when the message is built: 30'000 less the 1'000 that have
    // passed.
    EXPECT_EQ(first.remainTime, 29'000u);
}

TEST(InfluenceList, GuardOrdersAndKindSets)
{
    Scene s;
    sInfluenceInfo& low = s.world.Add(41, eINFKIND_BUFF, 30'000, 570, 30);
    low.mCodeL = 2101;
    low.mValueM = 1;
    s.world.Add(42, eINFKIND_BUFF, 30'000, 101);
    // Two influences with the same code and no replacement group are both borne, so code 101 has
    // two holders.
    s.world.Add(43, eINFKIND_BUFF, 30'000, 101);
    ASSERT_TRUE(s.Add(42));
    ASSERT_TRUE(s.Add(43));
    const std::vector<std::uint32_t> held = s.bearer.list.Indexes();
    s.world.influences.EraseSkillInfluence(s.bearer.GetObjectKey(), held[0]);
    // The code stays in the set as long as one holder is left. Dropping it with the first removal
    // would hide the effect of influence 43.
    EXPECT_TRUE(s.bearer.list.HasBuffKind(101));
    s.world.influences.EraseSkillInfluence(s.bearer.GetObjectKey(), held[1]);
    EXPECT_FALSE(s.bearer.list.HasBuffKind(101));
    // Adding the same influence twice is refused.
    ASSERT_TRUE(s.Add(42));
    // An object that is already in the list. Handing it to the list directly goes round the
    // manager's replacement rules and reaches the list's own check for duplicates.
    const cInfluenceObject* again = s.world.influences.Map().Find(s.bearer.list.Indexes()[0]);
    EXPECT_FALSE(s.bearer.list.Add(*again, &s.world.scripts[42], s.world.influences.Map(), 2));
    EXPECT_TRUE(s.world.log.Has("mInfluenceSet.Insert"));
}

TEST(SkillInfluences, ASwitchGivesWayOnlyToItsCastersOwnOfTheSameOverlapAndNamesItsSkill)
{
    Scene s;
    // A second caster, needed because switches of the same overlap give way by who cast them.
    cBearer other{s.world, eOBJECTTYPE_PLAYER, 3};
    s.world.objects.push_back(&other);
    for (const std::uint32_t idx : {30u, 31u})
        s.world.Add(idx, eINFKIND_BUFF, 0, 0).mGroup = 7; // no entries: a switch is kept all the same
    const ObjectKey bearer = s.bearer.GetObjectKey();
    // Returns the unique index of the new influence, or 0 when it is refused. The 501 is the skill
    // the message must name.
    const std::uint32_t own = s.world.influences.AddInfSwitch(s.caster.GetObjectKey(), bearer, 30, 501, 1);
    ASSERT_NE(own, 0u);
    MsgInfluenceApply message;
    ASSERT_EQ(s.world.around.back().second.size(), sizeof message);
    std::memcpy(&message, s.world.around.back().second.data(), sizeof message);
    EXPECT_EQ(message.entry.uniqueIdx, own);
    EXPECT_EQ(message.entry.skillIdx, 501u);
    // The same influence from another caster: it shares overlap 7 with the first, but neither ends
    // the other.
    const std::uint32_t others = s.world.influences.AddInfSwitch(other.GetObjectKey(), bearer, 30, 501, 1);
    ASSERT_NE(others, 0u);
    EXPECT_EQ(s.bearer.list.Indexes().size(), 2u); // another caster's stays
    // Influence 31 has overlap 7 too and comes from the first caster, so it takes the place of his
    // own 30 only. The bearer still has two influences afterwards.
    ASSERT_NE(s.world.influences.AddInfSwitch(s.caster.GetObjectKey(), bearer, 31, 502, 1), 0u);
    // The caster's own gave way (its unique index may be the new one's); the other caster's stays.
    EXPECT_EQ(s.world.influences.Map().Find(others)->GetInfluenceIdx(), 30u);
    EXPECT_EQ(s.bearer.list.Indexes().size(), 2u);
    EXPECT_EQ(Borne(s, 30), 1);
    EXPECT_EQ(Borne(s, 31), 1);
}

// Both influences are in replacement group 4 and the new one has overlap 7. In the first case the
// existing one shares the overlap and wins by being paid, although the levels are equal; the
// others have no overlap in common and are settled by level, where an equal one gives way.
TEST(SkillInfluences, ASwitchIsRefusedByAPaidOneOfItsOverlapOrAHigherOneOfItsGroup)
{
    struct Case
    {
        const char* name;
        std::uint8_t haveKind;
        std::uint32_t haveOverlap;
        std::uint32_t haveLevel;
        std::uint32_t newLevel;
        bool added;
        bool kept; // the influence the bearer had
    } cases[] = {
        {"a paid one of the overlap", eINFKIND_PAID, 7, 1, 1, false, true},
        {"a higher one of the group", eINFKIND_BUFF, 0, 5, 4, false, true},
        {"an equal one of the group is replaced", eINFKIND_BUFF, 0, 5, 5, true, false},
        {"a lower one of the group is replaced", eINFKIND_BUFF, 0, 5, 6, true, false},
    };
    for (const Case& c : cases)
    {
        Scene s;
        sInfluenceInfo& have = s.world.Add(40, c.haveKind, 30'000, 101);
        have.mGroup = c.haveOverlap;
        have.mValue11 = 4;
        have.mValueG = c.haveLevel;
        sInfluenceInfo& added = s.world.Add(41, eINFKIND_BUFF, 30'000, 102);
        added.mGroup = 7;
        added.mValue11 = 4;
        added.mValueG = c.newLevel;
        ASSERT_TRUE(s.Add(40)) << c.name;
        // The index says whether the switch was taken. The two Borne checks then make sure that a
        // refusal kept the old influence and that a replacement left no trace of it.
        const std::uint32_t unique =
            s.world.influences.AddInfSwitch(s.caster.GetObjectKey(), s.bearer.GetObjectKey(), 41, 9, 1);
        EXPECT_EQ(unique != 0, c.added) << c.name;
        EXPECT_EQ(Borne(s, 40), c.kept ? 1 : 0) << c.name;
        EXPECT_EQ(Borne(s, 41), c.added ? 1 : 0) << c.name;
    }
}

// A mode's influence takes the switch path with its own group rule: only a higher level of its replacement group
// holds, whatever the kinds, where a skill's switch also gives way to a paid or fixed one.
TEST(SkillInfluences, AModesInfluenceIsASwitchThatOnlyAHigherOneOfItsGroupRefuses)
{
    struct Case
    {
        const char* name;
        // Picks the entry point: AddModeInfluence if true, AddInfSwitch if false. The first two
        // rows differ in nothing else and come out opposite.
        bool byMode;
        std::uint8_t haveKind;
        std::uint32_t haveOverlap;
        std::uint32_t haveLevel;
        bool added;
    } cases[] = {
        {"a skill's switch, a fixed one of the group", false, eINFKIND_FIXED, 0, 5, false},
        {"a mode's, a fixed one of the group", true, eINFKIND_FIXED, 0, 5, true},
        {"a mode's, a paid one of the group", true, eINFKIND_PAID, 0, 5, true},
        {"a mode's, a higher one of the group", true, eINFKIND_BUFF, 0, 6, false},
        {"a mode's, an equal one of the group", true, eINFKIND_BUFF, 0, 5, true},
        {"a mode's, the caster's paid one of the overlap", true, eINFKIND_PAID, 7, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene s;
        sInfluenceInfo& have = s.world.Add(40, c.haveKind, 30'000, 101);
        have.mGroup = c.haveOverlap;
        // The existing influence gets either the group or the overlap, not both. In the last case
        // the group is therefore 0, and the refusal can only come from the paid one of the same
        // overlap.
        have.mValue11 = c.haveOverlap == 0 ? 4 : 0;
        have.mValueG = c.haveLevel;
        sInfluenceInfo& added = s.world.Add(41, eINFKIND_BUFF, 30'000, 102);
        added.mGroup = 7;
        added.mValue11 = 4;
        added.mValueG = 5;
        ASSERT_TRUE(s.Add(40));
        const ObjectKey caster = s.caster.GetObjectKey();
        const ObjectKey bearer = s.bearer.GetObjectKey();
        const std::uint32_t unique = c.byMode ? s.world.influences.AddModeInfluence(caster, bearer, 41, 0, 0, 1)
                                              : s.world.influences.AddInfSwitch(caster, bearer, 41, 9, 1);
        EXPECT_EQ(unique != 0, c.added);
        EXPECT_EQ(Borne(s, 40), c.added ? 0 : 1);
        ASSERT_EQ(Borne(s, 41), c.added ? 1 : 0);
        // A refused influence has no object to look at.
        if (!c.added)
            continue;
        const cInfluenceObject* mode = s.world.influences.Map().Find(unique);
        ASSERT_NE(mode, nullptr);
        // Both entry points make an influence of the switch kind. They differ in the skill: a mode
        // has none and leaves 0, while the skill's switch keeps its 9.
        EXPECT_EQ(mode->GetInfluenceKind(), eINFMODE_SWITCH);
        EXPECT_EQ(mode->GetSkillIdx(), c.byMode ? 0u : 9u);
    }
}

TEST(SkillInfluences, AVehicleInfluenceMountsAPlayerUntilItEndsAndNoOtherBearer)
{
    Scene s;
    // The value of the entry, 2, is the vehicle. The bearer's index is also 2, so riding[2] is the
    // bearer's place and the 2 expected there is the vehicle.
    s.world.Add(17, eINFKIND_BUFF, 600'000, VEHICLE_INFLUENCE_CODE, 2);
    const ObjectKey bearer = s.bearer.GetObjectKey();
    const std::uint32_t ride = s.world.influences.AddInfSwitch(s.caster.GetObjectKey(), bearer, 17, 137, 1);
    ASSERT_NE(ride, 0u);
    EXPECT_EQ(s.world.riding[2], 2u);
    EXPECT_EQ(s.world.influences.FindByCode(bearer, VEHICLE_INFLUENCE_CODE), ride);
    // Ending the influence must also take the player off the vehicle, or he would go on riding
    // with nothing left to end it.
    s.world.influences.EraseSkillInfluence(bearer, ride);
    EXPECT_EQ(s.world.riding[2], 0u);
    EXPECT_EQ(s.world.influences.FindByCode(bearer, VEHICLE_INFLUENCE_CODE), 0u);

    cBearer monster{s.world, eOBJECTTYPE_MONSTER, 9};
    s.world.objects.push_back(&monster);
    EXPECT_FALSE(s.world.influences.AddInfluence(s.caster.GetObjectKey(), monster.GetObjectKey(), 17, 0, 1));
    // count is used because operator[] would insert an entry for the monster and so hide whether
    // the manager had made one.
    EXPECT_EQ(s.world.riding.count(9), 0u);
}

// Unlike DecideReplacement, an equal level is refused here, the kinds do not matter and an overlap
// id is ignored. So a level 2 pulse replaces a paid influence of level 1, which the other rule
// would keep.
TEST(InfluenceReplacement, ATotemPulseGoesByTheReplacementGroupAlone)
{
    struct Case
    {
        const char* name;
        sInfluenceInfo existing;
        sInfluenceInfo added;
        eReplacement decision;
    } cases[] = {
        {"same group, higher level", Row(1, 0, 3, 4), Row(1, 0, 3, 5), eReplacement::REPLACE},
        {"same group, equal level", Row(1, 0, 3, 4), Row(1, 0, 3, 4), eReplacement::REFUSE},
        {"same group, lower level", Row(1, 0, 3, 4), Row(1, 0, 3, 3), eReplacement::REFUSE},
        {"same group, existing paid and lower", Row(11, 0, 3, 1), Row(1, 0, 3, 2), eReplacement::REPLACE},
        {"other groups", Row(1, 0, 3, 4), Row(1, 0, 4, 9), eReplacement::NONE},
        {"no group", Row(1, 0, 0, 4), Row(1, 0, 0, 9), eReplacement::NONE},
        {"an overlap alone is no match", Row(1, 5, 0, 4), Row(1, 5, 0, 9), eReplacement::NONE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecideGroupReplacement(c.existing, c.added), c.decision);
    }
}

// A totem's pulse draws no success rate and keeps its totem; the effect ends at the first check (each second)
// that finds its totem no longer holding the bearer, and the totem is then told to forget him.
TEST(SkillInfluences, ATotemEffectLastsWhileItsTotemHoldsTheBearer)
{
    constexpr std::uint32_t TOTEM = 40;
    Scene s;
    s.world.Add(11, eINFKIND_BUFF, INFLUENCE_ENDLESS, 101, 15).mValue17 = 50; // a 50 % rate
    s.world.roll = 99;                                                           // a draw that always fails
    // The same influence is first applied in the ordinary way: 99 is not below the rate of 50, so
    // it fails. The pulse that follows succeeds with the same draw, which shows that it does not
    // roll.
    EXPECT_FALSE(s.Add(11));
    cSkillInfluences& influences = s.world.influences;
    ASSERT_TRUE(influences.AddTotemInfluence(s.caster.GetObjectKey(), s.bearer.GetObjectKey(), 11, 7, TOTEM, 1,
                                             60'000));
    ASSERT_EQ(s.bearer.list.Indexes().size(), 1u);
    const std::uint32_t unique = s.bearer.list.Indexes()[0];
    const cInfluenceObject* effect = influences.Map().Find(unique);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetInfluenceKind(), eINFMODE_TOTEM);
    // The totem's index is kept as the parent. The check each second uses it to ask whether that
    // totem still holds the bearer.
    EXPECT_EQ(effect->GetParentIdx(), TOTEM);

    // A pair of totem and bearer stands for "this totem holds him". It has to be in place before
    // the first check at NOW + 1'000.
    s.world.totemsHolding = {{TOTEM, s.bearer.GetObjectId()}};
    influences.Process(NOW + 999); // no check before a second has passed
    influences.Process(NOW + 1'000);
    EXPECT_NE(influences.Map().Find(unique), nullptr);
    s.world.totemsHolding.clear();
    // The last check was at 1'000, so the next is due at 2'000. Although the totem has let go, the
    // effect goes on until then.
    influences.Process(NOW + 1'999);
    EXPECT_NE(influences.Map().Find(unique), nullptr);
    influences.Process(NOW + 2'000);
    EXPECT_EQ(influences.Map().Find(unique), nullptr);
    EXPECT_TRUE(s.bearer.list.Indexes().empty());
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> told = {{TOTEM, s.bearer.GetObjectId()}};
    // The totem is told once, with its own index and the bearer's, so it can take him up again
    // later.
    EXPECT_EQ(s.world.forgotten, told);
}

// A pulse whose caster is gone is refused without a log line; one of an equal level in the same replacement group
// is refused, a higher one replaces it.
TEST(SkillInfluences, ATotemPulseIsReplacedByItsGroupOnly)
{
    // All three are in replacement group 3: 11 and 12 at level 2, 13 at level 3. Applied in that
    // order, 12 is refused as an equal and 13 takes the place of 11.
    Scene s;
    s.world.Add(11, eINFKIND_BUFF, 30'000, 101, 15).mValue11 = 3;
    s.world.scripts[11].mValueG = 2;
    s.world.Add(12, eINFKIND_BUFF, 30'000, 101, 15).mValue11 = 3;
    s.world.scripts[12].mValueG = 2;
    s.world.Add(13, eINFKIND_BUFF, 30'000, 101, 15).mValue11 = 3;
    s.world.scripts[13].mValueG = 3;
    cSkillInfluences& influences = s.world.influences;
    const auto pulse = [&](const ObjectKey& caster, std::uint32_t idx) {
        return influences.AddTotemInfluence(caster, s.bearer.GetObjectKey(), idx, 0, 0, 1, 5'000);
    };
    // No object with index 99 is in the world. A totem can outlast its caster, so this is an
    // ordinary case and must not fill the log.
    EXPECT_FALSE(pulse({eOBJECTTYPE_PLAYER, 99}, 11));
    EXPECT_FALSE(s.world.log.Has("pAttacker"));
    ASSERT_TRUE(pulse(s.caster.GetObjectKey(), 11));
    EXPECT_FALSE(pulse(s.caster.GetObjectKey(), 12));
    ASSERT_TRUE(pulse(s.caster.GetObjectKey(), 13));
    ASSERT_EQ(s.bearer.list.Indexes().size(), 1u);
    EXPECT_EQ(influences.Map().Find(s.bearer.list.Indexes()[0])->GetInfluenceIdx(), 13u);
}

// An influence offers a revival to a dead player only: hit points as given or in percent of his maximum (1,000
// here), then the offer's mana; he is told whose skill offers it.
TEST(SkillInfluences, ARevivalIsOfferedToADeadPlayerWithItsManaAfterIt)
{
    Scene s;
    // Code 502 offers its value as hit points, 150. Code 503 below takes the value as a
    // percentage: 30 of 1,000 gives 300, and its second entry adds 70 mana.
    s.world.Add(60, eINFKIND_BUFF, 0, 502, 150);
    sInfluenceInfo& percent = s.world.Add(61, eINFKIND_BUFF, 0, 503, 30);
    percent.mCodeL = 504;
    percent.mValueM = 70;
    // Add succeeds for a living player too, so its result does not tell whether an offer was made.
    // The empty offers and messages do.
    ASSERT_TRUE(s.Add(60));
    EXPECT_TRUE(s.world.revivalOffers.empty()) << "the living are offered nothing";
    EXPECT_TRUE(s.world.direct.empty());
    s.bearer.dead = true;
    ASSERT_TRUE(s.Add(60));
    // The pair is hit points, then mana. With no mana entry in the row the second number is 0.
    EXPECT_EQ(s.world.revivalOffers[2], (std::pair<std::uint32_t, std::uint32_t>{150, 0}));
    ASSERT_EQ(s.world.direct.size(), 1u);
    EXPECT_EQ(s.world.direct[0].first, 2u);
    EXPECT_EQ(s.world.direct[0].second,
              (std::vector<std::uint8_t>{NM_SKILL, NM_SKILL_REVIVAL, 1, 0, 0, 0})); // from caster 1
    ASSERT_TRUE(s.Add(61));
    // A later offer takes the place of the earlier one.
    EXPECT_EQ(s.world.revivalOffers[2], (std::pair<std::uint32_t, std::uint32_t>{300, 70}));
}

// A monster's mode aura spreads, each second, to the objects its copy type reaches within its radius (once each),
// and a copy ends at the first check that finds its bearer out of reach or its source gone.
TEST(SkillInfluences, AMonsterAuraReachesThoseAroundAndLeavesThem)
{
    // hostile and radius are handed to AddModeInfluence as they are. The same four objects stand
    // in each world, so a row differs in who is reached and not in who is there.
    struct Case
    {
        const char* name;
        std::uint8_t hostile;
        std::uint16_t radius;
        bool nearPlayer, farPlayer, nearMonster;
    } cases[] = {
        {"hostile: the players in reach", 1, 300, true, false, false},
        {"friendly: the other monsters in reach", 0, 300, false, false, true},
        {"no radius: nobody", 1, 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cWorld world;
        cBearer source{world, eOBJECTTYPE_MONSTER, 1};
        cBearer nearPlayer{world, eOBJECTTYPE_PLAYER, 2};
        cBearer farPlayer{world, eOBJECTTYPE_PLAYER, 3};
        cBearer nearMonster{world, eOBJECTTYPE_MONSTER, 4};
        // The pass looks for bearers among these objects, so all of them must be listed before the
        // first Process.
        world.objects = {&source, &nearPlayer, &farPlayer, &nearMonster};
        nearPlayer.SetPosition(300.0f, 0.0f); // exactly at the radius
        farPlayer.SetPosition(301.0f, 0.0f);
        nearMonster.SetPosition(0.0f, 200.0f);
        world.Add(15, eINFKIND_DEBUFF, INFLUENCE_ENDLESS, 203, -15);
        cSkillInfluences& influences = world.influences;
        const std::uint32_t aura =
            influences.AddModeInfluence(source.GetObjectKey(), source.GetObjectKey(), 15, c.hostile, c.radius, 1);
        ASSERT_NE(aura, 0u);
        // The first pass already spreads the aura; no second has to go by.
        influences.Process(NOW);
        influences.Process(NOW + 500); // one copy each, however often the pass runs
        // HasAuraOf only says whether there is a copy. Returning the size of the list as well
        // makes a second copy show up as 2.
        const auto copies = [&](const cBearer& object) {
            return influences.HasAuraOf(object.list, aura) ? object.list.Indexes().size() : 0u;
        };
        EXPECT_EQ(copies(nearPlayer), c.nearPlayer ? 1u : 0u);
        EXPECT_EQ(copies(farPlayer), c.farPlayer ? 1u : 0u);
        EXPECT_EQ(copies(nearMonster), c.nearMonster ? 1u : 0u);
        if (c.nearPlayer)
        {
            const cInfluenceObject* copy = influences.Map().Find(nearPlayer.list.Indexes()[0]);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetInfluenceKind(), eINFMODE_AURACOPY);
            EXPECT_EQ(copy->GetParentIdx(), aura);
            // Out of reach: gone at the next check, a second after the copy came.
            nearPlayer.SetPosition(400.0f, 0.0f);
            // The player is out of reach by now, but the copy came at NOW and its first check is
            // due at NOW + 1'000.
            influences.Process(NOW + 999);
            EXPECT_TRUE(influences.HasAuraOf(nearPlayer.list, aura));
            influences.Process(NOW + 1'000);
            EXPECT_FALSE(influences.HasAuraOf(nearPlayer.list, aura));
        }
        if (c.nearMonster)
        {
            // The source ends with its mode: the copy goes at its next check.
            influences.DeleteInfluenceClassIdx(source.GetObjectKey(), 15);
            influences.Process(NOW + 1'000);
            EXPECT_TRUE(nearMonster.list.Indexes().empty());
        }
    }
}
