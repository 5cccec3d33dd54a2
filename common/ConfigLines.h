#pragma once
// The lines of a configuration file as words: each line "KEY: value ...", keys compared without case. The
// programs read their keys in a fixed order; what a missing or different key means is each program's own rule.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The words of one line, split at blanks.
std::vector<std::string> ConfigWords(const std::string& line);

// Whether a word is the key (compared without case).
bool ConfigKeyIs(const std::string& word, const char* key);

// A port as the configuration writes it: decimal digits only, 1 to 65535. A larger number is refused rather
// than wrapped onto another port.
bool ParseConfigPort(const std::string& text, std::uint16_t& port);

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
