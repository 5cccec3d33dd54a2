/*
 * Loads portals, doors and map records from text tables and answers where a character lands on a
 * map. Load fills the tables in turn, and portals are linked to their targets once all rows are
 * in. A record with a linked target serves as a portal, one without as a start position, and the
 * queries rely on that split. Landing points are scattered at random within the record's range.
 * The records are owned by the maps here, so pointers handed out last until the next Clear or
 * Load.
 */
#include "GameSrv/data/StageScript.h"

#include <cmath>
#include <cstdlib>

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/HostedMaps.h"
#include "GameSrv/data/SkipColumns.h"
#include "GameSrv/data/TableReader.h"

namespace
{
constexpr uint32_t kMaxMapNumber = 999;

// Offsets a position at random within the range: (rand() mod r) added and (rand() mod r) taken off per axis,
// drawn x plus, x minus, y plus, y minus. Ranges below 1 (and beyond an int) give no spread.
void Spread(float range, float& x, float& y)
{
    // The range is cut to a whole number: 5.9 gives r = 5 and offsets from -4 to 4. The fallback
    // of 1 avoids a division by zero in the remainders and makes all four draws 0, leaving the
    // position as it was. A NaN range also ends up at 1.
    const int r = (range >= 1.0f && range < 2147483647.0f) ? static_cast<int>(range) : 1;
    // Separate statements fix the order of the draws, which a single expression would leave to the
    // compiler. Four numbers are drawn even without spread, so the rand() sequence advances
    // equally for each call.
    const int xPlus = std::rand() % r;
    const int xMinus = std::rand() % r;
    const int yPlus = std::rand() % r;
    const int yMinus = std::rand() % r;
    x = static_cast<float>(static_cast<double>(xPlus) + x - xMinus);
    y = static_cast<float>(static_cast<double>(yPlus) + y - yMinus);
}
} // namespace

cStageScript::cStageScript()
{
    RegisterInstance();
}

cStageScript::~cStageScript()
{
    Clear();
}

bool cStageScript::Load()
{
    // Frees the old records first, so callers must not keep record pointers across a reload.
    Clear();
    ClearLoadError();
    if (!LoadMapChangePos())
        return false;
    LoadDoorPosList();  // doors are optional: a broken list keeps what it read
    // Wipes the error of a failed door list, so that it is not taken for an error of the load as a
    // whole.
    ClearLoadError();
    return LoadMapData();
}

void cStageScript::Clear()
{
    mMapData.clear();
    mMapChangePos.clear();
    // The result lists point into the records freed here and would dangle if they were kept.
    mResultList.clear();
    mDoorResultList.clear();
    mDoorPos.clear();
}

bool cStageScript::LoadMapChangePos()
{
    return LoadRows(
        "./Script/resource/MapChangePos.txt", [this](cTableReader& reader) { return ReadMapChangePos(reader); });
}

bool cStageScript::ReadMapChangePos(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<MapChangePosRecord>();
        uint8_t map;  // only the low 8 bits of the column count
        if (!reader.Int(record->mId) || !reader.Token(record->mName) || !reader.Int(map) || !reader.Real(record->mX) ||
            !reader.Real(record->mY) || !reader.Real(record->mRange) || !reader.Int(record->mTargetId) ||
            !reader.Degrees(record->mDirection) || !reader.Int(record->mPortalType) || !reader.Real(record->mValue))
            return false;
        record->mMapNumber = map;
        record->mTargetInfo = nullptr;
        // Copied before the move, because record is null once the map has taken it and the message
        // still needs the number.
        const uint32_t id = record->mId;
        if (!mMapChangePos.try_emplace(id, std::move(record)).second)
            return reader.Fail("entry %u repeated", id);
    }
    // Links in a second pass because a target may stand below its portal in the file. The raw
    // pointers stay valid when the map grows, since the records live on the heap behind
    // unique_ptr.
    for (auto& [id, record] : mMapChangePos)
    {
        auto target = mMapChangePos.find(record->mTargetId);
        // An unknown target is no error: the null mTargetInfo is what makes the record a start
        // position for GetStartPosList and GetNearestStartPos.
        if (target == mMapChangePos.end())
            continue;
        record->mTargetInfo = target->second.get();
        if (record->mPortalType == 0 && record->mMapNumber != target->second->mMapNumber)
            return reader.Fail("portal %u of type 0 leads from map %u to map %u", id, record->mMapNumber,
                               target->second->mMapNumber);
    }
    return true;
}

bool cStageScript::LoadDoorPosList()
{
    return LoadRows(
        "./Script/Resource/doorposlist.txt", [this](cTableReader& reader) { return ReadDoorPosList(reader); });
}

