// The quest manager's records and the loading of the quest list, the quest files and the NPC quest list.
#include "GameSrv/data/QuestManager.h"

#include <algorithm>
#include <cstdio>

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/QuestParser.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/data/ScriptTrace.h"
#include "common/GameThreadCheck.h"

namespace
{
// A look-up's fault line, with the quest or character it names.
void QuestLog(const char* format, uint32_t value)
{
    // Lines longer than the buffer are cut, not overrun; the format must hold exactly one integer
    // conversion, for `value`.
    char line[160];
    std::snprintf(line, sizeof(line), format, value);
    ScriptTrace(line);
}
} // namespace

// Works from the minutes and seconds of local time: at 10:59:30 it is 3570 seconds into the hour,
// which leaves 30 seconds, so 30000 is returned. At 10:00:00 the result is 3600000, not 0.
std::uint32_t MillisecondsToNextHour(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    const int intoHour = local.tm_min * 60 + local.tm_sec;
    return static_cast<std::uint32_t>(3600 - intoHour) * 1000u;
}

// The order matters: the NPC list accepts only quests that are already in mQuests, and it is not
// read at all when the quest list fails.
bool cQuestManager::Init()
{
    ClearAll();
    ClearLoadError();
    return LoadQuestList(QUEST_LIST_PATH) && LoadNpcQuestList(NPC_QUEST_LIST_PATH);
}

void cQuestManager::Release()
{
    ClearAll();
}

// Also forgets the summoned monsters of every player, without returning their ids. The time-event
// clock fields are left as they are.
void cQuestManager::ClearAll()
{
    mQuests.clear();
    mNpcQuests.clear();
    for (std::vector<uint32_t>& list : mTriggerQuests)
        list.clear();
    mQuestMonsters.clear();
}

bool cQuestManager::Process(std::uint32_t, std::uint32_t accumTime)
{
    AssertGameThread();
    // The signed difference keeps the test right when the 32-bit clock wraps, and is negative
    // while the first offer still lies ahead. The comparison is strict: with a first offer at
    // 5000, the call at 5000 answers false and the one at 5001 true.
    if (static_cast<std::int32_t>(accumTime - mTimeEventTick) <= static_cast<std::int32_t>(mTimeEventPeriod))
        return false;
    // The next period counts from the moment this offer was noticed, so a late step moves the
    // following offers by the same delay.
    mTimeEventTick = accumTime;
    mTimeEventPeriod = QUEST_TIME_EVENT_MS;
    return true;
}

// With a period of 0, Process fires on the first step past `firstOffer` and then sets the hourly
// period itself.
void cQuestManager::SetFirstTimeEvent(std::uint32_t firstOffer)
{
    mTimeEventTick = firstOffer;
    mTimeEventPeriod = 0;
}

bool cQuestManager::IsPossibleComplete(uint32_t characterIdx, uint32_t questIdx, uint64_t progress) const
{
    const sQuestDefine* define = GetQuestDefine(questIdx);
    if (define == nullptr)
    {
        QuestLog("Error(%d): QUEST IsPossibleComplete() - failed to search questIdx", characterIdx);
        return false;
    }
    if (!define->mDuty)
    {
        QuestLog("Error(%d): QUEST IsPossibleComplete() - not exist quest duty", characterIdx);
        return false;
    }
    // Progress must equal the goal exactly, as both pack one count per duty into bytes (see
    // ParseDuty); a greater-than test would let a high count in a later duty hide an unfinished
    // earlier one.
    return define->mGoal != 0 && progress == define->mGoal;
}

uint32_t cQuestManager::IsSelectRewardItem(uint32_t questIdx, uint32_t itemId) const
{
    const sQuestDefine* define = GetQuestDefine(questIdx);
    if (define == nullptr)
    {
        QuestLog("Error(%d): QUEST IsSelectRewardItem() - failed to search questIdx", questIdx);
        return 0;
    }
    if (!define->mSelectReward)
        return 0;
    // The first entry with the item decides, so a second entry for the same item is never reached.
    const auto& items = define->mSelectReward->mItems;
    for (uint8_t i = 0; i < items.mCount; ++i)
        if (items.mValues[i].mItemIdx == itemId)
            return items.mValues[i].mCount;
    return 0;
}

bool cQuestManager::IsSelectRewardBuff(uint32_t questIdx, uint32_t buff) const
{
    const sQuestDefine* define = GetQuestDefine(questIdx);
    if (define == nullptr)
    {
        QuestLog("Error(%d): QUEST IsSelectRewardBuff() - failed to search questIdx", questIdx);
        return false;
    }
    // Buff 0 means no choice and is refused before the search.
    if (!define->mSelectReward || buff == 0)
        return false;
    const auto& buffs = define->mSelectReward->mBuffs;
    return std::find(buffs.mValues, buffs.mValues + buffs.mCount, buff) != buffs.mValues + buffs.mCount;
}

