/*
 * Carries a monster from creation through its frames to its release. Init clears a pooled object,
 * loads its kind's record and skills and places it by its regeneration entry; a monster made at
 * run time is then finished by InitSummoned, which puts it on the grid and can hand it the
 * summoner's fight. Each frame Update settles summoner, lifetime, mode, speech and threat before
 * it runs the current action, whose event it returns. Action changes pass through SetAction, while
 * ChangeState also keeps the combat flag in step. ReleaseCheck ends the life once the death
 * summons are gone.
 */
#include "GameSrv/world/monster/Monster.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/ScriptTrace.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/ThemeRoomPort.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "GameSrv/protocol/MonsterProtocol.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// A summoned monster whose summoner is gone lives this long out of combat.
constexpr std::uint32_t ORPHAN_LIFE_MS = 5000;
constexpr std::uint32_t PLACEMENT_TRIES = 5;
constexpr std::uint32_t NO_SPREAD_RADIUS = 5;
// An entry direction from this value on is no angle but asks for a random one.
constexpr float RANDOM_DIRECTION_FROM = 1000.0f;
constexpr std::uint64_t SPEECH_GAP_MS = 1000;

float DegreesToRadians(int degrees)
{
    return static_cast<float>(degrees) * std::numbers::pi_v<float> / 180.0f;
}

// These situations keep being spoken: SendSpeech arms a timer for them, and Update calls it again
// when the timer is due.
bool IsRepeatedSituation(std::uint32_t situation)
{
    return situation <= 2 || situation == 10 || situation == 12;
}
} // namespace

cMonster::cMonster() : cBaseObject(eOBJECTTYPE_MONSTER), mSummonListSet(50)
{
}

cMonster::~cMonster() = default;

// The object comes from a pool and still holds its last life. This must run before Init fills
// anything in, because it also clears the mode agent, the size percentage and the attack slot bits
// that Init sets afterwards.
void cMonster::ResetForInit()
{
    for (std::uint32_t i = 0; i < MONSTER_STATUS_COUNT; ++i)
        mStatusModePer[i] = mStatusPlus[i] = mStatusPer[i] = 0.0f;
    for (std::uint32_t& condition : mConditionState)
        condition = 0;
    mTargets.ClearTakeDamage();
    mSummoned = 0;
    mSummoner = 0;
    mTargets.mFirstAttacker = mTargets.mFirstAttackerParty = mKiller = 0;
    mMovement.mReturningHome = 0;
    mDeathKind = 0;
    mQuietDeath = 0;
    mCombat.mNextAttackTime = 0;
    mMovement.mPathCount = mMovement.mPathIndex = 0;
    mTimeInCombat = mModes.mTimeInMode = 0;
    mMovement.mChaseValue = 0.0f;
    mInCombat = mTrial = 0;
    mpRegenInfo = nullptr;
    mpMovePattern = nullptr;
    mRuntimeSpawned = 0;
    mLifeCountdown = 0;
    mIdleUntil = 0;
    mMovement.mReturnHomeRequest = 0;
    mSizePer = 0;
    SetTarget(0, 0);
    mSurroundSlot = SURROUND_SLOT_NONE;
    mJustSpawned = 1;
    mModes.mModeEvent = eMONSTERATTACK_MAX;
    mModes.mpModeAgent = nullptr;
    mModes.mpCurrentMode = nullptr;
    mInfluenceList.Clear();
    mDeathMonster = 0;
    mMovement.mPathMode = 1;
    ClearImmuneMaps();
    mCombat.mAttackSlots = 0;
    mModes.mModeSkillCoolTimes.clear();
    mModes.mGenerationTimers.clear();
    mPlacementTimers.clear();
    mCallTimers.clear();
    mSummonListSet.clear();
    mSpawnedGatherings.clear();
}

