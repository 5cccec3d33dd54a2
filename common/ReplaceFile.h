#pragma once
// Writes a whole file through a temporary one renamed into place, so a reader never sees half of it.
#include <string>
#include <vector>

// False (and no temporary left behind) when the file cannot be written.
bool ReplaceFile(const std::string& path, const std::vector<unsigned char>& bytes);
