// The world's further tables, in the world server's load order: stages, automatic messages, NPCs, gathering,
// traps, vehicles, quick slots, tutorial, guilds, community skills, item mixing, the item text tables, PvP,
// waves and titles; then the instanced channels' content, and the ids they name in each other and in the core
// tables.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "GameSrv/data/AutoMessageScript.h"
#include "GameSrv/data/CommunitySkillScript.h"
#include "GameSrv/data/DropScript.h"
#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/data/GuildScript.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/ItemMixScript.h"
#include "GameSrv/data/ItemNpcStoreScript.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/NPCScript.h"
#include "GameSrv/data/PvPScript.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/data/QuickSlotScript.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/data/TableReader.h"
#include "GameSrv/data/TitleScript.h"
#include "GameSrv/data/TrapSkillScript.h"
#include "GameSrv/data/TutorialModeScript.h"
#include "GameSrv/data/TutorialSkillScript.h"
#include "GameSrv/data/VehicleScript.h"
#include "GameSrv/data/WaveScript.h"
#include "common/NumberParse.h"
#include "tools/tablecheck/InstanceCheck.h"
#include "tools/tablecheck/NavigationCheck.h"
#include "tools/tablecheck/TableList.h"

namespace
{
// The table check runs as a field server of channel 1 that also reads the PvP start times of that channel.
constexpr uint16_t kFieldServerMap = 0;
constexpr uint8_t kCheckedChannel = 1;
// A map-change entry id, not a map number. The message of the check that uses it spells the number
// out, so the two must be changed together.
constexpr uint32_t kNewCharacterStart = 200101;

// One table that loads with a single call and answers its record count.
template <class Table, class Load, class Count>
TableEntry Entry(const char* name, std::shared_ptr<Table> table, Load load, Count count)
{
    // The closure holds its own shared pointer, so the table lives as long as the list entry does.
    // The count is taken only after a successful load, because some count functions dereference a
    // placement set that a failed load may not have made.
    return {name, [table, load, count] {
                TableResult result;
                result.mLoaded = load(*table);
                result.mError = table->GetLoadError();
                result.mCount = result.mLoaded ? count(*table) : 0;
                return result;
            }};
}

// Rows of an item file that the table upload puts into the game database (tab-separated, a fixed number of
// columns); the world server itself reads these rows from the database. Each row's first `keep` columns are
// appended to `values` as integers.
bool ReadUploadRows(const char* path, uint32_t columns, uint32_t keep, std::vector<uint32_t>& values,
                    std::string& error)
{
    // Line ends are delimiters just like tabs, so rows are told apart only by counting columns.
    // The column count passed in must match the file exactly, or every later row is read shifted.
    cTableReader reader(path, "\t\r\n");
    std::string column;
    bool read = reader.Open();
    while (read && !reader.AtEnd())
    {
        // With 4 columns and keep 2, as for the default items, tokens 0 and 1 are stored and
        // tokens 2 and 3 are read and dropped. A failed read ends both loops, and rows read before
        // it stay in the vector.
        for (uint32_t c = 0; read && c < columns; ++c)
        {
            read = reader.Token(column);
            if (read && c < keep)
                values.push_back(static_cast<uint32_t>(StrToLong(column.c_str(), nullptr, 10)));
        }
    }
    if (!read)
        error = reader.GetError();
    return read;
}

// Counts the references checked and keeps the first that names nothing.
class cReferences
{
public:
    // Counts passes and failures alike, so the total says how much was checked. Only the first
    // failure is kept: "item 7 of store 3" becomes "item 7 of store 3 names nothing", and later
    // ones do not overwrite it.
    void Expect(bool found, const std::string& what)
    {
        ++mResult.mCount;
        if (!found && mResult.mError.empty())
            mResult.mError = what + " names nothing";
    }