bool cMonster::Init(std::uint32_t id, std::uint32_t monsterIdx, std::uint32_t regenId, std::uint16_t map,
                    std::uint8_t zone)
{
    const cMonsterTable* table = MONSTERTABLE;
    ResetForInit();
    if (table != nullptr)
        mModes.mpModeAgent = table->GetModeAgent(monsterIdx);

    SetObjectId(id);
    // Seeded before the draws are opened, so that the placement and direction rolls below come
    // from this life's stream.
    mRandom.Seed(id);
    const cMonsterDraws draws(mRandom);
    // Until something hits it, the monster counts as its own last attacker; the key is only right
    // once the object id is set.
    mLastAttackerKey = GetObjectKey();
    mLastHitType = 5;

    mpMonsterInfo = table != nullptr ? table->GetMonsterScript(monsterIdx) : nullptr;
    if (mpMonsterInfo == nullptr)
    {
        cServerLog::WriteLog("Monster::Init pMonsterScript[%d]", static_cast<int>(monsterIdx));
        return false;
    }
    mHP = mpMonsterInfo->mMaxHP;
    mMP = mpMonsterInfo->mMaxMP;
    mSurroundWeight = mpMonsterInfo->mSurroundWeight;
    GetFixedObjectSize(0);
    SetAction(&mActionMove);
    if (mpMonsterInfo->mScale <= 0.0f)
    {
        cServerLog::WriteLog("cMonsterScript MonsterScale ERROR - %d", static_cast<int>(mpMonsterInfo->mScale));
        return false;
    }
    mObjectSize = mpMonsterInfo->mSize * mpMonsterInfo->mScale;

    const cSkillScript* skills = SKILLSCRIPT;
    const cSkillScript::MonsterSkillList* monsterSkills =
        skills != nullptr ? skills->GetMonsterSkill(monsterIdx) : nullptr;
    if (monsterSkills == nullptr)
    {
        cServerLog::WriteLog("Monster::Init pMonsterSkillAry[%d]", static_cast<int>(monsterIdx));
        return false;
    }
    for (const sMonsterSkill* skill : *monsterSkills)
    {
        if (skill == nullptr)
            cServerLog::WriteLog("Monster::Init pMonsterSkill == NULL");
        else if (skill->mSlot < eMONSTERATTACK_MAX)
        {
            // One bit per usable attack slot: a skill in slot 3 adds 8. A zero cool time makes no
            // skill wait at the start of a life.
            mCombat.mAttackSlots |= static_cast<std::uint8_t>(1u << skill->mSlot);
            mCombat.mAttackCoolTimes[skill->mSlot] = 0;
        }
    }

    if (!PlaceByRegenEntry(map, zone, regenId))
        return false;
    mMovement.mDestination = mMovement.mSpawnPoint;
    // Placement was tested on the map of the entry; a map given by the caller replaces it only
    // now, and 0 keeps the entry's.
    if (map != 0)
        SetMapIndex(map);
    return true;
}

