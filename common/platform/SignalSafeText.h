#pragma once
// Text formatting and file output that neither allocate nor take locks, for use inside a fatal-signal handler
// (where the allocator or stdio may be the very thing that broke).
#include <cstddef>
#include <cstdint>

class cSignalSafeText
{
public:
    cSignalSafeText(char* buffer, std::size_t size);

    cSignalSafeText& Text(const char* text);
    cSignalSafeText& Char(char c);
    // Upper-case hexadecimal, at least minDigits digits, never cut.
    cSignalSafeText& Hex(std::uint64_t value, int minDigits = 1);
    cSignalSafeText& Dec(std::uint64_t value, int minDigits = 1);

    const char* Get() const { return mBuffer; }
    // What did not fit is left out; the text is always terminated.
    std::size_t Length() const { return mLength; }

private:
    cSignalSafeText& Number(std::uint64_t value, unsigned base, int minDigits);

    char* mBuffer;
    std::size_t mSize;
    std::size_t mLength = 0;
};

// A file written with plain system calls; created for its owner only (0600), never through a symbolic link.
class cSignalSafeFile
{
public:
    cSignalSafeFile() = default;
    ~cSignalSafeFile();
    cSignalSafeFile(const cSignalSafeFile&) = delete;
    cSignalSafeFile& operator=(const cSignalSafeFile&) = delete;

    // Replaces an existing file of that name.
    bool Create(const char* path);
    bool IsOpen() const { return mFd >= 0; }
    bool Write(const char* data, std::size_t length);
    bool Write(const cSignalSafeText& text) { return Write(text.Get(), text.Length()); }
    bool Write(const char* text);
    // Appends the whole content of another file (used for /proc files, whose size is not known in advance).
    bool CopyFrom(const char* path);
    void Close();

private:
    int mFd = -1;
};
