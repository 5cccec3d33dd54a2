/*
 * Turns the job table into the catalogue of database requests. Each job's kind selects the field
 * lists from which its parameters, label scratch and entry set are derived, and FillLabels later
 * writes the label texts where those parameters expect them.
 */
#include "LogDemon/LogCatalogue.h"

#include <cstdio>

#include "LogDemon/LogBinding.h"
#include "LogDemon/LogJobTable.h"
#include "LogDemon/LogRecordView.h"

namespace
{
// The labels of a record's code bytes, one slot each in list order, read bounded.
template <class Record> void FillLabels(const char* record, std::uint32_t length, char* scratch)
{
    const cLogRecordView view(record, length);
    for (const sLogStoredField& field : tLogStored<Record>::kFields)
    {
        if (field.store != eLogStore::LABEL)
            continue;
        std::snprintf(scratch, LOG_LABEL_SLOT, "%s", field.label(view.Get<std::uint8_t>(field.offset)));
        // Only label fields advance the slot, as in LogParameters: the second label starts at byte
        // 51 in both, however many other fields lie between.
        scratch += LOG_LABEL_SLOT;
    }
}

// The declaration of a stored kind's procedure, from its field lists.
template <class Kind> SQLRequest Declaration(const sLogJob& job)
{
    using Record = typename Kind::Record;
    SQLRequest request{job.job, job.procedure, kLogParameters<Kind>};
    if constexpr (LogLabelCount<Record>() > 0)
        request.scratch = {LogLabelCount<Record>() * LOG_LABEL_SLOT, &FillLabels<Record>};
    request.entries = LogEntrySet<Kind>();
    return request;
}

std::vector<SQLRequest> Declarations()
{
    std::vector<SQLRequest> requests;
    for (std::uint32_t code = LOG_JOB_FIRST; code <= LOG_JOB_LAST; ++code)
    {
        // The range includes both ends, and each code in it must have a job.
        const sLogJob& job = *FindLogJob(code);
        WithLogKind(job.kind, [&](auto kind) { requests.push_back(Declaration<decltype(kind)>(job)); });
    }
    return requests;
}
} // namespace

const cSQLCatalogue& LogCatalogue()
{
    static const cSQLCatalogue catalogue(Declarations());
    return catalogue;
}
