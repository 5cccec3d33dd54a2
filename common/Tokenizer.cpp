/*
 * Scans the text once from front to back: GetToken moves the position and counts lines, while
 * IsCommentAt and CommentEnd only look. AtEnd walks ahead on a copy of the position, so asking it
 * does not disturb the next GetToken.
 */
#include "common/Tokenizer.h"

#include <algorithm>

// A null text counts as size 0, so GetToken returns false at once.
cTokenizer::cTokenizer(const char* text, std::uint32_t size, const char* separators, const char* name)
    : mName(name), mText(text), mSize(text ? size : 0)
{
    SetSeparators(separators);
}

void cTokenizer::SetSeparators(const char* separators)
{
    std::fill(std::begin(mSeparator), std::end(mSeparator), false);
    for (const char* s = separators; s && *s; ++s)
        mSeparator[static_cast<unsigned char>(*s)] = true;
}

bool cTokenizer::IsCommentAt(std::uint32_t position) const
{
    // A comment marker takes two bytes; a lone '/' or '-' at the very end is ordinary text.
    if (position + 1 >= mSize)
        return false;
    const char c = mText[position];
    return (c == '/' || c == '-') && mText[position + 1] == c;
}

std::uint32_t cTokenizer::CommentEnd(std::uint32_t position) const
{
    while (position < mSize && mText[position] != '\n')
        ++position;
    return position;
}

bool cTokenizer::GetToken(std::string& out)
{
    if (mPosition >= mSize)
        return false;

    char field[kMaxField + 1];
    std::uint32_t length = 0;
    bool collecting = false;
    bool ended = false;
    while (mPosition < mSize && !ended)
    {
        const unsigned char c = static_cast<unsigned char>(mText[mPosition]);
        if (c != '\n' && IsCommentAt(mPosition))
        {
            // The comment swallows its '\n' and so ends a field that was being collected.
            mPosition = CommentEnd(mPosition + 2);
            if (mPosition < mSize)
            {
                ++mLine;
                ++mPosition;
            }
            ended = collecting;
            continue;
        }
        if (c == '\n')
            ++mLine;
        ++mPosition;
        // Separators before a field are skipped, so "a,,b" cut at ',' gives "a" and "b" with no
        // empty field between.
        if (mSeparator[c])
            ended = collecting;
        else
        {
            // Kept apart from mLine, which a '\n' ending the field has already advanced when
            // GetToken returns.
            if (!collecting)
                mTokenLine = mLine;
            collecting = true;
            // Bytes past the limit are consumed but not stored, so the tail does not come back as
            // another field.
            if (length < kMaxField)
                field[length++] = static_cast<char>(c);
        }
    }
    out.assign(field, length);
    return length > 0;
}

bool cTokenizer::AtEnd() const
{
    std::uint32_t position = mPosition;
    while (position < mSize)
    {
        const unsigned char c = static_cast<unsigned char>(mText[position]);
        if (IsCommentAt(position))
            position = CommentEnd(position + 2);
        else if (c == '\n' || c == ' ' || c == '\t' || mSeparator[c])
            ++position;
        else
            return false;
    }
    return true;
}
