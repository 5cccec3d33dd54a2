// The monster's modes in a fight: entering a mode (its buffs, auras, summons, totems, gathering points, calls, pause,
// threat reset and forced skill), each frame's mode changes, repeated generations and calls and mode skills, the
// conditions they test, and the generation patterns that lay summons out step by step around the place they
// started.
#include <cmath>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/pools/SummonPatternPool.h"
#include "GameSrv/data/ModeAgent.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/MonsterSkillFields.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/ThemeRoomPort.h"
#include "GameSrv/world/Totem.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// The kinds a mode change or mode skill can test. Both carry two conditions that must hold
// together, so one with a single real condition can fill the other slot with MODE_ALWAYS.
enum eModeConditionKind : std::uint8_t
{
    MODE_ALWAYS = 0,
    MODE_TIME_IN_COMBAT = 1,
    MODE_TIME_IN_MODE = 2,
    MODE_HP_AT_MOST = 3,
    MODE_SUMMONS_GONE = 4,
    MODE_EVENT = 5,
};
// An event value, not a condition kind: it is written to mModeEvent once an event condition has
// used the event up.
constexpr std::uint32_t MODE_EVENT_NONE = 5;
// The kinds of the generation patterns: monsters, totems, gathering points.
constexpr std::uint8_t SUMMON_PATTERN_MONSTER = 3;
constexpr std::uint8_t SUMMON_PATTERN_TOTEM = 6;
constexpr std::uint8_t SUMMON_PATTERN_GATHERING = 7;
// A call with its flag set calls its group this often.
constexpr std::uint32_t CALLS_REPEATED = 3;
// A called monster lands this far from its regeneration place at most.
constexpr std::uint32_t CALL_SCATTER = 500;
// A room's group keys: the channel number x 1000 + the group number.
constexpr std::uint32_t ROOM_GROUP_KEY = 1000;
// A mode's totem is of the mode's monster; its totem value names whom it reaches (the totem's target kind).
constexpr std::uint32_t MODE_TOTEM_CREATION = 1;

// Place and the pattern pool work with pattern kinds, not mode record kinds; whatever is neither
// totem nor gathering point counts as a monster.
std::uint8_t PatternKind(std::uint32_t modeKind)
{
    switch (modeKind)
    {
    case eMODE_GENTOTEM:
        return SUMMON_PATTERN_TOTEM;
    case eMODE_GENGATHERING:
        return SUMMON_PATTERN_GATHERING;
    default:
        return SUMMON_PATTERN_MONSTER;
    }
}

bool IsGeneration(std::uint32_t modeKind)
{
    return modeKind == eMODE_GENMONSTER || modeKind == eMODE_GENTOTEM || modeKind == eMODE_GENGATHERING;
}

// The steps of a generation pattern; none for an unknown one.
const std::vector<sGenPatternStep>* GenPattern(std::uint32_t patternId)
{
    const cMonsterTable* table = MONSTERTABLE;
    if (table == nullptr)
        return nullptr;
    // The result points into the table's own map, so callers look it up again by pattern id for
    // each use and keep no pointer between frames.
    const auto found = table->GetGenPatternMap().find(patternId);
    return found != table->GetGenPatternMap().end() ? &found->second : nullptr;
}
} // namespace

