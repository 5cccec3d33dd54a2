#pragma once
// The collector's reading of the log field lists (common/log/LogKinds.h): each field of a record or an entry with
// how it is stored, and a stored kind's procedure parameters, labels and entries derived from them, so that a
// field's parameter is declared on the field's own line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "LogDemon/LogLabels.h"
#include "common/db/SQLCatalogue.h"
#include "common/log/LogFields.h"

template <> struct sqlrec::TypeOf<LogTimestamp>
{
    static_assert(sizeof(LogTimestamp) == sizeof(TIMESTAMP_STRUCT));
    static constexpr Type value = timestamp;
};

enum class eLogStore : std::uint8_t
{
    AS_IS,
    INT,
    TIME_MS,
    AS_INTEGER,
    LOW_BYTE,
    LABEL,
    SKIP,
    UNSTORED,
};

// A field of a record or an entry and its parameter.
struct sLogStoredField
{
    eLogStore store = eLogStore::SKIP;
    const char* (*label)(std::uint8_t) = nullptr;
    bool late = false;
    eLogRole role = eLogRole::VALUE;
    std::uint32_t offset = 0;   // in the record or the entry
    std::uint32_t size = 0;     // bytes
    std::uint32_t elements = 1; // of an array other than a text slot
    sqlrec::Type type{};        // the field's notation type, an array's element type

    constexpr sLogStoredField Late() const
    {
        sLogStoredField field = *this;
        field.late = true;
        return field;
    }
    // The parameters the field takes: one per element of an integer array.
    constexpr std::uint32_t Parameters() const
    {
        return store == eLogStore::SKIP || store == eLogStore::UNSTORED ? 0 : store == eLogStore::INT ? elements : 1;
    }
};

template <class T> constexpr sLogStoredField DescribeLogField(sLogStoredField field, eLogRole role, std::size_t offset)
{
    field.role = role;
    field.offset = static_cast<std::uint32_t>(offset);
    field.size = sizeof(T);
    if constexpr (std::is_array_v<T> && !std::is_same_v<std::remove_extent_t<T>, char>)
    {
        field.elements = static_cast<std::uint32_t>(std::extent_v<T>);
        field.type = sqlrec::TypeOf<std::remove_extent_t<T>>::value;
    }
    else
        field.type = sqlrec::TypeOf<T>::value;
    return field;
}

#define NYRA_LOG_STORE_AS_IS sLogStoredField{eLogStore::AS_IS}
#define NYRA_LOG_STORE_INT sLogStoredField{eLogStore::INT}
#define NYRA_LOG_STORE_TIME_MS sLogStoredField{eLogStore::TIME_MS}
#define NYRA_LOG_STORE_AS_INTEGER sLogStoredField{eLogStore::AS_INTEGER}
#define NYRA_LOG_STORE_LOW_BYTE sLogStoredField{eLogStore::LOW_BYTE}
#define NYRA_LOG_STORE_LABEL(function) sLogStoredField{eLogStore::LABEL, &function}
#define NYRA_LOG_STORE_SKIP sLogStoredField{eLogStore::SKIP}
#define NYRA_LOG_STORE_UNSTORED sLogStoredField{eLogStore::UNSTORED}
#define NYRA_LOG_STORE_LATE(store) NYRA_LOG_STORE_##store.Late()

