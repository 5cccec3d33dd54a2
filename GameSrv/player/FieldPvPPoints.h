#pragma once
// The PvP points of the open field: a character killed by another on a field-PvP map of a normal server loses points,
// and the killer (with the members of his party's group near the fight) wins them; both are told, those in sight see
// the new record, and the points travel with the character's save.
#include <cstdint>
#include <ctime>

#include "GameSrv/data/ObjectKey.h"

class cPlayer;

// Points a kill gives: 30 x (1 - 1 / (1 + 10^((victim - best) / 400))), 0 when the killing side is 6 or more levels
// above the victim; within 0 to 30.
std::uint32_t PvPWinPoints(std::uint32_t bestPoints, std::uint32_t victimPoints, int levelGap);
// Points a death costs: 30 / (1 + 10^((best - victim) / 400)), within 1 to 30.
std::uint32_t PvPLosePoints(std::uint32_t bestPoints, std::uint32_t victimPoints);

class cFieldPvPPoints
{
public:
    explicit cFieldPvPPoints(cPlayer& player) : mPlayer(player) {}

    // The character died: on a field-PvP map of a normal server a player's kill moves points, a monster's only ends
    // the character's marks on those he attacked.
    void DieInFieldPVP(const ObjectKey& killer);
    // The points won (`won`: his own kill, counted as a win) or lost, told to him (NM_PVP 42 or 41) and to those in
    // sight (NM_PLAYEREXT 28); points never fall below 0.
    bool AddPvPPoint(std::uint32_t opponentJob, const std::tm& local, std::int32_t points, bool won);
    bool LosePvPPoint(std::uint32_t opponentJob, const std::tm& local, std::int32_t points);
    // A game master sets his points (the caller bounds them), logged and shown to those in sight.
    void CheatPvPPoint(std::uint32_t points);
    // What this character, the killer, wins of the victim; `count` the members of his group near him (0 alone).
    std::uint32_t CalcPvPWinPoint(const cPlayer& victim, std::uint32_t& count) const;
    // What this character, the victim, loses to the killer.
    std::uint32_t CalcPvPLosePoint(const cPlayer& killer) const;

private:
    void SendRecord();

    cPlayer& mPlayer;
};
