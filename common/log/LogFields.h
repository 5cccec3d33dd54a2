#pragma once
// The field lists of LogKinds.h as code: each record's fields visited in wire order with their role, each kind's
// record, tail and entry type, and a call for a kind number chosen at run time. The writers fill records through
// these, so a kind's fields are named only in its list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// A field of a packed record, read and written by value: its address need not suit its type, so no reference to
// it is formed, but to a text slot (characters need no alignment). An array field's value is a std::array.
template <class T> class tLogField
{
public:
    using Type = T;
    using Value = std::conditional_t<std::is_array_v<T>, std::array<std::remove_extent_t<T>, std::extent_v<T>>, T>;
    static constexpr bool kText = std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>;

    explicit tLogField(unsigned char* at) : mAt(at) {}
    unsigned char* Address() const { return mAt; }

    Value Get() const
    {
        Value value;
        std::memcpy(&value, mAt, sizeof(T));
        return value;
    }
    void Set(const Value& value) const { std::memcpy(mAt, &value, sizeof(T)); }
    T& Text() const
        requires kText
    {
        return *reinterpret_cast<T*>(mAt);
    }

private:
    unsigned char* mAt;
};

// A record's field by its offset, for lists of fields.
template <class Record, class T, std::size_t Offset> struct tLogMember
{
    static tLogField<T> In(Record& record) { return tLogField<T>(reinterpret_cast<unsigned char*>(&record) + Offset); }
};

// visit(role, tLogField) for every field after the kind byte, in wire order.
#define NYRA_LOG_VISIT(ROLE, type, name, size, store)                                                                  \
    visit(eLogRole::ROLE, tLogMember<R, decltype(R::name), offsetof(R, name)>::In(record));
#define NYRA_LOG_VISITOR(Layout, List)                                                                                 \
    template <class V> void VisitLogFields(Log##Layout##List& record, V&& visit)                                       \
    {                                                                                                                  \
        using R = Log##Layout##List;                                                                                   \
        NYRA_LOG_FIELDS_##Layout(NYRA_LOG_VISIT)                                                                       \
    }
#define NYRA_LOG_RECORD_VISITOR(Layout) NYRA_LOG_VISITOR(Layout, Record)
NYRA_LOG_LAYOUTS(NYRA_LOG_RECORD_VISITOR)
#undef NYRA_LOG_VISITOR
#define NYRA_LOG_ENTRY_VISITOR(E)                                                                                      \
    template <class V> void VisitLogFields(Log##E##Entry& record, V&& visit)                                           \
    {                                                                                                                  \
        using R = Log##E##Entry;                                                                                       \
        NYRA_LOG_ENTRY_##E(NYRA_LOG_VISIT)                                                                             \
    }
NYRA_LOG_ENTRIES(NYRA_LOG_ENTRY_VISITOR)
template <class V> void VisitLogFields(LogNoneEntry&, V&&) {}
#undef NYRA_LOG_ENTRY_VISITOR
#undef NYRA_LOG_RECORD_VISITOR
#undef NYRA_LOG_VISIT

// The caller's fields of a record (VALUE and TEXT, in wire order) as tLogMember types.
#define NYRA_LOG_ARG_TIME(R, name)
#define NYRA_LOG_ARG_SERVICE(R, name)
#define NYRA_LOG_ARG_SERVER(R, name)
#define NYRA_LOG_ARG_CHANNEL(R, name)
#define NYRA_LOG_ARG_HOST(R, name)
#define NYRA_LOG_ARG_COUNT(R, name)
#define NYRA_LOG_ARG_VALUE(R, name) , std::make_tuple(tLogMember<R, decltype(R::name), offsetof(R, name)>{})
#define NYRA_LOG_ARG_TEXT(R, name) NYRA_LOG_ARG_VALUE(R, name)
#define NYRA_LOG_ARG(ROLE, type, name, size, store) NYRA_LOG_ARG_##ROLE(Record, name)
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
