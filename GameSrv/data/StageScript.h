#pragma once
// The world's maps for the server: map list, portals and arrival points, doors with their areas, and where a
// character arrives through each.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"
#include "GameSrv/data/Geometry.h"

class cTableReader;

struct MapDataRecord
{
    uint32_t mMapNumber;
    uint32_t folderIdx;     // navigation folder of the map
    uint8_t mSubIndex;
    uint8_t mLowestLevel;   // below it a field-PvP map refuses a portal entry
    uint8_t mValue9;
    uint8_t mValue10;
    uint32_t mValue11;
    bool mFieldPvP;
    float mMoneyDropFactor;
};

struct MapChangePosRecord
{
    uint32_t mId;
    std::string mName;
    uint16_t mMapNumber;
    float mX;
    float mY;
    float mRange;           // spread radius and trigger radius
    uint32_t mTargetId;
    float mDirection;       // radians
    float mValue;
    uint32_t mPortalType;   // 0: a point inside one map
    const MapChangePosRecord* mTargetInfo;  // none: an arrival point
};

struct DoorPosRecord
{
    uint32_t mId;
    uint16_t mMapNumber;
    bool mFlag;
    std::string mName;
    float mX;
    float mY;
    float mValue;
    float mDirection;       // radians
    StagePoint mArea[4];
};

// Where a character lands: map 0 when there is no such place.
struct MapPosition
{
    uint16_t mMap;
    float mX;
    float mY;
    float mDirection;
};

class cStageScript : public cScriptError, public tSingleInstance<cStageScript>
{
public:
    cStageScript();
    virtual ~cStageScript();
    cStageScript(const cStageScript&) = delete;
    cStageScript& operator=(const cStageScript&) = delete;

    bool Load();
    void Clear();

    const MapDataRecord* GetMapData(uint32_t mapNumber, uint32_t subIndex) const;
    const MapChangePosRecord* FindMapChangePos(uint32_t id) const;
    const DoorPosRecord* GetDoorPos(uint32_t id) const;
    const std::unordered_map<uint32_t, std::unique_ptr<MapChangePosRecord>>& GetMapChangePosMap() const
    {
        return mMapChangePos;
    }

    // The list queries share one result list, valid until the next list query.
    const std::vector<const MapChangePosRecord*>& GetPortalList(uint32_t mapNumber);
    const std::vector<const MapChangePosRecord*>& GetStartPosList(uint32_t mapNumber);
    const std::vector<const DoorPosRecord*>& GetDoorPosList(uint32_t mapNumber);

    MapPosition GetMapChangePos(uint32_t id) const;
    bool CalcTargetMapPos(uint32_t id, float* x, float* y) const;
    StagePoint GetNearestStartPos(uint32_t mapNumber, float x, float y) const;
    MapPosition GetPortalDestination(float x, float y, uint32_t mapNumber, float tolerance, uint32_t portalId) const;

    bool IsSegmentTouchingArea(const StagePoint* area, float x1, float y1, float x2, float y2) const;

private:
    bool LoadMapChangePos();
    bool LoadDoorPosList();
    bool LoadMapData();
    bool ReadMapChangePos(cTableReader& reader);
    bool ReadDoorPosList(cTableReader& reader);
    bool ReadMapData(cTableReader& reader);

    std::unordered_map<uint32_t, std::unordered_map<uint8_t, std::unique_ptr<MapDataRecord>>> mMapData;
    std::unordered_map<uint32_t, std::unique_ptr<MapChangePosRecord>> mMapChangePos;
    std::vector<const MapChangePosRecord*> mResultList;
    std::vector<const DoorPosRecord*> mDoorResultList;
    std::unordered_map<uint32_t, std::unique_ptr<DoorPosRecord>> mDoorPos;
};

#define STAGESCRIPT cStageScript::GetInstance()
