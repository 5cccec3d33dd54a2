#pragma once
// One bot of a load run on a bot loop: at its start time it logs in at the login server, follows the hand-over to
// the character screen (making a character when the account has none), chooses it and enters the world, where it
// walks there and back along a short line, sits down and stands up (the requests whose answers are timed) until
// its time is up, then logs out. Every step waits for its answer within a time limit; the bot's counts go to the
// run's tally.
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "tools/worldclient/BotLoop.h"
#include "tools/worldclient/LoadTally.h"
#include "tools/worldclient/PlayBot.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/WalkKit.h"

struct sLoadAccount
{
    std::string name;
    std::string password;
};

class cLoadBot final : public cLoopBot
{
public:
    // The bot of `account` against `target` (whose `source` is the bot's own), from `start` on, in the world until
    // `start` + `duration`.
    cLoadBot(cBotLoop& loop, const sPlayTarget& target, const sLoadAccount& account, cLoadTally& tally,
             Clock::time_point start, std::chrono::seconds duration);

    void Received(cLoopConnection& from, char* frame, const PacketHeader& header) override;
    void Lost(cLoopConnection& from, const std::string& why) override;
    void Due() override;

private:
    enum class eStep : std::uint8_t
    {
        START,
        GREETING,
        LOGIN_RESULT,
        HAND_OVER,
        SCREEN_WELCOME,
        SCREEN_CHECK,
        LIST,
        CREATE,
        SERVER_MOVE,
        WORLD_WELCOME,
        WORLD_CHECK,
        GAME_IN,
        WALK,
        POSTURE,
        PAUSE,
        LOCK,
        LOGOUT,
    };

    // The server's welcome on `on`, answered with the member check; `where` names the server in a failure.
    void MemberCheck(cLoopConnection& on, const PacketHeader& header, const char* where, eStep next);
    void LoginFrame(char* frame, const PacketHeader& header);
    void ScreenFrame(const ReceivedFrame& frame);
    void WorldFrame(char* frame, const PacketHeader& header);
    void InWorldFrame(std::span<const char> payload);

    // Waits for the step's answer at most `limit`.
    void Await(eStep step, std::chrono::milliseconds limit);
    bool SendLogin(const void* payload, std::size_t length);
    bool SendWorld(cLoopConnection& to, const void* payload, std::size_t length);
    template <class Record>
    bool SendWorld(cLoopConnection& to, const Record& record)
    {
        return SendWorld(to, &record, sizeof(record));
    }

    void OpenScreen(const sHandOver& handOver);
    void ChooseCharacter(const std::vector<MsgCharacterListEntry>& list);
    void GameInAnswered(const MsgGameIn& in);
    void NextTurn();
    void LegWalked();
    void AskPosture(bool sit);
    void PostureAnswered(std::optional<std::uint32_t> us);
    void StartLogout();
    // The bot stops: its reason (and the refusal's code, 0 when no answer came) goes to the tally.
    void Fail(std::string why, std::uint32_t refusal = 0);
    void End();

    const sPlayTarget& mTarget;
    const sLoadAccount& mAccount;
    cLoadTally& mTally;
    const std::chrono::seconds mDuration;
    Clock::time_point mUntil{};
    const cLoginCipher mCipher;
    std::minstd_rand mRows;
    cLoopConnection mLogin;
    cLoopConnection mScreen;
    cLoopConnection mWorld;
    eStep mStep = eStep::START;
    std::uint32_t mLoginIdx = 0;
    std::uint32_t mMemberIdx = 0;
    bool mCreated = false;
    std::uint32_t mCharacterIdx = 0;
    std::uint32_t mGameInAsked = 0;
    sEntryRecords mEntry;
    bool mInWorld = false;
    WalkLeg mLeg;
    Vector2D mHome{};
    std::size_t mTurn = 0;
    std::uint32_t mCorrections = 0;
    std::uint32_t mCorrectionsBefore = 0;
    Clock::time_point mKeepAlive{};
    bool mSitting = false;
    Clock::time_point mAsked{};
};
