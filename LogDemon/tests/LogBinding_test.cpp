// Every stored kind's procedure call is derived from its field lists: each field of the record and of its entries,
// in list order, is either one run of parameters over exactly its bytes or declared not stored.
#include "LogDemon/LogBinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogDemon/LogCatalogue.h"
#include "LogDemon/LogJobTable.h"
#include "tools/logwriter/LogRecordWriter.h"

namespace
{
// One field as the visitor meets it; the offset counts from the start of its own record or entry.
struct FieldSpan
{
    eLogRole role;
    std::uint32_t offset;
    std::uint32_t size;
};

// The places of the request's parameters that start inside the span, of the record or of the entry.
std::vector<std::size_t> ParametersOn(const SQLRequest& request, const FieldSpan& span, bool entry)
{
    std::vector<std::size_t> places;
    for (std::size_t k = 0; k < request.params.size(); ++k)
    {
        // Scratch parameters are left out because their offset counts within the scratch buffer,
        // and long text because it starts at the record's end. Entry and record offsets both count
        // from 0, so the flag must tell them apart.
        const SQLField& p = request.params[k];
        if ((p.flags & SQL_FIELD_SCRATCH) || p.type == SQL_FIELD_LONG_TEXT ||
            ((p.flags & SQL_FIELD_ENTRY) != 0) != entry)
            continue;
        // The end is exclusive: a field of 4 bytes at offset 8 takes parameters starting at 8 to
        // 11, and one at 12 belongs to the next field.
        if (p.offset >= span.offset && p.offset < span.offset + span.size)
            places.push_back(k);
    }
    return places;
}

// Checks the fields of R's list, as the writers walk them, against their stored fields and the request; the
// parameters they account for.
template <class R> std::size_t CheckFields(const SQLRequest& request, bool entry, std::uint32_t& labels)
{
    // The stored fields and the visitor's walk are two lists that must agree step by step; i is
    // the place in the first.
    const std::span<const sLogStoredField> fields = tLogStored<R>::kFields;
    R record{};
    std::size_t i = 0;
    std::size_t bound = 0;
    std::size_t after = 0; // the list's own fields come in list order
    VisitLogFields(record, [&](eLogRole role, auto walked) {
        const FieldSpan span{role,
                             static_cast<std::uint32_t>(walked.Address() - reinterpret_cast<unsigned char*>(&record)),
                             static_cast<std::uint32_t>(sizeof(typename decltype(walked)::Type))};
        SCOPED_TRACE(testing::Message() << (entry ? "entry" : "record") << " field " << i);
        // Guards the index below. A failed ASSERT leaves only this call of the lambda, and the
        // walk goes on with the next field.
        ASSERT_LT(i, fields.size());
        const sLogStoredField& field = fields[i++];
        EXPECT_EQ(field.role, span.role);
        EXPECT_EQ(field.offset, span.offset);
        EXPECT_EQ(field.size, span.size);
        EXPECT_NE(field.store, eLogStore::UNSTORED);
        std::vector<std::size_t> places = ParametersOn(request, span, entry);
        if (field.store == eLogStore::LABEL)
        {
            // A label's parameter points at its text in the scratch buffer, not at the code byte,
            // so it is found by slot: the third label of a record lies at 2 * LOG_LABEL_SLOT.
            places.clear();
            for (std::size_t k = 0; k < request.params.size(); ++k)
                if ((request.params[k].flags & SQL_FIELD_SCRATCH) && request.params[k].offset == labels * LOG_LABEL_SLOT)
                    places.push_back(k);
            EXPECT_EQ(places.size(), 1u);
            ++labels;
        }
        else if (field.store == eLogStore::SKIP)
            EXPECT_TRUE(places.empty());
        else
        {
            // The parameters must lie end to end from the field's first byte. Two of 8 bytes on a
            // 16-byte field at offset 32 must start at 32 and 40, and leave the end at 48; a gap
            // or an overlap breaks the chain.
            std::uint32_t at = span.offset;
            for (const std::size_t k : places)
            {
                EXPECT_EQ(request.params[k].offset, at);
                at += request.params[k].Size();
            }
            EXPECT_EQ(at - span.offset, field.store == eLogStore::LOW_BYTE ? 1u : span.size);
        }
        // Late fields and the HOST field may be bound out of list order. For the others, a field
        // at places 3 and 4 requires the next one to start at 5 or later.
        if (!places.empty() && !field.late && field.role != eLogRole::HOST)
        {
            EXPECT_GE(places.front(), after);
            after = places.back() + 1;
        }
        bound += places.size();
    });
    // Catches stored fields left over after the walk, which the check inside the lambda can't see.
    EXPECT_EQ(i, fields.size());
    return bound;
}
} // namespace