void cMonsterModes::ChangeCurrentMode(std::int32_t modeId)
{
    // Cleared before the checks, so a pause from the former mode ends even when no new mode can be
    // entered.
    mMonster.mIdleUntil = 0;
    if (mpModeAgent == nullptr || mMonster.GetStateDie())
        return;
    // Must come before mpCurrentMode is replaced, since it reads the old mode's records to know
    // which buffs and auras end.
    EndCurrentMode();
    // A negative id leaves no mode. An id may also yield null, so the pointer is tested again
    // below before its records are read.
    mpCurrentMode = modeId < 0 ? nullptr : mpModeAgent->GetMode(modeId);
    // eMONSTERATTACK_MAX stands for no attack chosen. ChooseModeSkill picks nothing while the
    // forced or the chosen attack holds anything else, so picks made under the old mode must go.
    mMonster.mCombat.mModeChosenAttack = eMONSTERATTACK_MAX;
    mMonster.mCombat.mForcedNextAttack = eMONSTERATTACK_MAX;
    mMonster.mCombat.mCurrentAttackType = eMONSTERATTACK_MAX;
    mTimeInMode = 0;
    // Sent before the null check, so leaving a mode with -1 is announced too.
    mMonster.SendMode(modeId);
    if (mpCurrentMode == nullptr)
        return;
    const std::uint64_t now = MonsterNow();
    for (const auto& record : mpCurrentMode->mGeneral)
    {
        switch (record->mKind)
        {
        case eMODE_BUFF:
            if (const auto& buff = static_cast<const sModeBuff&>(*record); buff.mInfluenceIdx != 0)
                if (cInfluencePort* skills = INFLUENCEPORT)
                    skills->AddInfluence(&mMonster, buff.mInfluenceIdx);
            break;
        case eMODE_GENMONSTER:
        case eMODE_GENTOTEM:
        case eMODE_GENGATHERING:
        {
            const auto& generation = static_cast<const sModeGeneration&>(*record);
            // The first batch comes on entering the mode; the timer below is for the repeats.
            Generate(generation, now);
            // ProcessMode repeats only generations whose sequence has a timer. Entered at 1000
            // with mTime 5000, the next batch is due once the clock has passed 6000.
            if (generation.mTimed == 1)
                GenerationTimers(generation)[generation.mSequence] = now + generation.mTime;
            break;
        }
        case eMODE_CALLMONSTER:
        {
            const auto& call = static_cast<const sCallMonster&>(*record);
            // Unlike a generation, a call does nothing on entry: it is first due after mTime.
            // Entering the mode again overwrites the timer and gives the call its full count back.
            mMonster.mCallTimers[call.mSequence] = {now + call.mTime, call.mFlag == 1 ? CALLS_REPEATED : 1u};
            break;
        }
        case eMODE_AURA:
            if (const auto& aura = static_cast<const sModeAura&>(*record); aura.mAuraIdx != 0)
                if (cInfluencePort* skills = INFLUENCEPORT)
                    skills->Influences().AddModeInfluence(mMonster.GetObjectKey(), mMonster.GetObjectKey(),
                                                          aura.mAuraIdx, aura.mFlag, aura.mValue, 1);
            break;
        case eMODE_STATE:
            // The time limit is set before the idle action starts, so the action begins with its
            // end already known.
            mMonster.mIdleUntil = now + static_cast<const sModeState&>(*record).mTime;
            mMonster.SetAction(&mMonster.mActionIdle);
            break;
        case eMODE_AGGRO:
            // Threat drops to zero but the records stay in the list, so those who dealt damage are
            // still known.
            for (PerNode* node = mMonster.mTargets.mTakeDamageMap.head; node != nullptr; node = node->next)
                static_cast<TakeDamageRecord*>(node)->threat = 0;
            break;
        case eMODE_INITSKILL:
            // One of the mode's skills is drawn with equal chance and forced as the next attack.
            // The check for an empty list also keeps the modulo from dividing by zero.
            if (!mpCurrentMode->mSkills.empty())
                mMonster.mCombat.mForcedNextAttack =
                    mpCurrentMode->mSkills[static_cast<std::size_t>(MonsterRand()) % mpCurrentMode->mSkills.size()]
                        ->mSkillIdx;
            break;
        default:
            break;
        }
    }
}

