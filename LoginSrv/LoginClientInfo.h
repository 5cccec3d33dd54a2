#pragma once
// The login server's per-connection record. It sits at the start of the connection's receive block; buffered
// frames follow it. The connection-record pool zeroes the block when a record is released, so a new connection
// starts with every field 0.
#include <cstdint>
#include <type_traits>

enum eInFlight : std::uint32_t
{
    IN_FLIGHT_CHECK = 0x01,  // a web check or the member login
    IN_FLIGHT_LOGOUT = 0x02, // GP_MEMBER_LOGOUT
    IN_FLIGHT_MOVE = 0x04,   // GP_GAME_TO_GAME
};

enum eJobBit : std::uint32_t
{
    JOB_LAUNCHER = 0x01,
    JOB_CODE = 0x02,
    JOB_LOGIN = 0x04,
    JOB_LIST = 0x08,
    JOB_CHOOSE = 0x10,
};

enum eClientState : std::uint32_t
{
    STATE_LOGGED_IN = 0x01,
    STATE_HANDED_OVER = 0x02,
};

struct loginClientInfo
{
    std::uint32_t mInFlight; // eInFlight
    std::uint32_t mJobs;     // eJobBit: requested, waiting for the due time
    std::uint32_t mState;    // eClientState
    std::uint64_t mLauncherDue, mCodeDue, mLoginDue;
    std::uint64_t mUpdateDue; // next GP_LOGIN_UPDATE
    std::uint64_t mListDue, mChooseDue;
    std::int32_t mFailCount;
    char mLauncherId[33];
    char mLauncherKey[5];
    std::uint8_t mViaPassword; // 1: id/password login, 0: launcher
    std::uint32_t mLoginIdx;
    std::uint32_t mMemberIdx;
    char mUserId[17];
    char mPassword[17]; // wiped once the check passed and when the connection is released
    char mCode[5];
    std::uint8_t mLevel;
    std::uint32_t mPcBang;
    std::int8_t mAge;
    std::uint8_t mWebChecked; // web check passed, member login not yet done: allows request 34
    std::uint8_t mRestricted;
    std::uint32_t mServer;
    std::uint32_t mChannel;
    std::uint8_t mClientSeen;  // a client request arrived: console frames are refused from then on
    std::uint8_t mConsoleSeen; // a console request arrived
};
static_assert(std::is_trivially_copyable_v<loginClientInfo>);
