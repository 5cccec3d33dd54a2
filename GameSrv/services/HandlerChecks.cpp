/*
 * Checks client text unit by unit and looks up a level bracket. Both text checks share one loop
 * and differ just in the predicate they pass to it.
 */
#include "GameSrv/services/HandlerChecks.h"

namespace
{
bool IsNameUnit(char16_t unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
           (unit >= 0xAC00 && unit <= 0xD7A3) || // Hangul syllables
           (unit >= 0x3040 && unit <= 0x309F) || // hiragana
           (unit >= 0x30A0 && unit <= 0x30FF) || // katakana
           (unit >= 0x4E00 && unit <= 0x9FCF);   // CJK unified ideographs
}

bool IsDigitUnit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// Fewer than 2 units: false; maximum below 1: true; else every unit up to the maximum or the terminator passes.
bool CheckUnits(const char16_t* text, std::int32_t maximum, bool (*passes)(char16_t))
{
    // The order matters: text[1] is read once text[0] is known not to be the terminator. Both are
    // read whatever the maximum is.
    if (text == nullptr || text[0] == 0 || text[1] == 0)
        return false;
    if (maximum < 1)
        return true;
    // With maximum 3, "12a4" fails as digits at index 2, while "123x" passes because the loop
    // stops before the x.
    for (std::int32_t i = 0; i < maximum && text[i] != 0; ++i)
        if (!passes(text[i]))
            return false;
    return true;
}
} // namespace

bool IsValidCharacterName(const char16_t* text, std::int32_t maximum)
{
    return CheckUnits(text, maximum, IsNameUnit);
}

bool IsDigitString(const char16_t* text, std::int32_t maximum)
{
    return CheckUnits(text, maximum, IsDigitUnit);
}

const PvPBracketRecord* FindRangeEntry(const std::vector<std::unique_ptr<PvPBracketRecord>>& list,
                                       std::uint16_t value)
{
    // Both bounds are inclusive, so with brackets 1-10 and 10-20 the value 10 gives the earlier
    // one. Null entries are skipped, and the list keeps ownership of the result.
    for (const auto& bracket : list)
        if (bracket && bracket->mLowestLevel <= value && value <= bracket->mHighestLevel)
            return bracket.get();
    return nullptr;
}
