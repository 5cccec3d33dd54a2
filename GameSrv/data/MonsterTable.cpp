/*
 * Loads monster kinds, their speech, generation patterns and summon lists from text files into
 * maps keyed by number, and answers lookups with pointers into those maps. The monster list and
 * the speech rows are strict: one bad or repeated row makes the load return false. A generation
 * pattern file can't fail the load, and a summon file may be absent but not malformed. The readers
 * add to what is already there, so ClearAll has to come before a second LoadAll, or the kinds
 * already held are refused as repeats.
 */
#include "GameSrv/data/MonsterTable.h"

#include <cstring>

#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/KeywordReader.h"
#include "GameSrv/data/ModeAgent.h"
#include "GameSrv/data/MonsterLexer.h"
#include "GameSrv/data/TableReader.h"
#include "common/NumberParse.h"
#include "common/Parser.h"

namespace
{
// Column 36 of a kind the automatic anti-macro check may send.
constexpr uint32_t AUTO_DETECT_CANDIDATE = 1;

// Reads one row strictly in column order. The && chain stops at the first column that can't be
// read and leaves the later fields as they were, so the order of the calls is the file format:
// moving one shifts every value after it.
bool ReadMonsterRecord(cTableReader& reader, cMonsterScript& m)
{
    // Takes columns 2 and 3, which must still be consumed so that column 4 lands in mValue4.
    uint32_t dropped = 0;
    return reader.Int(m.mMonsterIdx) && reader.Int(dropped) && reader.Int(dropped) && reader.Int(m.mValue4) &&
           reader.Int(m.mValue5) && reader.Int(m.mKind) && reader.Int(m.mValue7) && reader.Int(m.mLevel) &&
           reader.Int(m.mMaxHP) && reader.Int(m.mMaxMP) && reader.Int(m.mValue11) && reader.Int(m.mValue12) &&
           reader.Int(m.mPhyDefense) && reader.Int(m.mMagDefense) && reader.Int(m.mHit) && reader.Int(m.mEvasion) &&
           reader.Int(m.mAggroRange) && reader.Int(m.mSurroundWeight) && reader.Real(m.mScale) &&
           reader.Real(m.mValue20) && reader.Real(m.mSize) && reader.Int(m.mHomeRange) &&
           reader.Int(m.mStandWeight) && reader.Int(m.mWalkWeight) && reader.Int(m.mRunWeight) &&
           reader.Int(m.mStandTime) && reader.Int(m.mWalkSpeed) && reader.Int(m.mRunSpeed) &&
           reader.FlagOne(m.mAggressive) && reader.FlagOne(m.mSeeHidden) && reader.Int(m.mCombatTime) &&
           reader.Int(m.mCombatRange) && reader.Int(m.mEscapeRule) && reader.Int(m.mEscapeChance) &&
           reader.FlagOne(m.mFullRecovery) && reader.Int(m.mValue36);
}
} // namespace

cMonsterTable::cMonsterTable()
{
    RegisterInstance();
}

cMonsterTable::~cMonsterTable()
{
    ClearAll();
}

// Stops at the first file that fails, so the later ones stay unread. The old error is cleared
// first, so that one found afterwards belongs to this load.
bool cMonsterTable::LoadAll()
{
    ClearLoadError();
    return LoadMonsterList("./Script/Resource/MonsterList.txt") &&
           LoadMonsterSpeech("./Script/Resource/MonsterSpeech.txt") &&
           LoadGenPattern("./script/resource/genpattern.txt") &&
           LoadSummonMonster("./script/resource/summonmonster.txt");
}

// Destroys the records themselves, so pointers obtained earlier from the lookups dangle
// afterwards.
void cMonsterTable::ClearAll()
{
    mMonsterList.clear();
    mModeAgents.clear();
    mAutoDetectCandidates.clear();
    mSpeech.clear();
    mGenPattern.clear();
    mSummon.clear();
    mZones.clear();
    mModels.clear();
}

bool cMonsterTable::LoadMonsterList(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return ReadMonsterList(reader); });
}

