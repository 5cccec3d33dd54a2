#pragma once
// A random table file as the world server reads it: the magic bytes, the count, then `values` (which may hold fewer
// values than the count says).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/tests/TempFolder.h"

inline std::string WriteRandomTable(const cTempFolder& folder, const char* name, unsigned char magic0,
                                    unsigned char magic1, std::uint32_t count, const std::vector<double>& values)
{
    std::string path = (folder.Path() / name).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return path;
    unsigned char header[6] = {magic0, magic1, static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                               static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 24)};
    std::fwrite(header, 1, sizeof(header), file);
    std::fwrite(values.data(), sizeof(double), values.size(), file);
    std::fclose(file);
    return path;
}
