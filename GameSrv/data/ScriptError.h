#pragma once
// The reason a table's last load failed, kept for the caller's log line and the table check; the loaders
// themselves only answer false.
#include <string>

#include "GameSrv/data/TableReader.h"

class cKeywordReader;

class cScriptError
{
public:
    // "path:line: reason" of the first failure of the last load; empty when it succeeded.
    const std::string& GetLoadError() const { return mLoadError; }

protected:
    // Opens a token table and reads it with `read` (which answers false at its first failure); false with the
    // reason kept when the file cannot be opened or the read fails.
    template <class Read>
    bool LoadRows(const char* path, Read&& read, const char* separators = kRowSeparators)
    {
        return LoadWith<cTableReader>(read, path, separators);
    }
    // The same for a table that may be absent: a file that cannot be opened, or holds no rows, loads as nothing.
    template <class Read>
    bool LoadOptionalRows(const char* path, Read&& read, const char* separators = kRowSeparators)
    {
        cTableReader reader(path, separators);
        return !reader.Open() || reader.AtEnd() || read(reader) || Fail(reader);
    }
    // The same for a keyword file.
    template <class Read>
    bool LoadKeywords(const char* path, Read&& read)
    {
        return LoadWith<cKeywordReader>(read, path);
    }

    // Each records the reason and answers false, so a loader can "return Fail(...)".
    bool Fail(const cTableReader& reader);
    bool Fail(const cKeywordReader& reader);
    bool Fail(const std::string& reason);
    void ClearLoadError() { mLoadError.clear(); }

private:
    template <class Reader, class Read, class... ReaderArgs>
    bool LoadWith(Read& read, ReaderArgs... readerArgs)
    {
        Reader reader(readerArgs...);
        return (reader.Open() && read(reader)) || Fail(reader);
    }

    std::string mLoadError;
};
