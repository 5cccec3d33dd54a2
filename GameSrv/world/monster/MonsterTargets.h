#pragma once
// A monster's targets: the take-damage records of the players who fought it (damage and threat, newest first), the
// threat's decay, the first attacker, a forced target and the choice of the target they lead to. Part of the monster
// (cMonster::Targets()); the records come from the take-damage pool.
#include <cstdint>

#include "GameSrv/services/pools/TakeDamagePool.h"
#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/world/monster/MonsterConstants.h"

class cBaseObject;
class cMonster;

class cMonsterTargets
{
public:
    explicit cMonsterTargets(cMonster& monster) : mMonster(monster) {}
    ~cMonsterTargets();
    cMonsterTargets(const cMonsterTargets&) = delete;
    cMonsterTargets& operator=(const cMonsterTargets&) = delete;

    void AddTakeDamage(ObjectKey attacker, std::uint32_t damage, std::uint32_t threat, std::uint8_t kind);
    void AddTakeDamageSigned(ObjectKey attacker, std::uint32_t damage, std::int32_t threat, std::uint8_t kind);
    void AddAggro(ObjectKey attacker, std::int32_t threat);
    void AddTakeDamagePer(ObjectKey attacker, std::uint32_t percent, std::uint8_t kind);
    void SwapThreat(std::uint32_t playerA, std::uint32_t playerB);
    void EraseTakeDamage(std::uint32_t playerId);
    std::uint32_t GetTakeDamage(std::uint32_t playerId) const;
    // -1 for a player without record.
    std::int64_t GetThreat(std::uint32_t playerId) const;
    std::uint32_t GetTakeDamageCount() const { return mTakeDamageMap.count; }
    // Records newest first.
    const CountedNodeSet& GetTakeDamageMap() const { return mTakeDamageMap; }
    void ForgetAttacker(std::uint32_t playerId);
    // A frame of the threat decay: a record without a hit for 8 s loses elapsed/20 (at least 1) a frame, to 1.
    void DecayThreat(std::uint32_t elapsed);
    cBaseObject* GetTarget();
    // The decision of the monsters' pass (workers, while nothing is written): the player the target key names,
    // registered and in the monster's sight. GetTarget takes it during that pass while the key and the monster's
    // grid cell are still those it was made for: no player joins, leaves, moves or is removed during the pass.
    void Decide(std::uint64_t pass);
    // The pass whose decisions hold (0: none); only the monsters' pass sets it.
    static void OpenPass(std::uint64_t pass) { sOpenPass = pass; }
    bool SetTarget(std::uint8_t type, std::uint32_t id);
    void SelectNextTarget();
    void ReselectTarget();
    void SetForcedTarget(std::uint32_t playerId, std::uint32_t influenceUniqueIdx);
    void ClearForcedTarget();
    std::uint32_t GetForcedTarget() const { return mForcedTarget; }
    std::uint32_t GetForcingInfluence() const { return mForcingInfluence; }
    bool CombatContinue();
    void ClearTakeDamage();
    void ResetCombat();
    std::uint32_t GetFirstAttacker() const { return mFirstAttacker; }
    std::uint32_t GetFirstAttackerParty() const { return mFirstAttackerParty; }

private:
    friend class cMonster;
    friend class cMonsterMovement;
    friend class cMonsterCombat;
    friend class cMonsterModes;

    bool IsAliveAround(std::uint32_t playerId);
    TakeDamageRecord* FindRecord(std::uint32_t playerId) const;
    // Adds the threat decay's unwalked frames to every record not hit since.
    void AgeThreatRecords();

    cMonster& mMonster;
    static inline std::uint64_t sOpenPass = 0;
    std::uint64_t mDecidedPass = 0;
    ObjectKey mDecidedKey{};
    std::int32_t mDecidedCell = 0;
    cBaseObject* mDecidedPlayer = nullptr;
    bool mDecidedAlive = false;
    std::uint64_t mDecidedLives = 0; // the players' life changes when the target was read
    std::uint32_t mFirstAttacker = 0;
    std::uint32_t mFirstAttackerParty = 0;
    CountedNodeSet mTakeDamageMap;
    // The threat decay's frames not yet walked: while no record was hit or added and none can reach its decay, the
    // decay adds each frame's time here instead of to every record (a walk of them all each frame).
    std::uint32_t mThreatIdlePending = 0;
    std::uint32_t mThreatQuietMs = 0; // frames' time that may pass unwalked since the last walk; 0: walk next
    std::uint32_t mForcedTarget = 0;
    std::uint32_t mForcingInfluence = 0;
};
