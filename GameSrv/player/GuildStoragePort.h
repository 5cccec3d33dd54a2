#pragma once
// What the guild storage reads of a member's guild. The guild manager answers: building it installs it.
#include <cstdint>

#include "common/SingleInstance.h"

// The guild as the guild manager holds it; the player floor only passes it on.
class cGuild;

// The guild's values that the storage's checks and requests read.
struct GuildStorageTerms
{
    std::uint32_t guildIdx = 0;
    std::uint32_t size = 0; // the storage's slots (kept value 5)
    std::uint32_t money = 0;
    std::uint8_t moneyGrade = 0; // the highest grade that may take money out
    std::uint8_t itemGrade = 0;  // and items
    std::uint32_t masterIdx = 0;
    std::uint32_t finance = 0;
    bool moneyLocked = false; // the withdrawal lock runs at the tick asked for
};

class cGuildStoragePort : public cSingleInstance<cGuildStoragePort>
{
public:
    // The guild's terms at the game tick `now`.
    virtual GuildStorageTerms StorageTerms(const cGuild& guild, std::uint32_t now) const = 0;

protected:
    cGuildStoragePort() = default;
    ~cGuildStoragePort() = default;
};

#define GUILDSTORAGEPORT cGuildStoragePort::GetInstance()
