#pragma once
// Parameter records of the world server's member-database requests 0x1001 to 0x1010, shared by the catalogue, the
// request builders and the result dispatcher. Bytes marked as the requester's pass through untouched.
#include <cstddef>
#include <cstdint>
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// 0x1001 GP_SERVERDOWN
struct sServerDownRecord
{
    std::int32_t serverNo;
    std::int32_t channelNo;
};
static_assert(sizeof(sServerDownRecord) == 8);

// 0x1002 GP_CHANNEL_CHECK: registers this channel; the member database answers its name and number.
struct sChannelCheckRecord
{
    std::int32_t serverNo;
    char16_t channelName[51];
    char description[201];
    std::uint8_t unused307;
    std::int32_t channelNo; // in: the configured one; out: the member database's
    char address[21];       // the server's IPv4 address as dotted text
    std::uint8_t unused333[3];
    std::int32_t addressNumber; // the same address in network order, its bits as they are
    std::int16_t port;
    std::uint8_t unused342[2];
    std::int32_t result;
};
static_assert(sizeof(sChannelCheckRecord) == 348);
static_assert(offsetof(sChannelCheckRecord, channelNo) == 308 && offsetof(sChannelCheckRecord, address) == 312);
static_assert(offsetof(sChannelCheckRecord, addressNumber) == 336 && offsetof(sChannelCheckRecord, result) == 344);

// 0x1003 GP_MEMBER_CHECK
struct sMemberCheckRecord
{
    std::int32_t loginIdx;
    std::int32_t memberIdx;
    std::int32_t serverNo;
    std::int32_t channelNo;
    std::int32_t lastChannel;
    std::int32_t characterIdx;
    std::int8_t moveFlag;
    std::int8_t slevel;
    std::uint8_t unused26[2];
    std::int32_t pc;
    std::int32_t result; // 0: admitted
};
static_assert(sizeof(sMemberCheckRecord) == 36);

// 0x1004 GP_MEMBER_LOGOUT and 0x1005 GP_MEMBER_OUT (whose third field is the requester's error code)
struct sMemberLogoutRecord
{
    std::int32_t loginIdx;
    std::int32_t memberIdx;
    std::int32_t result;
};
static_assert(sizeof(sMemberLogoutRecord) == 12);

// 0x1006 GP_LOGIN_UPDATE
struct sLoginUpdateRecord
{
    std::int32_t loginIdx;
};
static_assert(sizeof(sLoginUpdateRecord) == 4);

// 0x1007 GP_GAME_TO_GAME
struct sGameToGameRecord
{
    std::int32_t loginIdx;
    std::int32_t serverNo;
    std::int32_t channelNo;
    std::int32_t fromChannel;
    std::int32_t characterIdx;
    std::int8_t flag; // 1
    std::uint8_t unused21[3];
    std::int32_t address; // out: the target world server's IPv4 address
    std::int16_t port;
    std::uint8_t unused30[2];
    std::int32_t result; // 0: the move frame may be sent
};
static_assert(sizeof(sGameToGameRecord) == 36);

// 0x1008 GP_MEMBER_TWITTER
struct sMemberTwitterRecord
{
    std::int32_t memberIdx;
    char userId[101];
    char password[101];
    std::uint8_t unused206[2];
};
static_assert(sizeof(sMemberTwitterRecord) == 208);

// 0x1009 GP_CAPTCHA_OFFSET
struct sCaptchaOffsetRecord
{
    std::uint32_t maximum;
};
static_assert(sizeof(sCaptchaOffsetRecord) == 4);

inline constexpr std::size_t CAPTCHA_IMAGE_BYTES = 8000;

// 0x100A GP_MEMBER_TRIAL_UPDATE then GP_CAPTCHA_SELECT: answer first, then the image.
struct sTrialCaptchaSelectRecord
{
    char16_t answer[5];
    std::uint8_t image[CAPTCHA_IMAGE_BYTES];
    std::uint16_t imageSize;
    std::uint32_t captchaNo;
    std::int32_t trialIdx;
    std::int32_t autoIdx; // the requester's
    std::int32_t result;
};
static_assert(sizeof(sTrialCaptchaSelectRecord) == 8028);
static_assert(offsetof(sTrialCaptchaSelectRecord, imageSize) == 8010 && offsetof(sTrialCaptchaSelectRecord, result) == 8024);

