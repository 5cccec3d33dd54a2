/*
 * Turns a reached level into the message and item entries of one mail post, using a fixed table
 * with one row per rewarded level. FillLevelUpMail empties the record, copies the row's entries
 * through Append, puts an item chosen by job into the first entry at level 10, and adds a
 * job-change entry last. The record's level and job must be set before the call.
 */
#include "GameSrv/player/LevelUpMail.h"

#include <array>

namespace
{
struct MailEntry
{
    std::int8_t type;
    std::int8_t message;
    std::int32_t item1;
    std::int32_t count1;
    std::int32_t item2;
    std::int32_t count2;
};

struct LevelMails
{
    std::uint8_t level;
    std::uint8_t count;
    std::array<MailEntry, 3> entries;
};

constexpr std::int8_t MSG = LEVELUP_ENTRY_MESSAGE;
constexpr std::int8_t ITEM = LEVELUP_ENTRY_ITEM;
// Level 10's first entry carries the item of the base job (below).
constexpr std::uint8_t JOB_ITEM_LEVEL = 10;

// The second number is how many entries are sent; the unused ones stay zeroed and are skipped, so
// it must grow with the row.
constexpr LevelMails LEVEL_MAILS[] = {
    {2, 1, {{{MSG, 2, 0, 0, 0, 0}}}},
    {5, 1, {{{MSG, 3, 0, 0, 0, 0}}}},
    {JOB_ITEM_LEVEL, 2, {{{ITEM, 4, 0, 0, 0, 0}, {MSG, 5, 0, 0, 0, 0}}}},
    {15, 2, {{{ITEM, 6, 1200044, 1, 0, 0}, {ITEM, 7, 1200045, 3, 0, 0}}}},
    {20, 2, {{{ITEM, 8, 1200052, 1, 0, 0}, {ITEM, 9, 889011, 1, 0, 0}}}},
    {25, 3, {{{ITEM, 10, 1200046, 3, 0, 0}, {MSG, 11, 0, 0, 0, 0}, {ITEM, 12, 809001, 80, 0, 0}}}},
    {30, 2, {{{ITEM, 13, 1200047, 3, 0, 0}, {MSG, 15, 0, 0, 0, 0}}}},
    {35, 1, {{{ITEM, 16, 1200048, 5, 0, 0}}}},
    {40, 1, {{{ITEM, 17, 1200049, 5, 0, 0}}}},
    {45, 1, {{{ITEM, 18, 1200050, 5, 0, 0}}}},
    {50, 2, {{{ITEM, 19, 1200051, 5, 0, 0}, {ITEM, 20, 809001, 80, 809001, 80}}}},
    {55, 1, {{{MSG, 0, 0, 0, 0, 0}}}},
};

// The level-10 item of a base job; 0 (no item) for any other job.
std::int32_t JobItem(std::int32_t job)
{
    switch (job)
    {
    case 1000:
    case 5000: return 1200061;
    case 3000:
    case 6000: return 1200062;
    case 2000:
    case 4000: return 1200063;
    default: return 0;
    }
}

// Does not check for room: a row gives at most three entries and a job change one more, so
// record.entries must hold four.
void Append(sEventLevelUpPostRecord& record, const MailEntry& mail)
{
    LevelUpMailEntry& entry = record.entries[record.count++];
    entry = LevelUpMailEntry{};
    entry.kind = mail.type;
    entry.message = mail.message;
    entry.item1 = mail.item1;
    entry.count1 = mail.count1;
    entry.item2 = mail.item2;
    entry.count2 = mail.count2;
}
} // namespace

std::uint32_t FillLevelUpMail(sEventLevelUpPostRecord& record, bool levelUp, std::uint32_t jobChange)
{
    record.count = 0;
    if (levelUp)
    {
        const auto level = static_cast<std::uint8_t>(record.level);
        const LevelMails* row = nullptr;
        for (const LevelMails& mails : LEVEL_MAILS)
            if (mails.level == level)
                row = &mails;
        if (row == nullptr)
            return 0;
        for (std::uint8_t i = 0; i < row->count; ++i)
            Append(record, row->entries[i]);
        // Relies on the item entry standing first in the level 10 row: job 3000 gets one 1200062,
        // while an unlisted job still sends message 4 with item 0.
        if (level == JOB_ITEM_LEVEL)
            if (const std::int32_t item = JobItem(record.job); item != 0)
            {
                record.entries[0].item1 = item;
                record.entries[0].count1 = 1;
            }
    }
    if (jobChange != 0)
    {
        Append(record, MailEntry{LEVELUP_ENTRY_JOB_CHANGE, 14, 0, 0, 0, 0});
        // Set after Append, which clears the whole entry first.
        record.entries[record.count - 1].jobChange = static_cast<std::int32_t>(jobChange);
    }
    return static_cast<std::uint32_t>(record.count);
}
