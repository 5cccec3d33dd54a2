#pragma once
// The posting port of the components' tests: it keeps what was posted, code by code, and posts nothing once told
// that posts do not go.
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "GameSrv/db/SQLPort.h"

class cRecordingPort final : public cSQLPort
{
public:
    struct Posted
    {
        std::uint32_t code = 0;
        std::vector<char> bytes;
        std::uint32_t flags = 0;
    };

    // False: every post fails and nothing is kept.
    bool go = true;
    std::vector<Posted> posted;

    // The records posted with the code, oldest first.
    template <std::uint32_t Code>
    std::vector<SQLRecord<Code>> All() const
    {
        std::vector<SQLRecord<Code>> records;
        for (const Posted& post : posted)
        {
            if (post.code != Code)
                continue;
            SQLRecord<Code> record{};
            std::memcpy(&record, post.bytes.data(), sizeof(record));
            records.push_back(record);
        }
        return records;
    }
    // The record posted last with the code; none when none was.
    template <std::uint32_t Code>
    std::optional<SQLRecord<Code>> Last() const
    {
        std::vector<SQLRecord<Code>> records = All<Code>();
        if (records.empty())
            return std::nullopt;
        return records.back();
    }

protected:
    bool PostRecord(std::uint32_t code, const void* record, std::uint32_t size, std::uint32_t,
                    std::uint32_t flags) override
    {
        if (!go)
            return false;
        const char* bytes = static_cast<const char*>(record);
        posted.push_back({code, std::vector<char>(bytes, bytes + size), flags});
        return true;
    }
};
