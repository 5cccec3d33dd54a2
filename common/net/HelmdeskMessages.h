#pragma once
// The operators' console protocol, category 14 (NM_HELMDESK), as the console, the agent, the login server and the
// world servers speak it. The console sends plain frames (TOS 10, header byte 0x81); agents and world servers
// answer in TOS 6 frames, the login server in TOS 2 frames.
#include <cstdint>

#include "common/net/ProtocolNumbers.h"

inline constexpr std::uint8_t kCategoryHelmdesk = 14; // NM_HELMDESK

inline constexpr std::uint8_t kTosConsole = 10; // plain data frame of the console
inline constexpr std::uint8_t kTosReply = 6;    // the agent's and the world servers' reply frame
inline constexpr std::uint8_t kReplyVer = 1;    // with HLEN 8: header byte 0x81

// The NM_HELMDESK protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_HELMDESK(X)                                                                                            \
    X(NM_HELMDESK_PING, 0) /* sConsolePing -> NM_HELMDESK_PING_REPLY */                                                \
    X(NM_HELMDESK_PING_REPLY, 1) /* sConsolePingReply */                                                               \
    X(NM_HELMDESK_SERVER_LIST_REQ, 2) /* no body -> NM_HELMDESK_SERVER_LIST (agents) */                                \
    X(NM_HELMDESK_SERVER_LIST, 3) /* sAgentServerListHead, count x sAgentServerListEntry */                            \
    X(NM_HELMDESK_SERVER_INFO_REQ, 4) /* no body -> NM_HELMDESK_SERVER_INFO (world servers) */                         \
    X(NM_HELMDESK_SERVER_INFO, 5) /* sConsoleServerInfo */                                                             \
    X(NM_HELMDESK_START_SERVICE_REQ, 6) /* sServiceRequest -> no reply (agents) */                                     \
    X(NM_HELMDESK_STOP_SERVICE_REQ, 7) /* sServiceRequest -> no reply (agents) */                                      \
    X(NM_HELMDESK_LOGIN_MODE_0, 8) /* no body: login mode 0 (game masters only) -> no reply (login server) */          \
    X(NM_HELMDESK_LOGIN_MODE_1, 9) /* login mode 1 (path finders) */                                                   \
    X(NM_HELMDESK_LOGIN_MODE_2, 10) /* login mode 2 (users) */                                                         \
    X(NM_HELMDESK_LOGIN_MODE_3, 11) /* login mode 3 (everyone) */                                                      \
    X(NM_HELMDESK_SERVICE_STATE_REQ, 12) /* sServiceRequest -> NM_HELMDESK_SERVICE_STATE (agents) */                   \
    X(NM_HELMDESK_SERVICE_STATE, 13) /* sServiceStateReply */
NYRA_PROTOCOL_ENUM(eHelmdeskProtocol, NYRA_NM_HELMDESK);

inline constexpr std::uint32_t kServiceNameSlot = 260;
inline constexpr std::uint32_t kServerAddressSlot = 50;
inline constexpr std::uint32_t kChannelNameChars = 51; // 50 characters and their NUL

// The login mode a login server reports in its ping reply; a world server reports kNoLoginMode there.
inline constexpr std::uint32_t kNoLoginMode = 0xFFFFFFFF;

#pragma pack(push, 1)
struct sHelmdeskRoot
{
    std::uint8_t category; // NM_HELMDESK
    std::uint8_t protocol;
};
static_assert(sizeof(sHelmdeskRoot) == 2);

// NM_HELMDESK 0: the console's tick count, echoed in the reply
struct sConsolePing
{
    sHelmdeskRoot root;
    std::uint32_t echo;
};
static_assert(sizeof(sConsolePing) == 6);

// NM_HELMDESK 1
struct sConsolePingReply
{
    sHelmdeskRoot root;
    std::uint32_t echo;
    std::uint32_t userCount; // world servers: connections in use; login server: 0
    std::uint32_t loginMode; // login server: 0 to 3; world servers: kNoLoginMode
    std::uint32_t reserved;  // 0
};
static_assert(sizeof(sConsolePingReply) == 18);

// NM_HELMDESK 5
struct sConsoleServerInfo
{
    sHelmdeskRoot root;
    std::uint8_t zero[4];
    char16_t channelName[kChannelNameChars]; // NUL-terminated, zero behind the NUL
    std::uint32_t serverNo;
    std::uint32_t channelNo;
};
static_assert(sizeof(sConsoleServerInfo) == 116);

// NM_HELMDESK 6, 7 and 12
struct sServiceRequest
{
    sHelmdeskRoot root;
    char serviceName[kServiceNameSlot]; // NUL-terminated
};
static_assert(sizeof(sServiceRequest) == 262);

// NM_HELMDESK 3, followed by `count` entries
struct sAgentServerListHead
{
    sHelmdeskRoot root;
    std::uint8_t count;
};
static_assert(sizeof(sAgentServerListHead) == 3);

struct sAgentServerListEntry
{
    char serviceName[kServiceNameSlot]; // NUL-terminated
    char address[kServerAddressSlot];   // NUL-terminated
    std::uint8_t state;                 // low byte of the last known service state
};
static_assert(sizeof(sAgentServerListEntry) == 311);

// NM_HELMDESK 13
struct sServiceStateReply
{
    sHelmdeskRoot root;
    char serviceName[kServiceNameSlot];
    std::uint32_t state;
};
static_assert(sizeof(sServiceStateReply) == 266);
#pragma pack(pop)
