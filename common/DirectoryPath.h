#pragma once
#include <string>

// The directory part of a path, up to and including its last '/' or '\'. False, and the out text untouched,
// for a bare file name.
bool GetDirectoryPath(std::string& out, const char* path);
