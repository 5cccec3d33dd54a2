// Monsters made at run time: a boss's summons, game-master and quest monsters, PvP stone guards and the monsters
// of summon items. Each takes an id of the monster id source and is placed by the monster's summoned init.
#include <string>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/ServerKinds.h"
#include "GameSrv/world/monster/AIRange.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"
#include "common/Utility.h"

namespace
{
constexpr std::uint32_t STONE_CHANNEL = 101;
constexpr std::uint32_t SUMMON_SCATTER = 700;
constexpr std::uint32_t ITEM_SUMMON_LIFE_MS = 60000;
// The roll runs from 1 to this number, so a choice's chance is counted in tenths of a percent.
constexpr std::uint32_t ITEM_SUMMON_ROLL = 1000;
constexpr std::uint32_t AUTO_DETECT_LIFE_MS = 60000;
// The spawn kind that makes a monster the trial's: it counts its hitters' hits.
constexpr std::uint32_t SPAWN_KIND_TRIAL = 1;
} // namespace

// The common path of all run-time spawns: takes an id, checks the position, creates the monster,
// initialises it and gives it a path finder. Null means that no monster was made. The callers
// differ only in the spec and in the log lines they pass.
cMonster* cAIManager::SummonMonster(const SummonLines& lines, const SummonSpec& spec)
{
    cObjectManager* objects = OBJECTMANAGER;
    if (objects == nullptr)
        return nullptr;
    const std::uint32_t id = mMonsterIdxGen.Alloc();
    if (id == 0)
        return cServerLog::WriteLog("%s", lines.noId), nullptr;
    // The caller's duplicate line serves as the format itself and must hold exactly one integer
    // placeholder for the id.
    if (objects->GetMonster(id) != nullptr)
        return cServerLog::WriteLog(lines.duplicate, id), nullptr;
    // A summon exactly at the map's edge is still on the map.
    const float side = GetPathMaxSideSize(spec.map);
    if (spec.x > side || spec.y > side)
        return nullptr;
    // Regen id 0 ties the monster to no placement, so it belongs to no regeneration group.
    cMonster* monster = objects->AddMonster(id, spec.monsterIdx, 0, spec.map, 0);
    if (monster == nullptr)
        return nullptr;
    monster->InitSummoned(spec.summoner, spec.map, spec.x, spec.y, spec.minDistance, spec.maxDistance, spec.life,
                          spec.scatter, spec.spawnKind);
    // A summon shares its summoner's path finder and so moves over the same ground; without a
    // summoner one is looked up by the spec's path map.
    if (spec.summoner != nullptr)
        monster->Movement().SetPathFinder(spec.summoner->Movement().GetPathFinder());
    else
        SetPathFinder(monster, spec.pathMap, spec.pathSub);
    return monster;
}

// Field servers look the path finder up by map, the others by their channel's map record.
void cAIManager::RuntimePathFinder(SummonSpec& spec) const
{
    spec.pathMap = spec.map;
    spec.pathSub = 0;
    if (mServerType == SERVER_KIND_FIELD)
        return;
    // Only the path lookup changes; the monster itself is still placed on the spec's map.
    spec.pathMap = static_cast<std::uint16_t>(GetChannelNumber());
}

bool cAIManager::BossSummonMonRegen(cMonster* boss, std::uint16_t map, float x, float y, std::uint32_t minDistance,
                                    std::uint32_t maxDistance, std::uint32_t count, std::uint32_t monsterIdx,
                                    std::uint8_t scatter)
{
    if (boss == nullptr)
        return cServerLog::WriteLog("cAIManager::BossSummonMonRegen pBoss == NULL"), false;
    const SummonLines lines{"cAIManager::BossSummonMonRegen mMonsterIdxGen == 0",
                            "cAIManager::BossSummonMonRegen monsterIdx[%d] duplicate"};
    // The life of 0 and spawn kind of 0 mark an ordinary summon, and one spec serves the whole
    // batch.
    const SummonSpec spec{boss, map, x, y, monsterIdx, minDistance, maxDistance, 0, scatter, 0, map, 0};
    for (std::uint32_t i = 0; i < count; ++i)
    {
        cMonster* monster = SummonMonster(lines, spec);
        // Stops at the first failure. Monsters already made stay in the world and on the boss's
        // list, so false does not mean that nothing was summoned.
        if (monster == nullptr)
            return false;
        boss->AddSummonMonster(monster->GetObjectId());
    }
    return true;
}

bool cAIManager::CheatAddMonster(std::uint16_t map, float x, float y, std::uint32_t monsterIdx, std::uint32_t count)
{
    const SummonLines lines{"cAIManager::CheatAddMonster mMonsterIdxGen == 0",
                            "cAIManager::CheatAddMonster monsterIdx[%d] duplicate"};
    SummonSpec spec{nullptr, map, x, y, monsterIdx, 0, SUMMON_SCATTER, 0, 1, 0, map, 0};
    RuntimePathFinder(spec);
    // As with boss summons, a failure midway leaves the earlier monsters standing.
    for (std::uint32_t i = 0; i < count; ++i)
        if (SummonMonster(lines, spec) == nullptr)
            return false;
    return true;
}

std::uint32_t cAIManager::QuestAddMonster(std::uint16_t map, float x, float y, std::uint32_t monsterIdx,
                                          std::uint32_t life)
{
    const SummonLines lines{"cAIManager::QuestAddMonster mMonsterIdxGen == 0",
                            "cAIManager::QuestAddMonster monsterIdx[%d] duplicate"};
    SummonSpec spec{nullptr, map, x, y, monsterIdx, 0, SUMMON_SCATTER, life, 1, 0, map, 0};
    RuntimePathFinder(spec);
    cMonster* monster = SummonMonster(lines, spec);
    // The id lets the caller find its monster later; 0 is free to mean failure because
    // SummonMonster refuses it as an id.
    return monster != nullptr ? monster->GetObjectId() : 0;
}

