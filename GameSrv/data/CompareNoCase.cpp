/*
 * Walks both strings together until two folded bytes differ or both strings end.
 */
#include "GameSrv/data/CompareNoCase.h"

#include <cctype>

int CompareNoCase(const std::string& token, const char* word)
{
    const char* text = token.c_str();
    for (;; ++text, ++word)
    {
        // tolower does not accept negative values other than EOF, hence the casts.
        const int diff = std::tolower(static_cast<unsigned char>(*text)) - std::tolower(static_cast<unsigned char>(*word));
        if (diff != 0 || *text == '\0')
            return diff;
    }
}
