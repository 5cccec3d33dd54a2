#pragma once
// A player in a monster's form: the form taken and left with the influence that carries it, and the cool times of
// the form's attacks (PlayerMonsterForm.cpp).
#include <cstdint>

#include "GameSrv/player/MonsterFormTimes.h"

class cPlayer;

class cPlayerMonsterForm
{
public:
    explicit cPlayerMonsterForm(cPlayer& player) : mPlayer(player) {}

    // Takes the form of the monster class, tagged with the influence that carries it: the monster's size, every
    // form attack ready, everyone in sight told (NM_PLAYER 81). A class missing or without a scale is logged.
    void SetChgMonsterIdx(std::uint32_t influenceUnique, std::uint32_t monster);
    // Back to the human form, everyone in sight told.
    void ReleaseChgMonster();
    std::uint32_t GetChgMonsterInfluence() const { return mFormInfluence; }
    // A form attack was used: its cool time starts.
    void UpdateCoolTime(std::uint32_t attackType);
    bool IsMonsterAttackReady(std::uint32_t attackType) const;
    const cMonsterFormTimes& Times() const { return mFormTimes; }

private:
    cPlayer& mPlayer;
    cMonsterFormTimes mFormTimes;
    std::uint32_t mFormInfluence = 0;
};
