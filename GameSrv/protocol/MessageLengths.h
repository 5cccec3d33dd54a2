#pragma once
// Payload lengths (category and protocol bytes included) of the replies that end in a list or a text, computed
// from the count or text that the payload itself holds.
#include <cstdint>

// NM_USER 15, the character list: u8 count at payload offset 6.
constexpr std::uint32_t CharacterListLength(std::uint8_t count)
{
    return 8 + 151u * count;
}
// NM_CHEAT 96, the game-master event list: u32 count at payload offset 6.
constexpr std::uint64_t EventListLength(std::uint32_t count)
{
    return 10 + 24ull * count;
}
// NM_PARTY 40 and 42, the party-match lists: u16 count at payload offset 14.
constexpr std::uint32_t PartyMatchListLength(std::uint16_t count)
{
    return 16 + 366u * count;
}
// NM_CHAT 12, the mail list: u32 count at payload offset 18.
constexpr std::uint64_t MailListLength(std::uint32_t count)
{
    return 22 + 556ull * count;
}
// NM_CHAT 22, the mail list: u8 count at payload offset 18.
constexpr std::uint32_t MailListShortLength(std::uint8_t count)
{
    return 19 + 556u * count;
}

// Units of a wide text up to its terminator, at most `capacity`; read bytewise, since the text may lie unaligned
// in a packed record.
inline std::uint32_t WideTextUnits(const char16_t* text, std::uint32_t capacity)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::uint32_t units = 0;
    while (units < capacity && (bytes[2 * units] | bytes[2 * units + 1]) != 0)
        ++units;
    return units;
}
// A message that closes with a wide text at `textOffset`, sent without the terminator: the chat messages (text
// offsets 42, 81, 85, 89 and 93) and the notices (offset 2).
inline std::uint32_t TextMessageLength(std::uint32_t textOffset, const char16_t* text, std::uint32_t capacity)
{
    return textOffset + 2 * WideTextUnits(text, capacity);
}