    // An empty error text is what marks success, so this is to be called once, after the last
    // Expect.
    TableResult Finish()
    {
        mResult.mLoaded = mResult.mError.empty();
        return mResult;
    }

private:
    TableResult mResult;
};

// The tables that the list entries load and the cross-checks read. They are shared pointers
// because the entries run after ContentTables has returned: a load entry keeps its own table
// alive, and a cross-check keeps the whole set.
struct ContentSet
{
    std::shared_ptr<cStageScript> mStage = std::make_shared<cStageScript>();
    std::shared_ptr<cAutoMessageScript> mAutoMessage = std::make_shared<cAutoMessageScript>();
    std::shared_ptr<cNPCScript> mNpc = std::make_shared<cNPCScript>();
    std::shared_ptr<cGatheringScript> mGathering = std::make_shared<cGatheringScript>();
    std::shared_ptr<cTrapSkillScript> mTrap = std::make_shared<cTrapSkillScript>();
    std::shared_ptr<cVehicleScript> mVehicle = std::make_shared<cVehicleScript>();
    std::shared_ptr<cQuickSlotScript> mQuickSlot = std::make_shared<cQuickSlotScript>();
    std::shared_ptr<cTutorialModeScript> mTutorialMode = std::make_shared<cTutorialModeScript>();
    std::shared_ptr<cTutorialSkillScript> mTutorialSkill = std::make_shared<cTutorialSkillScript>();
    std::shared_ptr<cGuildScript> mGuild = std::make_shared<cGuildScript>();
    std::shared_ptr<cCommunitySkillScript> mCommunity = std::make_shared<cCommunitySkillScript>();
    std::shared_ptr<cItemMixScript> mItemMix = std::make_shared<cItemMixScript>();
    std::shared_ptr<cItemManager> mItems = std::make_shared<cItemManager>();
    std::shared_ptr<cPvPScript> mPvP = std::make_shared<cPvPScript>();
    std::shared_ptr<cWaveScript> mWave = std::make_shared<cWaveScript>();
    std::shared_ptr<cTitleScript> mTitle = std::make_shared<cTitleScript>();
    std::shared_ptr<cQuestScript> mQuestScript = std::make_shared<cQuestScript>();
    std::shared_ptr<cQuestManager> mQuests = std::make_shared<cQuestManager>();
    std::shared_ptr<DropScript> mDrops = std::make_shared<DropScript>();
};

// Works in two stages. An unreadable item file, a repeated item id or a missing core table ends it
// at once with that error; after that every reference is checked to the end and the first dangling
// one is reported. The tables in the set must have been loaded first, since their maps are what is
// walked here.
TableResult CheckReferences(const ContentSet& c)
{
    TableResult failed;
    std::vector<uint32_t> defined;
    std::vector<uint32_t> abilities;
    std::vector<uint32_t> limits;
    std::vector<uint32_t> cards;
    std::vector<uint32_t> cardSlots;
    std::vector<uint32_t> disjoints;
    std::vector<uint32_t> defaults;  // job, item
    // The || chain stops at the first file that cannot be read, so the error left in the result
    // belongs to that file. The two numbers are the file's columns and how many of them are kept.
    if (!ReadUploadRows("./Script/Resource/Item_Define.txt", 41, 1, defined, failed.mError) ||
        !ReadUploadRows("./Script/Resource/Item_Ability.txt", 29, 1, abilities, failed.mError) ||
        !ReadUploadRows("./Script/Resource/Item_Limit.txt", 11, 1, limits, failed.mError) ||
        !ReadUploadRows("./Script/Resource/Item_Card.txt", 7, 1, cards, failed.mError) ||
        !ReadUploadRows("./Script/Resource/Item_Card_Slot.txt", 6, 1, cardSlots, failed.mError) ||
        !ReadUploadRows("./Script/Resource/Item_Disjoint.txt", 14, 1, disjoints, failed.mError) ||
        !ReadUploadRows("./Script/Resource/Default_Items.txt", 4, 2, defaults, failed.mError))
        return failed;
    std::unordered_set<uint32_t> items;
    for (uint32_t id : defined)
    {
        // insert reports false in second when the id is already there. This set defines which
        // items exist, so a repeat is an error here, while the other row files may name one item
        // several times.
        if (!items.insert(id).second)
        {
            failed.mError = "Item_Define.txt: item " + std::to_string(id) + " repeated";
            return failed;
        }
    }
    // The core tables loaded before these.
    if (MONSTERTABLE == nullptr || SKILLSCRIPT == nullptr)
    {
        failed.mError = "the monster and skill tables are not loaded";
        return failed;
    }
    // Bound only after the null test above; every lookup below goes through these two references.
    const cMonsterTable& monsters = *MONSTERTABLE;
    const cSkillScript& skills = *SKILLSCRIPT;
    // An item exists when Item_Define.txt has a row for it. All item checks below rest on this one
    // set and not on the item manager's tables.
    const auto item = [&](uint32_t id) { return items.count(id) != 0; };
    const auto influence = [&](uint32_t id) { return skills.GetInfluenceInfo(id) != nullptr; };
    cReferences check;

    // Five files with the same need: the first column of each row must be a defined item. The
    // message does not say which of the five files held the id.
    for (const auto* rows : {&abilities, &limits, &cards, &cardSlots, &disjoints})
        for (uint32_t id : *rows)
            check.Expect(item(id), "item " + std::to_string(id) + " of an item row file");
    // The vector is flat, two numbers to a row: row 0 is at indexes 0 and 1, row 1 at 2 and 3. The
    // bound i + 1 keeps the item half of the pair inside the vector.
    for (size_t i = 0; i + 1 < defaults.size(); i += 2)
    {
        // The null test comes first in the condition, so without a status table every default job
        // counts as a failed reference and nothing is dereferenced.
        check.Expect(STATUSTABLE != nullptr && STATUSTABLE->GetStatusBase(defaults[i]) != nullptr,
                     "job " + std::to_string(defaults[i]) + " of the default items");
        check.Expect(item(defaults[i + 1]), "default item " + std::to_string(defaults[i + 1]));
    }

    check.Expect(c.mStage->FindMapChangePos(kNewCharacterStart) != nullptr, "the new character start 200101");
    // For a portal skill the step's influence field holds a map-change entry id instead of an
    // influence. The core reference check leaves these steps out, so this loop is the one that
    // covers them.
    for (const auto& [idx, skill] : skills.GetPlayerSkillMap())
        if (SkillType(skill) == SKILL_TYPE_PORTAL)
            for (uint8_t step = 0; step < skill.mStepCount; ++step)
                check.Expect(c.mStage->FindMapChangePos(skill.mSteps[step].mInfluenceIdx) != nullptr,
                             "map-change entry " + std::to_string(skill.mSteps[step].mInfluenceIdx) +
                                 " of portal skill " + std::to_string(idx));
    // An entry keeps only the low 8 bits of its map (the tutorial's 501 reads 245).
    std::unordered_set<uint32_t> entryMaps;
    // Collects the low byte of each map that exists, so 245 and 501 give the same key. The entries
    // below can therefore be matched only to a low byte, not to one certain map.
    for (uint32_t map = 0; map <= 999; ++map)
        if (c.mStage->GetMapData(map, 0) != nullptr)
            entryMaps.insert(map & 0xFF);
    for (const auto& [id, pos] : c.mStage->GetMapChangePosMap())
        check.Expect(entryMaps.count(pos->mMapNumber) != 0,
                     "map " + std::to_string(pos->mMapNumber) + " of map-change entry " + std::to_string(id));
    // Set 0 is the one the "NPC placements, field maps" entry loads. Without it the loop is
    // skipped and adds nothing to the count.
    if (const NpcRegenSet* placements = c.mNpc->GetRegenSet(0))
        for (const auto& [id, npc] : *placements)
            check.Expect(c.mNpc->GetNPCList(npc->mNpcNumber) != nullptr, "NPC of placement " + std::to_string(id));
    for (const auto& [number, func] : c.mNpc->GetNpcFuncMap())
        check.Expect(c.mNpc->GetNPCList(number) != nullptr, "npc_telling " + std::to_string(number));
    // A store is checked from both ends: its id must carry the store function in the NPC tables,
    // and every item on each of its tabs must be defined.
    for (const auto& [storeId, store] : c.mItems->GetNpcStoreScript()->GetStoreMap())
    {
        check.Expect(c.mNpc->IsHaveNpcFunc(storeId, NPC_FUNC_STORE), "store " + std::to_string(storeId));
        for (const auto& tab : *store)
            for (uint32_t id : tab->mItems)
                check.Expect(item(id), "item " + std::to_string(id) + " of store " + std::to_string(storeId));
    }
    // The set holds groups, a group holds points, and each point names a gathering kind. The
    // message gives the group's key, since that is where to look for the bad point.
    if (const GatheringRegenSet* gatherings = c.mGathering->GetRegenSet(0))
        for (const auto& [key, group] : *gatherings)
            for (const auto& point : group->mPoints)
                check.Expect(c.mGathering->Find(point->mGatheringId) != nullptr,
                             "gathering kind of group " + std::to_string(key));
    for (const auto& [id, trap] : c.mTrap->GetTrapMap())
        check.Expect(influence(trap->mInfluenceId), "influence of trap " + std::to_string(id));
    // The id is signed, and zero or less means the title has no influence. That test has to come
    // before the cast, which would turn -1 into 4294967295 and look that up.
    for (const auto& [id, title] : c.mTitle->GetTitleMap())
        check.Expect(title->mInfluenceId <= 0 || influence(static_cast<uint32_t>(title->mInfluenceId)),
                     "influence of title " + std::to_string(id));
    for (const TutorialSkillRecord& skill : c.mTutorialSkill->GetSkills())
        check.Expect(skills.GetPlayerSkill(skill.mSkillIndex) != nullptr,
                     "tutorial skill " + std::to_string(skill.mSkillIndex));
    // Only mode 1 is checked, and only if the table has it. Its start is a map-change entry id,
    // like the new character start above.
    if (const TutorialModeRecord* mode = c.mTutorialMode->Find(1))
        check.Expect(c.mStage->FindMapChangePos(static_cast<uint32_t>(mode->startposIndex)) != nullptr,
                     "start of tutorial mode 1");
    // The kind decides which table the id belongs to: 0 is an empty slot and passes, 4 is a player
    // skill, and any other kind is taken as an item.
    for (uint32_t job : {1000u, 2000u})
        for (const QuickSlotEntry& slot : c.mQuickSlot->GetJobBlock(job)->mSlots)
            check.Expect(slot.mKind == 0 || (slot.mKind == 4 ? skills.GetPlayerSkill(slot.mId) != nullptr : item(slot.mId)),
                         "quick slot id " + std::to_string(slot.mId) + " of job " + std::to_string(job));
    // A product id of 0 is an unused place and passes. The result and the materials have no such
    // exception, so a 0 there is looked up like any other id.
    for (const auto& [id, recipe] : c.mItemMix->GetRecipeMap())
    {
        check.Expect(item(recipe->mValue8), "result of recipe " + std::to_string(id));
        for (const ItemMixProduct& product : recipe->mProducts)
            check.Expect(product.mItemId == 0 || item(product.mItemId), "product of recipe " + std::to_string(id));
        for (const ItemMixPair& material : recipe->mPairs)
            check.Expect(item(material.mValue), "material of recipe " + std::to_string(id));
    }
    // The map is keyed by the item that is taken apart, so both the key and each result must be
    // defined items.
    for (const auto& [id, list] : c.mItems->GetDisjointMap())
    {
        check.Expect(item(id), "disjoined item " + std::to_string(id));
        for (const auto& result : *list)
            check.Expect(item(result->mItemId), "disjoin result of " + std::to_string(id));
    }
    // The message counts from 1, so index 0 is reported as internet-cafe item 1.
    for (uint32_t i = 0; i < c.mItems->GetPCItemCount(); ++i)
        check.Expect(item(c.mItems->GetPCItemEntry(i)->mItemId), "internet-cafe item " + std::to_string(i + 1));
    // The inner map goes from a number of pieces to its bonus. An active index of 0 means that the
    // bonus has no active influence and passes without a lookup.
    for (const auto& [setId, set] : c.mItems->GetItemSetMap())
        for (const auto& [pieces, bonus] : *set)
            check.Expect(bonus->mActiveIdx == 0 || skills.GetActiveSkill(bonus->mActiveIdx) != nullptr,
                         "active influence of item set " + std::to_string(setId));
    // Each record has a list of maps keyed by item id, so the id checked is the key of the
    // innermost map. Without a record for this wave nothing is checked.
    if (const WaveDropRecord* drop = c.mWave->GetWaveDrop(cWaveScript::kWaveId))
        for (const auto& byItem : drop->mItems)
            for (const auto& [id, entry] : byItem)
                check.Expect(item(id), "wave drop item " + std::to_string(id));
    // Every monster in every group of a step must be in the core monster table, so this relies on
    // the null test near the top.
    for (const auto& [step, wave] : c.mWave->GetWaveMonsterMap())
        for (const auto& group : wave->mGroups)
            for (uint32_t monster : group)
                check.Expect(monsters.GetMonsterScript(monster) != nullptr, "monster of wave step " + std::to_string(step));
    for (uint32_t monster : c.mAutoMessage->GetMonsters())
        check.Expect(monsters.GetMonsterScript(monster) != nullptr, "announced monster " + std::to_string(monster));
    // PvP maps are looked up by their full number, unlike the map-change entries, which could only
    // be matched by the low byte.
    for (const auto& [map, record] : c.mPvP->GetMapMap())
        check.Expect(c.mStage->GetMapData(map, 0) != nullptr, "PvP map " + std::to_string(map));
    return check.Finish();
}
} // namespace

