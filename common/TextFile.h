#pragma once
// A small text file read whole: configuration, secrets, key tables and lists.
#include <string>

// The file's bytes as they stand; false, and "cannot open <path>" in `error`, when it cannot be opened.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);
