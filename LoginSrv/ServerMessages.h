#pragma once
// Server messages between Gatehost and the world servers (payloads of TOS 6 datagrams; the world servers send
// their channel status with TOS 2 or 6). Shared by Gatehost and the test kit's fake world server.
#include <cstdint>

inline constexpr std::uint8_t kTosServerMessage = 6;
inline constexpr std::uint8_t kTosServerMessageOld = 2;
inline constexpr std::uint8_t kTosLoginLogRecord = 5;

enum eServerMessageType : std::uint8_t
{
    SERVER_MSG_STATUS_REQUEST = 0,
    SERVER_MSG_STATUS_LIST = 1,
    SERVER_MSG_CHANNEL_STATUS = 2,
    SERVER_MSG_KICK_SESSION = 23,
};

// Channel states: also the status values of SERVER_MSG_CHANNEL_STATUS.
enum eChannelState : std::uint8_t
{
    CHANNEL_REMOVED = 0,
    CHANNEL_RUNABLE = 1,
    CHANNEL_RUNNING_S1 = 2,
    CHANNEL_RUNNING_S4 = 5,
    CHANNEL_CLOSING = 6,
    CHANNEL_FIN_WAIT1 = 7,
    CHANNEL_FIN_WAIT2 = 8,
    CHANNEL_LAST_ACK = 9,
    CHANNEL_DELETE = 10,
    CHANNEL_ERROR = 11,
};

// A world server keeps the status of its server's channels 1 to 42; no other channel number exists.
inline constexpr std::uint32_t kMaxChannelNumber = 42;

inline constexpr std::uint32_t ChannelId(std::uint32_t server, std::uint32_t channel)
{
    return server << 16 | (channel & 0xFFFF);
}

#pragma pack(push, 1)
// Type 1 entry: a channel of one server and its state
struct sChannelStatusEntry
{
    std::uint32_t channelId;
    std::uint8_t state;
};
static_assert(sizeof(sChannelStatusEntry) == 5);

// Type 1 head (type byte, entry count), followed by the entries
struct sStatusListHead
{
    std::uint8_t type;
    std::uint32_t count;
};
static_assert(sizeof(sStatusListHead) == 5);

// Type 2: one channel's status
struct sChannelStatusMsg
{
    std::uint8_t type;
    std::uint32_t channelId;
    std::uint8_t state;
};
static_assert(sizeof(sChannelStatusMsg) == 6);

// Type 23: end a member's session
struct sKickSessionMsg
{
    std::uint8_t type;
    std::uint32_t memberIdx;
};
static_assert(sizeof(sKickSessionMsg) == 5);
#pragma pack(pop)
