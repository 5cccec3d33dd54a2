/*
 * Turns configuration text into lines of words and reads typed values from them by line index.
 * Load reads the file and the constructor splits it; the readers then go through KeyIs and Value,
 * which accept any index, so a missing line simply looks like one without the key. Readers store
 * results through the caller's references and pointers as they go, so a failure can leave earlier
 * values already changed.
 */
#include "common/ConfigLines.h"

#include <strings.h>

#include <sstream>

#include "common/TextFile.h"

namespace
{
// Shared results for lines or words that do not exist: the accessors return references, which must
// outlive the call.
const std::string kNone;
const std::vector<std::string> kNoWords;
} // namespace

std::vector<std::string> ConfigWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t\r\n", at)) != std::string::npos)
    {
        const std::size_t end = line.find_first_of(" \t\r\n", at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // After the last word this is npos, from which the next search finds nothing, so the loop
        // ends.
        at = end;
    }
    return words;
}

bool ConfigKeyIs(const std::string& word, const char* key) { return ::strcasecmp(word.c_str(), key) == 0; }

bool ParseBoundedNumber(const std::string& text, unsigned long max, unsigned long& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = 0;
    for (const char digit : text)
    {
        value = value * 10 + static_cast<unsigned long>(digit - '0');
        // Checked after each digit, so the value never exceeds max before the next multiplication.
        // With max 65535, "65536" passes at 6553 and is refused at 65536, with that number left in
        // value.
        if (value > max)
            return false;
    }
    // Zero is refused here, however many digits it has; leading zeros are fine, so "007" gives 7.
    return value != 0;
}

bool ParseConfigPort(const std::string& text, std::uint16_t& port)
{
    unsigned long value = 0;
    if (!ParseBoundedNumber(text, 0xFFFF, value))
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

bool ReadConnectionLimit(const cConfigLines& lines, std::size_t from, const char* key, std::uint32_t& limit,
                         std::string& error)
{
    for (std::size_t i = from; i < lines.Size(); ++i)
    {
        // The search goes on after a match, so of several lines with the key the last one wins,
        // and a bad one fails even after a good one.
        if (lines.KeyIs(i, key) && !ParseConnectionLimit(key, lines.Value(i), limit, error))
            return false;
    }
    return true;
}

bool ParseConnectionLimit(const char* key, const std::string& value, std::uint32_t& limit, std::string& error)
{
    unsigned long number = 0;
    if (!ParseBoundedNumber(value, MAX_CONNECTIONS_LIMIT, number))
    {
        error = std::string(key) + " needs a number from 1 to " + std::to_string(MAX_CONNECTIONS_LIMIT);
        return false;
    }
    limit = static_cast<std::uint32_t>(number);
    return true;
}

cConfigLines::cConfigLines(const std::string& text)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        std::vector<std::string> words = ConfigWords(line);
        // Blank lines are stored too, so index i stays line i + 1 of the file.
        mLines.push_back({std::move(line), std::move(words)});
    }
}

std::optional<cConfigLines> cConfigLines::Load(const std::string& path, std::string& error)
{
    std::string text;
    if (!ReadTextFile(path, text, error))
        return std::nullopt;
    return cConfigLines(text);
}

const std::string& cConfigLines::Text(std::size_t line) const { return line < mLines.size() ? mLines[line].text : kNone; }

const std::vector<std::string>& cConfigLines::Words(std::size_t line) const
{
    return line < mLines.size() ? mLines[line].words : kNoWords;
}

bool cConfigLines::KeyIs(std::size_t line, const char* key) const
{
    const std::vector<std::string>& words = Words(line);
    return !words.empty() && ConfigKeyIs(words[0], key);
}

const std::string& cConfigLines::Value(std::size_t line) const
{
    const std::vector<std::string>& words = Words(line);
    return words.size() > 1 ? words[1] : kNone;
}

bool ReadConfigAddresses(const cConfigLines& lines, std::span<const sConfigText> keys, std::size_t maxLength,
                         std::string& error)
{
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const std::string& value = lines.Value(i);
        if (!lines.KeyIs(i, keys[i].key) || value.empty() || value.size() > maxLength)
        {
            error = "line " + std::to_string(i + 1) + " must be \"" + keys[i].key + " <address>\"";
            return false;
        }
        *keys[i].value = value;
    }
    return true;
}

bool ReadConfigPorts(const cConfigLines& lines, std::size_t& next, std::span<const sConfigPort> ports,
                     std::string& error)
{
    for (const sConfigPort& port : ports)
    {
        // Another key, or the end of the lines, is no error, and next stays put for the caller. If
        // LOG_PORT: directly follows LOGIN_PORT:, reading stops there because GAME_PORT: was due,
        // and the log port keeps its default.
        if (!lines.KeyIs(next, port.key))
            return true;
        if (!ParseConfigPort(lines.Value(next), *port.port))
        {
            error = std::string(port.key) + " needs a port from 1 to 65535";
            return false;
        }
        ++next;
    }
    return true;
}

bool ReadServerPorts(const cConfigLines& lines, std::size_t& next, std::uint16_t& loginPort, std::uint16_t& gamePort,
                     std::uint16_t& logPort, std::string& error)
{
    const sConfigPort ports[] = {{"LOGIN_PORT:", &loginPort}, {"GAME_PORT:", &gamePort}, {"LOG_PORT:", &logPort}};
    return ReadConfigPorts(lines, next, ports, error);
}
