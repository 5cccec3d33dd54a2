#pragma once
// Payload records of the login link (client and console frames), shared by Gatehost and the test kit's client.
// Every request payload starts with u8 category, u8 protocol; multi-byte fields are little-endian; fixed text
// fields get a NUL in their last byte before use.
#include <cstdint>

#include "common/net/HelmdeskMessages.h"

inline constexpr std::uint16_t kLoginPort = 14400;

// Frame kinds (TOS) of the login link.
enum eLoginTos : std::uint8_t
{
    LOGIN_TOS_CLIENT = 1,   // client request, enciphered payload
    LOGIN_TOS_REPLY = 2,    // server reply
    LOGIN_TOS_GREETING = 3, // header-only frame sent at accept
    LOGIN_TOS_HANDOVER = 4, // address and port of the chosen world server
    LOGIN_TOS_CONSOLE = 10, // plain frame of the operators' console
};

inline constexpr std::uint8_t kCategoryUser = 2;     // NM_USER

enum eLoginUserProtocol : std::uint8_t
{
    NM_USER_WEB_LAUNCHER_REQ = 0,
    NM_USER_CODE_LOGIN_REQ = 2,
    NM_USER_LOGIN_REQ = 3,
    NM_USER_LOGIN_RESULT = 4,
    NM_USER_SERVER_LIST_REQ = 5,
    NM_USER_SERVER_LIST = 6,
    NM_USER_SERVER_CHOICE_REQ = 8,
    NM_USER_SERVER_CHOICE_RESULT = 9,
    NM_USER_SESSION_ENDED = 33,
    NM_USER_END_SESSION_REQ = 34,
};

// Codes of NM_USER 4 and 9 replies that the login server chooses itself (others come from the databases).
enum eLoginReplyCode : std::uint32_t
{
    LOGIN_CODE_OK = 0,
    LOGIN_CODE_BUSY = 1,          // launcher request refused; server choice: no such server or channel
    LOGIN_CODE_MODE = 2,          // the login mode does not admit the account's level
    LOGIN_CODE_AGE = 4,           // server choice: below the server's age limit
    LOGIN_CODE_REFUSED = 8,       // request refused
    LOGIN_CODE_SESSION_ENDED = 10, // request 34 carried out
};

#pragma pack(push, 1)
struct sMsgRoot
{
    std::uint8_t category;
    std::uint8_t protocol;
};
static_assert(sizeof(sMsgRoot) == 2);

// NM_USER 0: account id and launcher key from the launcher
struct sLauncherReq
{
    sMsgRoot root;
    char accountId[33];
    char launcherKey[5];
    std::uint8_t unused;
};
static_assert(sizeof(sLauncherReq) == 41);

// NM_USER 2: the code that completes an earlier id/password request
struct sCodeLoginReq
{
    sMsgRoot root;
    char code[5];
};
static_assert(sizeof(sCodeLoginReq) == 7);

// NM_USER 3: account id, password and code
struct sIdLoginReq
{
    sMsgRoot root;
    char accountId[17];
    char password[17];
    char code[5];
    std::uint8_t unused;
};
static_assert(sizeof(sIdLoginReq) == 42);

// NM_USER 8: the chosen server
struct sServerChoiceReq
{
    sMsgRoot root;
    std::uint32_t server;
    std::uint8_t unused[9];
};
static_assert(sizeof(sServerChoiceReq) == 15);

// Every refusal and result code: NM_USER 4 and 9 (and the guild-style replies of other categories).
struct sResultReply
{
    sMsgRoot root;
    std::uint32_t code;
};
static_assert(sizeof(sResultReply) == 6);

// NM_USER 4 with code 0: the login result
struct sLoginResult
{
    sMsgRoot root;
    std::uint32_t code;
    std::uint32_t key; // the connection's lookup key, the member index
    std::uint32_t memberIdx;
    std::uint32_t loginIdx;
    char twitterId[65];
    char twitterPassword[65];
};
static_assert(sizeof(sLoginResult) == 148);

// NM_USER 6: the server list, followed by `count` entries
struct sServerListHead
{
    sMsgRoot root;
    std::uint32_t lastServer;
    std::uint32_t count;
};
static_assert(sizeof(sServerListHead) == 10);

struct sServerListEntry
{
    std::uint32_t server;
    char16_t name[51];
    std::uint8_t status; // load byte: 0 none running, 2 to 4 by users
    std::uint8_t ageLimit;
};
static_assert(sizeof(sServerListEntry) == 108);

// TOS 4 frame (no category): where the client goes next
struct sHandOver
{
    std::uint32_t address; // IPv4, first number of the dotted text in the low byte
    std::uint16_t port;
};
static_assert(sizeof(sHandOver) == 6);

#pragma pack(pop)

inline constexpr std::uint32_t kMaxServers = 22;
