// The quest manager's records and the loading of the quest list, the quest files and the NPC quest list.
#include "GameSrv/data/QuestManager.h"

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/QuestParser.h"
#include "GameSrv/data/QuestScript.h"
#include "common/GameThreadCheck.h"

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

void cQuestManager::ClearAll()
{
    mQuests.clear();
    mNpcQuests.clear();
    for (std::vector<uint32_t>& list : mTriggerQuests)
        list.clear();
}

void cQuestManager::Process(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
}

bool cQuestManager::LoadQuestList(const char* path)
{
    cKeywordReader reader(path);
    if (!reader.Open())
        return Fail(reader);
    cQuestLexer lexer(reader.GetText(), reader.GetSize());
    cQuestParser parser(reader, lexer);
    const std::string text(path);
    const std::string folder = text.substr(0, text.find_last_of('/') + 1);
    LexerToken token;
    if (!parser.Expect("questlist") || !parser.Expect("{"))
        return Fail(reader);
    for (;;)
    {
        const int32_t type = parser.Peek(token);
        if (type == TOKEN_END || (type != TOKEN_STRING && token.text == "}"))
            return true;
        if (type != TOKEN_STRING)
        {
            reader.Fail(token.line, "a quest file name expected, \"%s\" found", token.text.c_str());
            return Fail(reader);
        }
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
        auto define = std::make_unique<sQuestDefine>();
        auto trigger = std::make_unique<sQuestTrigger>();
        return ParseQuest(parser, *define, *trigger) && FileQuest(parser, std::move(define), std::move(trigger));
    });
    return loaded || Fail(reader);
}

bool cQuestManager::FileQuest(cQuestParser& parser, std::unique_ptr<sQuestDefine> define,
                              std::unique_ptr<sQuestTrigger> trigger)
{
    const uint32_t questIdx = define->mQuestIdx;
    const uint8_t triggerClass = define->mTriggerClass;
    if (!IsValidQuest(*define))
        return parser.Fail("quest %u: incomplete (description, take NPC, duties or select reward)", questIdx);
    if (!mQuests.try_emplace(questIdx, std::move(define)).second)
        return parser.Fail("quest %u repeated", questIdx);
    cQuestScript* script = QUESTSCRIPT;
    if (!script || !script->Insert(questIdx, std::move(trigger)))
        return parser.Fail("quest %u: its trigger record cannot be filed", questIdx);
    if (triggerClass < QUEST_TRIGGER_NONE)
        mTriggerQuests[triggerClass].push_back(questIdx);
    return true;
}

bool cQuestManager::IsValidQuest(const sQuestDefine& define)
{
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
        auto [list, added] = mNpcQuests.try_emplace(npcIdx);
        if (!added)
            return reader.Fail("NPC %u listed twice", npcIdx);
        std::set<uint32_t>& quests = list->second;
        const bool read = reader.EntriesUpTo("npc", more, [&](const std::string& token) {
            const uint32_t questIdx = static_cast<uint32_t>(StrToLong(token.c_str(), nullptr, 10));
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

const std::vector<uint32_t>& cQuestManager::GetTriggerQuestList(uint8_t triggerClass) const
{
    static const std::vector<uint32_t> none;
    return triggerClass < QUEST_TRIGGER_NONE ? mTriggerQuests[triggerClass] : none;
}
