/*
 * Reads a file whole and offers two helpers for its text: comment removal and strict hex parsing.
 */
#include "common/TextFile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

bool ReadTextFile(const std::string& path, std::string& text, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

std::string StripSlashComments(const std::string& text)
{
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        // The cut ignores quoting: "a//b" becomes "a". The line stays, even if empty, so line
        // numbers still match.
        if (const auto pos = line.find("//"); pos != std::string::npos)
            line.erase(pos);
        out += line;
        out += '\n';
    }
    return out;
}

bool ParseHexToken(const std::string& token, std::uint32_t max, std::uint32_t& value)
{
    // Ten characters fit "0x" and eight digits, the widest 32-bit value.
    if (token.empty() || token.size() > 10)
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(token.c_str(), &end, 16);
    // strtoul accepts a sign and would wrap "-1" to a huge value, so signs are refused. With max
    // 0xFF, "1F" gives 31 and "100" fails.
    if (errno != 0 || end == token.c_str() || *end != '\0' || v > max || token[0] == '-' || token[0] == '+')
        return false;
    value = std::uint32_t(v);
    return true;
}
