/*
 * Checks and copies UTF-16 name fields as they lie in client messages and packed records, working
 * bytewise because the fields may be unaligned.
 */
#include "GameSrv/core/requests/CharacterName.h"

#include <cstring>

#include "GameSrv/db/CharacterRecords.h"

namespace
{
bool IsNameCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FCF);
}
} // namespace

bool IsValidCharacterName(const void* name, std::size_t units)
{
    std::size_t length = 0;
    for (; length < units; ++length)
    {
        char16_t c;
        std::memcpy(&c, static_cast<const char*>(name) + 2 * length, sizeof(c));
        if (c == 0)
            break;
        if (!IsNameCharacter(c))
            return false;
    }
    // A field without a NUL is taken whole, so its length is then `units`.
    return length >= 2;
}

void CopyCharacterName(void* slot, const void* field)
{
    // Up to the first NUL among the first 16 units; the rest of the slot is zeroed.
    auto* out = static_cast<char*>(slot);
    const auto* in = static_cast<const char*>(field);
    std::memset(out, 0, 2 * CHARACTER_NAME_UNITS);
    // Stops one unit short of the slot, so the last unit stays zero and the stored name is
    // terminated even when the field has no NUL.
    for (std::size_t unit = 0; unit + 1 < CHARACTER_NAME_UNITS; ++unit)
    {
        if (in[2 * unit] == 0 && in[2 * unit + 1] == 0)
            break;
        std::memcpy(out + 2 * unit, in + 2 * unit, 2);
    }
}
