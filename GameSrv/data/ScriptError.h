#pragma once
// The shared steps of a table loader: opening and reading its files, and the reason its last load failed, kept
// for the caller's log line and the table check (the loaders themselves only answer false).
#include <cstdint>
#include <memory>
#include <string>

#include "GameSrv/data/HostedMaps.h"
#include "GameSrv/data/TableReader.h"
#include "common/Utility.h"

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
    // The same for a keyword file.
    template <class Read>
    bool LoadKeywords(const char* path, Read&& read)
    {
        return LoadWith<cKeywordReader>(read, path);
    }
    // As LoadRows, for a table that may be absent: a file that cannot be opened, or holds no rows, loads as
    // nothing.
    template <class Read>
    bool LoadOptionalRows(const char* path, Read&& read, const char* separators = kRowSeparators)
    {
        cTableReader reader(path, separators);
        return !reader.Open() || reader.AtEnd() || read(reader) || Fail(reader);
    }
    // Loads the optional per-map file of a group (pattern with the map and group numbers) for each map that the
    // server hosts, with read(reader, map, set). Maps loaded one by one for the same group share the group's set
    // in `sets` (their keys cannot collide).
    template <class SetMap, class Read>
    bool LoadHostedMapRows(SetMap& sets, uint32_t mapNumber, uint32_t groupNumber, const char* pattern,
                           const char* separators, Read&& read)
    {
        ClearLoadError();
        const uint8_t group = static_cast<uint8_t>(groupNumber);
        auto& set = sets[group];
        if (!set)
            set = std::make_unique<typename SetMap::mapped_type::element_type>(50);
        std::string path;
        return ForEachHostedMap(static_cast<uint16_t>(mapNumber), [&](uint16_t map) {
            return LoadOptionalRows(FormatString(path, pattern, map, group).c_str(),
                                    [&](cTableReader& reader) { return read(reader, map, *set); }, separators);
        });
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
