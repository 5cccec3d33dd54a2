#pragma once
// The quests' trigger records by quest index: the conditions a character must meet to accept a quest.
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

#include "GameSrv/data/QuestRecords.h"
#include "common/SingleInstance.h"
#include "common/Timestamp.h"

// The answers of the acceptance check: 30 may accept, 32 may accept though slightly below the level, the others refuse.
enum eQuestAccept : int
{
    QUEST_ACCEPT_OK = 30,
    QUEST_ACCEPT_NOT_CONNECTED = 31,
    QUEST_ACCEPT_LOW_LEVEL = 32,
    QUEST_ACCEPT_CAFE_ONLY = 33,
    QUEST_ACCEPT_LEVEL = 34,
    QUEST_ACCEPT_RACE = 35,
    QUEST_ACCEPT_GENDER = 36,
    QUEST_ACCEPT_JOB = 37,
    QUEST_ACCEPT_ITEM = 38,
    QUEST_ACCEPT_LINKED = 39,
    QUEST_ACCEPT_TRANSFORM = 40,
    QUEST_ACCEPT_TITLE = 41,
    QUEST_ACCEPT_WEEKDAY = 42,
    QUEST_ACCEPT_HOUR = 43,
    QUEST_ACCEPT_EXPIRED = 44,
    QUEST_ACCEPT_SJOB_KIND = 45,
    QUEST_ACCEPT_SJOB_LEVEL = 46,
};

// What the quest conditions ask of a character, gathered by the player side.
struct sQuestCandidate
{
    struct SpecialJobSkill
    {
        uint8_t kind = 0;
        uint32_t level = 0;
    };

    bool connected = false;
    bool cafeMember = false;
    uint32_t level = 0;
    uint16_t race = 0;
    uint16_t gender = 0;
    uint32_t job = 0;
    uint32_t transformId = 0;
    uint32_t titleId = 0;
    SpecialJobSkill specialJobSkills[2];
    // The units of the item worn and in the bag, counted until `wanted` is reached.
    std::function<uint32_t(uint32_t itemIdx, uint32_t wanted)> countItems;
    // The quest is among those the character ended.
    std::function<bool(uint32_t questIdx)> isEndQuest;
    // Now, as calendar seconds; the weekday, hour and expiry conditions read it in local time.
    std::time_t now = 0;
};

class cQuestScript : public cSingleInstance<cQuestScript>
{
public:
    using TriggerMap = std::map<uint32_t, std::unique_ptr<sQuestTrigger>>;

    cQuestScript() = default;
    virtual ~cQuestScript() = default;

    // Empties the container; the quest manager's load fills it.
    bool Init();
    void Release();
    // False for no record or a quest index already filed.
    bool Insert(uint32_t questIdx, std::unique_ptr<sQuestTrigger> trigger);

    const sQuestTrigger* GetTrigger(uint32_t questIdx) const;

    // Whether the character may accept the quest (eQuestAccept); a quest without a trigger record may be accepted.
    int CanAcceptQuest(uint32_t questIdx, const sQuestCandidate& who) const;
    // Two characters share credit for the quest: no trigger record, or both connected and both meeting its
    // transformation and title conditions.
    bool IsSameQuestCondition(uint32_t questIdx, const sQuestCandidate& a, const sQuestCandidate& b) const;
    // When a rewarded quest may be taken again: the next local midnight after `now`; all zero without a trigger.
    TIMESTAMP_STRUCT GetQuestResetTime(uint32_t questIdx, std::time_t now) const;
    // The quest's trigger record sets a gender.
    bool HasGenderCondition(uint32_t questIdx) const;
    const TriggerMap& GetTriggerMap() const { return mTriggers; }

private:
    TriggerMap mTriggers;
};

#define QUESTSCRIPT cQuestScript::GetInstance()
