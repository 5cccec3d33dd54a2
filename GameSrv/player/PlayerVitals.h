#pragma once
// The character's HP and MP beyond what every world object answers (PlayerVitals.cpp): loading, the kept values of
// the entry, regeneration, the notices of the vitals, size and speeds, and the places monsters attacking it take.
#include <cstdint>

#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/PlayerProtocol.h"

class cPlayer;

inline constexpr std::uint32_t SURROUND_PLACES = 9;
inline constexpr std::uint8_t SURROUND_NONE = 9;

class cPlayerVitals
{
    friend class cPlayerCombat;
    friend class cPlayerMonsterForm;
    friend class cPlayerSight;
    friend class cPlayerStates;
    friend class cPlayer;

public:
    cPlayerVitals(cPlayer& player, PlayerExrInfo& exr) : mPlayer(player), mExr(exr) {}

    // Loading: the value is stored; a value above the maximum raises the maximum.
    void SetHP(std::uint32_t hp);
    void SetMP(std::uint32_t mp);
    void SetMaxHP(std::uint32_t maxHp) { mExr.maxHp = maxHp; }
    void SetMaxMP(std::uint32_t maxMp) { mExr.maxMp = maxMp; }
    // Keep the loaded HP and MP across the entry; RestoreHPMP raises the vitals to them once in the world.
    void KeepHP() { mKeptHp = mExr.hp; }
    void KeepMP() { mKeptMp = mExr.mp; }
    void RestoreHPMP();
    // The regeneration amounts per step, from the derived stats.
    void SetRegeneration(float hp, float mp);
    // One regeneration step when it is due (run by the frame update).
    void RegenHPMP();
    std::uint32_t GetNextRegenTime() const { return mNextRegen; }
    void SendHP();
    void SendMP();
    void SendMaxHP();
    void SendMaxMP();
    void SendObjectSize();
    void SendMoveSpeed();
    void SendAttackSpeed();
    void SetMoveSpeed(float speed) { mMoveSpeed = speed; }
    void SetAttackSpeed(float factor) { mAttackSpeed = factor; }
    // The size percentage := percent + 100 and the radius from it (never below 1.0).
    void GetFixedObjectSize(std::int16_t percent);
    void SetBaseSize(float size) { mExr.baseSize = size; }
    // The nine places monsters attacking the character take (4 straight at it, 9 none).
    std::uint8_t GetSurroundSlot(std::uint8_t current);
    void ReleaseSurroundSlot(std::uint8_t place);

private:
    void RaiseMaximaToKept();

    cPlayer& mPlayer;
    PlayerExrInfo& mExr;
    float mMoveSpeed = 500.0f;
    float mAttackSpeed = 1.0f;
    float mRegenHp = 0.0f;
    float mRegenMp = 0.0f;
    float mObjectRadius = 20.0f;
    std::uint32_t mKeptHp = 0;
    std::uint32_t mKeptMp = 0;
    std::uint32_t mNextRegen = 0;
    std::uint8_t mSurround[SURROUND_PLACES] = {};
};
