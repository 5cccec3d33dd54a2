#pragma once
// Death and revival (PlayerDeath.cpp): every hit that may kill the character, the revivals and what they cost.
#include <cstdint>

#include <sqltypes.h>

#include "GameSrv/data/ObjectKey.h"

class cPlayer;

// The revival kinds of cPlayerDeath::Resurrection.
enum eRevival : std::uint8_t
{
    REVIVE_STAND = 0, // where the character lies
    REVIVE_POINT = 1, // at the map's nearest start position
    REVIVE_SKILL = 2, // the offer a skill made
};

class cPlayerDeath
{
public:
    explicit cPlayerDeath(cPlayer& player) : mPlayer(player) {}

    // Every hit on the character: the damage applied; `died` set when this hit killed it. In the world only; an
    // invincible character takes none.
    std::uint32_t Die(const ObjectKey& attacker, std::uint32_t damage, bool& died, bool notify);
    void Resurrection(std::uint8_t kind);
    void PVPMapResurrection();
    // A dead character of the tutorial stands up at the tutorial's start with full vitals (NM_TUTORIAL 4, 5 to the
    // others in sight) and loses nothing: 0, or 1 when refused.
    std::uint32_t TutorialResurrection();
    // A dead death-match member back on his feet at his team's start with full vitals; `asked` is his own request,
    // which needs a match.
    void PvPResurrection(bool asked);
    // A pending skill revival applied: 1, else the pending flag.
    std::uint8_t SkillResurrection();
    void CheatRebirth();
    // HP and MP to their maxima, the living character's state unchanged.
    void RestoreVitals();
    void SetInvincible(bool on) { mInvincible = on; }
    bool IsInvincible() const { return mInvincible; }
    // The stored experience's recovery deadline, as loaded.
    void SetStoredExpDeadline(const TIMESTAMP_STRUCT& deadline) { mStoredExpDeadline = deadline; }
    const TIMESTAMP_STRUCT& GetStoredExpDeadline() const { return mStoredExpDeadline; }
    // The field-PvP killer (object type 2 player, 3 monster).
    void SetFieldPvPKiller(const ObjectKey& killer) { mFieldPvPKiller = killer; }
    const ObjectKey& GetFieldPvPKiller() const { return mFieldPvPKiller; }

private:
    // Where a theme or tutorial room's dead stand up: the entry of the server's channel.
    bool RoomRevivalPoint(float& x, float& y) const;
    // Back to IDLE from death with the forced argument; the log line names the caller when refused.
    void ReviveToIdle(const char* failure);
    // HP and MP set to the value, a lower maximum raised to it.
    void SetRevivalVitals(std::uint32_t hp, std::uint32_t mp);
    // The experience-loss guard (an active influence of guard type 4): true, with its index and uses left, when one
    // was used.
    bool UseExpGuard(std::uint32_t& guardIdx, std::uint8_t& usesLeft);
    // The loss at level 10 or more with experience: the guard, or else ExpDown.
    std::uint32_t RevivalLoss(float minPercent, float maxPercent, bool guard, bool& guarded, std::uint32_t& guardIdx,
                              std::uint8_t& usesLeft);
    void StoreLostExp(std::uint32_t lost);
    // NM_PLAYER 36 or 37 to the character; 38 to the others in sight when done.
    void SendRevival(std::uint32_t result, std::uint32_t lost, bool guarded, std::uint32_t guardIdx,
                     std::uint8_t usesLeft);

    cPlayer& mPlayer;
    bool mInvincible = false;
    ObjectKey mFieldPvPKiller{};
    TIMESTAMP_STRUCT mStoredExpDeadline{};
};