// Without an entry this succeeds and leaves the position alone, as for a monster that InitSummoned
// places later. It returns false when the entry's group is unknown or no walkable point is found,
// and Init then fails too. The table needs no null test, since Init has already failed without
// one.
bool cMonster::PlaceByRegenEntry(std::uint16_t map, std::uint8_t zone, std::uint32_t regenId)
{
    const cMonsterTable* table = MONSTERTABLE;
    const sRegenInfo* entry = table->GetRegenInfo(zone, regenId);
    if (entry == nullptr)
        return true;
    mpRegenInfo = entry;
    SetMapIndex(entry->mMapNumber);
    mLifeCountdown = entry->mLifeTime;
    const sRegenGroup* group = table->GetRegenGroup(zone, entry->mGroupKey);
    if (group == nullptr)
    {
        cServerLog::WriteLog("cActionRegen::Action pRegenGroupScript == NULL");
        return false;
    }
    Vector2D base{entry->mX, entry->mY};
    std::uint32_t radius = group->mSpread;
    if (entry->mFamilyIdx != 0)
        mSurroundWeight = 0;
    mMovement.mPatternPointIdx = 0;
    mMovement.mPatternDirection = 1;
    mpMovePattern = table->GetMonsterPattern(zone, entry->mPatternIdx);
    if (mpMovePattern != nullptr)
    {
        // A family shares its place on the pattern, so the AI manager may replace the start values
        // 0 and 1 with the family's point and direction. An index beyond the pattern's points
        // keeps the entry's position and the group's spread.
        if (cAIManager* ai = AIMANAGER)
            ai->GetFamilyPatternPoint(map, entry->mFamilyIdx, mMovement.mPatternPointIdx, mMovement.mPatternDirection);
        mMovement.mPathMode = 2;
        if (mMovement.mPatternPointIdx < mpMovePattern->mPoints.size())
        {
            const sPatternPoint& point = mpMovePattern->mPoints[mMovement.mPatternPointIdx];
            base = {point.mX, point.mY};
            radius = point.mSpread;
        }
    }

    cAIManager* ai = AIMANAGER;
    const std::uint16_t placeMap = GetMapIndex();
    auto walkable = [&](float x, float y) {
        // Without an AI manager no point counts as walkable, so a monster with an entry cannot be
        // placed.
        return ai != nullptr && ai->IsPossible(placeMap, x, y, GetObjectKey());
    };
    bool placed = false;
    Vector2D point{};
    if (radius > NO_SPREAD_RADIUS)
    {
        // The spread shrinks by a fifth with each miss, which draws the tries towards the base: a
        // radius of 50 gives r = 50, 40, 30, 20, 10. Subtracting two draws below r gives offsets
        // from -49 to 49 for r = 50, with small ones more likely.
        for (std::uint32_t share = PLACEMENT_TRIES; share > 0 && !placed; --share)
        {
            const int r = static_cast<int>(radius * share / PLACEMENT_TRIES);
            if (r <= 0)
                continue;
            point.x = base.x + static_cast<float>(MonsterRand() % r) - static_cast<float>(MonsterRand() % r);
            point.y = base.y + static_cast<float>(MonsterRand() % r) - static_cast<float>(MonsterRand() % r);
            placed = walkable(point.x, point.y);
        }
    }
    // Reached with a small spread or after all tries missed. The entry's own coordinates are the
    // last resort, and if they are blocked the monster is not created.
    if (!placed)
    {
        point = {entry->mX, entry->mY};
        if (!walkable(point.x, point.y))
        {
            char line[128];
            std::snprintf(line, sizeof(line), "MonsterInit PositionError[ Map:%d Group:%d X:%.0f Y:%.0f ]",
                          placeMap, static_cast<int>(entry->mGroupKey), point.x, point.y);
            ScriptTrace(line);
            return false;
        }
    }
    SetPositionAndSpawn(point.x, point.y);
    // The random angle runs from -179 to 179 degrees and is converted; an entry's own direction is
    // taken as it stands, in radians.
    mDirection = entry->mDirection >= RANDOM_DIRECTION_FROM ? DegreesToRadians(MonsterRand() % 359 - 179)
                                                            : entry->mDirection;
    return true;
}

// The spawn point is read back from the object after the move, so it matches the position actually
// held.
void cMonster::SetPositionAndSpawn(float x, float y)
{
    SetPosition(x, y);
    mMovement.mSpawnPoint = {GetX(), GetY()};
}

void cMonster::InitSummoned(cMonster* summoner, std::uint16_t map, float x, float y, std::uint32_t minDistance,
                            std::uint32_t maxDistance, std::uint32_t life, std::uint8_t scatter,
                            std::uint32_t spawnKind)
{
    const cMonsterDraws draws(mRandom);
    SetMapIndex(map);
    Vector2D position{x, y};
    if (scatter == 1)
        position = mMovement.GetRandomPoint(x, y, minDistance, maxDistance);
    SetPositionAndSpawn(position.x, position.y);
    mRuntimeSpawned = 1;
    mSpawnKind = spawnKind;
    mDirection = DegreesToRadians(MonsterRand() % 358 - 179);
    mLifeCountdown = life;
    // The trial flag has to be set before the vitals are filled, because GetMaxHP answers a fixed
    // 9999 for a trial monster.
    if (spawnKind == 1)
        mTrial = 1;
    mHP = GetMaxHP();
    mMP = GetMaxMP();

    cGridManager* grid = GRIDMANAGER;
    // A monster the grid refuses is taken out of the object manager again and never appears to
    // players, so nothing below may touch it.
    if (grid == nullptr || !grid->AddMonster(this))
    {
        cServerLog::WriteLog("cAIManager::BossSummonMonRegen GRIDMANAGER->AddMonster( pMonster ) == false");
        if (cObjectManager* objects = OBJECTMANAGER)
            objects->RemoveMonster(GetObjectId());
        return;
    }
    SendAppear();
    if (summoner == nullptr)
        return;
    mSummoned = 1;
    mSummoner = summoner->GetObjectId();
    mSurroundWeight = 0;
    const std::uint32_t records = summoner->Targets().GetTakeDamageCount();
    // One of the summoner's attackers is picked by its place in the list: with 3 records a draw of
    // 7 gives 1, the second. That player starts with 2000 threat and the others with 0, so all of
    // them are known to the summoned monster but one stands out.
    const std::uint32_t chosen = records != 0 ? static_cast<std::uint32_t>(MonsterRand()) % records : 0;
    std::uint32_t place = 0;
    for (PerNode* node = summoner->Targets().mTakeDamageMap.head; node != nullptr; node = node->next, ++place)
    {
        const auto* record = static_cast<const TakeDamageRecord*>(node);
        mTargets.AddTakeDamageSigned({eOBJECTTYPE_PLAYER, record->key}, 0, place == chosen ? 2000 : 0,
                                     eTAKEDAMAGE_THREAT);
    }
    // SetAction does not touch the combat flag, unlike ChangeState, so combat is entered
    // separately.
    SetAction(&mActionFollow);
    EnterCombat();
}

