#pragma once
// Reads one keyword table (blocks led by keywords, scanned by a cLexer subclass) from the resource tree and keeps
// the first failure as "path:line: reason".
#include <cstdint>
#include <functional>
#include <string>

#include "common/FileHandle.h"
#include "common/Lexer.h"

class cKeywordReader
{
public:
    explicit cKeywordReader(const char* path);

    // Loads the whole file; false when it cannot be opened or read.
    bool Open();
    const char* GetText() const;
    uint32_t GetSize();

    // The top level of a keyword table: the end of the text ends it successfully; a keyword token runs its block
    // reader (which answers false to fail); an error token or any other token fails.
    bool ReadBlocks(cLexer& lexer, const std::function<bool(const LexerToken& keyword)>& readBlock);

    // Records "path:line: reason" and answers false.
    bool Fail(int32_t line, const char* format, ...) __attribute__((format(printf, 3, 4)));

    const std::string& GetError() const { return mError; }
    const std::string& GetPath() const { return mPath; }

private:
    std::string mPath;
    cFileHandle mFile;
    std::string mError;
};
