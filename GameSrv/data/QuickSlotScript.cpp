/*
 * Fills six default quick-slot blocks from a text table and hands them out by job code. Load gives
 * Read a table reader, and GetJobBlock returns pointers into the storage Read filled. Rows apply
 * in file order, so a later row for the same slot wins.
 */
#include "GameSrv/data/QuickSlotScript.h"

#include "GameSrv/data/SkipColumns.h"
#include "GameSrv/data/TableReader.h"

cQuickSlotScript::cQuickSlotScript()
{
    ReplaceInstance();
}

cQuickSlotScript::~cQuickSlotScript() = default;

bool cQuickSlotScript::Load()
{
    ClearLoadError();
    return LoadRows("./Script/Resource/Default_QuickSlot.txt", [this](cTableReader& reader) { return Read(reader); });
}

bool cQuickSlotScript::Read(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        int8_t job;
        uint32_t slot;
        int32_t kindColumn;
        uint32_t id;
        if (!reader.Int(job) || !reader.Int(slot) || !SkipColumns(reader, 1) || !reader.Int(kindColumn) ||
            !reader.Int(id))
            return false;
        if (job < 0 || job > static_cast<int8_t>(kBlockCount))
            return reader.Fail("job column %d outside 0 to %u", job, kBlockCount);
        // A slot beyond the bar would be written outside its block.
        if (slot >= kSlotCount)
            return reader.Fail("slot %u outside 0 to %u", slot, kSlotCount - 1);
        // Column value 1 is stored as kind 4, 2 stays 2, and anything else becomes 0.
        const uint8_t kind = kindColumn == 1 ? 4 : kindColumn == 2 ? 2 : 0;
        const QuickSlotEntry entry{kind, id, 0};
        if (job == 0)
        {
            // Job 0 fills the slot in all six blocks, so a row for a single job must follow it to
            // override it.
            for (QuickSlotBlock& block : mBlocks)
                block.mSlots[slot] = entry;
        }
        else
        {
            mBlocks[job - 1].mSlots[slot] = entry;
        }
        ++mRowCount;
    }
    return true;
}

const QuickSlotBlock* cQuickSlotScript::GetJobBlock(uint32_t jobCode) const
{
    switch (jobCode)
    {
    // This order must match the job column: 3 is job 5000 and 5 is job 3000.
    case 1000: return &mBlocks[0];
    case 2000: return &mBlocks[1];
    case 5000: return &mBlocks[2];
    case 6000: return &mBlocks[3];
    case 3000: return &mBlocks[4];
    case 4000: return &mBlocks[5];
    default: return nullptr;
    }
}
