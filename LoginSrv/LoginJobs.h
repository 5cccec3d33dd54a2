#pragma once
// Database job records of the login server: the parameter record a job carries to a pool worker and back, one
// per job code. These are memory records (natural alignment), not wire records.
#include <cstdint>

enum eLoginJob : std::uint32_t
{
    SQL_WEB_PROC_LAUNCHER = 4097,
    SQL_WEB_PROC_LOGIN_CODE = 4098, // SQL_WEB_PROC_LOGIN through sp_member_check
    SQL_WEB_PROC_LOGIN = 4099,      // SQL_WEB_PROC_LOGIN through sp_member_login_ver2
    SQL_WEB_PROC_TP_SMS = 4100,
    SQL_SERVER_PROC_MATRIX_CREATE = 8193,
    SQL_SERVER_PROC_SERVER_LIST = 8194,
    SQL_SERVER_PROC_CHANNEL_UPDATE = 8195,
    SQL_SERVER_PROC_CONCURRENT_USER = 8196,
    SQL_SERVER_PROC_SERVER_DOWN = 8197,
    SQL_CLIENT_PROC_MEMBER_LOGIN = 8200,
    SQL_CLIENT_PROC_MEMBER_LOGOUT = 8201,
    SQL_CLIENT_PROC_LOGIN_UPDATE = 8202,
    SQL_CLIENT_PROC_COMEIN_GAME = 8203,
    SQL_SERVER_PROC_CAPTCHA_INSERT = 8204, // never posted: "/INSERT" runs it on its own session
};

inline bool IsWebJob(std::uint32_t code) { return code >= 4097 && code <= 4100; }

struct sWebLauncherJob
{
    char accountId[33];
    char address[21];
    char launcherKey[5];
    std::uint8_t mode0;
    std::int32_t retValue; // 0 = passed
    std::int32_t memberIdx;
    std::int8_t level;
    std::int32_t age;
    std::int32_t pcBang;
};
static_assert(sizeof(sWebLauncherJob) == 80);

// sp_member_check and sp_member_login_ver2
struct sWebLoginJob
{
    std::int32_t memberIdx;
    char accountId[21];
    char password[21];
    char code[5];
    char address[21];
    std::int8_t level;
    std::uint8_t mode0;
    std::int32_t errorCode; // 0 = passed
    std::int32_t age;
    std::int32_t pcBang;
};
static_assert(sizeof(sWebLoginJob) == 88);

struct sSmsJob
{
    char text[32];
};
static_assert(sizeof(sSmsJob) == 32);

struct sMatrixJob
{
    std::int32_t result;
};
static_assert(sizeof(sMatrixJob) == 4);

// GP_SERVER_LIST: a count followed by `count` rows.
struct sServerListRow
{
    std::int32_t number;
    char16_t name[51];
    char16_t description[201];
    std::uint8_t status;
    std::uint8_t ageLimit;
    std::uint8_t unused[2];
};
static_assert(sizeof(sServerListRow) == 512);

struct sServerListJob
{
    std::uint32_t count;
};
static_assert(sizeof(sServerListJob) == 4);
inline constexpr std::uint32_t kServerListMaxRows = 127; // what a 65,536-byte context holds

struct sChannelUpdateJob
{
    std::int32_t server;
    std::int32_t channel;
    std::uint8_t status;
    std::int32_t result;
};
static_assert(sizeof(sChannelUpdateJob) == 16);

struct sConcurrentUserJob
{
    std::int32_t server;
    std::int32_t users;
};
static_assert(sizeof(sConcurrentUserJob) == 8);

struct sServerDownJob
{
    std::int32_t server;
    std::int32_t channel;
};
static_assert(sizeof(sServerDownJob) == 8);

struct sMemberLoginJob
{
    std::int32_t memberIdx;
    std::int8_t level;
    std::int32_t pcBang;
    std::int32_t loginIdx;
    std::int32_t lastServer;
    std::int32_t lastChannel;
    char twitterId[101];
    char twitterPassword[101];
    char address[21]; // not a parameter: kept for the member log record
    std::int32_t errorCode; // 0 = logged in
};
static_assert(sizeof(sMemberLoginJob) == 252);

struct sMemberLogoutJob
{
    std::int32_t loginIdx;
    std::int32_t memberIdx;
    std::int32_t errorCode;
};
static_assert(sizeof(sMemberLogoutJob) == 12);

struct sLoginUpdateJob
{
    std::int32_t loginIdx;
};
static_assert(sizeof(sLoginUpdateJob) == 4);

struct sComeInGameJob
{
    std::int32_t loginIdx;
    std::int32_t server;
    std::int32_t channel;
    std::int32_t zero[3];
    std::int32_t address; // of the chosen world server, as the member database returns it
    std::int16_t port;
    std::int32_t errorCode; // 0 = row written
};
static_assert(sizeof(sComeInGameJob) == 36);

// One captcha of "/INSERT".
struct sCaptchaRecord
{
    std::int32_t unused;
    char16_t answer[51];
    std::int32_t imageSize;
    std::uint8_t image[8000];
};
static_assert(sizeof(sCaptchaRecord) == 8112);
