#pragma once
// Builds log records of every kind, 0 to 19, byte for byte as the servers write them: the fixed part, then the
// message without its NUL or the entries. Samples walk each kind's field list (common/log/LogKinds.h) and fill every
// field with a value derived from a seed, so a test can rebuild what it sent and compare it with what was stored.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/log/LogFields.h"

class cLogRecordWriter
{
public:
    // The record's bytes: the fixed part followed by the message.
    template <class R> static std::string Build(const R& fixed, std::string_view message = {})
    {
        std::string bytes(reinterpret_cast<const char*>(&fixed), sizeof(R));
        bytes.append(message);
        return bytes;
    }

    // The record's bytes: the fixed part (its count as given) followed by the entries.
    template <class R, class E> static std::string Build(const R& fixed, const std::vector<E>& entries)
    {
        std::string bytes(reinterpret_cast<const char*>(&fixed), sizeof(R));
        bytes.append(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(E));
        return bytes;
    }

    // A timestamp in the records' layout; `milliseconds` goes into the fraction as nanoseconds.
    static LogTimestamp Timestamp(int year, int month, int day, int hour, int minute, int second,
                                  int milliseconds);

    // A record of `kind` whose fields all derive from `seed`; kinds with a message carry `message`, kinds with
    // entries carry `entries` of them. Any kind byte is accepted: kinds above 19 get a server-line layout.
    static std::string Sample(std::uint8_t kind, std::uint32_t seed, std::string_view message = "message",
                              std::uint32_t entries = 2);

    // The timestamp, service name and host name that Sample writes for a seed.
    static LogTimestamp SampleTime(std::uint32_t seed);
    static std::string SampleServiceName(std::uint32_t seed);
    static std::string SampleHostName(std::uint32_t seed);
    // The value Sample writes into the n-th field of a record (n from 0; an array's elements count one each), and
    // into the n-th field of entry `entry` (n from 10); the text it writes into the n-th field.
    static std::uint32_t SampleValue(std::uint32_t seed, std::uint32_t n, std::uint32_t entry = 0);
    static std::string SampleText(std::uint32_t seed, std::uint32_t n);

private:
    // One field by its role: the time, names and counts as the writers fill them, the caller's fields by number.
    template <class Field>
    static void SampleField(eLogRole role, tLogField<Field> field, std::uint32_t seed, std::uint32_t& n,
                            std::uint32_t entry, std::uint32_t entries)
    {
        if constexpr (std::is_same_v<Field, LogTimestamp>)
            field.Set(SampleTime(seed + entry));
        else if constexpr (tLogField<Field>::kText)
            SetLogText(field.Text(), role == eLogRole::SERVICE ? SampleServiceName(seed)
                                     : role == eLogRole::HOST  ? SampleHostName(seed)
                                                               : SampleText(seed, n));
        else if constexpr (std::is_array_v<Field>)
        {
            typename tLogField<Field>::Value elements;
            for (auto& element : elements)
                element = static_cast<std::remove_extent_t<Field>>(SampleValue(seed, n++, entry));
            field.Set(elements);
            return;
        }
        else
            field.Set(static_cast<Field>(role == eLogRole::COUNT ? entries : SampleValue(seed, n, entry)));
        ++n;
    }

    template <class Kind>
    static std::string SampleOf(std::uint8_t kind, std::uint32_t seed, std::string_view message,
                                std::uint32_t entries)
    {
        typename Kind::Record record{};
        record.kind = kind;
        std::uint32_t n = 0;
        VisitLogFields(record, [&](eLogRole role, auto field) { SampleField(role, field, seed, n, 0, entries); });
        if constexpr (Kind::kTail == eLogTail::MESSAGE)
            return Build(record, message);
        else if constexpr (Kind::kTail == eLogTail::ENTRIES)
        {
            std::vector<typename Kind::EntryType> list(entries);
            for (std::uint32_t e = 0; e < entries; ++e)
            {
                std::uint32_t k = 10;
                VisitLogFields(list[e], [&](eLogRole role, auto field) { SampleField(role, field, seed, k, e, 0); });
            }
            return Build(record, list);
        }
        else
            return Build(record);
    }
};