void cMonsterModes::EndCurrentMode()
{
    cInfluencePort* skills = INFLUENCEPORT;
    if (mpCurrentMode == nullptr || skills == nullptr)
        return;
    // Buffs and auras whose mRemove is not 1 are passed over and outlive the mode.
    for (const auto& record : mpCurrentMode->mGeneral)
    {
        if (record->mKind == eMODE_BUFF)
        {
            const auto& buff = static_cast<const sModeBuff&>(*record);
            if (buff.mRemove == 1)
                skills->Influences().DeleteInfluenceClassIdx(mMonster.GetObjectKey(), buff.mInfluenceIdx);
        }
        else if (record->mKind == eMODE_AURA)
        {
            const auto& aura = static_cast<const sModeAura&>(*record);
            if (aura.mRemove == 1)
                skills->Influences().DeleteInfluenceClassIdx(mMonster.GetObjectKey(), aura.mAuraIdx);
        }
    }
}

std::unordered_map<std::uint32_t, std::uint64_t>& cMonsterModes::GenerationTimers(const sModeGeneration& generation)
{
    // Monsters count their sequence apart from totems and gathering points, which share one.
    return generation.mKind == eMODE_GENMONSTER ? mGenerationTimers : mMonster.mPlacementTimers;
}

void cMonsterModes::Generate(const sModeGeneration& generation, std::uint64_t now)
{
    // A pattern that starts takes over the whole generation. If none is set, or it cannot start,
    // the summons are laid out at once below.
    if (StartSummonPattern(generation, now))
        return;
    // Monsters go out in one call that carries the count and both spreads; totems and gathering
    // points are placed one by one further down.
    if (generation.mKind == eMODE_GENMONSTER)
    {
        if (cAIManager* ai = AIMANAGER)
            ai->BossSummonMonRegen(&mMonster, mMonster.GetMapIndex(), mMonster.GetX(), mMonster.GetY(),
                                   generation.mSpread1, generation.mSpread2, generation.mCount, generation.mIndex, 1);
        return;
    }
    // The cast is valid only for the totem kind, so the kind is tested first; gathering points get
    // 0.
    const std::uint32_t totemValue =
        generation.mKind == eMODE_GENTOTEM ? static_cast<const sModeGenTotem&>(generation).mTotemValue : 0;
    for (std::uint32_t i = 0; i < generation.mCount; ++i)
    {
        // Each object draws its own point. GetRandomPoint returns the monster's own position when
        // it finds no free one, so the count is still placed.
        const Vector2D point = mMonster.Movement().GetRandomPoint(mMonster.GetX(), mMonster.GetY(),
                                                                  generation.mSpread1, generation.mSpread2);
        Place(PatternKind(generation.mKind), generation.mIndex, point.x, point.y, totemValue);
    }
}

void cMonsterModes::Place(std::uint8_t patternKind, std::uint32_t index, float x, float y, std::uint32_t totemValue)
{
    cObjectManager* objects = OBJECTMANAGER;
    cGridManager* grid = GRIDMANAGER;
    switch (patternKind)
    {
    // The caller has already worked out the point, so one monster is asked for with both spreads
    // at 0.
    case SUMMON_PATTERN_MONSTER:
        if (cAIManager* ai = AIMANAGER)
            ai->BossSummonMonRegen(&mMonster, mMonster.GetMapIndex(), x, y, 0, 0, 1, index, 0);
        return;
    case SUMMON_PATTERN_TOTEM:
        if (cTotem* totem = objects != nullptr && grid != nullptr
                                ? objects->AddTotem(mMonster.GetObjectKey(), index, 0, x, y, totemValue,
                                                    MODE_TOTEM_CREATION, 0, mMonster.mDirection, 0)
                                : nullptr)
        {
            // A totem the grid cannot place would stand unseen: it goes at once.
            if (!grid->AddTotem(totem))
                objects->QueueRemoveTotem(totem->GetObjectId());
        }
        return;
    default:
        if (cGathering* point = objects != nullptr && grid != nullptr
                                    ? objects->AddGathering(0, index, mMonster.GetMapIndex(), x, y,
                                                            mMonster.mDirection, 0.0f)
                                    : nullptr)
        {
            // A point the grid refuses is removed again before it is announced or remembered, so
            // mSpawnedGatherings holds only points that were placed.
            if (!grid->AddGathering(point))
            {
                objects->RemoveGathering(point->GetObjectId());
                return;
            }
            point->SendAppear();
            mMonster.mSpawnedGatherings.push_back(point->GetObjectId());
        }
        return;
    }
}

