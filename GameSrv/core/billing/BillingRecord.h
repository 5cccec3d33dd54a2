#pragma once
// The 196-byte record of the internet-cafe billing link, the same layout both ways. The u32 fields travel in
// network byte order; texts are 8-bit, NUL-terminated inside their fields unless noted. Shared by the billing
// client, its tests and the test kit's billing server.
#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

enum eBillingType : std::uint32_t
{
    BILLING_GAME_START = 1,
    BILLING_GAME_END = 2,
    BILLING_SERVER_ALIVE = 3,
    BILLING_SERVER_RESET = 4,
    BILLING_GAME_END_NOTICE = 5,
    BILLING_USER_SYNC = 6,
    BILLING_GAME_NOTICE = 8,
    BILLING_CLIENT_MOVE = 10,
    BILLING_SERVER_OPEN = 12,
};

inline constexpr std::uint32_t BILLING_VALUE = 4;
inline constexpr char BILLING_GAME_CODE[4] = {'X', 'Q', 'T', 'V'};

#pragma pack(push, 1)
struct BillingRecord
{
    std::uint32_t type;
    std::uint32_t result;
    char serverName[32];
    char sessionKey[32]; // 32 characters, no NUL
    char gameCode[4];    // "XQTV", no NUL
    char reserved76[20];
    char userId[40]; // member index as decimal text
    char userAddress[25];
    char pcCode[7]; // at most 3 characters
    std::uint32_t value168;
    std::uint32_t value;
    char reserved176[2];
    char passed178[2];
    char passed180[12];
    std::uint32_t value192;
};
#pragma pack(pop)
static_assert(sizeof(BillingRecord) == 196);
static_assert(offsetof(BillingRecord, serverName) == 8 && offsetof(BillingRecord, sessionKey) == 40 &&
              offsetof(BillingRecord, gameCode) == 72 && offsetof(BillingRecord, userId) == 96 &&
              offsetof(BillingRecord, userAddress) == 136 && offsetof(BillingRecord, pcCode) == 161 &&
              offsetof(BillingRecord, value168) == 168 && offsetof(BillingRecord, value) == 172 &&
              offsetof(BillingRecord, value192) == 192);

// Turns the u32 fields between wire and host order (the same swap both ways).
inline void SwapBillingFields(BillingRecord& record)
{
    record.type = ntohl(record.type);
    record.result = ntohl(record.result);
    record.value168 = ntohl(record.value168);
    record.value = ntohl(record.value);
    record.value192 = ntohl(record.value192);
}

// Copies at most `limit` characters (at most N - 1, so the field stays terminated) and clears the rest.
template <std::size_t N>
void SetBillingText(char (&field)[N], const char* text, std::size_t limit = N - 1)
{
    const std::size_t length = text ? strnlen(text, std::min(limit, N - 1)) : 0;
    if (length != 0)
        std::memcpy(field, text, length);
    std::memset(field + length, 0, N - length);
}

// The session key fills its 32 characters without a NUL.
inline void SetBillingKey(BillingRecord& record, const char* sessionKey)
{
    std::memset(record.sessionKey, 0, sizeof(record.sessionKey));
    if (sessionKey)
        std::memcpy(record.sessionKey, sessionKey, strnlen(sessionKey, sizeof(record.sessionKey)));
}

inline constexpr std::size_t BILLING_PC_CODE_LIMIT = 3;

// A received text field up to its NUL or its end.
template <std::size_t N>
std::string BillingText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}