// Builds the list without loading anything; each entry does its work when it is called. The
// entries must be run in list order, since the last ones walk what the earlier ones have loaded
// and also need the core tables.
TableList ContentTables()
{
    auto c = std::make_shared<ContentSet>();
    TableList list;
    list.push_back(Entry("stage tables", c->mStage, [](cStageScript& t) { return t.Load(); },
                         [](cStageScript& t) { return t.GetMapChangePosMap().size(); }));
    list.push_back(Entry("automatic messages", c->mAutoMessage, [](cAutoMessageScript& t) { return t.Load(); },
                         [](cAutoMessageScript& t) { return t.GetCount(); }));
    list.push_back(Entry("NPC tables", c->mNpc, [](cNPCScript& t) { return t.Load(); },
                         [](cNPCScript& t) { return t.GetNpcCount() + t.GetNpcFuncCount(); }));
    // Uses the same NPC object as the entry before it and adds the placements to it. The count
    // dereferences set 0, which is fine only because Entry skips the count after a failed load.
    list.push_back(Entry("NPC placements, field maps", c->mNpc,
                         [](cNPCScript& t) { return t.LoadRegen(kFieldServerMap, 0); },
                         [](cNPCScript& t) { return t.GetRegenSet(0)->size(); }));
    list.push_back(Entry("gathering kinds", c->mGathering, [](cGatheringScript& t) { return t.Load(); },
                         [](cGatheringScript& t) { return t.GetCount(); }));
    // Fills set 0 of the object that already holds the gathering kinds; the reference check later
    // looks up each point's kind in that same object.
    list.push_back(Entry("gathering groups, field maps", c->mGathering,
                         [](cGatheringScript& t) { return t.LoadRegen(kFieldServerMap, 0); },
                         [](cGatheringScript& t) { return t.GetRegenSet(0)->size(); }));
    list.push_back(Entry("trap skills", c->mTrap, [](cTrapSkillScript& t) { return t.Load(); },
                         [](cTrapSkillScript& t) { return t.GetCount(); }));
    list.push_back(Entry("vehicles", c->mVehicle, [](cVehicleScript& t) { return t.Load(); },
                         [](cVehicleScript& t) { return t.GetCount(); }));
    list.push_back(Entry("default quick slots", c->mQuickSlot, [](cQuickSlotScript& t) { return t.Load(); },
                         [](cQuickSlotScript& t) { return t.GetRowCount(); }));
    list.push_back(Entry("tutorial modes", c->mTutorialMode, [](cTutorialModeScript& t) { return t.Load(); },
                         [](cTutorialModeScript& t) { return t.GetCount(); }));
    list.push_back(Entry("tutorial skills", c->mTutorialSkill, [](cTutorialSkillScript& t) { return t.Load(); },
                         [](cTutorialSkillScript& t) { return t.GetSkills().size(); }));
    list.push_back(Entry("guild tables", c->mGuild, [](cGuildScript& t) { return t.Load(); },
                         [](cGuildScript& t) { return t.GetLevelSteps().size() + t.GetSkillCount(); }));
    list.push_back(Entry("community skills", c->mCommunity, [](cCommunitySkillScript& t) { return t.Load(); },
                         [](cCommunitySkillScript& t) { return t.GetCount(); }));
    list.push_back(Entry("item mixing", c->mItemMix, [](cItemMixScript& t) { return t.Load(); },
                         [](cItemMixScript& t) { return t.GetCount(); }));
    // One load call covers several item tables, so the count is the sum of stores, item sets,
    // disjoin lists and internet-cafe items.
    list.push_back(Entry("item text tables", c->mItems, [](cItemManager& t) { return t.LoadItemScripts(); },
                         [](cItemManager& t) {
                             return t.GetNpcStoreScript()->GetCount() + t.GetItemSetMap().size() +
                                    t.GetDisjointMap().size() + t.GetPCItemCount();
                         }));
    list.push_back(Entry("PvP tables", c->mPvP, [](cPvPScript& t) { return t.Load(cPvPScript::kPvPServer, kCheckedChannel); },
                         [](cPvPScript& t) { return t.GetMapCount() + t.GetTimes().size(); }));
    list.push_back(Entry("wave tables", c->mWave, [](cWaveScript& t) { return t.Load(); },
                         [](cWaveScript& t) { return t.GetMonsterCount() + t.GetMissionCount(); }));
    list.push_back(Entry("titles", c->mTitle, [](cTitleScript& t) { return t.Load(); },
                         [](cTitleScript& t) { return t.GetCount(); }));
    // The quest files file their trigger records into the quest script.
    list.push_back(Entry("quest files", c->mQuests,
                         [script = c->mQuestScript](cQuestManager& t) { return script->Init() && t.Init(); },
                         [](cQuestManager& t) { return t.GetQuestMap().size(); }));
    // The drop table is loaded and counted here, but CheckReferences does not look at it.
    list.push_back(Entry("drop limits", c->mDrops, [](DropScript& t) { return t.LoadItemDropLimit(); },
                         [](DropScript& t) { return t.GetDropLimitMap().size(); }));
    // MONSTERTABLE is read inside the closure, when the entry runs. Passing its value at
    // list-building time would fix whatever the pointer was before the core tables had loaded.
    list.push_back({"instanced channels",
                    [c] { return CheckInstances(*c->mStage, *c->mNpc, *c->mGathering, MONSTERTABLE); }});
    // Must stay behind all the load entries above, because it reads nearly every table of the set.
    list.push_back({"content references", [c] { return CheckReferences(*c); }});
    list.push_back({"navigation fields", [c] { return CheckNavigation(*c->mStage, *c->mNpc, MONSTERTABLE); }});
    return list;
}