void cMonsterModes::Call(const sCallMonster& call, std::uint64_t now)
{
    // try_emplace leaves an existing timer as it is. A call without one gets a single call due
    // after mTime and waits for a later step.
    const auto [timer, added] =
        mMonster.mCallTimers.try_emplace(call.mSequence, cMonster::CallTimer{now + call.mTime, 1});
    // The comparison is strict: a call due at 6000 is still waiting when the clock reads exactly
    // 6000.
    if (added || timer->second.time >= now || timer->second.callsLeft == 0)
        return;
    // The count and timer move before the room and group are looked up, so a call that finds
    // neither still uses one up. With mRepeatTime 10000, a first of three calls made at 6050
    // leaves two, the next due after 16050.
    --timer->second.callsLeft;
    timer->second.time = now + call.mRepeatTime;
    cThemeRoomPort* rooms = THEMEROOMPORT;
    const std::optional<std::uint8_t> zone =
        rooms != nullptr ? rooms->RoomZone(mMonster.GetMapIndex()) : std::nullopt;
    const cMonsterTable* table = MONSTERTABLE;
    cAIManager* ai = AIMANAGER;
    // Calls work only on a map for which the room port gives a zone; elsewhere the method ends
    // here.
    if (!zone || table == nullptr || ai == nullptr)
        return;
    // Channel 2 with group number 7 looks up key 2007.
    const sRegenGroup* group =
        table->GetRegenGroup(*zone, mMonster.GetServerChannel() * ROOM_GROUP_KEY + call.mGroupNumber);
    if (group == nullptr)
        return;
    // Each entry brings one monster, near the entry's own place and not near the caller. An entry
    // missing from the table is skipped and the others still come.
    for (const std::uint32_t entryKey : group->mEntries)
        if (const sRegenInfo* entry = table->GetRegenInfo(*zone, entryKey))
            ai->BossSummonMonRegen(&mMonster, mMonster.GetMapIndex(), entry->mX, entry->mY, 0, CALL_SCATTER, 1,
                                   entry->mMonsterIdx, 0);
}

bool cMonsterModes::StartSummonPattern(const sModeGeneration& generation, std::uint64_t now)
{
    // Pattern 0 means the generation has none, which is normal and is not logged.
    if (generation.mPattern == 0)
        return false;
    const std::vector<sGenPatternStep>* steps = GenPattern(generation.mPattern);
    if (steps == nullptr || steps->empty())
    {
        cServerLog::WriteLog("cMonster::ChangeCurrentMode pAryScript != NULL && pAryScript->GetSize > 0");
        return false;
    }
    cSummonPatternPool* pool = SUMMONPATTERNPOOL;
    SummonPatternRecord* pattern =
        pool != nullptr ? pool->Add(mSummonPatternList, PatternKind(generation.mKind), generation.mIndex,
                                    generation.mPattern, generation.mCount)
                        : nullptr;
    if (pattern == nullptr)
        return false;
    // Every step starts from where the monster stood and faced now, wherever it goes meanwhile.
    pattern->baseX = mMonster.GetX();
    pattern->baseY = mMonster.GetY();
    pattern->baseAngle = mMonster.mDirection;
    pattern->minDistance = generation.mSpread1;
    pattern->maxDistance = generation.mSpread2;
    pattern->totemValue =
        generation.mKind == eMODE_GENTOTEM ? static_cast<const sModeGenTotem&>(generation).mTotemValue : 0;
    pattern->step = 0;
    // A step's mValue is the wait before that step, so even the first step is not laid out here
    // but by ProcessSummonPatterns once its wait is over.
    pattern->nextTime = now + steps->front().mValue;
    return true;
}

