#pragma once
// The character update: the stored row (level, vitals, experience, position, PvP figures, stored experience,
// snapshot time, play counters) posted with its reason; at most one ordinary save in flight, the logout's forced
// (PlayerSave.cpp).
#include <sqltypes.h>

#include <cstdint>

class cPlayer;
struct sCharacterUpdateRecord;

class cPlayerSave
{
public:
    explicit cPlayerSave(cPlayer& player) : mPlayer(&player) {}

    // Posts the character update with the reason; unless forced, nothing while one is in flight. True when posted.
    bool CharacterUpdate(std::uint8_t force, std::uint32_t reason);
    // The 140-byte record of the update, by the position and level rules.
    void BuildCharacterUpdate(sCharacterUpdateRecord& out, std::uint32_t reason) const;
    bool IsSavePending() const { return mSavePending; }
    // The update's result arrived.
    void ClearSavePending() { mSavePending = false; }
    std::uint32_t GetNextSaveTime() const { return mNextSave; }
    void SetNextSaveTime(std::uint32_t time) { mNextSave = time; }
    // The periodic save falls due at the next frame (a change that must not wait for the next period).
    void SaveSoon() { mNextSave = 0; }
    void AddExpSinceSave(std::uint32_t exp) { mExpSinceSave += exp; }
    std::uint32_t GetExpSinceSave() const { return mExpSinceSave; }
    // The inventory snapshot time as the database's four words (year | month << 16, day | hour << 16,
    // minute | second << 16, fraction), fraction always 0.
    void SetInventorySnapshotTime(std::int32_t a, std::int32_t b, std::int32_t c, std::uint32_t fraction);
    const TIMESTAMP_STRUCT& GetInventorySnapshotTime() const { return mSnapshotTime; }
    // The snapshot time in calendar seconds, and its store (the staged save's hourly inventory snapshot).
    std::int64_t GetSnapshotTime() const;
    void SetSavePosition(std::int64_t time);

private:
    cPlayer* mPlayer;
    bool mSavePending = false;
    std::uint32_t mNextSave = 0;
    std::uint32_t mExpSinceSave = 0;
    TIMESTAMP_STRUCT mSnapshotTime{};
};
