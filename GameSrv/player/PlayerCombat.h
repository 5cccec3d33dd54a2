#pragma once
// The character's status and its combat figures (PlayerStatusApply.cpp, PlayerAbilities.cpp, PlayerCombat.cpp):
// the status calculation and when it runs, the item abilities, skill costs, damage and the skill coefficient.
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/player/ItemAbilities.h"
#include "GameSrv/player/PlayerStatus.h"

class cPlayer;

class cPlayerCombat
{
public:
    explicit cPlayerCombat(cPlayer& player) : mPlayer(player) {}

    const cPlayerStatus& Status() const { return mStatus; }
    const cItemAbilities& Abilities() const { return mAbilities; }
    // A new character: no status, no item abilities, no recalculation marked.
    void Reset();
    // The abilities from the equipment (the status recalculation is marked).
    void CalcAbility();
    // The full calculation (base stats from job and level) and the recalculation keeping the base stats; in the
    // world the changed maxima and speeds are told to those in sight.
    void CalcPlayerStatusAll();
    void RecalcPlayerStatus();
    // A recalculation runs once in the next frame update, however many changes asked for it.
    void MarkStatusRecalc() { mStatusStale = true; }
    bool IsStatusRecalcMarked() const { return mStatusStale; }
    // Skill costs with the adds of derived indexes 26 and 27.
    std::uint32_t CalcSkillUseMP(std::uint32_t cost) const;
    std::uint32_t CalcSkillCastTime(std::uint32_t time) const;
    // Damage of one hit; range type 1 melee, 2 ranged.
    std::uint32_t PlayerDamageCalc(const ObjectKey& target, std::uint8_t attributeType, std::uint8_t rangeType,
                                   std::int32_t attackFlat, std::int32_t attackPercent, bool ignoreDefence,
                                   float damageAdd, float damageFactor);
    // A skill's coefficient with the character's skill-power adds (and the items' skill power when asked).
    float GetSkillCoefficient(float coefficient, std::uint8_t attributeType, bool withItemBase) const;

private:
    StatusSubject StatusSubjectNow() const;
    void ApplyStatus(bool full);

    cPlayer& mPlayer;
    cPlayerStatus mStatus;
    cItemAbilities mAbilities;
    bool mStatusStale = false;
};
