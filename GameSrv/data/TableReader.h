#pragma once
// Reads one token table (rows of blank-separated columns) from the resource tree: the file is loaded whole,
// each typed read takes exactly one token, and every failure is kept as "path:line: reason" for the loader to
// report.
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "GameSrv/data/CompareNoCase.h"
#include "common/FileHandle.h"
#include "common/NumberParse.h"
#include "common/Tokenizer.h"

inline constexpr const char* kRowSeparators = " \t\r\n";
// The regeneration, pattern and generation-pattern tables also drop quotes around words.
inline constexpr const char* kQuotedRowSeparators = " \t\r\n\"";

// Degrees to radians with pi as the 32-bit float 3.1415927.
inline float DegreeToRadian(float degrees)
{
    return degrees * 3.1415927f / 180.0f;
}

// "path:line: reason" with the reason formatted printf-style.
std::string FormatLineFailure(const std::string& path, int64_t line, const char* format, va_list args);

class cTableReader
{
public:
    explicit cTableReader(const char* path, const char* separators = kRowSeparators);
    cTableReader(const cTableReader&) = delete;
    cTableReader& operator=(const cTableReader&) = delete;

    // False when the file cannot be opened or read; an empty file opens as a table without rows.
    bool Open();
    // True when only separators and comments are left.
    bool AtEnd() const;

    bool Token(std::string& out);
    // Base-10 integer cut to the width of T (u8 keeps the low 8 bits); a word reads as 0.
    template <class T>
    bool Int(T& out)
    {
        static_assert(std::is_integral_v<T>);
        if (!Token(mToken))
            return false;
        out = static_cast<T>(StrToLong(mToken.c_str(), nullptr, 10));
        return true;
    }
    bool Real(float& out);
    bool Degrees(float& radians);
    // 1 for the value 1 only.
    bool FlagOne(std::uint8_t& out);
    // 1 for any value but 0.
    bool FlagNonZero(std::uint8_t& out);
    // The next token must be exactly the text.
    bool Expect(const char* text);
    // Reads "{" and then entries up to "}": the first token of each entry goes to `entry`, which reads the rest
    // of it and answers false to fail.
    template <class Entry>
    bool Block(Entry&& entry)
    {
        if (!Expect("{"))
            return false;
        std::string first;
        for (;;)
        {
            if (!Token(first))
                return false;
            if (first == "}")
                return true;
            if (!entry(first))
                return false;
        }
    }
    // Hands the first token of each entry to `entry` up to the section word (in any letter case) or the end of
    // the text; `more` tells whether the word was met.
    template <class Entry>
    bool EntriesUpTo(const char* word, bool& more, Entry&& entry)
    {
        more = false;
        std::string first;
        while (!AtEnd())
        {
            if (!Token(first))
                return false;
            if (CompareNoCase(first, word) == 0)
            {
                more = true;
                return true;
            }
            if (!entry(first))
                return false;
        }
        return true;
    }

    // Records "path:line: reason" and answers false.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::string& GetError() const { return mError; }
    const std::string& GetPath() const { return mPath; }
    // The line of the last token taken, so a failure names the row's own line.
    std::uint32_t GetLine() const { return mTokens ? mTokens->GetTokenLine() : 0; }

private:
    std::string mPath;
    std::string mSeparators;
    cFileHandle mFile; // holds the bytes the tokenizer cuts
    std::unique_ptr<cTokenizer> mTokens;
    std::string mToken;
    std::string mError;
};
