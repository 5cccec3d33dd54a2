#pragma once
// A monster (object type 3): one monster of one kind on one map, from the object manager's monster pool. Its
// data, creation and reuse, action switch and per-frame update, vitals, conditions, influences, death and client
// messages (MonsterSends.cpp); its targets, movement, combat and modes are components it owns (Targets(),
// Movement(), Combat(), Modes()). Due times are on the 64-bit game clock (MonsterNow).
#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "GameSrv/services/pools/TakeDamagePool.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"
#include "GameSrv/world/influence/InfluenceList.h"
#include "GameSrv/world/monster/AIAction.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "GameSrv/world/monster/MonsterCombat.h"
#include "GameSrv/world/monster/MonsterConstants.h"
#include "GameSrv/world/monster/MonsterModes.h"
#include "GameSrv/world/monster/MonsterMovement.h"
#include "GameSrv/world/monster/MonsterTargets.h"
#include "GameSrv/protocol/MonsterProtocol.h"
#include "common/Vector.h"

struct cMonsterScript;
struct sMonsterSkill;
struct sRegenInfo;
struct sMonsterPattern;
class cModeAgent;
class cMode;
struct sModeGeneration;
class cPathFinder;

// The reserved-event code a kill of that monster kind logs on a theme server; 0 for none.
std::uint16_t ThemeRewardCode(std::uint32_t monsterIdx);

class cMonster : public cBaseObject, public tPooledObject<cMonster>
{
public:
    cMonster();
    ~cMonster() override;

    // ---- Creation and the frame ----
    // Readies a pooled monster for a new life from its kind's record and its regeneration entry (placement tries
    // within the group's spread, the entry's direction or a random one). Map 0 takes the entry's map.
    virtual bool Init(std::uint32_t id, std::uint32_t monsterIdx, std::uint32_t regenId, std::uint16_t map,
                      std::uint8_t zone);
    // Finishes a monster made at run time: position (scattered between the distances with scatter 1), vitals,
    // grid entry, appearance; with a summoner, the summoner's fight is handed over.
    virtual void InitSummoned(cMonster* summoner, std::uint16_t map, float x, float y, std::uint32_t minDistance,
                              std::uint32_t maxDistance, std::uint32_t life, std::uint8_t scatter,
                              std::uint32_t spawnKind);
    // The frame's step: the AI event of the current action. The frame's 32-bit clock is not used: due times are
    // on the 64-bit clock.
    virtual std::uint32_t Update(std::uint32_t elapsed, std::uint32_t clock);
    // Called while dead in the death registry: true once it may be released; the monster then is back in the
    // monster registry, off the grid and queued for removal.
    virtual bool ReleaseCheck();

    // ---- The monster's components ----
    cMonsterTargets& Targets() { return mTargets; }
    const cMonsterTargets& Targets() const { return mTargets; }
    cMonsterMovement& Movement() { return mMovement; }
    const cMonsterMovement& Movement() const { return mMovement; }
    cMonsterCombat& Combat() { return mCombat; }
    const cMonsterCombat& Combat() const { return mCombat; }
    cMonsterModes& Modes() { return mModes; }
    const cMonsterModes& Modes() const { return mModes; }

    // A hit's push or pull, as the skill that hit it names it.
    void OnHitReaction(std::uint16_t applyCode, cBaseObject& attacker, std::uint32_t distance) override
    {
        mMovement.OnHitReaction(applyCode, &attacker, distance);
    }
    // The monster's own stream of chance, seeded by Init; a function that draws opens it (cMonsterDraws).
    cMonsterRandom& Random() { return mRandom; }

    // ---- Actions and combat ----
    void SetAction(cAction* action);
    cAction* GetCurrentAction() const { return mpCurrentAction; }
    cAction* GetAction(std::uint32_t actionType);
    // Makes the action of this type current (3 to 9) and enters or leaves combat as the type asks.
    virtual bool ChangeState(std::uint32_t actionType);
    void EnterCombat();
    void LeaveCombat();
    bool IsInCombat() const { return mInCombat == 1; }