bool cMonsterTable::ReadMonsterList(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        // The braces zero the whole record, so what no column fills starts out defined: an empty
        // name, a skill reach of 0 and no quest drop map.
        cMonsterScript record{};
        if (!ReadMonsterRecord(reader, record))
            return false;
        // Both values are copied out here because the record is moved into the map before they are
        // used.
        const uint32_t monsterIdx = record.mMonsterIdx;
        const bool autoDetect = record.mValue36 == AUTO_DETECT_CANDIDATE;
        // emplace leaves an existing entry alone and reports false, so a repeated number ends the
        // load instead of replacing the first row.
        if (!mMonsterList.emplace(monsterIdx, std::move(record)).second)
            return reader.Fail("monster %u repeated", monsterIdx);
        // Comes after the repeat check, so a kind enters the candidate list once at most.
        if (autoDetect)
            mAutoDetectCandidates.push_back(monsterIdx);
        // A class without a mode file, or with a broken one, fights without modes.
        auto agent = std::make_unique<cModeAgent>();
        // An agent that fails to load is freed at the end of this pass, and GetModeAgent then
        // finds nothing for the kind.
        if (agent->Load(monsterIdx))
            mModeAgents.emplace(monsterIdx, std::move(agent));
    }
    return true;
}

// The table keeps ownership; the caller gets a writable agent that lives until ClearAll or the
// table's destruction.
cModeAgent* cMonsterTable::GetModeAgent(uint32_t monsterIdx) const
{
    auto found = mModeAgents.find(monsterIdx);
    return found != mModeAgents.end() ? found->second.get() : nullptr;
}

bool cMonsterTable::LoadMonsterSpeech(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return ReadMonsterSpeech(reader); });
}

// A row has 25 columns: monster, situation, send mode, chance and hold time, then the 20 text
// numbers. The monster is not checked against the monster list.
bool cMonsterTable::ReadMonsterSpeech(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t monsterIdx = 0;
        int32_t situation = 0;
        auto speech = std::make_unique<sMonsterSpeech>();
        if (!reader.Int(monsterIdx) || !reader.Int(situation) || !reader.Int(speech->mSendMode) ||
            !reader.Int(speech->mChance) || !reader.Int(speech->mHoldTime))
            return false;
        for (uint32_t& textIdx : speech->mTextIdx)
        {
            if (!reader.Int(textIdx))
                return false;
        }
        // The situation becomes an array index below, so it is read signed and checked first: 0 to
        // 14 pass, while -1 would turn into a huge index once cast to size_t.
        if (situation < 0 || situation >= static_cast<int32_t>(kMonsterSpeechSituations))
            return reader.Fail("speech situation %d of monster %u outside 0 to %u", situation, monsterIdx,
                               kMonsterSpeechSituations - 1);
        // The first row of a monster creates its 15 slots, all null. The reference is to the slot
        // itself, so the assignment below fills the table.
        std::unique_ptr<sMonsterSpeech>& slot = mSpeech[monsterIdx][static_cast<size_t>(situation)];
        if (slot)
            return reader.Fail("speech situation %d of monster %u repeated", situation, monsterIdx);
        slot = std::move(speech);
    }
    return true;
}

bool cMonsterTable::LoadGenPattern(const char* path)
{
    cTableReader reader(path, kQuotedRowSeparators);
    if (reader.Open())
        ReadGenPattern(reader);
    return true;
}

void cMonsterTable::ReadGenPattern(cTableReader& reader)
{
    // This table never fails the start; a last row cut short is dropped.
    while (!reader.AtEnd())
    {
        uint32_t patternIdx = 0;
        sGenPatternStep step{};
        if (!reader.Int(patternIdx) || !reader.Degrees(step.mAngle) || !reader.Int(step.mValue))
            return;
        // Rows with the same number are the steps of one pattern, kept in file order, so a repeat
        // is normal here. A step is added only once its whole row has been read.
        mGenPattern[patternIdx].push_back(step);
    }
}

