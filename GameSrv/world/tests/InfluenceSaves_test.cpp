// A player's influences across logins: the single save of a paid influence, the logout save with the indexes it
// never keeps, the periodic save of the paid ones that have a row, the answers that give rows their indexes, and
// the restore at the selection.
#include "GameSrv/world/influence/InfluenceSaves.h"

#include <gtest/gtest.h>

#include <vector>

#include "GameSrv/world/tests/InfluenceTestWorld.h"

namespace
{
using namespace influencetest;

constexpr std::uint32_t BUFF = 11;
constexpr std::uint32_t PAID = 50;
constexpr std::uint32_t FIXED = 60;
// This has the same kind as BUFF and a longer duration, yet the logout save must leave it out, so
// the index decides and not the kind.
constexpr std::uint32_t EXCLUDED = 100001;

class cLink : public cInfluenceSaveLink
{
public:
    bool PostInfluenceUpdate(std::uint32_t playerId, const InfluenceUpdateRequest& request) override
    {
        // A refused request is not recorded, so posted counts only the requests that went out.
        if (refuse)
            return false;
        posted.push_back({playerId, request});
        return true;
    }
    void LogInfCash(std::uint32_t playerId, std::uint8_t reason, std::span<const InfluenceSaveRow> rows) override
    {
        // The rows are copied because a span does not own them, and the caller's storage may be
        // gone when the test reads the entry.
        logged.push_back({playerId, reason, std::vector<InfluenceSaveRow>(rows.begin(), rows.end())});
    }

    struct Post
    {
        std::uint32_t playerId;
        InfluenceUpdateRequest request;
    };
    struct Log
    {
        std::uint32_t playerId;
        std::uint8_t reason;
        std::vector<InfluenceSaveRow> rows;
    };
    std::vector<Post> posted;
    std::vector<Log> logged;
    bool refuse = false;
};

// Ties the saves to the influences of the scene's world, so adding a paid influence reaches link
// with no direct call from the test. The base Scene is built first, then link, then saves, which
// needs both.
struct SaveScene : Scene
{
    cLink link;
    cInfluenceSaves saves{world.influences, link};