    // ---- Derived values ----
    std::uint16_t GetMoveSpeed() override;
    // Stores the base speed and the move kind (1 walk, 2 run); answers the effective speed.
    std::uint16_t SetMoveSpeed(std::uint32_t speed, std::uint32_t moveKind);
    bool SendMoveSpeed();
    std::uint32_t GetMaxHP() override;
    std::uint32_t GetMaxMP() override;
    std::uint32_t GetHP() override { return mHP; }
    std::uint32_t GetMP() override { return mMP; }
    std::uint32_t GetBaseMaxHP() override;
    std::uint32_t GetBaseMaxMP() override;
    void GetFixedObjectSize(std::int16_t sizeChange);
    void SendObjectSize();
    float GetObjectRadius() override { return mObjectSize; }
    std::uint16_t GetSizePercent() const { return mSizePer; }
    std::int32_t GetClassIdx() override;
    std::uint8_t GetLevel() override;
    float GetDirection() override { return mDirection; }
    void SetDirection(float radians) { mDirection = radians; }
    ObjectKey GetLastAttackerKey() override { return mLastAttackerKey; }
    std::uint8_t GetLastHitType() override { return mLastHitType; }
    std::uint32_t GetConditionState(std::uint32_t index) override;
    bool GetStateDie() override;
    bool GetStatePushPull() override;
    float* StatusBase() { return mStatusBase; }
    float* StatusPlus() { return mStatusPlus; }
    float* StatusPer() { return mStatusPer; }
    float* StatusModePer() { return mStatusModePer; }

    // ---- Speech: a line of the kind's speech table for the situation (15 stops the repetition) ----
    void SendSpeech(std::uint32_t situation);

    // ---- Threat and targets (the targets component) ----
    void AddTakeDamage(ObjectKey attacker, std::uint32_t damage, std::uint32_t threat, std::uint8_t kind) override;
    using cBaseObject::AddAggro;
    cBaseObject* GetTarget() override;
    bool SetTarget(std::uint8_t type, std::uint32_t id) override;
    // The player with that id in the monster's sight window (alive only with aliveOnly 1).
    virtual cBaseObject* FindPlayerAround(std::uint32_t playerId, std::uint8_t aliveOnly);

    std::uint32_t GetMoveKind() const { return mMoveKind; }

    // ---- Messages ----
    void SendAppear();
    bool SendSightIn(std::uint8_t category, std::uint8_t protocol, std::uint32_t connectionKey);
    bool SendSightOut(std::uint8_t category, std::uint8_t protocol, std::uint32_t connectionKey);
    // The remaining path to one viewer (4, 1 or 4, 2); nothing when no point is left.
    void SendPathTo(std::uint32_t connectionKey);
    void SendStandNotice();
    void SendHP();
    void SendMP();
    void SendMode(std::int32_t modeId);
    void SendAppearTo(const cBaseObject& viewer, bool enteringWorld) override;
    void SendDisappearTo(const cBaseObject& viewer) override;

    // ---- Death, loot hand-off, summons and the trial counter (MonsterDeath.cpp) ----
    // Marks the death as quiet: the monster gives no loot.
    virtual void SetQuietDeath() { mQuietDeath = 1; }
    // Makes the player the first attacker and the killer, unless the monster has a first attacker already.
    virtual void SetFirstAttacker(std::uint32_t playerId);
    // Quiet death: the Die action, out of combat, the death message to the players around.
    virtual bool SetDie();
    // The end of a lethal hit: a player attacker becomes the killer; HP 0, the Die action, out of combat.
    void KilledBy(ObjectKey attacker, std::uint8_t deathKind);
    // The death summons of the kind's mode agent (sets the death-monster flag when there are some).
    void SummonDeathMonsters();
    // Kill credit and loot (none for a quiet death, a trial monster or on the PvP objective channel), the end of
    // the fight state, and the regeneration queue for a monster of a regeneration entry.
    void Drop();
    // Ends the fight state; with flag 1 a summoned monster also leaves its summoner's summon set.
    void ClearCombatData(std::uint8_t flag);
    // Files a monster that this one summoned, under the current mode (or the death summons); and unfiles it.
    void AddSummonMonster(std::uint32_t monsterId);
    void RemoveSummonMonster(std::uint32_t monsterId, float x, float y);
    // A player's skill hit on a trial monster: a notice to him, and his fifth hit files his login limit.
    void CountTrialHit(ObjectKey attacker);

