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
    // A maximum below the kept HP or MP is raised to it.
    void RaiseMaximaToKept();
    // The regeneration amounts per step, from the derived stats.
    void SetRegeneration(float hp, float mp);
    // One regeneration step when it is due (run by the frame update).
    void RegenHPMP();
    std::uint32_t GetNextRegenTime() const { return mNextRegen; }
    void SetNextRegenTime(std::uint32_t time) { mNextRegen = time; }
    // The world entry: the first regeneration step is a while away.
    void EnterWorld(std::uint32_t now);
    void SendHP();
    void SendMP();
    void SendMaxHP();
    void SendMaxMP();
    void SendObjectSize();
    void SendMoveSpeed();
    void SendAttackSpeed();
    float GetMoveSpeed() const { return mMoveSpeed; }
    void SetMoveSpeed(float speed) { mMoveSpeed = speed; }
    float GetAttackSpeed() const { return mAttackSpeed; }
    void SetAttackSpeed(float factor) { mAttackSpeed = factor; }
    float GetObjectRadius() const { return mObjectRadius; }
    // The size percentage := percent + 100 and the radius from it (never below 1.0).
    void GetFixedObjectSize(std::int16_t percent);
    void SetBaseSize(float size) { mExr.baseSize = size; }
    // The nine places monsters attacking the character take (4 straight at it, 9 none).
    std::uint8_t GetSurroundSlot(std::uint8_t current);
    void ReleaseSurroundSlot(std::uint8_t place);
    // At death every place is freed.
    void ReleaseSurroundSlots();

private:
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
