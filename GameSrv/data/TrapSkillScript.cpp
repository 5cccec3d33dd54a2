/*
 * Loads the trap table into owned records keyed by trap id, nine columns to a row, and hands them
 * out by id until Release destroys them.
 */
#include "GameSrv/data/TrapSkillScript.h"

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/TableReader.h"

cTrapSkillScript::cTrapSkillScript()
{
    RegisterInstance();
}

cTrapSkillScript::~cTrapSkillScript() = default;

bool cTrapSkillScript::Load()
{
    ClearLoadError();
    return LoadRows("./Script/Resource/SkillList_Trap.txt", [this](cTableReader& reader) { return Read(reader); });
}

bool cTrapSkillScript::Read(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<TrapSkillRecord>();
        int32_t bound;
        // The name is one token, so a blank inside it would shift the columns after it.
        if (!reader.Int(record->mId) || !reader.Int(record->mInfluenceId) || !reader.Token(record->mName) ||
            !reader.Int(bound) || !reader.Int(record->mLifetime) || !reader.Int(record->mActionDelay) ||
            !reader.Int(record->mLeashRange) || !reader.Int(record->mAreaLength) || !reader.Int(record->mAreaWidth))
            return false;
        // The column is inverted: 0 gives true, and another number gives false.
        record->mOwnerBound = bound == 0;
        // Copied out so that the key and the message do not depend on a record whose ownership is
        // being passed on.
        const uint32_t id = record->mId;
        if (!mTraps.try_emplace(id, std::move(record)).second)
            return reader.Fail("trap %u repeated", id);
    }
    return true;
}

void cTrapSkillScript::Release()
{
    mTraps.clear();
}

const TrapSkillRecord* cTrapSkillScript::Find(uint32_t id) const
{
    return FindOwnedRecord(mTraps, id);
}
