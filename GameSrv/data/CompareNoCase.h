#pragma once
// Compares a token with a section word of a table without regard to letter case.
#include <string>

// 0 when equal; else the difference of the first unequal bytes folded with tolower, as strcmp answers.
int CompareNoCase(const std::string& token, const char* word);