// tLogStored<Record or Entry>::kFields: its fields in list order.
template <class R> struct tLogStored;
#define NYRA_LOG_STORED_FIELD(ROLE, type, name, size, store)                                                           \
    DescribeLogField<decltype(R::name)>(NYRA_LOG_STORE_##store, eLogRole::ROLE, offsetof(R, name)),
#define NYRA_LOG_STORED_LIST(R_, List)                                                                                 \
    template <> struct tLogStored<R_>                                                                                  \
    {                                                                                                                  \
        using R = R_;                                                                                                  \
        static constexpr sLogStoredField kList[] = {List(NYRA_LOG_STORED_FIELD)};                                     \
        static constexpr std::span<const sLogStoredField> kFields{kList};                                              \
    };
#define NYRA_LOG_STORED_RECORD(Layout) NYRA_LOG_STORED_LIST(Log##Layout##Record, NYRA_LOG_FIELDS_##Layout)
#define NYRA_LOG_STORED_ENTRY(E) NYRA_LOG_STORED_LIST(Log##E##Entry, NYRA_LOG_ENTRY_##E)
NYRA_LOG_LAYOUTS(NYRA_LOG_STORED_RECORD)
NYRA_LOG_ENTRIES(NYRA_LOG_STORED_ENTRY)
#undef NYRA_LOG_STORED_ENTRY
#undef NYRA_LOG_STORED_RECORD
#undef NYRA_LOG_STORED_LIST
#undef NYRA_LOG_STORED_FIELD
template <> struct tLogStored<LogNoneEntry>
{
    static constexpr std::span<const sLogStoredField> kFields{};
};

// A label's slot in the scratch record: LOG_LABEL_SIZE characters and the NUL.
inline constexpr std::uint32_t LOG_LABEL_SIZE = 50;
inline constexpr std::uint32_t LOG_LABEL_SLOT = LOG_LABEL_SIZE + 1;

template <class Record> constexpr std::uint32_t LogLabelCount()
{
    std::uint32_t labels = 0;
    for (const sLogStoredField& field : tLogStored<Record>::kFields)
        labels += field.store == eLogStore::LABEL ? 1 : 0;
    return labels;
}

// The parameter of a field's element; a label's text is in scratch slot `slot`.
constexpr SQLField LogParameter(const sLogStoredField& field, std::uint32_t element, std::uint32_t slot)
{
    using namespace sqlrec;
    const SQLField in = In(field.offset + element * (field.size / field.elements), field.type);
    switch (field.store)
    {
    case eLogStore::INT: return in.AsSigned();
    case eLogStore::TIME_MS: return in.Milliseconds();
    case eLogStore::AS_INTEGER: return in.As(SQL_INTEGER);
    case eLogStore::LOW_BYTE: return In(field.offset, u8);
    case eLogStore::LABEL: return In(slot * LOG_LABEL_SLOT, text(LOG_LABEL_SIZE)).FromScratch();
    default: return in;
    }
}

// A stored kind's parameters: the record's fields in list order, the entry's fields, the record's late fields, the
// message, the host name.
template <class Kind> constexpr std::size_t LogParameterCount()
{
    std::size_t count = Kind::kTail == eLogTail::MESSAGE ? 1 : 0;
    for (const sLogStoredField& field : tLogStored<typename Kind::Record>::kFields)
        count += field.Parameters();
    for (const sLogStoredField& field : tLogStored<typename Kind::EntryType>::kFields)
        count += field.Parameters();
    return count;
}

template <class Kind> constexpr std::array<SQLField, LogParameterCount<Kind>()> LogParameters()
{
    using Record = typename Kind::Record;
    std::array<SQLField, LogParameterCount<Kind>()> parameters{};
    std::size_t next = 0;
    const auto add = [&](std::span<const sLogStoredField> fields, bool entry, auto chosen) {
        std::uint32_t slot = 0;
        for (const sLogStoredField& field : fields)
        {
            if (chosen(field))
            {
                for (std::uint32_t element = 0; element < field.Parameters(); ++element)
                {
                    const SQLField parameter = LogParameter(field, element, slot);
                    parameters[next++] = entry ? parameter.FromEntry() : parameter;
                }
            }
            slot += field.store == eLogStore::LABEL ? 1 : 0;
        }
    };
    const auto early = [](const sLogStoredField& field) { return !field.late && field.role != eLogRole::HOST; };
    add(tLogStored<Record>::kFields, false, early);
    add(tLogStored<typename Kind::EntryType>::kFields, true, early);
    add(tLogStored<Record>::kFields, false,
        [](const sLogStoredField& field) { return field.late && field.role != eLogRole::HOST; });
    if (Kind::kTail == eLogTail::MESSAGE)
        parameters[next++] = SQL_LONG_TEXT(Record);
    add(tLogStored<Record>::kFields, false, [](const sLogStoredField& field) { return field.role == eLogRole::HOST; });
    return parameters;
}
template <class Kind> inline constexpr auto kLogParameters = LogParameters<Kind>();

// The entries behind a record, counted by its COUNT field; none for a kind without entries.
template <class Kind> constexpr SQLEntrySet LogEntrySet()
{
    SQLEntrySet entries{};
    if constexpr (Kind::kTail == eLogTail::ENTRIES)
    {
        for (const sLogStoredField& field : tLogStored<typename Kind::Record>::kFields)
        {
            if (field.role == eLogRole::COUNT)
                entries = {field.offset, field.type.type, sizeof(typename Kind::Record),
                           sizeof(typename Kind::EntryType)};
        }
    }
    return entries;
}
