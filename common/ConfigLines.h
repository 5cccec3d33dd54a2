#pragma once
// The lines of a configuration file as words: each line "KEY: value ...", keys compared without case. The
// programs read their keys in a fixed order; what a missing or different key means is each program's own rule.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The words of one line, split at blanks.
std::vector<std::string> ConfigWords(const std::string& line);

// Whether a word is the key (compared without case).
bool ConfigKeyIs(const std::string& word, const char* key);

// Decimal digits only, 1 to max; a larger number is refused rather than wrapped.
bool ParseBoundedNumber(const std::string& text, unsigned long max, unsigned long& value);

// A port as the configuration writes it: decimal digits only, 1 to 65535. A larger number is refused rather
// than wrapped onto another port.
bool ParseConfigPort(const std::string& text, std::uint16_t& port);

class cConfigLines;

// An optional connection-limit line ("MAX_CONNECTIONS: n", "MAX_PER_ADDRESS: n") anywhere from line `from` on:
// 1 to 1,000,000; `limit` keeps its default when there is none. False, with the reason, on another value.
inline constexpr std::uint32_t MAX_CONNECTIONS_LIMIT = 1'000'000;
inline constexpr const char* MAX_CONNECTIONS_KEY = "MAX_CONNECTIONS:";
// Open connections from one address; generous, since a cafe puts many players behind one.
inline constexpr const char* MAX_PER_ADDRESS_KEY = "MAX_PER_ADDRESS:";
inline constexpr std::uint32_t DEFAULT_MAX_PER_ADDRESS = 500;
bool ReadConnectionLimit(const cConfigLines& lines, std::size_t from, const char* key, std::uint32_t& limit,
                         std::string& error);
// The value of one connection-limit line; false, with the reason, when it is not 1 to MAX_CONNECTIONS_LIMIT.
bool ParseConnectionLimit(const char* key, const std::string& value, std::uint32_t& limit, std::string& error);

class cConfigLines
{
public:
    explicit cConfigLines(const std::string& text);
    // Nothing, and "cannot open <path>", when the file cannot be opened.
    static std::optional<cConfigLines> Load(const std::string& path, std::string& error);

    std::size_t Size() const { return mLines.size(); }
    // The line as written; empty past the end.
    const std::string& Text(std::size_t line) const;
    // The line's words; none past the end.
    const std::vector<std::string>& Words(std::size_t line) const;
    // Whether the line exists and its first word is the key.
    bool KeyIs(std::size_t line, const char* key) const;
    // The word after the key; empty when there is none.
    const std::string& Value(std::size_t line) const;

private:
    struct sLine
    {
        std::string text;
        std::vector<std::string> words;
    };
    std::vector<sLine> mLines;
};

// A required text value on a fixed line.
struct sConfigText
{
    const char* key;
    std::string* value;
};

// The first lines, one key each in the given order, each with a value of 1 to maxLength characters; false, with
// 'line N must be "KEY <address>"' in `error`, at the first line that is not so.
bool ReadConfigAddresses(const cConfigLines& lines, std::span<const sConfigText> keys, std::size_t maxLength,
                         std::string& error);

// An optional port, kept at its default when its line is missing.
struct sConfigPort
{
    const char* key;
    std::uint16_t* port;
};

// The ports in the given order from line `next` on, up to the first line that holds another key (that port and the
// ones after it keep their defaults); `next` ends past the last port read. False, with "KEY needs a port from 1 to
// 65535" in `error`, when a port's value is not one.
bool ReadConfigPorts(const cConfigLines& lines, std::size_t& next, std::span<const sConfigPort> ports,
                     std::string& error);

// "LOGIN_PORT:", "GAME_PORT:" and "LOG_PORT:" in that order, as ReadConfigPorts reads them.
bool ReadServerPorts(const cConfigLines& lines, std::size_t& next, std::uint16_t& loginPort, std::uint16_t& gamePort,
                     std::uint16_t& logPort, std::string& error);
