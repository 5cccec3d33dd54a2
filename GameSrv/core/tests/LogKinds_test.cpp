// Every log kind of the one list: the world server's writer, the sample writer and the collector's declaration agree
// on its layout, field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/core/tests/WorldLinkKit.h"
#include "LogDemon/LogJobTable.h"
#include "LogDemon/LogRecordView.h"
#include "common/log/LogFields.h"
#include "tools/logwriter/LogRecordWriter.h"

namespace
{
// Builds a sample record for each log kind, has the world server's writer send the same field
// values, and compares the two byte for byte, so a field that moved or changed size in one of them
// shows up. Spans supplies the place and role of each field, which lets the fields the writer
// fills itself be checked apart from the rest. The written record is then read with the
// collector's job table and record view. A second test sends more entries than one datagram holds.
constexpr std::uint32_t SEED = 7;

// Where a record's fields lie, with their roles.
struct FieldSpan
{
    eLogRole role;
    std::size_t offset;
    std::size_t size;
};

// A record's field as the writer's callers give it: a text slot as its text, any other field as its value.
template <class Field> auto Argument(tLogField<Field> field)
{
    if constexpr (tLogField<Field>::kText)
        return static_cast<const char*>(field.Text());
    else
        return field.Get();
}

template <class Record> std::vector<FieldSpan> Spans()
{
    Record record{};
    std::vector<FieldSpan> spans;
    VisitLogFields(record, [&](eLogRole role, auto field) {
        // The offset is the field's real address less the record's start, so it follows the
        // compiled layout; the record's contents don't matter.
        spans.push_back({role, static_cast<std::size_t>(field.Address() - reinterpret_cast<unsigned char*>(&record)),
                         sizeof(typename decltype(field)::Type)});
    });
    return spans;
}

using LogKinds = WorldLogLink;
} // namespace

TEST_F(LogKinds, WriterSampleAndCollectorAgreeOnEveryKind)
{
    for (const std::uint8_t kind : LOG_KINDS)
    {
        SCOPED_TRACE(int(kind));
        WithLogKind(kind, [&](auto traits) {
            using Kind = decltype(traits);
            using Record = typename Kind::Record;
            const std::string sample = cLogRecordWriter::Sample(kind, SEED, "message", 2);
            // An ASSERT here leaves only the lambda, so the loop still goes on to the next kind.
            // It also keeps substr below from throwing on a short sample.
            ASSERT_GE(sample.size(), sizeof(Record));
            const std::string tail = sample.substr(sizeof(Record));
            // The tail follows from the Sample arguments: "message" is 7 bytes without a
            // terminator, and the last argument, 2, gives two entries. Kinds with neither must end
            // at the fixed record.
            const std::size_t tailSize = Kind::kTail == eLogTail::MESSAGE   ? 7
                                         : Kind::kTail == eLogTail::ENTRIES ? 2 * sizeof(typename Kind::EntryType)
                                                                            : 0;
            EXPECT_EQ(tail.size(), tailSize);

            // The writer, given the sample's own fields, sends the sample but for the fields it fills itself.
            Record fields;
            std::memcpy(&fields, sample.data(), sizeof(fields));
            std::apply(
                [&](auto... member) {
                    // kMembers lists the fields the caller supplies, in the order Write takes
                    // them; each handle reads its value out of `fields`.
                    EXPECT_TRUE(game.LogWriter().Write<Kind::kKind>(tail, Argument(member.In(fields))...));
                },
                tLogArguments<Record>::kMembers);
            const std::string written = NextRecord();
            ASSERT_EQ(written.size(), sample.size());
            std::string expected = sample;
            for (const FieldSpan& span : Spans<Record>())
            {
                const std::string_view field(written.data() + span.offset, span.size);
                switch (span.role)
                {
                case eLogRole::SERVER: EXPECT_EQ(cLinkPeer::Read<std::uint32_t>(std::string(field)), 4u); break;
                case eLogRole::CHANNEL: EXPECT_EQ(cLinkPeer::Read<std::uint32_t>(std::string(field)), 9u); break;
                // STREQ reads up to a terminator, so the text in the slot has to end with one.
                case eLogRole::HOST: EXPECT_STREQ(field.data(), "log-host"); break;
                case eLogRole::SERVICE: EXPECT_EQ(std::string(field.data()), SERVICE_NAME); break;
                // Fields of other roles keep the sample's bytes in `expected`, so the final
                // comparison covers them.
                default: continue;
                }
                expected.replace(span.offset, span.size, field);
            }
            // The time of writing can't be known beforehand, so it is copied from the written
            // record and its value goes unchecked.
            for (const FieldSpan& span : Spans<Record>())
                if (span.role == eLogRole::TIME)
                    expected.replace(span.offset, span.size, written, span.offset, span.size);
            EXPECT_EQ(written, expected);

            // The collector reads the same fixed part, message and entries.
            if (const sLogJob* job = FindLogJobOfKind(kind))
            {
                EXPECT_EQ(job->fixedLength, sizeof(Record));
            }
            else
            {
                // A kind may lack a collector job only if its number is above eLOG_KIND_POST.
                EXPECT_GT(kind, eLOG_KIND_POST);
            }
            const cLogRecordView view(written.data(), static_cast<std::uint32_t>(written.size()));
            if constexpr (Kind::kTail == eLogTail::MESSAGE)
            {
                EXPECT_EQ(view.Message(sizeof(Record)), "message");
            }
            if constexpr (Kind::kTail == eLogTail::ENTRIES)
            {
                EXPECT_EQ(view.EntryCount(static_cast<std::int32_t>(fields.count), sizeof(Record),
                                          sizeof(typename Kind::EntryType)),
                          2u);
            }
        });
    }
}

TEST_F(LogKinds, EntriesBeyondOneDatagramAreLeftOut)
{
    const std::vector<LogDropItemEntry> entries(2000, LogDropItemEntry{1, 2, 3, 4, 5, 1});
    ASSERT_TRUE(game.LogWriter().LogDropItemEvent(entries.data(), 2000));
    const std::string record = NextRecord();
    // The division rounds down, so an entry that would fit only in part is dropped whole.
    const std::size_t fitting = (MAX_LOG_PAYLOAD - sizeof(LogDropItemRecord)) / sizeof(LogDropItemEntry);
    ASSERT_EQ(record.size(), sizeof(LogDropItemRecord) + fitting * sizeof(LogDropItemEntry));
    // The count must be that of the entries sent, not the 2000 asked for, or a reader trusting it
    // would run past the record's end.
    EXPECT_EQ(cLinkPeer::Read<LogDropItemRecord>(record).count, static_cast<std::int32_t>(fitting));
}
