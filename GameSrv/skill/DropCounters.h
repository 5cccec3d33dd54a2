#pragma once
// Drop counters: per monster kind, the kills, the money drops and the items dropped or held back, reported
// periodically as drop log entries and reset as they are reported.
#include <cstdint>
#include <map>
#include <vector>

#include "GameSrv/skill/DropWindows.h"
#include "common/log/LogRecords.h"

struct DropCounter
{
    std::uint32_t mMonsterIdx = 0;
    std::uint32_t mKills = 0;
    std::uint32_t mMoneyDrops = 0;
    DropItemCountMap mDropped;
    DropItemCountMap mHeldBack;
};

class cDropCounters
{
public:
    static constexpr std::uint32_t REPORT_PERIOD = 600000;   // ms
    static constexpr std::uint32_t RESUME_PERIOD = 60000;    // ms, after a pass cut short
    static constexpr std::uint32_t PASS_ENTRIES = 400;       // a pass stops after the counter that reaches it
    static constexpr std::uint32_t SCRATCH_BYTES = 40000;    // the report record's room
    static constexpr std::uint32_t FINAL_ENTRIES = 3109;     // the shutdown report's room

    // A repeated monster keeps its first counter.
    void Create(std::uint32_t monsterIdx);
    void Clear() { mCounters.clear(); }
    const DropCounter* Find(std::uint32_t monsterIdx) const;

    // Counting for a monster without a counter does nothing.
    void CountKill(std::uint32_t monsterIdx);
    void CountMoney(std::uint32_t monsterIdx);
    void CountDropped(std::uint32_t monsterIdx, std::uint32_t item, std::uint32_t count);
    void CountHeldBack(std::uint32_t monsterIdx, const DropItemCountMap& heldBack);

    // The periodic pass at game time `now`: nothing before the next report time; otherwise the entries of the
    // counters with kills, reset as they are written. The pass stops after a counter that brings it to 400
    // entries, or before an entry that would pass the scratch room (the counter keeps the rest); either way the
    // next pass follows 60,000 ms later.
    std::vector<LogDropItemEntry> ReportPass(std::uint32_t now);
    // Every counter with kills, at most FINAL_ENTRIES entries; the counters are freed.
    std::vector<LogDropItemEntry> FinalReport();
    std::uint32_t GetNextReport() const { return mNextReport; }

private:
    DropCounter* FindCounter(std::uint32_t monsterIdx);
    // Writes the counter's entries while `room` allows one more; false when it ran out of room first.
    bool WriteCounter(DropCounter& counter, std::vector<LogDropItemEntry>& out, std::size_t room);

    std::map<std::uint32_t, DropCounter> mCounters;
    std::uint32_t mNextReport = REPORT_PERIOD;
};
