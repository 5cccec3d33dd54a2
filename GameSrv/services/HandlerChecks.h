#pragma once
// Checks and look-ups shared by the client-request and database-result handlers.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "GameSrv/data/PvPScript.h"

// A character name: at least 2 units; when maximum is 1 or more, each of its first `maximum` units (up to the
// terminator) is a digit, a Latin letter, a Hangul syllable, hiragana, katakana or a CJK unified ideograph.
bool IsValidCharacterName(const char16_t* text, std::int32_t maximum);
// At least 2 units; when maximum is 1 or more, each of the first `maximum` units (up to the terminator) a digit.
bool IsDigitString(const char16_t* text, std::int32_t maximum);

// Inserts the key; true when it was not there yet.
inline bool InsertKeyList(std::unordered_set<std::uint32_t>& set, std::uint32_t key)
{
    return set.insert(key).second;
}

// The value stored under the key, or none.
template <class Key, class Value>
const Value* FindMapValue(const std::map<Key, Value>& map, const Key& key)
{
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// The first bracket of the list, in list order, whose level range [lowest, highest] holds the value; none.
const PvPBracketRecord* FindRangeEntry(const std::vector<std::unique_ptr<PvPBracketRecord>>& list,
                                       std::uint16_t value);
