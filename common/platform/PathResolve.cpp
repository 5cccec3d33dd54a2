/*
 * Maps a path written with any letter case and either separator onto names that exist on disk. The
 * string overload returns absolute paths and paths that already exist after changing only the
 * separators; otherwise it rebuilds the path one component at a time, searching a directory only
 * when the exact spelling is absent. The UTF-16 overload converts to UTF-8 and then follows the
 * same route.
 */
#include "common/platform/PathResolve.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

namespace
{
bool Exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The entry of the directory whose name equals the component but for letter case; the smallest such name when
// several differ only in case, so the choice does not depend on the directory's order. Empty when none matches.
std::string FindNoCase(const std::string& directory, std::string_view component)
{
    const std::string wanted(component);
    std::string best;
    std::error_code error;
    // An empty directory means the path began with a relative name, so the current directory is
    // searched. A directory that cannot be read ends the loop without an exception.
    for (std::filesystem::directory_iterator it(directory.empty() ? "." : directory, error), end;
         !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        // The comparison is by byte value, so of "readme" and "README" the latter wins.
        if (::strcasecmp(name.c_str(), wanted.c_str()) == 0 && (best.empty() || name < best))
            best = name;
    }
    return best;
}
} // namespace

std::string ResolvePath(std::string_view path)
{
    std::string written(path);
    for (char& c : written)
        if (c == '\\')
            c = '/';
    if (written.empty() || written.front() == '/' || Exists(written))
        return written;

    // Walk the components; `resolved` always ends in '/' or is empty, so it doubles as the directory to search.
    std::string resolved;
    std::size_t start = 0;
    while (start <= written.size())
    {
        const std::size_t slash = written.find('/', start);
        const std::size_t stop = slash == std::string::npos ? written.size() : slash;
        const std::string_view component(written.data() + start, stop - start);
        // An exact match is preferred to a case-insensitive one, and empty, "." and ".."
        // components are copied without a search.
        if (!component.empty() && component != "." && component != ".." && !Exists(resolved + std::string(component)))
        {
            const std::string match = FindNoCase(resolved, component);
            // With "script" on disk, "Script/New/a.txt" becomes "script/New/a.txt": the unmatched
            // component and all after it stay as written.
            if (match.empty())
                return resolved + written.substr(start);
            resolved += match;
        }
        else
            resolved += component;
        if (slash == std::string::npos)
            break;
        resolved += '/';
        // After a trailing '/', start equals the size; the next pass sees an empty component and
        // ends, so the slash is kept.
        start = slash + 1;
    }
    return resolved;
}

std::string ResolvePath(const char16_t* path)
{
    std::string out;
    for (std::size_t i = 0; path[i] != 0; ++i)
    {
        char32_t code = path[i];
        // A pair such as D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Reading
        // path[i + 1] reaches the terminating NUL at most, because path[i] is not zero.
        if (code >= 0xD800 && code <= 0xDBFF && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (path[++i] - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800)
        {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return ResolvePath(out);
}