std::uint32_t cMonster::Update(std::uint32_t elapsed, std::uint32_t)
{
    const std::uint64_t now = MonsterNow();
    // A summoned monster stays bound while its summoner is flagged as a death monster, is alive
    // and in combat, or waits in the death registry. Otherwise the bond is cut and the short
    // orphan life begins. Clearing the flag makes this happen once; the countdown would otherwise
    // restart every frame.
    if (mSummoned == 1)
    {
        cObjectManager* objects = OBJECTMANAGER;
        bool keep = false;
        if (cMonster* summoner = objects != nullptr ? objects->GetMonster(mSummoner) : nullptr)
            keep = summoner->mDeathMonster != 0 || (!summoner->GetStateDie() && summoner->IsInCombat());
        else
            keep = objects != nullptr && objects->GetDeathMonster(mSummoner) != nullptr;
        if (!keep)
        {
            mSummoned = 0;
            mSummoner = 0;
            mLifeCountdown = ORPHAN_LIFE_MS;
        }
    }
    mTimeInCombat += elapsed;
    // Lifetime runs only out of combat, and a countdown of 0 means no limit. With 80 ms left and
    // 100 ms elapsed the monster dies in this frame; the remainder is never subtracted below zero,
    // as it is unsigned.
    if (mInCombat == 0)
    {
        if (mLifeCountdown != 0 && mLifeCountdown > elapsed)
            mLifeCountdown -= elapsed;
        else if (mLifeCountdown != 0)
        {
            mLifeCountdown = 0;
            SetDie();
        }
    }
    else if (mModes.mpModeAgent != nullptr && mModes.mpCurrentMode != nullptr)
        mModes.ProcessMode(elapsed, now);
    if (mRepeatingSpeech != MONSTER_SPEECH_NONE && mSpeechRepeatTime <= now)
        SendSpeech(mRepeatingSpeech);
    mTargets.DecayThreat(elapsed);
    mModes.ProcessSummonPatterns(now);
    // The action is read last, so a change made by the steps above, such as a death by lifetime,
    // already acts in this frame.
    return mpCurrentAction != nullptr ? mpCurrentAction->Action(this, elapsed, now) : AI_EVENT_NO_MONSTER;
}

bool cMonster::ReleaseCheck()
{
    // Release waits until the set of death summons is missing or empty. Using find avoids adding
    // an empty set to the map.
    auto deathSummons = mSummonListSet.find(DEATH_SUMMON_KEY);
    if (deathSummons != mSummonListSet.end() && !deathSummons->second.empty())
        return false;
    OBJECTMANAGER->ReviveDeathMonster(this);
    Drop();
    if (cGridManager* grid = GRIDMANAGER)
        grid->RemoveMonster(this);
    OBJECTMANAGER->QueueRemoveMonster(GetObjectId());
    return true;
}

void cMonster::SetAction(cAction* action)
{
    if (action == nullptr)
        return;
    // Death can be left only for Idle, which is the one move the transition table has from Die.
    // Any other request is dropped silently.
    if (mpCurrentAction == &mActionDie && action != &mActionIdle)
        return;
    // Asking for the current action again must not run its ActionInit a second time, which would
    // restart it. For a real change the pointer is set first, so ActionInit already sees the new
    // action as current.
    if (action == mpCurrentAction)
        return;
    mpCurrentAction = action;
    action->ActionInit(this, MonsterNow());
}