void cMonsterModes::ProcessSummonPatterns(std::uint64_t now)
{
    if (mSummonPatternList.head == nullptr)
        return;
    cSummonPatternPool* pool = SUMMONPATTERNPOOL;
    if (pool == nullptr)
        return;
    for (PerNode* node = mSummonPatternList.head; node != nullptr;)
    {
        auto* pattern = static_cast<SummonPatternRecord*>(node);
        // The next node is taken first, because the current record may be removed from the list
        // further down.
        node = node->next;
        if (pattern->nextTime > now)
            continue;
        const std::vector<sGenPatternStep>* steps = GenPattern(pattern->patternId);
        // The steps are looked up afresh each time; a pattern no longer in the table, or with no
        // step left, is dropped.
        if (steps == nullptr || pattern->step >= steps->size())
        {
            pool->Remove(mSummonPatternList, pattern);
            continue;
        }
        // Step angles are relative to the facing saved at the start, so the layout does not turn
        // with the monster.
        const float angle = pattern->baseAngle + (*steps)[pattern->step].mAngle;
        // The objects of one step share its angle and draw their own distances, so they lie along
        // one line from the base.
        for (std::uint32_t i = 0; i < pattern->countPerStep; ++i)
        {
            // Unsigned subtraction would wrap if the maximum were below the minimum, so that case
            // gives 0 and the object lands on the base point itself. With 100 and 300 the spread
            // is 200 and the distance runs from 100 to 299.
            const std::uint32_t spread = pattern->maxDistance > pattern->minDistance
                                             ? pattern->maxDistance - pattern->minDistance
                                             : 0;
            const float distance =
                spread != 0
                    ? static_cast<float>(pattern->minDistance + static_cast<std::uint32_t>(MonsterRand()) % spread)
                    : 0.0f;
            // Minus sine and cosine match LookAt, where direction 0 faces towards smaller y.
            Place(pattern->kind, pattern->index, pattern->baseX - distance * std::sin(angle),
                  pattern->baseY - distance * std::cos(angle), pattern->totemValue);
        }
        // One step at most is laid out per call, and the wait for the next counts from now, so a
        // late frame shifts the later steps instead of bunching them.
        if (++pattern->step >= steps->size())
            pool->Remove(mSummonPatternList, pattern);
        else
            pattern->nextTime = now + (*steps)[pattern->step].mValue;
    }
}

void cMonsterModes::ProcessMode(std::uint32_t elapsed, std::uint64_t now)
{
    // Time in the mode is counted before the checks, so it also runs while the monster waits for
    // its next attack.
    mTimeInMode += elapsed;
    if (mMonster.GetStateDie() || mMonster.mCombat.mNextAttackTime > now || mpCurrentMode == nullptr)
        return;
    for (const auto& change : mpCurrentMode->mChanges)
    {
        // The second condition is tested only when the first holds. The order matters for events,
        // because an event test that succeeds uses the event up.
        if (CheckModeCondition(change->mConditions[0].kind, change->mConditions[0].value) &&
            CheckModeCondition(change->mConditions[1].kind, change->mConditions[1].value))
        {
            // The first change whose conditions hold wins. The method must return here: the switch
            // replaces mpCurrentMode, whose records the loops are walking.
            ChangeCurrentMode(static_cast<std::int32_t>(change->mTarget));
            return;
        }
    }
    for (const auto& record : mpCurrentMode->mGeneral)
    {
        if (record->mKind == eMODE_CALLMONSTER)
            Call(static_cast<const sCallMonster&>(*record), now);
        if (!IsGeneration(record->mKind))
            continue;
        const auto& generation = static_cast<const sModeGeneration&>(*record);
        auto& timers = GenerationTimers(generation);
        const auto timer = timers.find(generation.mSequence);
        // No timer means the generation was not marked as timed and ran once, on entering the
        // mode.
        if (timer == timers.end() || timer->second >= now)
            continue;
        timer->second = now + generation.mTime;
        Generate(generation, now);
    }
    ChooseModeSkill(now);
}

