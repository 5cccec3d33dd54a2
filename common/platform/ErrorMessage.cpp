#include "common/platform/ErrorMessage.h"

#include <cstring>

std::size_t FormatErrorMessage(std::string& text, int code)
{
    text.clear();
    // strerror_r invents "Unknown error N" for codes it does not know; those have no name.
    if (strerrorname_np(code) == nullptr)
        return 0;
    char buffer[256];
    text = strerror_r(code, buffer, sizeof(buffer));
    return text.size();
}