bool cStageScript::ReadDoorPosList(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<DoorPosRecord>();
        uint8_t flag;
        float corners[8];
        // Reads columns 1 to 8 and drops column 9, which leaves the eight corner numbers in
        // columns 10 to 17.
        if (!reader.Int(record->mId) || !reader.Int(record->mMapNumber) || !reader.FlagOne(flag) ||
            !reader.Token(record->mName) || !reader.Real(record->mX) || !reader.Real(record->mY) ||
            !reader.Real(record->mValue) || !reader.Degrees(record->mDirection) || !SkipColumns(reader, 1))
            return false;
        for (float& corner : corners)
        {
            if (!reader.Real(corner))
                return false;
        }
        record->mFlag = flag != 0;
        // Corner 1 comes last in the row (columns 16 and 17), corners 2 to 4 first.
        record->mArea[0] = {corners[6], corners[7]};
        record->mArea[1] = {corners[0], corners[1]};
        record->mArea[2] = {corners[2], corners[3]};
        record->mArea[3] = {corners[4], corners[5]};
        const uint32_t id = record->mId;
        if (!mDoorPos.try_emplace(id, std::move(record)).second)
            return reader.Fail("door %u repeated", id);
    }
    return true;
}

bool cStageScript::LoadMapData()
{
    return LoadRows("./Script/Resource/MapData.txt", [this](cTableReader& reader) { return ReadMapData(reader); });
}

bool cStageScript::ReadMapData(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<MapDataRecord>();
        uint8_t fieldPvP;
        if (!reader.Int(record->mMapNumber) || !reader.Int(record->folderIdx))
            return false;
        const uint32_t map = record->mMapNumber;
        if (map > kMaxMapNumber)
            return reader.Fail("map %u above %u", map, kMaxMapNumber);
        auto& subMaps = mMapData[map];
        // One earlier row is enough to compare with, because each row passed this test on its way
        // in. If the first row of map 5 names folder 2, a later row of map 5 with folder 3 fails.
        if (!subMaps.empty() && subMaps.begin()->second->folderIdx != record->folderIdx)
            return reader.Fail("map %u with a second folder %u", map, record->folderIdx);
        if (!SkipColumns(reader, 4) || !reader.Int(record->mSubIndex))
            return false;
        // Maps 1 to kFieldServerMapCount may have sub index 0 alone; map 0 and the higher numbers
        // may have others.
        if (map >= 1 && map <= kFieldServerMapCount && record->mSubIndex != 0)
            return reader.Fail("field map %u with sub index %u", map, record->mSubIndex);
        if (!reader.Int(record->mLowestLevel) || !reader.Int(record->mValue9) || !reader.Int(record->mValue10) ||
            !reader.Int(record->mValue11) || !reader.FlagOne(fieldPvP) || !reader.Real(record->mMoneyDropFactor))
            return false;
        record->mFieldPvP = fieldPvP != 0;
        const uint8_t sub = record->mSubIndex;
        if (!subMaps.try_emplace(sub, std::move(record)).second)
            return reader.Fail("map %u sub index %u repeated", map, sub);
    }
    return true;
}

const MapDataRecord* cStageScript::GetMapData(uint32_t mapNumber, uint32_t subIndex) const
{
    const auto* subMaps = FindRecord(mMapData, mapNumber);
    // Callers should pass a sub index from 0 to 255: the key is 8 bits wide, so 256 would look up
    // sub index 0.
    return subMaps != nullptr ? FindOwnedRecord(*subMaps, static_cast<uint8_t>(subIndex)) : nullptr;
}

const MapChangePosRecord* cStageScript::FindMapChangePos(uint32_t id) const
{
    return FindOwnedRecord(mMapChangePos, id);
}

const DoorPosRecord* cStageScript::GetDoorPos(uint32_t id) const
{
    return FindOwnedRecord(mDoorPos, id);
}

// Refills the list that GetStartPosList also uses, so a caller needing both must copy the first.
// The order follows the hash map, not the file.
const std::vector<const MapChangePosRecord*>& cStageScript::GetPortalList(uint32_t mapNumber)
{
    mResultList.clear();
    for (const auto& [id, record] : mMapChangePos)
    {
        if (record->mMapNumber == mapNumber && record->mTargetInfo != nullptr)
            mResultList.push_back(record.get());
    }
    return mResultList;
}

const std::vector<const MapChangePosRecord*>& cStageScript::GetStartPosList(uint32_t mapNumber)
{
    mResultList.clear();
    for (const auto& [id, record] : mMapChangePos)
    {
        if (record->mMapNumber == mapNumber && record->mTargetInfo == nullptr)
            mResultList.push_back(record.get());
    }
    return mResultList;
}