void cMonsterModes::ChooseModeSkill(std::uint64_t now)
{
    // A skill is picked only while following or attacking, and only if none is waiting.
    // mpCurrentMode is read without a check below, so the caller must have made sure a mode is
    // set, as ProcessMode does.
    if ((mMonster.mpCurrentAction != &mMonster.mActionFollow && mMonster.mpCurrentAction != &mMonster.mActionAttack) ||
        mMonster.mCombat.mForcedNextAttack != eMONSTERATTACK_MAX ||
        mMonster.mCombat.mModeChosenAttack != eMONSTERATTACK_MAX)
        return;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> weights;
    std::uint32_t total = 0;
    for (const auto& modeSkill : mpCurrentMode->mSkills)
    {
        if (!CheckModeCondition(modeSkill->mConditions[0].kind, modeSkill->mConditions[0].value) ||
            !CheckModeCondition(modeSkill->mConditions[1].kind, modeSkill->mConditions[1].value))
            continue;
        const sMonsterSkill* skill = mMonster.mCombat.GetMonsterSkill(modeSkill->mSkillIdx);
        // Skipped are skills the monster does not have, cannot pay for in MP, or whose attribute
        // type its conditions block.
        if (skill == nullptr || mMonster.mMP < MonsterSkillMPCost(*skill) ||
            mMonster.IsConditionBlocked(skill->mAttributeType))
            continue;
        const auto ready = mModeSkillCoolTimes.find(modeSkill->mSkillIdx);
        cBaseObject* target = mMonster.GetTarget();
        // A skill with no cooldown entry is ready; one whose time equals now is ready as well.
        if ((ready != mModeSkillCoolTimes.end() && ready->second > now) || target == nullptr)
            continue;
        const std::uint32_t weight = mMonster.mCombat.CalcSkillWeight(target, modeSkill->mSkillIdx,
                                                                      static_cast<std::uint8_t>(modeSkill->mValue3));
        total += weight;
        weights.emplace_back(modeSkill->mSkillIdx, weight);
    }
    // With no usable skill, or only weights of 0, nothing is drawn and the chosen attack stays
    // empty, so the next step tries again.
    if (total != 0)
        mMonster.mCombat.mModeChosenAttack = mMonster.mCombat.DrawAttack(weights, total);
}

// Not a pure test: an event condition that holds changes mModeEvent. An unknown kind is false, so
// a change or skill that carries one does not come up.
bool cMonsterModes::CheckModeCondition(std::uint8_t kind, std::uint32_t value)
{
    switch (kind)
    {
    case MODE_ALWAYS:
        return true;
    case MODE_TIME_IN_COMBAT:
        return mMonster.mTimeInCombat >= value;
    case MODE_TIME_IN_MODE:
        return mTimeInMode >= value;
    case MODE_HP_AT_MOST:
    {
        const std::uint32_t maximum = mMonster.GetMaxHP();
        if (maximum == 0)
        {
            cServerLog::WriteLog("0 divide 6");
            return false;
        }
        // The product is taken in 64 bits because HP above about 42.9 million times 100 does not
        // fit in 32. The division rounds down: 309 of 1000 HP gives 30 and meets a value of 30.
        return static_cast<std::uint64_t>(mMonster.mHP) * 100 / maximum <= value;
    }
    case MODE_SUMMONS_GONE:
    {
        if (mpCurrentMode == nullptr)
            return false;
        // Summons are filed by mode id. No entry for the mode counts as gone, so the condition
        // also holds when the mode has summoned nothing.
        const auto found = mMonster.mSummonListSet.find(static_cast<std::uint32_t>(mpCurrentMode->mModeId));
        return found == mMonster.mSummonListSet.end() || found->second.empty();
    }
    case MODE_EVENT:
        if (mModeEvent != value)
            return false;
        // The event is used up by the first condition that matches it, so one event cannot set off
        // two changes.
        mModeEvent = MODE_EVENT_NONE;
        return true;
    default:
        return false;
    }
}