cAction* cMonster::GetAction(std::uint32_t actionType)
{
    switch (actionType)
    {
    case eMONSTER_ACTION_MOVE:
        return &mActionMove;
    case eMONSTER_ACTION_FOLLOW:
        return &mActionFollow;
    case eMONSTER_ACTION_ATTACK:
        return &mActionAttack;
    case eMONSTER_ACTION_IDLE:
        return &mActionIdle;
    case eMONSTER_ACTION_ESCAPE:
        return &mActionEscape;
    case eMONSTER_ACTION_DIE:
        return &mActionDie;
    case eMONSTER_ACTION_PUSHPULL:
        return &mActionPushPull;
    default:
        return nullptr;
    }
}

// True means that the type is known, not that the action changed, since SetAction may refuse.
// Idle, Escape and PushPull leave the combat flag as it was, so a short stop or flight does not
// reset the fight.
bool cMonster::ChangeState(std::uint32_t actionType)
{
    cAction* action = GetAction(actionType);
    if (action == nullptr)
        return false;
    SetAction(action);
    if (actionType == eMONSTER_ACTION_MOVE || actionType == eMONSTER_ACTION_DIE)
        LeaveCombat();
    else if (actionType == eMONSTER_ACTION_FOLLOW || actionType == eMONSTER_ACTION_ATTACK)
        EnterCombat();
    return true;
}

void cMonster::EnterCombat()
{
    // Follow and Attack alternate during a fight and both lead here; without this test each switch
    // would reset the combat time and select mode 0 again.
    if (mInCombat == 1)
        return;
    mInCombat = 1;
    mTimeInCombat = 0;
    mModes.ChangeCurrentMode(0);
    if (cThemeRoomPort* rooms = THEMEROOMPORT; rooms != nullptr && mModes.mpModeAgent != nullptr)
        rooms->MonsterCombat(GetMapIndex(), *mModes.mpModeAgent, true);
}

void cMonster::LeaveCombat()
{
    if (mInCombat == 0)
        return;
    mInCombat = 0;
    mTimeInCombat = 0;
    // Leaving combat gives back the full lifetime of the entry, whatever was left before the
    // fight. A monster without an entry goes on with the rest of its own countdown.
    if (mpRegenInfo != nullptr)
        mLifeCountdown = mpRegenInfo->mLifeTime;
    mModes.ChangeCurrentMode(-1);
    if (cThemeRoomPort* rooms = THEMEROOMPORT; rooms != nullptr && mModes.mpModeAgent != nullptr)
        rooms->MonsterCombat(GetMapIndex(), *mModes.mpModeAgent, false);
}

std::uint16_t cMonster::GetMoveSpeed()
{
    const float base = mStatusBase[MONSTER_STATUS_MOVE_SPEED];
    // A base of 200 with 50 percent and 10 points gives 310. Reductions can push the sum below
    // zero, which must not be converted to an unsigned value, so it becomes 0.
    const float speed =
        base + base * mStatusPer[MONSTER_STATUS_MOVE_SPEED] / 100.0f + mStatusPlus[MONSTER_STATUS_MOVE_SPEED];
    return speed > 0.0f ? static_cast<std::uint16_t>(speed) : 0;
}

std::uint16_t cMonster::SetMoveSpeed(std::uint32_t speed, std::uint32_t moveKind)
{
    mMoveKind = moveKind;
    mStatusBase[MONSTER_STATUS_MOVE_SPEED] = static_cast<float>(speed);
    return GetMoveSpeed();
}

std::uint32_t cMonster::GetMaxHP()
{
    if (mTrial == 1)
        return 9999;
    // The percentage applies to the kind's base and the points are added after it: 1000 with 25
    // percent and 50 points gives 1300.
    return static_cast<std::uint32_t>((mStatusPer[9] + 100.0f) / 100.0f * static_cast<float>(GetBaseMaxHP()) +
                                      mStatusPlus[9]);
}

std::uint32_t cMonster::GetMaxMP()
{
    return static_cast<std::uint32_t>((mStatusPer[10] + 100.0f) / 100.0f * static_cast<float>(GetBaseMaxMP()) +
                                      mStatusPlus[10]);
}

std::uint32_t cMonster::GetBaseMaxHP()
{
    return mpMonsterInfo != nullptr ? mpMonsterInfo->mMaxHP : 0;
}