// Each block gives the summon number, the minimum and maximum count, then monster and chance pairs
// in braces. A file that can't be opened counts as having no summons.
bool cMonsterTable::LoadSummonMonster(const char* path)
{
    cKeywordReader reader(path);
    if (!reader.Open())
        return true;
    cMonsterLexer lexer(reader.GetText(), reader.GetSize());
    cParser parser(lexer, path);

    auto readSummon = [&]() -> bool {
        sSummonMonster summon{};
        summon.mSummonIdx = static_cast<uint32_t>(parser.ReadInt());
        summon.mMinCount = static_cast<uint8_t>(parser.ReadInt());
        summon.mMaxCount = static_cast<uint8_t>(parser.ReadInt());
        // The number of monsters is drawn from minimum to maximum, so the range must not be upside down.
        if (summon.mMinCount > summon.mMaxCount)
            return reader.Fail(parser.GetToken().line, "summon %u: minimum count %u above maximum %u",
                               summon.mSummonIdx, summon.mMinCount, summon.mMaxCount);
        if (!parser.Expect("{"))
            return reader.Fail(parser.GetToken().line, "\"{\" expected after summon %u", summon.mSummonIdx);
        LexerToken token;
        for (;;)
        {
            // A closing brace ends the list unless it was written as a quoted string. Anything
            // else that is not an integer fails, the end of the input included, so an unclosed
            // list can't loop forever.
            const int32_t type = lexer.GetToken(token);
            if (token.text == "}" && type != TOKEN_STRING)
                break;
            if (type != TOKEN_INTEGER)
                return reader.Fail(token.line, "monster index expected in summon %u, \"%s\" found", summon.mSummonIdx,
                                   token.text.c_str());
            sSummonChoice choice{};
            choice.mMonsterIdx = static_cast<uint32_t>(StrToLong(token.text.c_str(), nullptr, 10));
            // The monster number is the token already in hand and its chance is the next one,
            // taken by the parser from the same lexer; this keeps the pairs in step.
            choice.mChance = static_cast<float>(StrToDouble(parser.ReadString().c_str(), nullptr));
            summon.mChoices.push_back(choice);
        }
        // Kept apart because the error message still needs the number after the summon has been
        // moved.
        const uint32_t summonIdx = summon.mSummonIdx;
        if (!mSummon.emplace(summonIdx, std::move(summon)).second)
            return reader.Fail(token.line, "summon %u repeated", summonIdx);
        return true;
    };

    return reader.ReadBlocks(lexer, [&](const LexerToken&) { return readSummon(); }) || Fail(reader);
}

// The pointer stays good while other kinds are added, since unordered_map does not move its
// elements when it grows.
cMonsterScript* cMonsterTable::GetMonsterScript(uint32_t monsterIdx)
{
    return FindRecord(mMonsterList, monsterIdx);
}

const cMonsterScript* cMonsterTable::GetMonsterScript(uint32_t monsterIdx) const
{
    return FindRecord(mMonsterList, monsterIdx);
}

// The range is checked before the array is indexed. Null also means that the monster has no speech
// at all or that this one slot was never filled.
const sMonsterSpeech* cMonsterTable::GetMonsterSpeech(uint32_t monsterIdx, uint8_t situation) const
{
    if (situation >= kMonsterSpeechSituations)
        return nullptr;
    const SpeechSlots* slots = FindRecord(mSpeech, monsterIdx);
    return slots ? (*slots)[situation].get() : nullptr;
}

// Counts filled slots, not monsters: a monster with speech for situations 0 and 3 adds 2.
size_t cMonsterTable::GetMonsterSpeechCount() const
{
    size_t count = 0;
    for (const auto& [monsterIdx, slots] : mSpeech)
    {
        for (const auto& slot : slots)
            count += slot ? 1 : 0;
    }
    return count;
}

const sSummonMonster* cMonsterTable::GetSummonMonster(uint32_t summonIdx) const
{
    return FindRecord(mSummon, summonIdx);
}

const cMonsterTable::ModelSet* cMonsterTable::GetMonsterModels(uint16_t mapNumber) const
{
    return FindRecord(mModels, mapNumber);
}
