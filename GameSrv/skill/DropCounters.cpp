/*
 * Keeps one tally per monster kind and turns the tallies into log entries. Counting looks the
 * tally up by monster index and adds to it, so Create has to run for a monster before its kills
 * count. The timed pass and the shutdown report both walk the map in index order and hand each
 * tally with kills to WriteCounter, which appends entries and zeroes what it has written. That
 * zeroing lets a pass that was cut short resume later without writing the same item counts twice.
 */
#include "GameSrv/skill/DropCounters.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/FindRecord.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
constexpr std::uint8_t KIND_DROPPED = 0;
constexpr std::uint8_t KIND_HELD_BACK = 1;
} // namespace

void cDropCounters::Create(std::uint32_t monsterIdx)
{
    DropCounter counter;
    counter.mMonsterIdx = monsterIdx;
    mCounters.emplace(monsterIdx, counter);
}

const DropCounter* cDropCounters::Find(std::uint32_t monsterIdx) const
{
    return FindRecord(mCounters, monsterIdx);
}

DropCounter* cDropCounters::FindCounter(std::uint32_t monsterIdx)
{
    return FindRecord(mCounters, monsterIdx);
}

void cDropCounters::CountKill(std::uint32_t monsterIdx)
{
    if (DropCounter* counter = FindCounter(monsterIdx))
        ++counter->mKills;
}

void cDropCounters::CountMoney(std::uint32_t monsterIdx)
{
    if (DropCounter* counter = FindCounter(monsterIdx))
        ++counter->mMoneyDrops;
}

void cDropCounters::CountDropped(std::uint32_t monsterIdx, std::uint32_t item, std::uint32_t count)
{
    if (DropCounter* counter = FindCounter(monsterIdx))
        counter->mDropped[item] += count;
}

void cDropCounters::CountHeldBack(std::uint32_t monsterIdx, const DropItemCountMap& heldBack)
{
    if (DropCounter* counter = FindCounter(monsterIdx))
        for (const auto& [item, count] : heldBack)
            counter->mHeldBack[item] += count;
}

// Item counts are zeroed as their entries go out, but kills and money only at the end, so a
// counter cut short still has kills and is visited again. With room for one entry and two items
// waiting, the first is written and cleared and false is returned; the next pass writes the
// second, with the kill total as it stands by then.
bool cDropCounters::WriteCounter(DropCounter& counter, std::vector<LogDropItemEntry>& out, std::size_t room)
{
    const std::size_t first = out.size();
    auto entry = [&](std::uint32_t item, std::uint32_t count, std::uint8_t kind) {
        out.push_back(LogDropItemEntry{counter.mMonsterIdx, counter.mKills, counter.mMoneyDrops, item, count, kind});
    };
    for (auto* items : {&counter.mDropped, &counter.mHeldBack})
    {
        const std::uint8_t kind = items == &counter.mDropped ? KIND_DROPPED : KIND_HELD_BACK;
        for (auto& [item, count] : *items)
        {
            if (count == 0)
                continue;
            if (out.size() >= room)
                return false;
            entry(item, count, kind);
            count = 0;
        }
    }
    // A counter with kills but no items still needs one entry to carry its kills and money, so a
    // row with item 0 and count 0 is written.
    if (out.size() == first)
    {
        if (out.size() >= room)
            return false;
        entry(0, 0, KIND_DROPPED);
    }
    counter.mKills = 0;
    counter.mMoneyDrops = 0;
    return true;
}

std::vector<LogDropItemEntry> cDropCounters::ReportPass(std::uint32_t now)
{
    std::vector<LogDropItemEntry> entries;
    if (mNextReport > now)
        return entries;
    mNextReport = now + REPORT_PERIOD;
    const std::size_t room = SCRATCH_BYTES / sizeof(LogDropItemEntry);
    for (auto& [index, counter] : mCounters)
    {
        if (counter.mKills == 0)
            continue;
        // Reaching PASS_ENTRIES shortens the wait even when no other counter is left to report.
        if (!WriteCounter(counter, entries, room) || entries.size() >= PASS_ENTRIES)
        {
            mNextReport = now + RESUME_PERIOD;
            break;
        }
    }
    return entries;
}

std::vector<LogDropItemEntry> cDropCounters::FinalReport()
{
    std::vector<LogDropItemEntry> entries;
    for (auto& [index, counter] : mCounters)
    {
        if (counter.mKills == 0)
            continue;
        if (!WriteCounter(counter, entries, FINAL_ENTRIES))
        {
            cServerLog::WriteLog("cDrop::Release count[%zu] >= maxCnt[%u]", entries.size(), FINAL_ENTRIES);
            break;
        }
    }
    mCounters.clear();
    return entries;
}