std::uint32_t cMonster::GetBaseMaxMP()
{
    return mpMonsterInfo != nullptr ? mpMonsterInfo->mMaxMP : 0;
}

// The change is relative to the kind's normal size: -50 halves it and 0 restores it. The radius
// never ends at zero or below; without a usable size it becomes 1.
void cMonster::GetFixedObjectSize(std::int16_t sizeChange)
{
    int percent = sizeChange + 100;
    mSizePer = static_cast<std::uint16_t>(percent);
    if (percent < 0)
    {
        cServerLog::WriteLog("cMonster::GetFixedObjectSize() sizePer < -100");
        percent = 0;
    }
    const float size = mpMonsterInfo != nullptr
                           ? mpMonsterInfo->mSize * mpMonsterInfo->mScale * static_cast<float>(percent) / 100.0f
                           : 0.0f;
    if (size > 0.0f)
        mObjectSize = size;
    else
    {
        cServerLog::WriteLog("cMonster::GetFixedObjectSize() <= 0");
        mObjectSize = 1.0f;
    }
}

std::int32_t cMonster::GetClassIdx()
{
    return mpMonsterInfo != nullptr ? static_cast<std::int32_t>(mpMonsterInfo->mMonsterIdx) : -1;
}

std::uint8_t cMonster::GetLevel()
{
    return mpMonsterInfo != nullptr ? mpMonsterInfo->mLevel : 1;
}

std::uint32_t cMonster::GetConditionState(std::uint32_t index)
{
    return index < CONDITION_COUNT ? mConditionState[index] : 0;
}

// State is told by comparing the current action with the monster's own action objects, so there is
// no separate flag to keep in step.
bool cMonster::GetStateDie()
{
    return mpCurrentAction == &mActionDie;
}

bool cMonster::GetStatePushPull()
{
    return mpCurrentAction == &mActionPushPull;
}

void cMonsterMovement::SetPatternPoint(std::uint32_t index, std::int8_t direction)
{
    mPatternPointIdx = index;
    mPatternDirection = direction;
}

void cMonster::SendSpeech(std::uint32_t situation)
{
    const cMonsterDraws draws(mRandom);
    if (situation == MONSTER_SPEECH_NONE)
    {
        mRepeatingSpeech = MONSTER_SPEECH_NONE;
        return;
    }
    const cMonsterTable* table = MONSTERTABLE;
    const sMonsterSpeech* entry =
        table != nullptr && mpMonsterInfo != nullptr
            ? table->GetMonsterSpeech(mpMonsterInfo->mMonsterIdx, static_cast<std::uint8_t>(situation))
            : nullptr;
    if (entry == nullptr)
        return;
    const std::uint64_t now = MonsterNow();
    // The repeat is armed before the gap and chance tests, so a roll that fails still leads to
    // another try after the hold time. Situations 4 to 8 and 11 end a running repeat; 3, 9, 13 and
    // 14 leave it alone.
    if (IsRepeatedSituation(situation))
    {
        mRepeatingSpeech = situation;
        mSpeechRepeatTime = now + entry->mHoldTime;
    }
    else if ((situation >= 4 && situation <= 8) || situation == 11)
        mRepeatingSpeech = MONSTER_SPEECH_NONE;
    // The draw lies between 1 and 100, so a chance of 30 passes for 1 to 30 and a chance of 0
    // never does.
    if (mNextSpeechTime > now || entry->mChance == 0 || entry->mChance < MonsterRand() % 100 + 1)
        return;
    // Empty text slots count as silence and thin out the speech: with 5 of the 20 filled, a chance
    // of 40 yields a line in about 10 percent of the tries.
    const std::uint32_t line = entry->mTextIdx[MonsterRand() % 20];
    if (line == 0)
        return;
    const std::uint32_t targetId = situation >= 3 && situation <= 14 ? GetTargetKey()->id : 0;
    const MsgMonsterSpeech message{{NM_MONSTER, NM_MONSTER_SPEECH}, GetObjectId(), entry->mSendMode, line, targetId};
    if (entry->mSendMode == 2)
        SendMap(&message, sizeof(message));
    else
        SendAround(&message, sizeof(message));
    // Set only after a line was sent, so silent tries do not hold back the next one.
    mNextSpeechTime = now + SPEECH_GAP_MS;
}
