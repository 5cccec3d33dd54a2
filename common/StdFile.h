#pragma once
#include <cstdio>

// Closes an open runtime file and forgets it; 0 when nothing was open, else the close's result.
inline int CloseStdFile(std::FILE*& file)
{
    if (!file)
        return 0;
    const int result = std::fclose(file);
    file = nullptr;
    return result;
}
