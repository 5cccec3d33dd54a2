#pragma once
// The anti-macro trial between players: one accuses another of playing by macro, the accused is shown a picture
// code from the member database and has a few tries and a little time to answer it. The messages of the trial, and
// the member database's answers of it.
#include <cstdint>
#include <string>

#include "GameSrv/protocol/PlayerProtocol.h"

struct PerSocketContext;
struct PerIoContext;
struct clientInfo;
class cGameProcess;


// The answer is exactly this many UTF-16 characters.
inline constexpr std::size_t TRIAL_ANSWER_UNITS = 4;

#pragma pack(push, 1)
// NM_PLAYER 115: the accused character's id.
struct MsgTrialReq
{
    MsgHead head;
    std::uint32_t targetIdx;
};
static_assert(sizeof(MsgTrialReq) == 6);

// NM_PLAYER 116: the code, and for code 3 the accuser's wait, for code 7 the target's immunity left (ms).
struct MsgTrialReqResult
{
    MsgHead head;
    std::uint32_t code;
    std::uint32_t remainingMs;
};
static_assert(sizeof(MsgTrialReqResult) == 10);

// NM_PLAYER 117 to the accused: the picture's size, then its bytes.
struct MsgTrialPicture
{
    MsgHead head;
    std::uint16_t size;
};
static_assert(sizeof(MsgTrialPicture) == 4);

// NM_PLAYER 118: four UTF-16 characters and their NUL.
struct MsgTrialAnswer
{
    MsgHead head;
    char16_t answer[TRIAL_ANSWER_UNITS + 1];
};
static_assert(sizeof(MsgTrialAnswer) == 12);

// NM_PLAYER 119: the code and the tries left.
struct MsgTrialAnswerResult
{
    MsgHead head;
    std::uint32_t code;
    std::uint8_t attempts;
};
static_assert(sizeof(MsgTrialAnswerResult) == 7);

// NM_PLAYER 120 to the accuser: 0 the accused failed, 1 passed; the accused's name.
struct MsgTrialOutcome
{
    MsgHead head;
    std::uint32_t outcome;
    char16_t name[17];
};
static_assert(sizeof(MsgTrialOutcome) == 40);

// NM_PLAYER 122: the code, the reloads left, the picture's size, then its bytes.
struct MsgTrialReload
{
    MsgHead head;
    std::uint32_t code;
    std::uint8_t reloads;
    std::uint16_t size;
};
static_assert(sizeof(MsgTrialReload) == 9);
#pragma pack(pop)

// The NM_PLAYER rows 115, 118 and 121.
class cHandlerTable;
[[nodiscard]] bool AddTrialHandlers(cHandlerTable& table, std::string& error);
