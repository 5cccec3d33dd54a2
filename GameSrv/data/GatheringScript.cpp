/*
 * Reads the gathering kinds and the regeneration groups of the maps from text tables, then serves
 * them by lookup. Each record is read whole into its own heap block and filed only afterwards, so
 * a cut or repeated one stops the load without entering a map. The lookups hand out plain
 * pointers, null when nothing is filed under the key, while the maps keep ownership.
 */
#include "GameSrv/data/GatheringScript.h"

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/TableReader.h"
#include "common/NumberParse.h"

namespace
{
constexpr uint32_t kMapNumberLimit = 1000;
} // namespace

cGatheringScript::cGatheringScript()
{
    RegisterInstance();
}

cGatheringScript::~cGatheringScript() = default;

bool cGatheringScript::Load()
{
    // Records of an earlier load are not emptied here, so loading again without Release() fails on
    // the first id already held.
    ClearLoadError();
    return LoadRows("./Script/Resource/GatheringList.txt", [this](cTableReader& reader) { return ReadList(reader); });
}

bool cGatheringScript::ReadList(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto r = std::make_unique<GatheringRecord>();
        uint8_t flag;
        // The chain runs in column order and stops at the first failure; moving a call would put
        // values into the wrong fields.
        if (!reader.Int(r->mId) || !reader.Int(r->mValue2) || !reader.Int(r->mValue3) || !reader.Token(r->mName) ||
            !reader.Int(r->mValue5) || !reader.Token(r->mSecondText) || !reader.Int(r->mValue7) ||
            !reader.Int(r->mRequiredItem) || !reader.FlagNonZero(flag) || !reader.Int(r->mRequiredInfluence) ||
            !reader.Int(r->mLowestLevel) || !reader.Int(r->mMakeSkillKind) || !reader.Int(r->mMakeSkillLevel) ||
            !reader.Int(r->mCompletionId) || !reader.Int(r->mAppliedSkill) || !reader.Int(r->mGatheringTime))
            return false;
        r->mFlag = flag != 0;
        const uint32_t id = r->mId;
        if (!mGatherings.try_emplace(id, std::move(r)).second)
            return reader.Fail("gathering %u repeated", id);
    }
    return true;
}

bool cGatheringScript::LoadRegen(uint32_t mapNumber, uint32_t groupNumber)
{
    // A map without a regeneration file has no gathering points.
    return LoadHostedMapRows(mRegen, mapNumber, groupNumber, "./script/resource/gatheringregen%d_%d.txt",
                             kQuotedRowSeparators, [this](cTableReader& reader, uint16_t map, GatheringRegenSet& set) {
                                 return ReadRegen(reader, map, set);
                             });
}

bool cGatheringScript::ReadRegen(cTableReader& reader, uint16_t mapNumber, GatheringRegenSet& set)
{
    if (mapNumber >= kMapNumberLimit)
        return reader.Fail("map number %u is %u or more", mapNumber, kMapNumberLimit);
    while (!reader.AtEnd())
    {
        auto group = std::make_unique<GatheringRegenGroup>();
        uint32_t groupId;
        if (!reader.Int(groupId) || !reader.Int(group->mDelay) || !reader.Int(group->mRandDelay))
            return false;
        // The map number keeps equal group ids of different maps apart within one set: map 12,
        // group 7 is filed under 12007.
        const uint32_t key = mapNumber * 1000u + groupId;
        if (set.count(key) != 0)
            return reader.Fail("group %u repeated", key);
        // Block passes in the first token of each row already read, so the id is converted from it
        // and four values remain.
        const bool pointsRead = reader.Block([&](const std::string& first) {
            auto point = std::make_unique<GatheringRegenPoint>();
            point->mGatheringId = static_cast<uint32_t>(StrToLong(first.c_str(), nullptr, 10));
            point->mMapNumber = mapNumber;
            if (!reader.Real(point->mX) || !reader.Real(point->mY) || !reader.Degrees(point->mDirection) ||
                !reader.Real(point->mValue))
                return false;
            group->mPoints.push_back(std::move(point));
            return true;
        });
        if (!pointsRead)
            return false;
        // A filed group therefore has at least one point to pick from.
        if (group->mPoints.empty())
            return reader.Fail("group %u without points", key);
        set.emplace(key, std::move(group));
    }
    return true;
}

void cGatheringScript::Release()
{
    // Pointers handed out earlier by the lookups dangle after this.
    mRegen.clear();
    mGatherings.clear();
}

const GatheringRecord* cGatheringScript::Find(uint32_t id) const
{
    return FindOwnedRecord(mGatherings, id);
}

const GatheringRegenSet* cGatheringScript::GetRegenSet(uint32_t groupNumber) const
{
    // Only the low eight bits choose the set: 257 finds the one filed under 1.
    return FindOwnedRecord(mRegen, static_cast<uint8_t>(groupNumber));
}

const GatheringRegenGroup* cGatheringScript::GetGatheringRegen(uint32_t groupNumber, uint32_t key) const
{
    const GatheringRegenSet* set = GetRegenSet(groupNumber);
    return set != nullptr ? FindOwnedRecord(*set, key) : nullptr;
}
