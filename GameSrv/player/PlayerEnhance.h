#pragma once
// Item enhancement: an item of the bag raised with one unit of a material, optionally guarded by one unit of a
// protection, after a 5 s wait in the stop state; the enhancement reset and the enhanced change at their NPCs. The
// outcome is drawn from the item's rate row when the wait ends; what it makes of the three stacks is written
// through the item ledger and stored in one transaction, whose answer confirms it (a failed or mismatching answer
// puts the stacks back and closes the connection). The reset and the change share the enhancement's bit: one of
// them in flight refuses the others.
#include <cstdint>
#include <vector>

#include "GameSrv/data/ItemRows.h"
#include "GameSrv/db/ItemEnhanceRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/protocol/ItemEnhanceProtocol.h"
#include "GameSrv/services/ResultFault.h"

class cPlayer;
struct ItemDefineRow;

// The enhancement, its reset or its change in flight.
inline constexpr std::uint32_t INVENTORY_PENDING_ENHANCE = 1u << 9;
inline constexpr std::uint32_t ENHANCE_WAIT_MS = 5'000;
// The protection's bonus is a percentage; the success band never passes the whole draw.
inline constexpr std::uint32_t ENHANCE_DRAW_SCALE = 1'000'000;

// The draw's bands at one level: a draw up to `success` succeeds, then up to `down`, then up to `destruction`.
struct EnhanceThresholds
{
    std::uint32_t success;
    std::uint32_t down;
    std::uint32_t destruction;
};
EnhanceThresholds EnhanceThresholdsAt(const ItemEnhancedGrade& rates, std::uint8_t level, float bonus);
// A draw of 0 to 999,999 against the bands; at level 0 the down band destroys nothing, it fails.
eEnhanceOutcome DrawEnhanceOutcome(const EnhanceThresholds& bands, std::uint8_t level, std::uint32_t draw);
// What a protection of that sub-type makes of the outcome (sub-types 8 and 9 also keep the level).
eEnhanceOutcome ProtectEnhanceOutcome(eEnhanceOutcome outcome, std::int8_t protectionSubType);

// What a database answer came to: dropped, applied with the records as stored, or a fault that closes the
// connection (the records put back first).
struct EnhanceAnswer
{
    bool applied = false;
    PlayerResult fault;
    eEnhanceOutcome outcome = eEnhanceOutcome::Failure;
    // The item, then the material and the protection when one was used; a row that went carries count 0.
    std::vector<TB_INVENTORY> records;
    // An enhanced item as it stood before (a destroyed one's record for the log and the announcement).
    TB_INVENTORY before{};
};

class cPlayerEnhance
{
public:
    explicit cPlayerEnhance(cPlayer& player) : mPlayer(player) {}
    // A new character, or the wait over: nothing under way.
    void Forget();

    // NM_ITEM 13: the checks, then the stop state for the wait; those in sight are told (15).
    eEnhanceResult Start(std::uint16_t item, std::uint16_t material, std::uint16_t protection, std::uint32_t now);
    // The frame: once the wait is over and no request is in flight, the end, also for a character who died
    // meanwhile (he is told so); a wait that another activity ended is dropped.
    void Step(std::uint32_t now);
    // The end: the checks again, the draw, the stacks written and posted; a failure ends the enhancement with
    // nothing used (16 with the code to him, 17 with 4 to those in sight).
    void End(cSQLPort& posts);
    EnhanceAnswer Enhanced(const sInventoryEnhancedRecord& record, std::uint32_t requestResult);
    // NM_ITEM 18: the wait or the waiting ended by him; a stored outcome still to come is applied when it comes.
    void Cancel();
    // A blow that stuns him ends the wait.
    void Stop();
    // After the answer: back to standing, those in sight told the outcome.
    void Finish(eEnhanceOutcome outcome);

    // NM_PLAYEREXT 16 and NM_NPC 55 once the NPC check passed.
    eEnhanceResetResult Reset(std::uint16_t slot, cSQLPort& posts);
    EnhanceAnswer WasReset(const sInventoryEnhancedResetRecord& record, std::uint32_t requestResult);
    eEnhancedChangeResult Change(std::uint16_t slot, std::uint32_t materialItem, cSQLPort& posts);
    EnhanceAnswer Changed(const sInventoryEnhancedChangeRecord& record, std::uint32_t requestResult);

    bool IsWaiting() const { return mEnd != 0; }

private:
    // The checks of start and end: Done with the key the item takes (0 keeps its own) and the rate set.
    eEnhanceResult Check(std::uint16_t item, std::uint16_t material, std::uint16_t protection, std::uint32_t& key,
                         std::uint8_t& rateSet) const;
    eEnhancedChangeResult CheckChange(std::uint16_t slot, std::uint32_t materialItem, std::uint32_t& key) const;
    void Fail(eEnhanceResult code);
    // Takes the bit; false for an answer with nothing in flight.
    bool Take();
    EnhanceAnswer Fault(std::initializer_list<std::int16_t> slots, const ResultFault& fault);
    // The one-item answers: the item's slot written as the database answered it.
    EnhanceAnswer StoredItem(const TB_INVENTORY& answered, std::uint32_t requestResult);
    void BackToIdle();
    void SendSelf(const void* message, std::size_t length) const;
    void SendAround(const void* message, std::size_t length) const;

    cPlayer& mPlayer;
    std::uint32_t mEnd = 0; // game time; 0 when no wait runs
    std::uint16_t mItem = NO_SLOT;
    std::uint16_t mMaterial = NO_SLOT;
    std::uint16_t mProtection = NO_SLOT;
    static constexpr std::uint16_t NO_SLOT = 0xFFFF;
};