TEST(LogBinding, EveryStoredKindBindsEachFieldOfItsRecordInOrder)
{
    for (const std::uint8_t kind : LOG_KINDS)
    {
        SCOPED_TRACE(int(kind));
        WithLogKind(kind, [&](auto traits) {
            using Kind = decltype(traits);
            using Record = typename Kind::Record;
            using Entry = typename Kind::EntryType;
            // A kind without a job has no procedure call, so all its record's fields must be
            // declared UNSTORED. The return ends the lambda for this kind only.
            const sLogJob* job = FindLogJobOfKind(kind);
            if (job == nullptr)
            {
                for (const sLogStoredField& field : tLogStored<Record>::kFields)
                    EXPECT_EQ(field.store, eLogStore::UNSTORED);
                return;
            }
            const SQLRequest* request = LogCatalogue().Find(job->job);
            ASSERT_NE(request, nullptr);
            std::uint32_t labels = 0;
            std::size_t bound = CheckFields<Record>(*request, false, labels);
            std::uint32_t entryLabels = 0;
            bound += CheckFields<Entry>(*request, true, entryLabels);
            // The scratch size checked below counts the record's labels alone, so entries may not
            // have any.
            EXPECT_EQ(entryLabels, 0u);
            // The long text starts right behind the fixed record and belongs to none of its
            // fields, so it is counted here.
            for (const SQLField& p : request->params)
                if (p.type == SQL_FIELD_LONG_TEXT)
                {
                    EXPECT_EQ(p.offset, sizeof(Record));
                    ++bound;
                }
            // The counts of fields and long texts add up to the parameter list only if no
            // parameter is left unclaimed.
            EXPECT_EQ(bound, request->params.size()) << "a parameter that no field accounts for";
            EXPECT_EQ(request->params.size(), LogParameterCount<Kind>());
            EXPECT_EQ(request->entries.entrySize, Kind::kTail == eLogTail::ENTRIES ? sizeof(Entry) : 0u);
            EXPECT_EQ(request->entries.firstEntry, Kind::kTail == eLogTail::ENTRIES ? sizeof(Record) : 0u);

            // Each label slot holds the text of its field's code byte.
            EXPECT_EQ(request->scratch.size, labels * LOG_LABEL_SLOT);
            if (labels == 0)
                return;
            const std::string sample = cLogRecordWriter::Sample(kind, 3);
            std::string scratch(request->scratch.size, '\0');
            request->scratch.fill(sample.data(), static_cast<std::uint32_t>(sample.size()), scratch.data());
            // Slots are numbered by label fields alone, in list order, so the counter moves only
            // when a label is met. The code goes through uint8_t because char may be signed, and a
            // code of 200 would otherwise turn negative.
            std::uint32_t slot = 0;
            for (const sLogStoredField& field : tLogStored<Record>::kFields)
                if (field.store == eLogStore::LABEL)
                {
                    EXPECT_STREQ(scratch.data() + LOG_LABEL_SLOT * slot++,
                                 field.label(static_cast<std::uint8_t>(sample[field.offset])));
                }
        });
    }
}
