/*
 * Declares the vehicle table, which owns its records by id and lends them out as const pointers.
 */
#pragma once
// Mounts: the move speed while mounted and their texts.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;

struct VehicleRecord
{
    uint32_t mId;
    float mSpeed;  // the rider's move speed while mounted
    std::string mName;
    std::string mSecondText;
    uint32_t mValues[4];
};

class cVehicleScript : public cScriptError, public tSingleInstance<cVehicleScript>
{
public:
    cVehicleScript();
    ~cVehicleScript();
    cVehicleScript(const cVehicleScript&) = delete;
    cVehicleScript& operator=(const cVehicleScript&) = delete;

    bool Load();
    void Release();

    // The record stays owned by the map, so the pointer is good only until Release or the end of
    // this object.
    const VehicleRecord* Find(uint32_t id) const;
    size_t GetCount() const { return mVehicles.size(); }

private:
    bool Read(cTableReader& reader);

    // The key repeats mId of the record.
    std::unordered_map<uint32_t, std::unique_ptr<VehicleRecord>> mVehicles;
};

#define VEHICLESCRIPT cVehicleScript::GetInstance()
