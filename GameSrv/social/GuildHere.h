#pragma once
// What the guild code's files share of this world server: the members in the world here, sends to them, the
// tick and the guild event records.
#include <cstddef>
#include <cstdint>

class cGuild;
class cPlayer;

namespace guildhere
{
cPlayer* MemberHere(std::uint32_t characterIdx);
void SendTo(cPlayer& player, const void* message, std::size_t length);
// A result (u32 code) on NM_GUILD `protocol`.
void Reply(cPlayer& player, std::uint8_t protocol, std::uint32_t code);
// Every member of the guild in the world here, except one.
void SendToMembers(const cGuild& guild, const void* message, std::size_t length, std::uint32_t except = 0);
std::uint32_t Tick();
std::uint32_t ChannelNo();
// A guild event record (log kind 8).
void Event(std::uint32_t characterIdx, std::uint32_t guildIdx, std::uint32_t value, const char* text);
} // namespace guildhere
