/*
 * Fills the vehicle map from the rows of a text file and answers lookups by id. Load passes the
 * reader to Read, which stores one record per row until the end of the file or the first bad row.
 * Release has to come before a second Load, since ids still in the map count as repeated.
 */
#include "GameSrv/data/VehicleScript.h"

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/TableReader.h"

cVehicleScript::cVehicleScript()
{
    ReplaceInstance();
}

cVehicleScript::~cVehicleScript() = default;

bool cVehicleScript::Load()
{
    ClearLoadError();
    return LoadRows("./Script/Resource/vehiclelist.txt", [this](cTableReader& reader) { return Read(reader); });
}

bool cVehicleScript::Read(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<VehicleRecord>();
        if (!reader.Int(record->mId) || !reader.Real(record->mSpeed) || !reader.Token(record->mName) ||
            !reader.Token(record->mSecondText))
            return false;
        for (uint32_t& value : record->mValues)
        {
            if (!reader.Int(value))
                return false;
        }
        // Copied out first, because the record is handed to the map below while the error text
        // still needs the id.
        const uint32_t id = record->mId;
        if (!mVehicles.try_emplace(id, std::move(record)).second)
            return reader.Fail("vehicle %u repeated", id);
    }
    return true;
}

void cVehicleScript::Release()
{
    mVehicles.clear();
}

const VehicleRecord* cVehicleScript::Find(uint32_t id) const
{
    return FindOwnedRecord(mVehicles, id);
}
