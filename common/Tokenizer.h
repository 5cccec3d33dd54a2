#pragma once
// Cuts a loaded text table into fields: runs of bytes that are no separators. "//" and "--" start a comment that
// runs to the end of the line, also right behind a field ("12//x" gives "12"). A field keeps at most 255 bytes.
#include <cstdint>
#include <string>

class cTokenizer
{
public:
    static constexpr std::uint32_t kMaxField = 255;

    // The text is not owned; the name is kept for the caller's messages.
    cTokenizer(const char* text, std::uint32_t size, const char* separators, const char* name);

    // Exactly the bytes of the NUL-terminated text become separators.
    void SetSeparators(const char* separators);
    // False when the text is used up (the out text then stays as it was) or only separators and comments are left.
    bool GetToken(std::string& out);
    // True when only blanks, line ends, separators and comments are left; the position does not move.
    bool AtEnd() const;

    const char* GetName() const { return mName; }
    // The line the scan stands on: 1 plus the line ends passed.
    std::uint32_t GetLine() const { return mLine; }
    // The line on which the last field returned began (1 before any).
    std::uint32_t GetTokenLine() const { return mTokenLine; }

private:
    bool IsCommentAt(std::uint32_t position) const;
    // Index of the '\n' that ends the comment at the position, or the size when the text ends first.
    std::uint32_t CommentEnd(std::uint32_t position) const;

    const char* mName;
    const char* mText;
    std::uint32_t mSize;
    bool mSeparator[256];
    std::uint32_t mPosition = 0;
    std::uint32_t mLine = 1;
    std::uint32_t mTokenLine = 1;
};
