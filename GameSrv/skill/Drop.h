#pragma once
// The world server's drop object: on a monster's death it pays money and experience by damage share, rolls the
// item drops from the drop tables and places them on the ground with their loot rights; it keeps the drop
// windows and the drop counters with their periodic report.
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "GameSrv/skill/DropCounters.h"
#include "GameSrv/skill/DropWindows.h"
#include "GameSrv/world/DropPort.h"
#include "common/SingleInstance.h"

class DropScript;
class cBaseObject;
class cItem;
class cMonster;
class cParty;
class cPlayer;
struct cMonsterScript;
struct DropItem;
struct DropItemList;
struct DropRolls;
struct DamageShare;
struct PartyDropSums;

inline constexpr float DROP_RANGE = 4000.0f;

// What one kill puts on the ground: the items, who may take them and where.
struct DropOutcome
{
    DropItemCountMap items;              // item index -> count
    std::uint32_t receiver = 0;          // the owner of the ground item; 0 for none
    std::uint32_t partyIdx = 0;
    std::vector<std::uint32_t> members;  // the party members near the monster, who share the loot right
    bool longPartyRight = false;         // distribution rules 5 and 6
    std::uint16_t map = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t groundItem = 0;        // the ground item placed, 0 for none
};

class cDrop : public cSingleInstance<cDrop>, public cDropWindowSink, public cDropPort
{
public:
    using cSingleInstance<cDrop>::GetInstance;
    cDrop();
    virtual ~cDrop();

    // Loads the drop tables and creates a counter per monster kind; false stops the server's start.
    bool Init();
    // The last counter report, then the tables go.
    void Release();
    // One world step of the game frame: the periodic counter report.
    void ProcessDrop(std::uint32_t frameTime, std::uint32_t accumTime);

    // A monster's death: money and experience by damage share, then the item drops for the owner (a player id)
    // and his party (0 for none).
    void Drop(std::uint32_t monsterId, std::uint32_t ownerId, std::uint32_t partyIndex) override;
    // A monster's death, after Drop: the quest items for the owner or his party members near the monster.
    void QuestDrop(std::uint32_t monsterId, std::uint32_t ownerId, std::uint32_t partyIndex) override;

    // Same map and within 4,000 units; false when either is missing.
    static bool IsInDropRange(cBaseObject* a, cBaseObject* b);
    // The experience for a level difference of this server's section; never below 0.
    float DropExpIncrease(float value, std::uint8_t playerLevel, std::uint8_t monsterLevel) const;

    // Drop windows: a row of the database at start-up, the selection checks and another channel's drop.
    bool InsertDropMonCantTime(std::uint32_t item, const DropLimitRow* row);
    // Every row the start-up read; a row refused is logged.
    void InsertDropWindows(const sDropLimitSelectRecord& record);
    bool SelectDropItemKind(std::uint32_t item, std::uint32_t& running) const;
    bool DropMonItemSelect(std::uint32_t item, std::uint32_t count);
    // Timestamps by value: the message is packed.
    void ApplyRemoteDropLimit(std::uint32_t item, LogTimestamp windowEnd, LogTimestamp windowStart);
    void DropWindowChanged(const DropLimitRow& window) override;

    const DropScript* GetDropScript() const { return mDropScript.get(); }
    const cDropCounters& GetCounters() const { return mCounters; }
    // The outcome of the last Drop that found items (kept for the ground item's placement and its checks).
    const DropOutcome& GetLastOutcome() const { return mLastOutcome; }

    // The item rolls of a monster kind and level, filling the drop map (exposed for the content checks).
    void RollMonsterItems(std::uint32_t monsterIdx, std::uint8_t level, float factor, std::uint32_t bonus);
    const DropItemCountMap& GetDropItemCntMap() const { return mDropItemCntMap; }
    const DropItemCountMap& GetHeldBack() const { return mHeldBack; }

private:
    void DropValue(cMonster& monster, const cMonsterScript& script);
    void PayAlone(cPlayer& player, cMonster& monster, const cMonsterScript& script, const DamageShare& share);
    // On a field server the experience and skill-experience bonus of the monster's map (a fraction); else 0.
    float MapExpBonus(std::uint16_t map) const;
    void DivideDropValue(cParty& party, const PartyDropSums& sums, cMonster& monster, const cMonsterScript& script);
    void DropMonsterClass(std::uint32_t monsterIdx, float factor, std::uint32_t bonus);
    void DropMonsterLevelType(std::uint8_t level, std::uint8_t levelType, float factor, std::uint32_t bonus);
    // The rolls of one record: one roll, or the extra rolls by their chances, then the bonus rolls when none
    // picked an item.
    void RollRecord(const DropRolls& rolls, std::uint32_t chanceSum, float factor, std::uint32_t bonus);
    // One roll over the record's item groups; true when an item was picked.
    bool RollGroups(const DropRolls& rolls, float factor);
    // The quest items of the kill for the player's quests that want them.
    void DropQType(cMonster& monster, cPlayer& player);
    // The kill of a monster registered for automatic messages, told to the owner or his party members near it.
    void DropTwitter(cMonster& monster, cPlayer& owner, cParty* party);
    bool DropItemSelect(const DropItemList* list, float factor);
    void ChooseReceiver(DropOutcome& outcome, cParty* party, cMonster& monster, cPlayer& owner);
    // Puts the outcome on the ground: the loot rights, the contents, a walkable spot, the announcement. The ground
    // item's id, 0 when none was placed.
    std::uint32_t PlaceDrop(const DropOutcome& outcome, cMonster& monster);
    // Moves the item to the receiver's or a member's spot when its own is not walkable.
    static void PlaceOnWalkableSpot(cItem& item, const DropOutcome& outcome);
    // trunc(the million table's next value x 1,000,000).
    std::uint32_t MillionDraw() const;
    std::uint32_t ServerKind() const;

    std::unique_ptr<DropScript> mDropScript;
    DropItemCountMap mDropItemCntMap;
    DropItemCountMap mHeldBack;
    cDropCounters mCounters;
    std::set<const DropItem*> mPicked;
    cDropWindows mWindows;
    std::map<std::int32_t, std::uint32_t> mGroupCursors;     // monster item group -> million-table cursor
    std::uint32_t mHundredCursor = 0;                        // the quest drops' draws
    DropOutcome mLastOutcome;
};

#define DROP cDrop::GetInstance()