    // ---- Conditions (MonsterConditions.cpp): 0 roots, 1 and 2 silence physical and magic skills, 3 and 4 stun ----
    void SetConditionState(const std::uint32_t (&values)[CONDITION_COUNT]) override;
    bool IsStopped() override;
    // Whether the conditions forbid an attack of that attribute type (the current attack, or the one named).
    bool IsConditionBlocked(std::uint32_t attributeType) override;
    bool IsSkillBlocked(std::uint32_t attributeType, std::uint32_t attackType) const;

    // ---- Immunities (MonsterImmunities.cpp): asked before an influence is put on the monster ----
    // Immune to the status code of an influence of that kind (1 buff, 2 debuff).
    bool IsImmuneByKind(std::uint8_t kind, std::uint16_t code) const;
    bool HasImmuneEntry(std::uint32_t group) const;
    // Registered by the status its influences give: the influences already carrying the status (of the group)
    // end, and new ones are refused.
    void AddImmune(std::uint8_t kind, std::uint16_t code);
    void AddImmuneEntry(std::uint32_t group);
    void ClearImmuneMaps();
    // Fear: the monster flees, unless it fights without a mode or its mode is immune to the code (a record of code
    // 0 covers every code here).
    void SetEscapeAction(std::uint32_t code);

    // ---- Influences (MonsterInfluences.cpp): filed as the skill manager adds and ends them ----
    bool AddSkillInfluence(cInfluenceObject* influence) override;
    void EraseSkillInfluence(std::uint32_t uniqueIdx) override;
    cInfluenceList* GetInfluenceList() override { return &mInfluenceList; }
    // Every influence ends at the skill manager's next pass (flag 1: silently).
    void DeleteAllInfluence(std::uint8_t flag) override;
    bool IsParentEqual(std::uint32_t parent) override;
    // What the MP absorbers leave of an amount: mode 1 an incoming hit they soak from the MP above their line;
    // any other mode MP just spent, which ends those whose line it reaches.
    std::uint32_t AbsorbDamageByMP(std::uint32_t attributeType, std::uint32_t amount, std::uint32_t mode) override;
    // What the guards leave of a hit (attribute type 1 physical, 2 magic).
    std::uint32_t AbsorbDamageByGuard(std::uint32_t attributeType, std::uint32_t damage) override;
    // The status its influences give (MonsterStatus.cpp): status blocks, conditions, immunities, size and speed.
    void CalcStatus() override;

    // ---- Vitals (MonsterVitals.cpp) ----
    // The HP removed; a lethal hit answers the HP the monster had and makes it die.
    std::uint32_t HPDamage(ObjectKey attacker, std::uint32_t damage, std::uint8_t* died, std::uint8_t send,
                           std::uint32_t deathKind) override;
    void HPUse(std::uint32_t amount, std::uint8_t send) override;
    void HPAdd(std::uint32_t amount, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
               std::uint32_t) override;
    void MPDamage(std::uint32_t attackerType, std::uint32_t attackerId, std::uint32_t amount,
                  std::uint32_t send) override;
    void MPUse(std::uint32_t amount, std::uint8_t send) override;
    void MPAdd(std::uint32_t amount, std::uint32_t) override;

