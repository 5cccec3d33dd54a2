/*
 * Writes path + ".tmp" and renames it over the target only after both write and close succeeded.
 */
#include "common/ReplaceFile.h"

#include <cstdio>

bool ReplaceFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands before ok so that the file is closed even after a short write.
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}
