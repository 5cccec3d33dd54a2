#pragma once
// The console's commands as the agent receives and answers them: category 14 in plain frames (TOS 10) to the
// agent, replies in TOS 6 frames with header byte 0x81.
#include <cstdint>

inline constexpr std::uint8_t NM_HELMDESK = 14;

inline constexpr std::uint8_t kTosConsole = 10; // plain data frame of the console
inline constexpr std::uint8_t kTosReply = 6;    // the agent's reply frame
inline constexpr std::uint8_t kReplyVer = 1;    // with HLEN 8: header byte 0x81

enum eHelmdeskAgentProtocol : std::uint8_t
{
    eHELMDESK_SERVER_LIST_REQ = 2,    // no body -> eHELMDESK_SERVER_LIST
    eHELMDESK_SERVER_LIST = 3,        // sServerListHead, count x sServerListEntry
    eHELMDESK_START_SERVICE_REQ = 6,  // service name, NUL-terminated -> no reply
    eHELMDESK_STOP_SERVICE_REQ = 7,   // service name, NUL-terminated -> no reply
    eHELMDESK_SERVICE_STATE_REQ = 12, // service name, NUL-terminated -> eHELMDESK_SERVICE_STATE
    eHELMDESK_SERVICE_STATE = 13,     // sServiceStateReply
};

inline constexpr std::uint32_t kServiceNameSlot = 260;
inline constexpr std::uint32_t kServerAddressSlot = 50;

#pragma pack(push, 1)
struct sServerListHead
{
    std::uint8_t category; // NM_HELMDESK
    std::uint8_t protocol; // eHELMDESK_SERVER_LIST
    std::uint8_t count;
};
static_assert(sizeof(sServerListHead) == 3);

struct sServerListEntry
{
    char serviceName[kServiceNameSlot]; // NUL-terminated
    char address[kServerAddressSlot];   // NUL-terminated
    std::uint8_t state;                 // low byte of the last known service state
};
static_assert(sizeof(sServerListEntry) == 311);

struct sServiceStateReply
{
    std::uint8_t category; // NM_HELMDESK
    std::uint8_t protocol; // eHELMDESK_SERVICE_STATE
    char serviceName[kServiceNameSlot];
    std::uint32_t state;
};
static_assert(sizeof(sServiceStateReply) == 266);
#pragma pack(pop)