// An unknown quest is logged, while an NPC without a quest list simply answers false.
bool cQuestManager::IsHaveQuest(uint32_t questIdx, uint32_t npcIdx) const
{
    if (GetQuestDefine(questIdx) == nullptr)
    {
        QuestLog("Error(%d): QUEST IsHaveQuest() - failed to search questIdx", questIdx);
        return false;
    }
    const std::set<uint32_t>* quests = GetNpcQuestList(npcIdx);
    return quests != nullptr && quests->count(questIdx) != 0;
}

bool cQuestManager::AddQuestMonster(uint32_t playerIdx, uint32_t questIdx, uint32_t monsterId)
{
    // Both map levels are created on first use. Neither the quest index nor a repeated monster id
    // is checked here, so the caller's ids are stored as given.
    mQuestMonsters[playerIdx][questIdx].push_back(monsterId);
    return true;
}

// Hands the ids over and forgets them, so a second call for the same quest returns an empty list.
std::vector<uint32_t> cQuestManager::DelQuestMonster(uint32_t playerIdx, uint32_t questIdx)
{
    std::vector<uint32_t> monsters;
    const auto player = mQuestMonsters.find(playerIdx);
    if (player == mQuestMonsters.end())
        return monsters;
    if (const auto quest = player->second.find(questIdx); quest != player->second.end())
    {
        monsters = std::move(quest->second);
        player->second.erase(quest);
    }
    // Dropping a player's entry with its last quest keeps the map from filling with empty entries.
    if (player->second.empty())
        mQuestMonsters.erase(player);
    return monsters;
}

std::vector<uint32_t> cQuestManager::RemovePlayerQuestMonster(uint32_t playerIdx)
{
    std::vector<uint32_t> monsters;
    const auto player = mQuestMonsters.find(playerIdx);
    if (player == mQuestMonsters.end())
        return monsters;
    // The ids come out in ascending quest order, and within a quest in the order they were added.
    for (auto& [quest, ids] : player->second)
        monsters.insert(monsters.end(), ids.begin(), ids.end());
    mQuestMonsters.erase(player);
    return monsters;
}

bool cQuestManager::LoadQuestList(const char* path)
{
    cKeywordReader reader(path);
    if (!reader.Open())
        return Fail(reader);
    cQuestLexer lexer(reader.GetText(), reader.GetSize());
    cQuestParser parser(reader, lexer);
    const std::string text(path);
    // Keeps everything up to and including the last slash: "./Script/Resource/List_Quest.txt"
    // gives "./Script/Resource/". A path without a slash gives an empty folder, because npos + 1
    // wraps to 0.
    const std::string folder = text.substr(0, text.find_last_of('/') + 1);
    LexerToken token;
    if (!parser.Expect("questlist") || !parser.Expect("{"))
        return Fail(reader);
    for (;;)
    {
        const int32_t type = parser.Peek(token);
        // The type test keeps a quoted "}" from ending the list. The end of the text closes the
        // list as well as a brace does.
        if (type == TOKEN_END || (type != TOKEN_STRING && token.text == "}"))
            return true;
        if (type != TOKEN_STRING)
        {
            reader.Fail(token.line, "a quest file name expected, \"%s\" found", token.text.c_str());
            return Fail(reader);
        }
        // No Fail here: LoadQuestFile has already recorded the reason from its own reader.
        if (!LoadQuestFile((folder + token.text).c_str()))
            return false;
    }
}

bool cQuestManager::LoadQuestFile(const char* path)
{
    cKeywordReader reader(path);
    if (!reader.Open())
        return Fail(reader);
    cQuestLexer lexer(reader.GetText(), reader.GetSize());
    cQuestParser parser(reader, lexer);
    const bool loaded = reader.ReadBlocks(lexer, [&](const LexerToken& keyword) -> bool {
        if (keyword.type != QK_QUEST)
            return reader.Fail(keyword.line, "\"quest\" expected, \"%s\" found", keyword.text.c_str());
        // Both records are fresh for each block and change owner only once the whole block has
        // parsed, so a broken quest leaves nothing behind.
        auto define = std::make_unique<sQuestDefine>();
        auto trigger = std::make_unique<sQuestTrigger>();
        return ParseQuest(parser, *define, *trigger) && FileQuest(parser, std::move(define), std::move(trigger));
    });
    return loaded || Fail(reader);
}