cMonster* cAIManager::StoneSummonMonRegen(std::uint16_t map, float x, float y, std::uint32_t monsterIdx,
                                          std::uint32_t team)
{
    if (GetChannelNumber() != STONE_CHANNEL)
        return nullptr;
    const SummonLines lines{"cAIManager::StoneSummonMonRegen mMonsterIdxGen == 0",
                            "cAIManager::StoneSummonMonRegen monsterIdx[%d] duplicate"};
    // The path map is the channel number here, set directly instead of through RuntimePathFinder.
    // The distance range of 0 to 1 keeps the guard practically on its point.
    const SummonSpec spec{nullptr, map, x, y, monsterIdx, 0, 1, 0, 1, 0,
                          static_cast<std::uint16_t>(GetChannelNumber()), 0};
    cMonster* monster = SummonMonster(lines, spec);
    if (monster != nullptr)
        monster->SetPvPTeam(team);
    return monster;
}

bool cAIManager::AutoDetectSummonMonReget(std::uint16_t map, float x, float y)
{
    const cMonsterTable* table = MONSTERTABLE;
    // The check for an empty list must come before the draw below, which takes a remainder by the
    // list's size.
    if (mServerType != SERVER_KIND_FIELD || table == nullptr || table->GetAutoDetectCandidates().empty())
        return false;
    const std::vector<std::uint32_t>& candidates = table->GetAutoDetectCandidates();
    const std::uint32_t monsterIdx = candidates[Random() % candidates.size()];
    const SummonLines lines{"cAIManager::AutoDetectSummonMonReget mMonsterIdxGen == 0",
                            "cAIManager::AutoDetectSummonMonReget monsterIdx[%d] duplicate"};
    // Both distances are 0, so no offset from the given point is asked for.
    const SummonSpec spec{nullptr, map, x, y, monsterIdx, 0, 0, AUTO_DETECT_LIFE_MS, 1, SPAWN_KIND_TRIAL, map, 0};
    return SummonMonster(lines, spec) != nullptr;
}

bool cAIManager::ItemSummonMonRegen(std::uint16_t map, float x, float y, std::uint32_t summonIdx)
{
    if (mServerType != SERVER_KIND_FIELD)
        return false;
    const cMonsterTable* table = MONSTERTABLE;
    const sSummonMonster* record = table != nullptr ? table->GetSummonMonster(summonIdx) : nullptr;
    if (record == nullptr)
        return cServerLog::WriteLog("cAIManager::ItemSummonMonRegen sSummonMonster == NULL [summonIndex:%d]",
                                      summonIdx),
               false;
    const std::uint32_t roll = Random() % ITEM_SUMMON_ROLL + 1;
    // A record whose maximum is below its minimum summons its minimum.
    const std::uint32_t spread =
        record->mMaxCount >= record->mMinCount ? record->mMaxCount - record->mMinCount + 1u : 1u;
    // Both ends are included: for 2 to 5 the spread is 4, and a draw of 10 leaves 2, which gives 4
    // monsters.
    const std::uint32_t count = Random() % spread + record->mMinCount;
    if (record->mChoices.empty())
        return cServerLog::WriteLog("cAIManager::ItemSummonMonRegen - monListArr.GetSize() == 0 [summon:%d]",
                                      summonIdx),
               false;
    std::uint32_t sum = 0, monsterIdx = 0;
    // The choices lie end to end on the roll's range. With chances of 12.5 and 30.0 the shares are
    // 125 and 300, so the first takes rolls 1 to 125 and the second 126 to 425; a roll of 130
    // picks the second.
    for (const sSummonChoice& choice : record->mChoices)
    {
        // The cast cuts off anything finer than a tenth, so a chance of 0.05 gives a share of 0
        // and cannot be picked.
        const auto share = static_cast<std::uint32_t>(choice.mChance * 10.0f);
        if (sum < roll && roll <= sum + share)
        {
            monsterIdx = choice.mMonsterIdx;
            break;
        }
        sum += share;
    }
    // The roll landed beyond the sum of the shares. Summoning nothing is a valid outcome of the
    // item, so the answer is true.
    if (monsterIdx == 0)
        return true;
    std::string noId, duplicate;
    FormatString(noId, "cAIManager::ItemSummonMonRegen mMonsterIdxGen == 0 [summonIndex:%u][monster:%u]", summonIdx,
                 monsterIdx);
    // The doubled percent sign comes out of this formatting as a plain %d, which SummonMonster
    // later fills with the monster id.
    FormatString(duplicate, "cAIManager::ItemSummonMonRegen monsterIdx[%%d] duplicate [summonIndex:%u][monster:%u]",
                 summonIdx, monsterIdx);
    // The lines only point into the two strings, so both must stay alive and unchanged until the
    // loop has finished.
    const SummonLines lines{noId.c_str(), duplicate.c_str()};
    const SummonSpec spec{nullptr, map, x, y, monsterIdx, 0, SUMMON_SCATTER, ITEM_SUMMON_LIFE_MS, 1, 0, map, 0};
    // The kind was rolled once, so all monsters of one use are alike. A failure ends the loop and
    // leaves the earlier ones in place for their 60 seconds.
    for (std::uint32_t i = 0; i < count; ++i)
        if (SummonMonster(lines, spec) == nullptr)
            return false;
    return true;
}
