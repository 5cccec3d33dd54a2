/*
 * Turns the text of a resource table into typed columns, one token at a time. Open has to come
 * first, since it loads the file and builds the tokenizer; before that AtEnd answers true and a
 * read fails. The typed reads go through Token and share mToken as scratch space, and a failure
 * leaves its message in mError for the caller to pick up.
 */
#include "GameSrv/data/TableReader.h"

#include <cstdarg>
#include <cstdio>

cTableReader::cTableReader(const char* path, const char* separators) : mPath(path), mSeparators(separators)
{
}

bool cTableReader::Open()
{
    if (!mFile.Open(mPath.c_str(), 1))
    {
        mError = mPath + ": cannot be opened";
        return false;
    }
    // An empty file has no buffer; the tokenizer then sees no text.
    mTokens = std::make_unique<cTokenizer>(mFile.GetBuffer(), mFile.GetSize(), mSeparators.c_str(), mPath.c_str());
    return true;
}

bool cTableReader::AtEnd() const
{
    return !mTokens || mTokens->AtEnd();
}

bool cTableReader::Token(std::string& out)
{
    if (!mTokens || !mTokens->GetToken(out))
        return Fail("record cut short by the end of the file");
    return true;
}

bool cTableReader::Real(float& out)
{
    if (!Token(mToken))
        return false;
    out = static_cast<float>(StrToDouble(mToken.c_str(), nullptr));
    return true;
}

bool cTableReader::Degrees(float& radians)
{
    float degrees = 0.0f;
    if (!Real(degrees))
        return false;
    radians = DegreeToRadian(degrees);
    return true;
}

bool cTableReader::FlagOne(std::uint8_t& out)
{
    // Read at full width first: cut to a u8, 257 would become 1 and pass as set.
    std::int32_t value = 0;
    if (!Int(value))
        return false;
    out = value == 1 ? 1 : 0;
    return true;
}

bool cTableReader::FlagNonZero(std::uint8_t& out)
{
    // Read at full width here too, because 256 cut to a u8 would become 0.
    std::int32_t value = 0;
    if (!Int(value))
        return false;
    out = value != 0 ? 1 : 0;
    return true;
}

bool cTableReader::Expect(const char* text)
{
    if (!Token(mToken))
        return false;
    if (mToken != text)
        return Fail("\"%s\" expected, \"%s\" found", text, mToken.c_str());
    return true;
}

std::string FormatLineFailure(const std::string& path, int64_t line, const char* format, va_list args)
{
    // A reason longer than 511 characters is cut; the path and line are added outside the buffer
    // and stay whole.
    char reason[512];
    std::vsnprintf(reason, sizeof(reason), format, args);
    return path + ":" + std::to_string(line) + ": " + reason;
}

bool cTableReader::Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    mError = FormatLineFailure(mPath, GetLine(), format, args);
    va_end(args);
    return false;
}