    // ---- Combat rolls (the combat component) ----
    bool AttackSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                       std::uint32_t skillHit, std::uint32_t hitFlat, std::uint32_t hitPercent) override;
    // Only a player target can take a critical.
    bool CriticalSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                         std::uint32_t bonus, std::uint32_t, std::uint32_t) override;
    // Damage of the attack on a player target: the skill add in points, the skill factor in percent (100: none).
    std::uint32_t DamageCalc(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t skillIdx,
                             std::uint32_t attributeType, std::uint32_t rangeType, std::uint32_t attackFlat,
                             std::uint32_t attackPercent, std::uint32_t noDefense, std::uint32_t skillAdd,
                             std::uint32_t skillFactorPercent) override;
    // One over-time tick on the monster: dot type 1 or 2 physical, 3 magic.
    std::uint32_t DotDamageCalc(std::uint32_t casterType, std::uint32_t casterLevel, std::uint32_t minimum,
                                std::uint32_t maximum, std::uint32_t dotType, std::uint32_t attackFlat,
                                std::uint32_t attackPercent, std::uint32_t totalTime, std::uint32_t tickTime) override;
    std::uint32_t ConditionOdd(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t value,
                               std::uint32_t skillIdx) override;

    // ---- State the AI actions and the AI manager read and write ----
    const cMonsterScript* GetMonsterInfo() const { return mpMonsterInfo; }
    const sRegenInfo* GetRegenInfo() const { return mpRegenInfo; }
    const sMonsterPattern* GetMovePattern() const { return mpMovePattern; }
    std::uint8_t GetSurroundWeight() const { return mSurroundWeight; }
    std::uint8_t GetSurroundSlot() const { return mSurroundSlot; }
    std::uint64_t GetIdleUntil() const { return mIdleUntil; }
    void SetIdleUntil(std::uint64_t time) { mIdleUntil = time; }
    std::uint8_t IsJustSpawned() const { return mJustSpawned; }
    void SetJustSpawned(std::uint8_t flag) { mJustSpawned = flag; }
    std::uint8_t GetDeathKind() const { return mDeathKind; }
    void SetDeathKind(std::uint8_t kind) { mDeathKind = kind; }
    std::uint8_t IsTrial() const { return mTrial; }
    std::uint8_t IsQuietDeath() const { return mQuietDeath; }
    std::uint8_t IsRuntimeSpawned() const { return mRuntimeSpawned; }
    std::uint8_t GetDeathMonster() const { return mDeathMonster; }
    void SetDeathMonster(std::uint8_t flag) { mDeathMonster = flag; }
    std::uint8_t IsSummoned() const { return mSummoned; }
    std::uint32_t GetSummoner() const { return mSummoner; }
    std::uint32_t GetKiller() const { return mKiller; }
    std::uint32_t GetLifeCountdown() const { return mLifeCountdown; }
    std::uint32_t GetTimeInCombat() const { return mTimeInCombat; }
    std::uint32_t GetPvPTeam() const { return mPvPTeam; }
    void SetPvPTeam(std::uint32_t team) { mPvPTeam = team; }
    std::uint32_t GetSpawnKind() const { return mSpawnKind; }
    std::uint32_t GetRepeatingSpeech() const { return mRepeatingSpeech; }
    // Summoned monsters by the mode that summoned them (DEATH_SUMMON_KEY: the death summons).
    std::unordered_map<std::uint32_t, std::unordered_set<std::uint32_t>>& GetSummonListSet()
    {
        return mSummonListSet;
    }
    std::vector<std::uint32_t>& GetSpawnedGatherings() { return mSpawnedGatherings; }

protected:
    // Broadcasts to the players around the monster, or to every player on its map; tests observe them.
    virtual void SendAround(const void* payload, std::uint32_t length);
    virtual void SendAroundExcept(const void* payload, std::uint32_t length);
    virtual void SendMap(const void* payload, std::uint32_t length);
    // The server's kind (0 field, 1 PvP, 2 theme, ...) and channel number, which decide what a death leaves.
    virtual std::uint32_t GetServerKind() const;
    virtual std::uint32_t GetServerChannel() const;
    void SetPositionAndSpawn(float x, float y);
    // Flees unless fleeing or dead already.
    void EnterEscape();

