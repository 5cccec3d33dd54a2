#pragma once
// The periods and thresholds of a character that several of its parts read, each named once here.
#include <cstdint>

// The character is saved every 15 minutes in the world.
inline constexpr std::uint32_t SAVE_EVERY_MS = 900'000;
// The consignment agent and the mailbox are checked every 10 minutes at the most.
inline constexpr std::uint32_t CHECK_EVERY_MS = 600'000;
// Hit and mana points come back every 10 s standing, every 5 s seated.
inline constexpr std::uint32_t REGEN_STANDING_MS = 10'000;
inline constexpr std::uint32_t REGEN_SEATED_MS = 5'000;
// Below this level a death costs no experience.
inline constexpr std::uint8_t LOSS_LEVEL = 10;
// A character's PvP registration while he is registered for no match.
inline constexpr std::uint32_t PVP_NOT_REGISTERED = 0xFFFFFFFF;
// While the character bears this influence he is neither invited to PvP nor told of it.
inline constexpr std::uint32_t PVP_PENALTY_INFLUENCE = 100003;
