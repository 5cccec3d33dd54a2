#pragma once
// The influence table's columns by the names the influence code reads them under. The table loader keeps the
// columns in file order with plain names; only the influence code gives them meaning, so it reads them here.
#include <array>
#include <cstdint>

#include "GameSrv/data/SkillScript.h"

// One status-plus entry: its kind, the tick interval of an over-time effect (entries 1 and 2 only) and its value.
struct InfluenceStatusEntry
{
    std::uint16_t kind;
    std::uint32_t interval;
    std::int32_t value;
};

inline std::array<InfluenceStatusEntry, 3> InfluenceEntries(const sInfluenceInfo& s)
{
    return {InfluenceStatusEntry{s.mCodeJ, s.mValue19, s.mValueK}, InfluenceStatusEntry{s.mCodeL, s.mValue22, s.mValueM},
            InfluenceStatusEntry{s.mCodeN, 0, static_cast<std::int32_t>(s.mValue25)}};
}

// Whether one of the three entries carries the status code.
inline bool InfluenceHasCode(const sInfluenceInfo& s, std::uint16_t code)
{
    for (const InfluenceStatusEntry& e : InfluenceEntries(s))
        if (e.kind == code)
            return true;
    return false;
}

enum eINFLUENCEKIND : std::uint8_t
{
    eINFKIND_BUFF = 1,
    eINFKIND_DEBUFF = 2,
    eINFKIND_PAID = 11,
    eINFKIND_FIXED = 12, // never saved; a premium influence
    eINFKIND_TIMEEVENT = 13,
};

inline constexpr std::uint32_t INFLUENCE_ENDLESS = 0xFFFFFFFFu;

// Over-time damage: 1 and 2 physical, 3 magic; on a switch 11 to 14 choose the upkeep.
inline std::uint8_t InfluenceDotType(const sInfluenceInfo& s) { return s.mFlagF; }
inline std::uint32_t InfluenceUpkeep(const sInfluenceInfo& s) { return s.mValue8; }
inline std::uint32_t InfluenceDispelGroup(const sInfluenceInfo& s) { return s.mValue9; }
// 0 to 3; 1 keeps the influence on a dead bearer, 3 ends it at death.
inline std::uint8_t InfluenceDieRule(const sInfluenceInfo& s) { return s.mValue10; }
inline std::uint32_t InfluenceReplaceGroup(const sInfluenceInfo& s) { return s.mValue11; }
inline std::uint32_t InfluenceLevel(const sInfluenceInfo& s) { return s.mValueG; }
inline std::uint32_t InfluenceOverlapId(const sInfluenceInfo& s) { return s.mGroup; }
inline std::uint32_t InfluenceOverlapKey(const sInfluenceInfo& s) { return s.mValue14; }
// 1: the influence ends at a calendar time.
inline bool InfluenceRealTime(const sInfluenceInfo& s) { return s.mFlagH == 1; }
// Milliseconds; INFLUENCE_ENDLESS for none.
inline std::uint32_t InfluenceDuration(const sInfluenceInfo& s) { return static_cast<std::uint32_t>(s.mValueI); }
inline std::uint8_t InfluenceSuccessRate(const sInfluenceInfo& s) { return s.mValue17; }
