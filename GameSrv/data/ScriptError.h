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
        cTableReader reader(path, separators);
        return (reader.Open() && read(reader)) || Fail(reader);
    }

    // Each records the reason and answers false, so a loader can "return Fail(...)".
    bool Fail(const cTableReader& reader);
    bool Fail(const cKeywordReader& reader);
    bool Fail(const std::string& reason);
    void ClearLoadError() { mLoadError.clear(); }

private:
    std::string mLoadError;
};
