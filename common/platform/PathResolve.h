#pragma once
// Paths in the configuration and the data tables are written for a file system that ignores letter case and
// accepts '\' as a separator ("Script\Resource", "./script/resource/MonsterList.txt"). This layer maps them onto
// the case-sensitive tree that is actually on disk.
#include <string>
#include <string_view>

// '\' becomes '/'. When the path does not exist with that exact spelling and is relative, each component is
// looked up case-insensitively in its directory; a component that matches nothing ends the lookup and the rest is
// kept as written (so a file about to be created keeps its own spelling inside the resolved directory).
std::string ResolvePath(std::string_view path);

// The same for a UTF-16 path (up to its NUL), taken as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ResolvePath(const char16_t* path);
