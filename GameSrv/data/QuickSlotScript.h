#pragma once
// The default quick-slot bar of each job, given to a character whose stored quick slots are empty.

#include <cstdint>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;

#pragma pack(push, 1)
struct QuickSlotEntry
{
    uint8_t mKind;
    uint32_t mId;
    uint32_t mZero;
};
static_assert(sizeof(QuickSlotEntry) == 9);

// Copied whole into a character's quick-slot bar.
struct QuickSlotBlock
{
    QuickSlotEntry mSlots[50];
};
static_assert(sizeof(QuickSlotBlock) == 450);
#pragma pack(pop)

class cQuickSlotScript : public cScriptError, public tSingleInstance<cQuickSlotScript>
{
public:
    static constexpr uint32_t kBlockCount = 6;
    static constexpr uint32_t kSlotCount = 50;

    cQuickSlotScript();
    ~cQuickSlotScript();
    cQuickSlotScript(const cQuickSlotScript&) = delete;
    cQuickSlotScript& operator=(const cQuickSlotScript&) = delete;

    bool Load();

    // Job codes 1000, 2000, 5000, 6000, 3000 and 4000 have a block; others none.
    const QuickSlotBlock* GetJobBlock(uint32_t jobCode) const;
    uint32_t GetRowCount() const { return mRowCount; }

private:
    bool Read(cTableReader& reader);

    QuickSlotBlock mBlocks[kBlockCount] = {};
    uint32_t mRowCount = 0;
};

#define QUICKSLOTSCRIPT cQuickSlotScript::GetInstance()
