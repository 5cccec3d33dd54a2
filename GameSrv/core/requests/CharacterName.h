#pragma once
// The character-name rule of creation, renaming and the name check.
#include <cstddef>
#include <cstdint>

// At least 2 characters up to the first NUL within `units`, each a digit, a Latin letter, a Hangul syllable, a
// Hiragana or Katakana character or a CJK unified ideograph.
bool IsValidCharacterName(const void* name, std::size_t units);

// Copies a client's name field into a record's name slot (both CHARACTER_NAME_UNITS wide, copied bytewise into
// packed slots): the units before the first NUL, at most 16; the rest of the slot is zero.
void CopyCharacterName(void* slot, const void* field);
