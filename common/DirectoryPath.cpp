/*
 * Searches backwards for the last separator of either kind: "a\b/c.txt" gives "a\b/", "/" stays
 * "/".
 */
#include "common/DirectoryPath.h"

#include <cstring>

bool GetDirectoryPath(std::string& out, const char* path)
{
    for (std::size_t i = std::strlen(path); i > 0; --i)
        if (path[i - 1] == '/' || path[i - 1] == '\\')
        {
            out.assign(path, i);
            return true;
        }
    return false;
}
