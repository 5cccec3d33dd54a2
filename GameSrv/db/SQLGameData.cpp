// The data managers of the table upload: created and loaded in the order their loaders need one another (the
// drop limits draw from the random table, the quest files fill the quest script), released in a fixed order.
#include <string>
#include <type_traits>

#include "GameSrv/data/ScriptTrace.h"
#include "GameSrv/db/GameUploadData.h"
#include "GameSrv/db/SQLGame.h"

namespace
{
// Creates the manager in its slot and loads it. A manager whose load failed is traced with its reason and not
// kept: its upload then fails without emptying its table for the rows of a partly read file.
template <class Manager, class Load>
bool Make(std::unique_ptr<Manager>& slot, const char* name, Load&& load)
{
    slot = std::make_unique<Manager>();
    if (load(*slot))
        return true;
    if constexpr (std::is_base_of_v<cScriptError, Manager>)
        ScriptTrace(std::string(name) + " failed: " + slot->GetLoadError());
    else
        ScriptTrace(std::string(name) + " failed");
    slot.reset();
    return false;
}
} // namespace

void GameUploadDataDelete::operator()(GameUploadData* data) const
{
    delete data;
}

bool cSQLGame::LoadData()
{
    ReleaseData();
    mData.reset(new GameUploadData);
    GameUploadData& data = *mData;
    return Make(data.randomTable, "cRandomTable::Load", [](cRandomTable& table) { return table.Load(); }) &&
           Make(data.skillScript, "cSkillScript::Load", [](cSkillScript& skills) { return skills.Load(); }) &&
           Make(data.questScript, "cQuestScript::Init", [](cQuestScript& quests) { return quests.Init(); }) &&
           Make(data.questManager, "cQuestManager::Init", [](cQuestManager& quests) { return quests.Init(); }) &&
           Make(data.titleScript, "cTitleScript::Load", [](cTitleScript& titles) { return titles.Load(); }) &&
           Make(data.statusTable, "cStatusTable::LoadAll", [](cStatusTable& status) { return status.LoadAll(); }) &&
           Make(data.dropScript, "DropScript::LoadItemDropLimit",
                [](DropScript& drops) { return drops.LoadItemDropLimit(); }) &&
           Make(data.guildScript, "cGuildScript::Load", [](cGuildScript& guilds) { return guilds.Load(); });
}

void cSQLGame::ReleaseData()
{
    if (!mData)
        return;
    GameUploadData& data = *mData;
    data.randomTable.reset();
    if (data.guildScript)
        data.guildScript->Release();
    data.guildScript.reset();
    if (data.dropScript)
        data.dropScript->Release();
    data.dropScript.reset();
    if (data.skillScript)
        data.skillScript->Clear();
    data.skillScript.reset();
    if (data.statusTable)
        data.statusTable->Clear();
    data.statusTable.reset();
    data.questScript.reset();
    data.questManager.reset();
    data.titleScript.reset();
    mData.reset();
}
