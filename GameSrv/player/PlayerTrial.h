#pragma once
// A character's side of the anti-macro trial: the accusations it makes and the trial it may be held in, with the
// deadline, tries and picture reloads, the verdict and its penalty. The requests and the member database's answers
// are in core/PlayerTrial.*.
#include <cstdint>

#include "GameSrv/protocol/PlayerProtocol.h"

class cPlayer;
struct PerSocketContext;

// A passed trial: the accuser waits this long before he may accuse again.
inline constexpr std::int32_t TRIAL_PASSED_WAIT_S = 3600;

class cPlayerTrial
{
public:
    explicit cPlayerTrial(cPlayer& player) : mPlayer(&player) {}
    // A new character: no trial, no wait, no immunity.
    void Reset() { mState = State{}; }

    // An anti-macro trial holds the character.
    bool IsAutoTrial() const { return mState.inTrial; }
    // The accusation of `target` by this character: 0 when the member database's check was posted for the accuser's
    // connection and the target reserved; else the refusal code (1 to 9).
    std::uint32_t TrialCheck(PerSocketContext* connection, bool gameMaster, cPlayer& target);
    // NM_PLAYER 116 with the code to this accuser's connection; a refusal releases a reservation of the target that
    // this accuser made and whose picture was not sent.
    void SendTrialReqResult(PerSocketContext* connection, std::uint32_t code, cPlayer* target);
    // The picture was sent: the trial runs, with its deadline, tries, reloads, the accuser and the expected answer.
    void CbTrialCaptchaSelect(std::uint32_t accuserMemberIdx, const char16_t* answer);
    // A new picture of a running trial: its answer replaces the old one, one reload fewer.
    void CbTrialCaptchaReload(const char16_t* answer);
    // The answer: 0 right, 1 no trial runs, 2 wrong (one try fewer; none left marks the trial failed), 3 the time
    // is over, 4 not exactly four characters (no try taken).
    std::uint32_t TrialAnswer(const char16_t (&answer)[5]);
    // A new picture asked for: 0 posted, 2 no reload left, 3 no trial runs.
    std::uint32_t TrialReload(PerSocketContext* connection);
    // The reservation released without a verdict (the picture never came).
    void TrialRelease();
    // The picture was sent and no verdict came yet.
    bool IsTrialRunning() const { return mState.running; }
    // The verdict: 1 failed (the accused's logins are limited), 0 passed (he is immune for a while); the accuser
    // is told, every trial field of the accused cleared.
    void TrialReject(std::uint8_t failed);
    // Seconds from now until the character may accuse again, and until it may be accused again; 0 or less clears.
    void SetTrialWait(std::int32_t seconds);
    void SetTrialImmunity(std::int32_t seconds);
    std::int64_t GetTrialWaitEnd() const { return mState.waitEnd; }
    std::int64_t GetTrialImmunityEnd() const { return mState.immunityEnd; }
    std::uint8_t GetTrialAttempts() const { return mState.attempts; }
    std::uint8_t GetTrialReloads() const { return mState.reloads; }
    // The member index of the accuser of the running trial (0 none).
    std::uint32_t GetTrialAccuser() const { return mState.accuser; }
    // The failed mark is set or the answer's deadline has passed: the update ends the trial with the penalty.
    bool IsTrialOver() const;
    // A skill used on a monster (hunting), and a hit on a player: an idle character cannot be accused.
    void NoteHuntingAction();
    void NotePlayerHit();
    // The automatic check, when due: a character who hunted within the last ten seconds meets a trial monster (not
    // on map 1) and is checked again two hours later; one who did not is checked again ten seconds later.
    void AutoCheck(std::uint32_t now);

private:
    struct State
    {
        std::int64_t waitEnd = 0;     // calendar seconds
        std::int64_t immunityEnd = 0; // calendar seconds
        bool inTrial = false;         // reserved or running
        bool running = false;         // the picture was sent
        bool failed = false;
        std::uint32_t reservedBy = 0; // the accuser's member index while reserved
        std::uint32_t accuser = 0;    // the accuser's member index while running
        std::uint32_t deadline = 0;   // game time
        std::uint8_t attempts = 0;
        std::uint8_t reloads = 0;
        char16_t answer[4] = {};
        bool hunted = false;
        std::uint32_t lastHunt = 0;
        std::uint32_t nextAutoCheck = 0xFFFFFFFF;
        bool hitPlayer = false;
        std::uint32_t lastPlayerHit = 0;
    };

    cPlayer* mPlayer;
    State mState;
};
