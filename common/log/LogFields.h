#pragma once
// The field lists of LogKinds.h as code: each record's fields visited in wire order with their role, each kind's
// record, tail and entry type, and a call for a kind number chosen at run time. The writers fill records through
// these, so a kind's fields are named only in its list.
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "common/log/LogRecords.h"

enum class eLogRole : std::uint8_t
{
    TIME,
    SERVICE,
    SERVER,
    CHANNEL,
    HOST,
    COUNT,
    VALUE,
    TEXT,
};

enum class eLogTail : std::uint8_t
{
    NONE,
    MESSAGE,
    ENTRIES,
};

// visit(role, field) for every field after the kind byte, in wire order.
#define NYRA_LOG_VISIT(ROLE, type, name, size) visit(eLogRole::ROLE, record.name);
#define NYRA_LOG_VISITOR(Layout, List)                                                                                 \
    template <class V> void VisitLogFields(Log##Layout##List& record, V&& visit)                                       \
    {                                                                                                                  \
        NYRA_LOG_FIELDS_##Layout(NYRA_LOG_VISIT)                                                                       \
    }
#define NYRA_LOG_RECORD_VISITOR(Layout) NYRA_LOG_VISITOR(Layout, Record)
NYRA_LOG_LAYOUTS(NYRA_LOG_RECORD_VISITOR)
#undef NYRA_LOG_VISITOR
#define NYRA_LOG_ENTRY_VISITOR(E)                                                                                      \
    template <class V> void VisitLogFields(Log##E##Entry& record, V&& visit)                                           \
    {                                                                                                                  \
        NYRA_LOG_ENTRY_##E(NYRA_LOG_VISIT)                                                                             \
    }
NYRA_LOG_ENTRIES(NYRA_LOG_ENTRY_VISITOR)
template <class V> void VisitLogFields(LogNoneEntry&, V&&) {}
#undef NYRA_LOG_ENTRY_VISITOR
#undef NYRA_LOG_RECORD_VISITOR
#undef NYRA_LOG_VISIT

// The caller's fields of a record (VALUE and TEXT, in wire order) as member pointers.
#define NYRA_LOG_ARG_TIME(R, name)
#define NYRA_LOG_ARG_SERVICE(R, name)
#define NYRA_LOG_ARG_SERVER(R, name)
#define NYRA_LOG_ARG_CHANNEL(R, name)
#define NYRA_LOG_ARG_HOST(R, name)
#define NYRA_LOG_ARG_COUNT(R, name)
#define NYRA_LOG_ARG_VALUE(R, name) , std::make_tuple(&R::name)
#define NYRA_LOG_ARG_TEXT(R, name) , std::make_tuple(&R::name)
#define NYRA_LOG_ARG(ROLE, type, name, size) NYRA_LOG_ARG_##ROLE(Record, name)
template <class Record> struct tLogArguments;
#define NYRA_LOG_ARGUMENTS(Layout)                                                                                     \
    template <> struct tLogArguments<Log##Layout##Record>                                                              \
    {                                                                                                                  \
        using Record = Log##Layout##Record;                                                                            \
        static constexpr auto kMembers = std::tuple_cat(std::tuple<>{} NYRA_LOG_FIELDS_##Layout(NYRA_LOG_ARG));        \
    };
NYRA_LOG_LAYOUTS(NYRA_LOG_ARGUMENTS)
#undef NYRA_LOG_ARGUMENTS
#undef NYRA_LOG_ARG

// A kind's record, tail and entry type.
template <std::uint8_t Kind> struct tLogKind;
#define NYRA_LOG_KIND_TRAITS(NAME, number, Layout, tail, E)                                                            \
    template <> struct tLogKind<number>                                                                                \
    {                                                                                                                  \
        static constexpr std::uint8_t kKind = number;                                                                  \
        using Record = Log##Layout##Record;                                                                            \
        using EntryType = Log##E##Entry;                                                                               \
        static constexpr eLogTail kTail = eLogTail::tail;                                                              \
    };
NYRA_LOG_KINDS(NYRA_LOG_KIND_TRAITS)
#undef NYRA_LOG_KIND_TRAITS

// Every kind number, in list order.
#define NYRA_LOG_KIND_NUMBER(NAME, number, Layout, tail, E) number,
inline constexpr std::uint8_t LOG_KINDS[] = {NYRA_LOG_KINDS(NYRA_LOG_KIND_NUMBER)};
#undef NYRA_LOG_KIND_NUMBER

// f(tLogKind<kind>{}) for a declared kind; false, f not called, for any other.
template <class F> bool WithLogKind(std::uint8_t kind, F&& f)
{
    switch (kind)
    {
#define NYRA_LOG_KIND_CASE(NAME, number, Layout, tail, E)                                                              \
    case number: f(tLogKind<number>{}); return true;
        NYRA_LOG_KINDS(NYRA_LOG_KIND_CASE)
#undef NYRA_LOG_KIND_CASE
    default: return false;
    }
}
