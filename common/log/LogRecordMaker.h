#pragma once
// A log record filled from its kind's field list (LogKinds.h): the writing program's fields (time, service name,
// server and channel numbers, host name) by their roles, the caller's VALUE and TEXT fields from the values given in
// list order. Every program's writer makes its records here, so a kind's fields are named only in its list.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "common/log/LogFields.h"

// The writing program's side of a record; a kind without the role's field leaves it out.
struct sLogWriter
{
    LogTimestamp time{};
    std::string_view serviceName;
    std::uint32_t serverNo = 0;
    std::uint32_t channelNo = 0;
    std::string_view hostName;
};

namespace logrecord
{
template <class Field> void FillRole(const sLogWriter& writer, eLogRole role, tLogField<Field> field)
{
    if constexpr (std::is_same_v<Field, LogTimestamp>)
    {
        if (role == eLogRole::TIME)
            field.Set(writer.time);
    }
    else if constexpr (tLogField<Field>::kText)
    {
        if (role == eLogRole::SERVICE)
            SetLogText(field.Text(), writer.serviceName);
        else if (role == eLogRole::HOST)
            SetLogText(field.Text(), writer.hostName);
    }
    else if constexpr (std::is_integral_v<Field>)
    {
        if (role == eLogRole::SERVER)
            field.Set(static_cast<Field>(writer.serverNo));
        else if (role == eLogRole::CHANNEL)
            field.Set(static_cast<Field>(writer.channelNo));
    }
}

// A text goes as a C string (null: empty); an array arrives as a pointer to its first element, or as the std::array
// a field reads back as.
template <class Field, class Value> void Assign(tLogField<Field> field, Value value)
{
    if constexpr (tLogField<Field>::kText)
        SetLogText(field.Text(), value != nullptr ? std::string_view(value) : std::string_view());
    else if constexpr (std::is_array_v<Field> && std::is_pointer_v<Value>)
    {
        static_assert(std::is_same_v<std::remove_cv_t<std::remove_pointer_t<Value>>, std::remove_extent_t<Field>>);
        std::memcpy(field.Address(), value, sizeof(Field));
    }
    else if constexpr (std::is_array_v<Field>)
        field.Set(value);
    else
        field.Set(static_cast<Field>(value));
}
} // namespace logrecord

// The values are taken as copies, as callers often pass fields of packed records.
template <std::uint8_t Kind, class... Values>
typename tLogKind<Kind>::Record MakeLogRecord(const sLogWriter& writer, Values... values)
{
    using Record = typename tLogKind<Kind>::Record;
    constexpr auto members = tLogArguments<Record>::kMembers;
    static_assert(sizeof...(Values) == std::tuple_size_v<decltype(members)>, "one value per caller's field");
    Record record{};
    record.kind = Kind;
    VisitLogFields(record, [&](eLogRole role, auto field) { logrecord::FillRole(writer, role, field); });
    std::apply([&](auto... member) { (logrecord::Assign(member.In(record), values), ...); }, members);
    return record;
}

// A datagram's payload: the record's fixed part, then as much of `tail` as fits in `maxPayload` bytes.
template <class Record> std::string LogPayload(const Record& record, std::string_view tail, std::size_t maxPayload)
{
    std::string payload(reinterpret_cast<const char*>(&record), sizeof(Record));
    payload.append(tail.substr(0, maxPayload - sizeof(Record)));
    return payload;
}