const std::vector<const DoorPosRecord*>& cStageScript::GetDoorPosList(uint32_t mapNumber)
{
    // Doors have a list of their own, so this query leaves a portal or start position list intact.
    mDoorResultList.clear();
    for (const auto& [id, record] : mDoorPos)
    {
        if (record->mMapNumber == mapNumber)
            mDoorResultList.push_back(record.get());
    }
    return mDoorResultList;
}

// An unknown id gives a zeroed position, which callers recognise by map 0.
MapPosition cStageScript::GetMapChangePos(uint32_t id) const
{
    const MapChangePosRecord* record = FindMapChangePos(id);
    if (record == nullptr)
        return {};
    MapPosition pos{record->mMapNumber, record->mX, record->mY, record->mDirection};
    Spread(record->mRange, pos.mX, pos.mY);
    return pos;
}

// On false, x and y are left untouched; on true they hold the spread position of the record
// itself, not of its target.
bool cStageScript::CalcTargetMapPos(uint32_t id, float* x, float* y) const
{
    const MapChangePosRecord* record = FindMapChangePos(id);
    if (record == nullptr || x == nullptr || y == nullptr)
        return false;
    *x = record->mX;
    *y = record->mY;
    Spread(record->mRange, *x, *y);
    return true;
}

StagePoint cStageScript::GetNearestStartPos(uint32_t mapNumber, float x, float y) const
{
    // With no start position on the map, the caller gets its own point back, without spread.
    StagePoint answer{x, y};
    const MapChangePosRecord* nearest = nullptr;
    uint32_t best = 4294967295u;
    for (const auto& [id, record] : mMapChangePos)
    {
        if (record->mMapNumber != mapNumber || record->mTargetInfo != nullptr)
            continue;
        const float dx = x - record->mX;
        const float dy = y - record->mY;
        // Distances are compared as whole numbers, so 10.2 and 10.9 tie at 10. The strict
        // comparison then keeps whichever record the hash map yielded first.
        const uint32_t distance = static_cast<uint32_t>(std::sqrt(dx * dx + dy * dy));
        if (distance < best)
        {
            best = distance;
            nearest = record.get();
        }
    }
    if (nearest != nullptr)
    {
        answer = {nearest->mX, nearest->mY};
        Spread(nearest->mRange, answer.x, answer.y);
    }
    return answer;
}

MapPosition cStageScript::GetPortalDestination(float x, float y, uint32_t mapNumber, float tolerance,
                                               uint32_t portalId) const
{
    const MapChangePosRecord* portal = FindMapChangePos(portalId);
    if (portal == nullptr || portal->mMapNumber != mapNumber || portal->mPortalType == 0)
        return {};
    // With range 50 and tolerance 20 the reach is 370. A character 300 and 200 away on the axes
    // passes, as 130000 is below 136900; comparing squares saves the root.
    const float reach = portal->mRange + tolerance + 300.0f;
    const float dx = x - portal->mX;
    const float dy = y - portal->mY;
    if (dx * dx + dy * dy > reach * reach || portal->mTargetInfo == nullptr)
        return {};
    const MapChangePosRecord* target = portal->mTargetInfo;
    MapPosition pos{target->mMapNumber, target->mX, target->mY, target->mDirection};
    // The spread uses the range of the target, while the reach test above used that of the portal.
    Spread(target->mRange, pos.mX, pos.mY);
    return pos;
}

bool cStageScript::IsSegmentTouchingArea(const StagePoint* area, float x1, float y1, float x2, float y2) const
{
    // Catches a segment lying wholly inside the area, which crosses no side. The side tests below
    // then catch one that passes through with both ends outside. area must point to four corners.
    if (!IsPointOutsidePolygon(area, 4, x1, y1) || !IsPointOutsidePolygon(area, 4, x2, y2))
        return true;
    const StagePoint& c1 = area[0];
    const StagePoint& c2 = area[1];
    const StagePoint& c3 = area[2];
    const StagePoint& c4 = area[3];
    // The four tests cover each side once, provided the corners are stored in order around the
    // area, as ReadDoorPosList arranges them from corner 1 to 4.
    return IsSegmentCrossing(x1, y1, x2, y2, c4.x, c4.y, c3.x, c3.y) ||
           IsSegmentCrossing(x1, y1, x2, y2, c1.x, c1.y, c2.x, c2.y) ||
           IsSegmentCrossing(x1, y1, x2, y2, c2.x, c2.y, c3.x, c3.y) ||
           IsSegmentCrossing(x1, y1, x2, y2, c1.x, c1.y, c4.x, c4.y);
}
