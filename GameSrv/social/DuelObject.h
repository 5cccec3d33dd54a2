#pragma once
// One running duel (DuelObject.cpp): the challenger (A) and the challenged (B), the countdown, the arena around the
// point between them where they stood, who is outside it since when, and its end with the results.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "common/Range.h"

class cDuelManager;
class cPlayer;

enum eDuelState : std::uint32_t
{
    DUEL_STATE_COUNTDOWN = 0,
    DUEL_STATE_FIGHT = 1,
    DUEL_STATE_LASTHIT = 2, // a final hit decided it; the next step ends it
    DUEL_STATE_END = 3,     // waits for its deletion
};

inline constexpr std::uint32_t DUEL_COUNTDOWN_MS = 5'000;
inline constexpr float DUEL_ARENA_RADIUS = 3'000.0f;
inline constexpr std::uint32_t DUEL_ARENA_CHECK_MS = 200;
inline constexpr std::uint32_t DUEL_OUTSIDE_MS = 10'000;
inline constexpr std::uint32_t DUEL_WIN_INFLUENCE = 100101;
inline constexpr std::uint32_t DUEL_LOSE_INFLUENCE = 100102;

// A duellist by character index, in the world or not at all.
cPlayer* FindDuellist(std::uint32_t characterIdx);
void SendToDuellist(const cPlayer& player, const void* payload, std::size_t length);
template <class Message>
void SendToDuellist(const cPlayer& player, const Message& message)
{
    SendToDuellist(player, &message, sizeof(message));
}

class cDuelObject
{
public:
    explicit cDuelObject(cDuelManager& manager) : mManager(&manager) {}

    // Both players must be in the world: they take the duel's index, B's challenge ends, the arena is centred
    // between them and the countdown ends 5,000 ms after `now`. False, nothing changed, when one is missing.
    bool Init(std::uint32_t duelIdx, std::uint32_t challengerIdx, std::uint32_t challengedIdx, std::uint64_t now);
    void Process(std::uint64_t now);
    // The countdown is over: the fight begins, or a side that left loses.
    void StartFight();
    // Every 200 ms of the fight: leaving the arena is told, and 10,000 ms outside lose the duel.
    void CheckArena(std::uint64_t now);
    // The duel ends with `loserIdx` as loser: both freed, results and influences given, the map told. Nothing when
    // it has ended already.
    void FightEnd(std::uint32_t loserIdx);
    // A final hit: the duel ends against `loserIdx` at its next step.
    void SetEnd(std::uint32_t loserIdx);

    std::uint32_t GetIndex() const { return mIdx; }
    std::uint32_t GetState() const { return mState; }
    std::uint64_t GetStartTime() const { return mStart; }
    float GetCentreX() const { return mCentreX; }
    float GetCentreY() const { return mCentreY; }
    bool IsDuellist(std::uint32_t characterIdx) const
    {
        return characterIdx != 0 && (characterIdx == mSides[0].idx || characterIdx == mSides[1].idx);
    }

private:
    struct Side
    {
        std::uint32_t idx = 0;
        char16_t name[CHARACTER_NAME_UNITS] = {};
        bool inside = true;
        std::uint64_t outsideSince = 0;
    };

    // A side missing from the world: the duel ends against it (the log names which).
    bool EndIfMissing(cPlayer* challenger, cPlayer* challenged);
    void CheckSide(Side& side, cPlayer& player, std::uint64_t now);
    // A side freed of the duel: no rejection, index, debuffs of the opponent or partner left.
    static void Release(cPlayer& player, std::uint32_t opponentIdx);
    void Finish();

    cDuelManager* mManager;
    std::uint32_t mIdx = 0;
    Side mSides[2];
    std::uint32_t mState = DUEL_STATE_COUNTDOWN;
    std::uint64_t mStart = 0;
    float mCentreX = 0.0f;
    float mCentreY = 0.0f;
    std::uint16_t mMap = 0;
    std::uint64_t mNextCheck = 0;
    cRange mArena;
    std::uint32_t mLoser = 0;
};