// 0x100B GP_CAPTCHA_SELECT: the image first, then the answer.
struct sCaptchaReloadRecord
{
    std::uint8_t image[CAPTCHA_IMAGE_BYTES];
    char16_t answer[5];
    std::uint16_t imageSize;
    std::uint32_t captchaNo;
};
static_assert(sizeof(sCaptchaReloadRecord) == 8016);

// 0x100C GP_MEMBER_TRIAL_SELECT: seconds of cool-down and of protection left.
struct sMemberTrialSelectRecord
{
    std::int32_t memberIdx;
    std::int32_t cooldown;
    std::int32_t protection;
};
static_assert(sizeof(sMemberTrialSelectRecord) == 12);

// 0x100D GP_MEMBER_TRIAL_CHECK
struct sMemberTrialCheckRecord
{
    std::int32_t memberIdx;
    std::int32_t suspectIdx; // the requester's
    std::int32_t value;
    std::int32_t result;
};
static_assert(sizeof(sMemberTrialCheckRecord) == 16);

// 0x100E GP_MEMBER_TRIAL_UPDATE
struct sMemberTrialUpdateRecord
{
    std::int32_t memberIdx;
    std::int32_t suspectIdx; // the requester's
    std::int32_t seconds;
    std::int32_t result;
};
static_assert(sizeof(sMemberTrialUpdateRecord) == 16);

// 0x100F GP_MEMBER_TRIAL_REJECT_UPDATE
struct sMemberTrialRejectRecord
{
    std::int32_t memberIdx;
    std::int32_t seconds; // the requester sends 300
    std::int32_t result;
};
static_assert(sizeof(sMemberTrialRejectRecord) == 12);

// 0x1010 GP_MEMBER_LOGIN_LIMIT_COUNT, then GP_MEMBER_LOGIN_LIMIT_TIME when the flag byte is set.
struct sMemberLoginLimitRecord
{
    std::int16_t flag; // the requester writes 1 into the first byte
    std::uint8_t unused2[2];
    std::int32_t memberIdx;
    std::int32_t result; // the count, then the result
};
static_assert(sizeof(sMemberLoginLimitRecord) == 12);

#pragma pack(pop)

// The records the game thread posts with these codes.
SQL_RECORD(SQL_GAME_PROCESS_CHANNEL_CHECK, sChannelCheckRecord);
SQL_RECORD(SQL_GAME_PROCESS_MEMBER_CHECK, sMemberCheckRecord);
SQL_RECORD(SQL_GAME_PROCESS_MEMBER_LOGOUT, sMemberLogoutRecord);
SQL_RECORD(SQL_GAME_PROCESS_MEMBER_OUT, sMemberLogoutRecord);
SQL_RECORD(SQL_GAME_PROCESS_LOGIN_UPDATE, sLoginUpdateRecord);
SQL_RECORD(SQL_GAME_PROCESS_GAME_TO_GAME, sGameToGameRecord);
SQL_RECORD(SQL_GAME_PROCESS_MEMBER_TWITTER, sMemberTwitterRecord);
SQL_RECORD(SQL_GAME_PROCESS_CAPTCHA_OFFSET, sCaptchaOffsetRecord);
SQL_RECORD(SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, sTrialCaptchaSelectRecord);
SQL_RECORD(SQL_GAME_PROCESS_TRIAL_CAPTCHA_RELOAD, sCaptchaReloadRecord);
SQL_RECORD(SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT, sMemberTrialSelectRecord);
SQL_RECORD(SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK, sMemberTrialCheckRecord);
SQL_RECORD(SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE, sMemberTrialUpdateRecord);
SQL_RECORD(SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE, sMemberTrialRejectRecord);
SQL_RECORD(SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT, sMemberLoginLimitRecord);
