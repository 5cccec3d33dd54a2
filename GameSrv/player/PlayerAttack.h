#pragma once
// Whether one character may attack another, and the field-PvP attacker and target lists that protect much weaker
// characters (PlayerAttack.cpp).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ObjectKey.h"

class cPlayer;

class cPlayerAttack
{
public:
    explicit cPlayerAttack(cPlayer& player) : mPlayer(player) {}

    bool CanAttackPlayer(std::uint32_t targetIdx);
    bool IsPvPAttackerValid(std::uint32_t characterIdx);
    // The marks of one player damaging (or healing) this one on a field-PvP map.
    void MarkFieldPvPAttack(cPlayer& attacker, std::uint32_t now);
    void MarkFieldPvPHeal(cPlayer& healer, std::uint32_t now);
    // A heal from a player that counts for field PvP (the heal's last word 2).
    void FieldPvPHealed(const ObjectKey& healer);
    bool HasFieldPvPAttacker(std::uint32_t characterIdx) const { return mPvPAttackers.contains(characterIdx); }
    bool HasFieldPvPTarget(std::uint32_t characterIdx) const { return mPvPTargets.contains(characterIdx); }
    std::uint32_t GetLastFieldPvPTime() const { return mLastFieldPvP; }
    // Expired entries leave the lists; the last action time is forgotten 10,000 ms after it.
    void UpdateFieldPvP(std::uint32_t now);
    void ResetFieldPvP();
    bool IsFieldPVPMap() const;
    void ClearFieldPvPLinks();
    // The characters this one attacked on field-PvP maps forget him as their attacker (after his field-PvP death);
    // his target list empties.
    void ReleaseFieldPvPTargets();
    // The character leaves the attacker list, and this character is told.
    void RemovePvPAttacker(std::uint32_t characterIdx);
    void FieldPvPDamage(const ObjectKey& source);
    // The monsters fighting him (his threat list) still on the grid, aiming at him and within `range` of him: their
    // keys appended to a skill's targets.
    void SelectSummonTarget(std::vector<ObjectKey>& targets, float range) const;

    // ---- Duels and PvP rooms ----
    void SetDuelIdx(std::uint32_t duel);
    std::uint32_t GetDuelIdx() const { return mDuelIdx; }
    // The other side of a pending challenge or a duel (0 none); `challenger` true when this character asked.
    void SetDuelPartner(std::uint32_t partnerIdx, bool challenger);
    void ClearDuelPartner() { SetDuelPartner(0, false); }
    std::uint32_t GetDuelPartner() const { return mDuelPartner; }
    bool IsDuelChallenger() const { return mDuelChallenger; }
    // Duels won in a row.
    std::uint16_t GetDuelWins() const { return mDuelWins; }
    void SetDuelWins(std::uint16_t wins) { mDuelWins = wins; }
    // Leaving the world with a duel partner: the duels end the duel, or the challenge, against him; the partner is
    // forgotten in any case.
    void CancelDuelRequest();
    std::uint32_t GetPvPDMIdx() const { return mPvPDMIdx; }
    void SetPvPDMIdx(std::uint32_t room) { mPvPDMIdx = room; }
    // The PvP ready-list mark: the bracket while registered, all bits set otherwise.
    std::uint32_t GetPvPRegistration() const { return mPvPRegistration; }
    void SetPvPRegistration(std::uint32_t mark) { mPvPRegistration = mark; }
    // A new character: no duel, partner, wins, PvP room or ready-list mark (the field-PvP lists start afresh at world
    // entry).
    void ResetForCharacter();

private:
    // In a match that fights, a member of its other team.
    bool IsMatchEnemy(const cPlayer& target) const;

    cPlayer& mPlayer;
    std::unordered_map<std::uint32_t, std::uint32_t> mPvPAttackers;
    std::unordered_map<std::uint32_t, std::uint32_t> mPvPTargets;
    std::uint32_t mLastFieldPvP = 0xFFFFFFFF;
    std::uint32_t mDuelIdx = 0;
    std::uint32_t mDuelPartner = 0;
    bool mDuelChallenger = false;
    std::uint16_t mDuelWins = 0;
    std::uint32_t mPvPDMIdx = 0;
    std::uint32_t mPvPRegistration = 0xFFFFFFFF;
};
