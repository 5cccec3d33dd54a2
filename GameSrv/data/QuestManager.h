#pragma once
// The quest definitions and the NPCs' quest lists, read from the quest files at start-up; the monsters quests
// summon for a character; the hour of the time-event offer.
#include <cstdint>
#include <ctime>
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
// The period of the time-event offer.
inline constexpr std::uint32_t QUEST_TIME_EVENT_MS = 3'600'000;
// The milliseconds from `now` to the next full hour of local time (a full hour itself: an hour).
std::uint32_t MillisecondsToNextHour(std::time_t now);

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
    // One world step of the game frame: true when the time-event quests are to be offered now (the first time at
    // the full local hour after Init, then every hour); `accumTime` is the game clock.
    bool Process(std::uint32_t frameTime, std::uint32_t accumTime);
    // The first offer comes when the game clock passes `firstOffer`.
    void SetFirstTimeEvent(std::uint32_t firstOffer);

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

    // The slot's progress meets the quest's goal (a goal of 0 never does).
    bool IsPossibleComplete(uint32_t characterIdx, uint32_t questIdx, uint64_t progress) const;
    // The count paired with the item in the quest's choosable reward, 0 when it is not there.
    uint32_t IsSelectRewardItem(uint32_t questIdx, uint32_t itemId) const;
    bool IsSelectRewardBuff(uint32_t questIdx, uint32_t buff) const;
    // The NPC offers the quest.
    bool IsHaveQuest(uint32_t questIdx, uint32_t npcIdx) const;

    // The monsters a quest summoned for a player: kept until the quest ends or the player leaves. Removal answers
    // the monsters' ids, for the caller to kill.
    bool AddQuestMonster(uint32_t playerIdx, uint32_t questIdx, uint32_t monsterId);
    std::vector<uint32_t> DelQuestMonster(uint32_t playerIdx, uint32_t questIdx);
    std::vector<uint32_t> RemovePlayerQuestMonster(uint32_t playerIdx);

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
    std::map<uint32_t, std::map<uint32_t, std::vector<uint32_t>>> mQuestMonsters;
    // The time-event offer: the clock of the last (or, before the first, of the first) and the period after it.
    uint32_t mTimeEventTick = 0;
    uint32_t mTimeEventPeriod = 0;
};

#define QUESTMANAGER cQuestManager::GetInstance()