    SaveScene()
    {
        world.Add(BUFF, eINFKIND_BUFF, 30'000, 101);
        world.Add(PAID, eINFKIND_PAID, 600'000, 102);
        world.Add(FIXED, eINFKIND_FIXED, 600'000, 103);
        world.Add(EXCLUDED, eINFKIND_BUFF, 600'000, 104);
    }
    // Walks the unique ids in the bearer's list, looks each up in the world's influence map and
    // gives the first with this script index. The result is null when none is borne, so check
    // before dereferencing.
    cInfluenceObject* Borne(std::uint32_t influenceIdx)
    {
        for (const std::uint32_t unique : bearer.list.Indexes())
            if (cInfluenceObject* influence = world.influences.Map().Find(unique);
                influence != nullptr && influence->GetInfluenceIdx() == influenceIdx)
                return influence;
        return nullptr;
    }
    // The database's answer to the last request, each row stored under `row`.
    bool Answer(std::int32_t result, std::int32_t row = 0)
    {
        // Works on a copy, so the recorded request keeps the values it was sent with. At least one
        // post must exist, because back() on an empty vector is undefined.
        InfluenceUpdateRequest request = link.posted.back().request;
        request.head.result = result;
        for (InfluenceSaveRow& r : request.rows)
            r.dbIndex = row;
        return saves.InfluenceSaved(bearer.GetObjectId(), request.head, request.rows, false);
    }
};
} // namespace

TEST(InfluenceSaves, AddedPaidInfluenceIsSavedOnceAtOnceWithItsLogReason)
{
    SaveScene s;
    ASSERT_TRUE(s.Add(BUFF));
    EXPECT_TRUE(s.link.posted.empty());
    ASSERT_TRUE(s.Add(PAID));
    ASSERT_EQ(s.link.posted.size(), 1u);
    const InfluenceUpdateRequest& request = s.link.posted[0].request;
    EXPECT_EQ(s.link.posted[0].playerId, s.bearer.GetObjectId());
    EXPECT_EQ(request.head.characterIdx, static_cast<std::int32_t>(s.bearer.GetObjectId()));
    EXPECT_EQ(request.head.saveKind, INFLUENCE_SAVE_NORMAL);
    EXPECT_EQ(request.head.count, 1);
    EXPECT_EQ(request.Bytes().size(), 88u);
    EXPECT_EQ(request.rows[0].influenceIdx, PAID);
    EXPECT_EQ(request.rows[0].periodic, 0);
    ASSERT_EQ(s.link.logged.size(), 1u);
    EXPECT_EQ(s.link.logged[0].reason, INFCASH_SINGLE);
    EXPECT_TRUE(s.saves.IsSaving(s.bearer.GetObjectId()));
    // The answer gives the influence its row and ends the wait.
    EXPECT_TRUE(s.Answer(0, 77));
    EXPECT_EQ(s.Borne(PAID)->GetDbIndex(), 77);
    EXPECT_FALSE(s.saves.IsSaving(s.bearer.GetObjectId()));
}

// Four influences go in and two rows come out, in the order added: FIXED and EXCLUDED drop out.
// The save made by adding PAID is still unanswered, and unlike the check in CycleSaveIfDue the
// logout save does not wait for it.
TEST(InfluenceSaves, LogoutSaveKeepsWhatTheTestTakesInOneRequest)
{
    SaveScene s;
    for (const std::uint32_t idx : {BUFF, PAID, FIXED, EXCLUDED})
        ASSERT_TRUE(s.Add(idx));
    // Adding PAID already posted and logged its own save, which would otherwise be counted below.
    s.link.posted.clear();
    s.link.logged.clear();
    ASSERT_TRUE(s.saves.SaveAllPlayerInfluence(s.bearer.GetObjectId(), s.link));
    ASSERT_EQ(s.link.posted.size(), 1u);
    const InfluenceUpdateRequest& request = s.link.posted[0].request;
    EXPECT_EQ(request.head.saveKind, INFLUENCE_SAVE_NORMAL);
    ASSERT_EQ(request.head.count, 2);
    EXPECT_EQ(request.rows[0].influenceIdx, BUFF);
    EXPECT_EQ(request.rows[1].influenceIdx, PAID);
    // Only the paid one goes to the log.
    ASSERT_EQ(s.link.logged.size(), 1u);
    EXPECT_EQ(s.link.logged[0].reason, INFCASH_LOGOUT);
    ASSERT_EQ(s.link.logged[0].rows.size(), 1u);
    EXPECT_EQ(s.link.logged[0].rows[0].influenceIdx, PAID);
    EXPECT_TRUE(s.saves.IsSavedAtLogout(s.bearer.GetObjectId()));
    EXPECT_FALSE(s.saves.SaveAllPlayerInfluence(99, s.link));
}

// A paid influence its bearer ends himself (NM_SKILL 68) goes to the log with its row first; a buff does not.
TEST(InfluenceSaves, APaidInfluenceItsBearerEndsIsLoggedAsRemoved)
{
    SaveScene s;
    ASSERT_TRUE(s.Add(BUFF));
    ASSERT_TRUE(s.Add(PAID));
    // Both ids are read before the deletions, since Borne gives null for PAID afterwards.
    const std::uint32_t buff = s.Borne(BUFF)->GetUniqueIdx();
    const std::uint32_t paid = s.Borne(PAID)->GetUniqueIdx();
    s.link.logged.clear();
    s.world.influences.ClientDeleteInfluenceObject(s.bearer.GetObjectId(), buff);
    EXPECT_TRUE(s.link.logged.empty());
    s.world.influences.ClientDeleteInfluenceObject(s.bearer.GetObjectId(), paid);
    EXPECT_EQ(s.Borne(PAID), nullptr);
    ASSERT_FALSE(s.link.logged.empty());
    EXPECT_EQ(s.link.logged[0].playerId, s.bearer.GetObjectId());
    EXPECT_EQ(s.link.logged[0].reason, INFCASH_REMOVED);
    ASSERT_EQ(s.link.logged[0].rows.size(), 1u);
    EXPECT_EQ(s.link.logged[0].rows[0].influenceIdx, PAID);
}

// A refusal by the link does not undo the influence: Add still succeeds. The player must not count
// as saving, for no answer will come to end the wait.
TEST(InfluenceSaves, SaveThatDoesNotGoLeavesNothingToWaitFor)
{
    SaveScene s;
    s.link.refuse = true;
    ASSERT_TRUE(s.Add(PAID));
    EXPECT_FALSE(s.saves.IsSaving(s.bearer.GetObjectId()));
    EXPECT_FALSE(s.saves.SaveAllPlayerInfluence(s.bearer.GetObjectId(), s.link));
    EXPECT_FALSE(s.saves.IsSaving(s.bearer.GetObjectId()));
}

TEST(InfluenceSaves, PeriodicSaveTakesOnlyPaidInfluencesWithARow)
{
    SaveScene s;
    ASSERT_TRUE(s.Add(BUFF));
    s.saves.CycleSaveCashInfluence(s.bearer.GetObjectId());
    EXPECT_TRUE(s.link.posted.empty());
    EXPECT_TRUE(s.link.logged.empty());

    ASSERT_TRUE(s.Add(PAID));
    s.saves.CycleSaveCashInfluence(s.bearer.GetObjectId()); // no row yet
    ASSERT_EQ(s.link.posted.size(), 1u);
    // The answer stores row 5 on the influence, which lets the next periodic save pick it up. BUFF
    // is still borne but stays out of the count.
    ASSERT_TRUE(s.Answer(0, 5));
    s.saves.CycleSaveCashInfluence(s.bearer.GetObjectId());
    ASSERT_EQ(s.link.posted.size(), 2u);
    const InfluenceUpdateRequest& request = s.link.posted[1].request;
    EXPECT_EQ(request.head.saveKind, INFLUENCE_SAVE_PERIODIC);
    ASSERT_EQ(request.head.count, 1);
    EXPECT_EQ(request.rows[0].dbIndex, 5);
    EXPECT_EQ(s.link.logged.back().reason, INFCASH_PERIODIC);
    EXPECT_TRUE(s.saves.IsSaving(s.bearer.GetObjectId()));
    EXPECT_TRUE(s.Answer(0, 5));
    EXPECT_FALSE(s.saves.IsSaving(s.bearer.GetObjectId()));
}

// The two posts are the save made by Add and the ended save. The answer goes to the ended one, so
// its row 9 is dropped and the index stays 0, although the influence is still borne.
TEST(InfluenceSaves, EndedSaveCarriesItsFlagAndItsRowIsNotTakenBack)
{
    SaveScene s;
    ASSERT_TRUE(s.Add(PAID));
    const std::uint32_t unique = s.Borne(PAID)->GetUniqueIdx();
    s.saves.SavePlayerInfluence(s.bearer.GetObjectId(), unique, 1);
    ASSERT_EQ(s.link.posted.size(), 2u);
    // Here the periodic field carries the ended flag passed as the third argument; the kind of
    // save is in head.saveKind.
    EXPECT_EQ(s.link.posted[1].request.rows[0].periodic, 1);
    EXPECT_EQ(s.link.logged.back().reason, INFCASH_SINGLE_ENDED);
    EXPECT_TRUE(s.Answer(0, 9));
    EXPECT_EQ(s.Borne(PAID)->GetDbIndex(), 0);
}

// Of these results only 0 stores the row. With 10 the call still returns true but logs the failed
// check and leaves the index 0; 3 and -1 do the same and return false. The wait ends in all four
// cases, so a failed save does not hold up the next.
TEST(InfluenceSaves, AnswersByResultCode)
{
    struct Case
    {
        std::int32_t result;
        bool open;
    } cases[] = {{0, true}, {10, true}, {3, false}, {-1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        SaveScene s;
        ASSERT_TRUE(s.Add(PAID));
        EXPECT_EQ(s.Answer(c.result, 4), c.open);
        EXPECT_EQ(s.Borne(PAID)->GetDbIndex(), c.result == 0 ? 4 : 0);
        EXPECT_EQ(s.world.log.Has("influenceUpdate->mRetvalue == 0"), c.result != 0);
        EXPECT_FALSE(s.saves.IsSaving(s.bearer.GetObjectId()));
    }
}

// Unique ids are reused, so an id alone does not prove that an answer fits. The row still names
// PAID while its id now belongs to BUFF: row 8 must not go to the buff, and the mismatch is logged
// although the call returns true.
TEST(InfluenceSaves, AnswerForAnIdNowHeldByAnotherInfluenceIsNotApplied)
{
    SaveScene s;
    ASSERT_TRUE(s.Add(PAID));
    InfluenceUpdateRequest request = s.link.posted.back().request;
    // The paid influence ended and its id went to a new buff before the answer came.
    s.world.influences.EraseSkillInfluence(s.bearer.GetObjectKey(), request.rows[0].uniqueIdx);
    ASSERT_TRUE(s.Add(BUFF));
    // Without the same id the answer would find no influence at all, and the mismatch would go
    // untested.
    ASSERT_EQ(s.Borne(BUFF)->GetUniqueIdx(), request.rows[0].uniqueIdx);
    request.rows[0].dbIndex = 8;
    EXPECT_TRUE(s.saves.InfluenceSaved(s.bearer.GetObjectId(), request.head, request.rows, false));
    EXPECT_EQ(s.Borne(BUFF)->GetDbIndex(), 0);
    EXPECT_TRUE(s.world.log.Has("SQL_GAME_PROCESS_INFLUENCE_UPDATE pInf != NULL"));
}

// A restored influence gets a new unique id but keeps its row, here 31. It is paused: NOW + 50'000
// lies far beyond its 6'000, yet all 6'000 remain. The row for 999 has no script and is dropped
// without a log line.
TEST(InfluenceSaves, RestoreGivesNewIdsPausedAndDropsRowsOfUnknownInfluences)
{
    SaveScene s;
    InfluenceSaveRow kept{};
    kept.uniqueIdx = 400;
    kept.dbIndex = 31;
    kept.influenceIdx = BUFF;
    kept.attacker = s.caster.GetObjectKey();
    kept.remainTime = 6'000;
    InfluenceSaveRow unknown = kept;
    unknown.influenceIdx = 999;
    unknown.dbIndex = 32;
    const InfluenceSaveRow rows[] = {kept, unknown};
    s.saves.RestorePlayerInfluence(s.bearer.GetObjectId(), rows);
    ASSERT_EQ(s.bearer.list.Indexes().size(), 1u);
    const cInfluenceObject* restored = s.Borne(BUFF);
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored->GetUniqueIdx(), 400u);
    EXPECT_EQ(restored->GetDbIndex(), 31);
    EXPECT_FALSE(restored->IsRun());
    EXPECT_EQ(restored->RemainingAt(NOW + 50'000), 6'000u);
    EXPECT_TRUE(s.world.log.lines.empty());
    EXPECT_TRUE(s.link.posted.empty());
}

// Here the player refuses, not the link. An influence the bearer's list did not take must not stay
// in the world's map, where no bearer would hold it. The second call uses id 99, which no object
// has, and logs that instead.
TEST(InfluenceSaves, RestoreRefusedByThePlayerLeavesNothingRegistered)
{
    SaveScene s;
    s.bearer.refuse = true;
    InfluenceSaveRow row{};
    row.influenceIdx = BUFF;
    row.remainTime = 6'000;
    s.saves.RestorePlayerInfluence(s.bearer.GetObjectId(), std::span<const InfluenceSaveRow>(&row, 1));
    EXPECT_EQ(s.world.influences.Map().Size(), 0u);
    EXPECT_TRUE(s.world.log.Has("pPlayer->AddSkillInfluence"));
    s.saves.RestorePlayerInfluence(99, std::span<const InfluenceSaveRow>(&row, 1));
    EXPECT_TRUE(s.world.log.Has("cSkillManager::RestorePlayerInfluence pPlayer[99] == NULL"));
}

TEST(InfluenceSaves, PeriodicSaveIsDueEveryTenMinutesAndWaitsForTheLastOne)
{
    SaveScene s;
    ASSERT_TRUE(s.Add(PAID));
    // Gives the paid influence its row and ends the wait begun by Add; both are needed for the
    // first check below to post.
    ASSERT_TRUE(s.Answer(0, 5));
    const std::uint32_t id = s.bearer.GetObjectId();
    // Each check names the time before which the player need not ask again.
    EXPECT_EQ(s.saves.CycleSaveIfDue(id, NOW), NOW + CASH_INFLUENCE_SAVE_MS);
    ASSERT_EQ(s.link.posted.size(), 2u);
    // Its answer not in, the next one waits (asked again at once); then it is due ten minutes after the last.
    EXPECT_EQ(s.saves.CycleSaveIfDue(id, NOW + CASH_INFLUENCE_SAVE_MS), NOW + CASH_INFLUENCE_SAVE_MS);
    EXPECT_EQ(s.link.posted.size(), 2u);
    ASSERT_TRUE(s.Answer(0, 5));
    // One millisecond early, nothing is posted and the due time comes back unchanged.
    EXPECT_EQ(s.saves.CycleSaveIfDue(id, NOW + CASH_INFLUENCE_SAVE_MS - 1), NOW + CASH_INFLUENCE_SAVE_MS);
    EXPECT_EQ(s.link.posted.size(), 2u);
    // The new due time counts from this save. The three posts are the one from Add and two
    // periodic ones.
    EXPECT_EQ(s.saves.CycleSaveIfDue(id, NOW + CASH_INFLUENCE_SAVE_MS), NOW + 2 * CASH_INFLUENCE_SAVE_MS);
    EXPECT_EQ(s.link.posted.size(), 3u);
}