private:
    friend class cMonsterTargets;
    friend class cMonsterMovement;
    friend class cMonsterCombat;
    friend class cMonsterModes;

    void ResetForInit();
    bool PlaceByRegenEntry(std::uint16_t map, std::uint8_t zone, std::uint32_t regenId);
    void ClearFightState();
    void ClearModeState();
    std::uint32_t LootReceiver();
    void LogThemeReward(std::uint32_t receiver);
    std::uint32_t SendPath(std::uint8_t protocol, float chaseDistance, ObjectKey targetKey,
                           std::int64_t connectionKey);
    MonsterRecord MakeRecord();
    void CancelCast(std::uint32_t skillKind);
    bool IsModeImmune(std::uint32_t code) const;
    // A hit ends the influences that break on damage; a hit on hit points also ends a stun that breaks then.
    void EndInfluencesBrokenByDamage(bool hitPoints);
    // A player who hits the monster loses his influences that end when their bearer attacks.
    static void EndAttackerInfluences(ObjectKey attacker);
    // One status-plus of an influence into the status blocks, the condition counters, the immunities or the size.
    void ApplyStatusPlus(std::uint32_t kind, float value, std::int32_t (&conditions)[CONDITION_COUNT],
                         std::int16_t& sizePercent);

    // The components, which hold a reference to the monster: a monster is never copied nor moved.
    cMonsterTargets mTargets{*this};
    cMonsterMovement mMovement{*this};
    cMonsterCombat mCombat{*this};
    cMonsterModes mModes{*this};
    cMonsterRandom mRandom;

    std::uint32_t mKiller = 0;
    float mObjectSize = 0.0f;
    std::uint16_t mSizePer = 0;
    std::uint8_t mQuietDeath = 0;
    std::uint8_t mRuntimeSpawned = 0;
    std::uint32_t mPvPTeam = PVP_TEAM_NONE;
    const cMonsterScript* mpMonsterInfo = nullptr;
    const sRegenInfo* mpRegenInfo = nullptr;
    const sMonsterPattern* mpMovePattern = nullptr;
    std::uint8_t mSurroundWeight = 0;
    cInfluenceList mInfluenceList;
    std::unordered_set<std::uint32_t> mImmuneGroupSet;
    std::unordered_set<std::uint16_t> mImmunitySet1;
    std::unordered_set<std::uint16_t> mImmunitySet2;
    ObjectKey mLastAttackerKey{};
    std::uint8_t mLastHitType = 5;

    // Vitals and status.
    std::uint32_t mHP = 0;
    std::uint32_t mMP = 0;
    float mStatusBase[MONSTER_STATUS_COUNT] = {};
    float mStatusModePer[MONSTER_STATUS_COUNT] = {};
    float mStatusPlus[MONSTER_STATUS_COUNT] = {};
    float mStatusPer[MONSTER_STATUS_COUNT] = {};

    // Actions.
    cAction* mpCurrentAction = nullptr;
    cActionMove mActionMove;
    cActionDie mActionDie;
    cActionAttack mActionAttack;
    cActionEscape mActionEscape;
    cActionFollow mActionFollow;
    cActionIdle mActionIdle;
    cActionPushPull mActionPushPull;

    std::uint32_t mLifeCountdown = 0;
    std::uint64_t mIdleUntil = 0;
    std::uint32_t mConditionState[CONDITION_COUNT] = {};

    std::uint32_t mMoveKind = 1;
    std::uint8_t mJustSpawned = 0;
    std::uint8_t mSurroundSlot = SURROUND_SLOT_NONE;
    float mDirection = 0.0f;

    // Speech.
    std::uint64_t mNextSpeechTime = 0;
    std::uint32_t mRepeatingSpeech = MONSTER_SPEECH_NONE;
    std::uint64_t mSpeechRepeatTime = 0;

    std::uint8_t mDeathKind = 0;
    std::uint8_t mTrial = 0;
    std::uint8_t mInCombat = 0;
    std::uint32_t mTimeInCombat = 0;
    std::uint8_t mSummoned = 0;
    std::uint32_t mSummoner = 0;
    std::unordered_map<std::uint32_t, std::unordered_set<std::uint32_t>> mSummonListSet;
    std::uint8_t mDeathMonster = 0;
    std::vector<std::uint32_t> mSpawnedGatherings;
    std::unordered_map<std::uint32_t, std::uint64_t> mPlacementTimers;
    std::unordered_map<std::uint32_t, std::uint32_t> mTrialHits;
    struct CallTimer
    {
        std::uint64_t time;
        std::uint32_t callsLeft;
    };
    std::unordered_map<std::uint32_t, CallTimer> mCallTimers;
    std::uint32_t mSpawnKind = 0;
};