bool cQuestManager::FileQuest(cQuestParser& parser, std::unique_ptr<sQuestDefine> define,
                              std::unique_ptr<sQuestTrigger> trigger)
{
    // Both values are copied first because `define` is empty after the move into the map, yet they
    // are needed for the messages and the trigger list.
    const uint32_t questIdx = define->mQuestIdx;
    const uint8_t triggerClass = define->mTriggerClass;
    // Checked before anything is stored, so an incomplete quest reaches neither the map nor the
    // quest script.
    if (!IsValidQuest(*define))
        return parser.Fail("quest %u: incomplete (description, take NPC, duties or select reward)", questIdx);
    if (!mQuests.try_emplace(questIdx, std::move(define)).second)
        return parser.Fail("quest %u repeated", questIdx);
    cQuestScript* script = QUESTSCRIPT;
    if (!script || !script->Insert(questIdx, std::move(trigger)))
        return parser.Fail("quest %u: its trigger record cannot be filed", questIdx);
    // Classes from QUEST_TRIGGER_NONE up have no list; the test also keeps the index inside the
    // array.
    if (triggerClass < QUEST_TRIGGER_NONE)
        mTriggerQuests[triggerClass].push_back(questIdx);
    return true;
}

bool cQuestManager::IsValidQuest(const sQuestDefine& define)
{
    // The last comparison asks that both sides agree: a select block without a select count fails,
    // and so does a count without a block.
    if (define.mDescription[1] == 0 || define.mTakeNpc == 0 || !define.mDuty ||
        (define.mSelectReward != nullptr) != (define.mSelectCount != 0))
        return false;
    for (uint8_t i = 0; i < define.mDuty->mCount; ++i)
    {
        const sQuestDutyEntry& duty = define.mDuty->mDuties[i];
        if (duty.mKind == QUEST_DUTY_TALKNPC && duty.mValue1 != define.mTakeNpc)
            return false;
    }
    return true;
}

bool cQuestManager::LoadNpcQuestList(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return ReadNpcQuestList(reader); });
}

// Each group starts with the word "npc", which is checked here for the first group only;
// EntriesUpTo stops at the next one and tells through `more` whether another group follows. An
// empty file is valid.
bool cQuestManager::ReadNpcQuestList(cTableReader& reader)
{
    if (reader.AtEnd())
        return true;
    std::string word;
    if (!reader.Token(word))
        return false;
    if (CompareNoCase(word, "npc") != 0)
        return reader.Fail("\"npc\" expected, \"%s\" found", word.c_str());
    bool more = true;
    while (more)
    {
        uint32_t npcIdx = 0;
        if (!reader.Int(npcIdx))
            return false;
        if (npcIdx == 0)
            return reader.Fail("NPC index 0");
        // The NPC's set is created before its quests are read, so an NPC with no quests after its
        // index still gets an empty set rather than none.
        auto [list, added] = mNpcQuests.try_emplace(npcIdx);
        if (!added)
            return reader.Fail("NPC %u listed twice", npcIdx);
        std::set<uint32_t>& quests = list->second;
        const bool read = reader.EntriesUpTo("npc", more, [&](const std::string& token) {
            const uint32_t questIdx = static_cast<uint32_t>(StrToLong(token.c_str(), nullptr, 10));
            // Index 0 is refused, so a word that converts to 0 cannot pass for a quest.
            if (questIdx == 0)
                return reader.Fail("NPC %u: quest index \"%s\" is not a number above 0", npcIdx, token.c_str());
            if (!mQuests.count(questIdx))
                return reader.Fail("NPC %u: quest %u is not loaded", npcIdx, questIdx);
            if (!quests.insert(questIdx).second)
                return reader.Fail("NPC %u: quest %u listed twice", npcIdx, questIdx);
            return true;
        });
        if (!read)
            return false;
    }
    return true;
}

const sQuestDefine* cQuestManager::GetQuestDefine(uint32_t questIdx) const
{
    return FindOwnedRecord(mQuests, questIdx);
}

const std::set<uint32_t>* cQuestManager::GetNpcQuestList(uint32_t npcIdx) const
{
    auto it = mNpcQuests.find(npcIdx);
    return npcIdx == 0 || it == mNpcQuests.end() ? nullptr : &it->second;
}

// The empty list is static because a reference is returned and must outlive the call.
const std::vector<uint32_t>& cQuestManager::GetTriggerQuestList(uint8_t triggerClass) const
{
    static const std::vector<uint32_t> none;
    return triggerClass < QUEST_TRIGGER_NONE ? mTriggerQuests[triggerClass] : none;
}
