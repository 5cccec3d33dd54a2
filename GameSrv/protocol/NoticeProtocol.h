#pragma once
// NM_NOTICE (category 25): a game master's notices, a text or a value to the players of this server, of the game
// master's map or of every channel. Shared by the server, its tests and the test-kit world client. A text travels
// without its terminating zero: a notice ends with its text.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The notice text field of NM_NOTICE requests: the text ends at byte 256 of the payload at the latest.
inline constexpr std::size_t NOTICE_TEXT_UNITS = 127;

// The NM_NOTICE protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_NOTICE(X)                                                                                              \
    X(NM_NOTICE_ALL_TEXT_REQ, 0)                                                                                       \
    X(NM_NOTICE_ALL_TEXT, 1)                                                                                           \
    X(NM_NOTICE_SERVER_TEXT_REQ, 2)                                                                                    \
    X(NM_NOTICE_SERVER_TEXT, 3)                                                                                        \
    X(NM_NOTICE_MAP_TEXT_REQ, 4)                                                                                       \
    X(NM_NOTICE_MAP_TEXT, 5)                                                                                           \
    X(NM_NOTICE_ALL_VALUE_REQ, 6)                                                                                      \
    X(NM_NOTICE_ALL_VALUE, 7)                                                                                          \
    X(NM_NOTICE_SERVER_VALUE_REQ, 8)                                                                                   \
    X(NM_NOTICE_SERVER_VALUE, 9)
NYRA_PROTOCOL_ENUM(eNoticeProtocol, NYRA_NM_NOTICE);

#pragma pack(push, 1)
// NM_NOTICE 0, 2, 4: the text follows; 6, 8: a value.
using MsgNoticeTextReq = MsgHead;
struct MsgNoticeValue
{
    MsgHead head;
    std::uint16_t value;
};
static_assert(sizeof(MsgNoticeValue) == 4);

// NM_NOTICE 1, 3, 5: the text without its zero.
struct MsgNoticeText
{
    MsgHead head;
    char16_t text[NOTICE_TEXT_UNITS + 1];
};
static_assert(offsetof(MsgNoticeText, text) == 2);
#pragma pack(pop)
