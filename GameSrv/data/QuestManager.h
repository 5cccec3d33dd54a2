#pragma once
// The quest definitions and the NPCs' quest lists, read from the quest files at start-up.
// Not built yet: the quest monsters of the players and the hourly time-event offer.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GameSrv/data/QuestRecords.h"
#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cQuestParser;

inline constexpr const char* QUEST_LIST_PATH = "./Script/Resource/List_Quest.txt";
inline constexpr const char* NPC_QUEST_LIST_PATH = "./Script/Resource/NpcQuestList.txt";

class cQuestManager : public cSingleInstance<cQuestManager>, public cScriptError
{
public:
    using QuestMap = std::map<uint32_t, std::unique_ptr<sQuestDefine>>;
    using NpcQuestMap = std::map<uint32_t, std::set<uint32_t>>;

    cQuestManager() = default;
    virtual ~cQuestManager() = default;

    // Clears everything, then loads the quest list with its quest files and the NPC quest list; false at the
    // first failure (the reason in GetLoadError). The quest script must exist: every quest files its trigger
    // record there.
    bool Init();
    void Release();
    void ClearAll();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);

    // "questlist" { "file" ... }: the files are named relative to the list's folder and loaded in order.
    bool LoadQuestList(const char* path);
    // A sequence of "quest" index { ... } blocks.
    bool LoadQuestFile(const char* path);
    // Groups of "npc" index quest...; every quest must be loaded already.
    bool LoadNpcQuestList(const char* path);
    // The second description, the take NPC and the duties are set, a select reward exists exactly when a select
    // count does, and every talk duty names the take NPC.
    static bool IsValidQuest(const sQuestDefine& define);

    const sQuestDefine* GetQuestDefine(uint32_t questIdx) const;
    const QuestMap& GetQuestMap() const { return mQuests; }
    // The NPC's quests; null for none (and for NPC 0).
    const std::set<uint32_t>* GetNpcQuestList(uint32_t npcIdx) const;
    // The quests of trigger class 0, 1 or 2 in load order; empty for any other class.
    const std::vector<uint32_t>& GetTriggerQuestList(uint8_t triggerClass) const;

private:
    bool ParseQuest(cQuestParser& parser, sQuestDefine& define, sQuestTrigger& trigger);
    bool ParseInfo(cQuestParser& parser);
    bool ParseDuty(cQuestParser& parser, sQuestDefine& define);
    bool ParseLimit(cQuestParser& parser, sQuestDefine& define);
    bool ParseEnd(cQuestParser& parser, sQuestDefine& define);
    bool ParseDefaultReward(cQuestParser& parser, sQuestDefine& define);
    bool ParseSelectReward(cQuestParser& parser, sQuestDefine& define);
    bool ParseFail(cQuestParser& parser, sQuestDefine& define);
    bool ParseTrigger(cQuestParser& parser, sQuestDefine& define, sQuestTrigger& trigger);
    // Files a parsed quest: definition, trigger record, trigger-class list, then the validity check.
    bool FileQuest(cQuestParser& parser, std::unique_ptr<sQuestDefine> define,
                   std::unique_ptr<sQuestTrigger> trigger);
    bool ReadNpcQuestList(cTableReader& reader);

    QuestMap mQuests;
    NpcQuestMap mNpcQuests;
    std::vector<uint32_t> mTriggerQuests[3];
};

#define QUESTMANAGER cQuestManager::GetInstance()
