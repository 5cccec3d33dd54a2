/*
 * Builds text in a buffer the caller owns and writes bytes to a file through bare system calls.
 * Hex and Dec go through Number, and it and Text add one character at a time through Char, which
 * alone enforces the buffer's limit. Both Write overloads for text and CopyFrom end in the Write
 * that takes a length, so partial writes are handled in one place.
 */
#include "common/platform/SignalSafeText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

cSignalSafeText::cSignalSafeText(char* buffer, std::size_t size) : mBuffer(buffer), mSize(size)
{
    if (mSize > 0)
        mBuffer[0] = '\0';
}

cSignalSafeText& cSignalSafeText::Char(char c)
{
    // One byte is kept for the terminator: a buffer of 4 holds 3 characters. Adding to mLength
    // instead of subtracting from mSize keeps size 0 from wrapping around.
    if (mLength + 1 < mSize)
    {
        mBuffer[mLength++] = c;
        mBuffer[mLength] = '\0';
    }
    return *this;
}

cSignalSafeText& cSignalSafeText::Text(const char* text)
{
    if (text == nullptr)
        return *this;
    while (*text != '\0')
        Char(*text++);
    return *this;
}

// Digits come out lowest first and are then added in reverse. Hex(0x2F, 4) collects 'F', '2', pads
// with two zeros and gives "002F". The base must be 2 to 16; 64 digits are enough even for base 2.
cSignalSafeText& cSignalSafeText::Number(std::uint64_t value, unsigned base, int minDigits)
{
    char digits[64];
    int count = 0;
    // The body runs once before the test, so 0 still yields one digit.
    do
    {
        digits[count++] = "0123456789ABCDEF"[value % base];
        value /= base;
    } while (value != 0);
    for (int i = count; i < minDigits; ++i)
        Char('0');
    while (count > 0)
        Char(digits[--count]);
    return *this;
}

cSignalSafeText& cSignalSafeText::Hex(std::uint64_t value, int minDigits)
{
    return Number(value, 16, minDigits);
}

cSignalSafeText& cSignalSafeText::Dec(std::uint64_t value, int minDigits)
{
    return Number(value, 10, minDigits);
}

cSignalSafeFile::~cSignalSafeFile()
{
    Close();
}

bool cSignalSafeFile::Create(const char* path)
{
    // An object used again drops its earlier file first, so no descriptor leaks.
    Close();
    mFd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (mFd < 0)
        return false;
    // A file left by an earlier crash may carry wider rights.
    fchmod(mFd, S_IRUSR | S_IWUSR);
    return true;
}

bool cSignalSafeFile::Write(const char* data, std::size_t length)
{
    if (mFd < 0)
        return false;
    while (length > 0)
    {
        ssize_t written = write(mFd, data, length);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool cSignalSafeFile::Write(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return Write(text, length);
}

// Needs a file opened by Create. After a failure, the blocks already copied stay in the output.
bool cSignalSafeFile::CopyFrom(const char* path)
{
    int source = open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    char block[4096];
    bool ok = true;
    for (;;)
    {
        ssize_t got = read(source, block, sizeof(block));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // Zero means the end of the source; a negative count is a read error.
            ok = got == 0;
            break;
        }
        if (!Write(block, static_cast<std::size_t>(got)))
        {
            ok = false;
            break;
        }
    }
    close(source);
    return ok;
}

void cSignalSafeFile::Close()
{
    if (mFd >= 0)
    {
        close(mFd);
        mFd = -1;
    }
}
