/*
 * Reads six text files into six maps and answers lookups on them. Load takes the files in turn and
 * stops at the first failure, with the rows stored so far left in the maps. Five files are plain
 * rows that pass through LoadTable to a reader of their own, while the missions are keyword blocks
 * read with a lexer and a parser. Two maps pack three numbers into one key, and the getters must
 * pack them in the same way. Call Release before loading again, because old rows would count as
 * repeated or be added to.
 */
#include "GameSrv/data/WaveScript.h"

#include <string>

#include "GameSrv/data/CompareNoCase.h"
#include "GameSrv/data/ExpectBrace.h"
#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/KeywordReader.h"
#include "GameSrv/data/TableReader.h"
#include "GameSrv/data/WaveLexer.h"
#include "common/NumberParse.h"
#include "common/Parser.h"

cWaveScript::cWaveScript()
{
    RegisterInstance();
}

cWaveScript::~cWaveScript() = default;

bool cWaveScript::Load()
{
    ClearLoadError();
    return LoadTable("./Script/resource/Item_DropWave.txt", &cWaveScript::ReadDrops) &&
           LoadTable("./Script/resource/wave_monster.txt", &cWaveScript::ReadMonsters) &&
           LoadTable("./Script/resource/wave_partyweight.txt", &cWaveScript::ReadPartyWeights) &&
           LoadTable("./Script/resource/wave_rewardstep.txt", &cWaveScript::ReadRewardSteps) &&
           LoadTable("./Script/resource/wave_exp.txt", &cWaveScript::ReadExp) && LoadMissions();
}

// Pointers handed out by the getters are dead after this.
void cWaveScript::Release()
{
    mMonsters.clear();
    mPartyWeights.clear();
    mDrops.clear();
    mExp.clear();
    mRewardSteps.clear();
    mMissions.clear();
}

// A pointer to member needs an object to run on, so the lambda applies it to this and gives
// LoadRows a plain callable.
bool cWaveScript::LoadTable(const char* path, bool (cWaveScript::*read)(cTableReader&))
{
    return LoadRows(path, [&](cTableReader& reader) { return (this->*read)(reader); });
}

// A row is the word "wave", the wave id, a mask, a weight, an item and a count. For "wave 701 5
// 300 9001 2" the mask 5 has bits 0 and 2 set, so 300 is added to mTotals[0] and mTotals[2], and
// item 9001 goes into both of those maps.
bool cWaveScript::ReadDrops(cTableReader& reader)
{
    std::string word;
    while (!reader.AtEnd())
    {
        uint32_t waveId;
        uint32_t mask;
        uint32_t weight;
        WaveDropItem item;
        if (!reader.Token(word))
            return false;
        if (CompareNoCase(word, "wave") != 0)
            return reader.Fail("\"wave\" expected, \"%s\" found", word.c_str());
        if (!reader.Int(waveId))
            return false;
        if (waveId != kWaveId)
            return reader.Fail("wave %u is not %u", waveId, kWaveId);
        if (!reader.Int(mask) || !reader.Int(weight) || !reader.Int(item.mItemId) || !reader.Int(item.mCount))
            return false;
        item.mWeight = weight;
        // The first row of a wave finds an empty pointer here. make_unique value-initialises the
        // record, so its totals start at zero.
        auto& drop = mDrops[waveId];
        if (!drop)
            drop = std::make_unique<WaveDropRecord>();
        // Only the three low mask bits are looked at. A row that has none of them set stores no
        // item.
        for (int bit = 0; bit < 3; ++bit)
        {
            if ((mask & (1u << bit)) == 0)
                continue;
            // Summed in 64 bits so that a huge weight cannot wrap below the limit.
            const uint64_t total = static_cast<uint64_t>(drop->mTotals[bit]) + weight;
            // A total of exactly kMaxDropWeight still passes.
            if (total > kMaxDropWeight)
                return reader.Fail("drop weights of mask bit %u above %u", 1u << bit, kMaxDropWeight);
            drop->mTotals[bit] = static_cast<uint32_t>(total);
            if (!drop->mItems[bit].try_emplace(item.mItemId, item).second)
                return reader.Fail("item %u of mask bit %u repeated", item.mItemId, 1u << bit);
        }
    }
    return true;
}

// Each row is a step, three bytes, three shorts and a value, followed by a block of groups.
bool cWaveScript::ReadMonsters(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<WaveMonsterRecord>();
        if (!reader.Int(record->mStep))
            return false;
        for (uint8_t& value : record->mBytes)
        {
            if (!reader.Int(value))
                return false;
        }
        for (uint16_t& value : record->mShorts)
        {
            if (!reader.Int(value))
                return false;
        }
        if (!reader.Int(record->mValue))
            return false;
        // The map takes over the record, yet the block below still has to fill it and the error
        // text needs its step. The plain pointer serves both: try_emplace leaves the record with
        // its owner when the step exists, and otherwise the object keeps its address inside the
        // map.
        WaveMonsterRecord* stored = record.get();
        if (!mMonsters.try_emplace(stored->mStep, std::move(record)).second)
            return reader.Fail("wave step %u repeated", stored->mStep);
        // The word "group" opens a new list and other tokens are added as numbers to the newest
        // one. "group 5 6 group 7" gives {5, 6} and {7}; a number ahead of the first "group" fails
        // the load.
        const bool groupsRead = reader.Block([&](const std::string& token) {
            if (CompareNoCase(token, "group") == 0)
                stored->mGroups.emplace_back();
            else if (stored->mGroups.empty())
                return reader.Fail("\"group\" expected, \"%s\" found", token.c_str());
            else
                stored->mGroups.back().push_back(static_cast<uint32_t>(StrToLong(token.c_str(), nullptr, 10)));
            return true;
        });
        if (!groupsRead)
            return false;
    }
    return true;
}

// Unlike the other row tables, this one refuses an empty file.
bool cWaveScript::ReadPartyWeights(cTableReader& reader)
{
    std::string token;
    if (reader.AtEnd())
        return reader.Fail("no party block");
    if (!reader.Token(token))
        return false;
    bool more = true;
    while (more)
    {
        // The token is set only before the loop, so this tests the first word of the file. On
        // later passes EntriesUpTo must already have consumed the next "party", as the three
        // numbers are read straight away.
        if (CompareNoCase(token, "party") != 0)
            return reader.Fail("\"party\" expected, \"%s\" found", token.c_str());
        uint8_t a;
        uint8_t b;
        uint8_t c;
        if (!reader.Int(a) || !reader.Int(b) || !reader.Int(c))
            return false;
        // The limit keeps the packed key unique. With 100 allowed, both 1 0 100 and 1 1 0 would
        // become 10100.
        if (a > 99 || b > 99 || c > 99)
            return reader.Fail("party %u %u %u with a value above 99", a, b, c);
        std::vector<WavePartyWeight> pairs;
        // The callback gets the first number of a pair as text and reads the second itself. The
        // call also sets `more`, which decides whether another party block follows.
        const bool pairsRead = reader.EntriesUpTo("party", more, [&](const std::string& first) {
            WavePartyWeight pair{static_cast<uint32_t>(StrToLong(first.c_str(), nullptr, 10)), 0};
            if (!reader.Int(pair.mSecond))
                return false;
            pairs.push_back(pair);
            return true;
        });
        if (!pairsRead)
            return false;
        // Party 1 2 3 is stored under 10203.
        if (!mPartyWeights.try_emplace((a * 100u + b) * 100u + c, std::move(pairs)).second)
            return reader.Fail("party %u %u %u repeated", a, b, c);
    }
    return true;
}

// A step may appear in several rows: each adds an entry to the list of that step, in file order,
// and nothing counts as repeated.
bool cWaveScript::ReadRewardSteps(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t step;
        WaveRewardEntry entry;
        if (!reader.Int(step) || !reader.Int(entry.mValue) || !reader.Int(entry.mByte))
            return false;
        mRewardSteps[step].push_back(entry);
    }
    return true;
}

bool cWaveScript::ReadExp(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<WaveExpRecord>();
        if (!reader.Int(record->mC1) || !reader.Int(record->mC2) || !reader.Int(record->mC3) ||
            !reader.Real(record->mValue1) || !reader.Real(record->mValue2))
            return false;
        // The numbers 1, 2 and 3 give (1 * 100 + 2) * 1000 + 3 = 102003. GetWaveExp builds the
        // same key, so both must change together.
        const uint32_t key = (record->mC1 * 100u + record->mC2) * 1000u + record->mC3;
        if (!mExp.try_emplace(key, std::move(record)).second)
            return reader.Fail("wave experience %u repeated", key);
    }
    return true;
}

bool cWaveScript::LoadMissions()
{
    return LoadKeywords(
        "./Script/resource/wave_mission.txt", [this](cKeywordReader& reader) { return ReadMissions(reader); });
}

bool cWaveScript::ReadMissions(cKeywordReader& reader)
{
    // The parser works on this lexer, so both advance through the same text: words are taken from
    // the lexer and the numbers behind them from the parser.
    cWaveLexer lexer(reader.GetText(), reader.GetSize());
    cParser parser(lexer, reader.GetPath().c_str());
    return reader.ReadBlocks(lexer, [&](const LexerToken& keyword) {
        const uint32_t missionId = static_cast<uint32_t>(parser.ReadInt());
        if (keyword.type != WAVE_MISSION)
            return reader.Fail(keyword.line, "mission expected, \"%s\" found", keyword.text.c_str());
        auto record = std::make_unique<WaveMissionRecord>();
        // Set before the block is read, because the zero from make_unique would pass for a real
        // mission type.
        record->mType = kNoMissionType;
        if (!ReadMissionBlock(reader, lexer, parser, *record))
            return false;
        if (!mMissions.try_emplace(missionId, std::move(record)).second)
            return reader.Fail(keyword.line, "mission %u repeated", missionId);
        return true;
    });
}

// Reads one braced block into the record. Lines may come in any order, a later type or time
// replaces an earlier one, and tokens that are none of the known words are passed over.
bool cWaveScript::ReadMissionBlock(cKeywordReader& reader, cLexer& lexer, cParser& parser,
                                   WaveMissionRecord& record)
{
    if (!ExpectBrace(reader, parser))
        return false;
    LexerToken token;
    for (;;)
    {
        const int32_t type = lexer.GetToken(token);
        if (type == TOKEN_END || token.text == "}")
            return true;  // the end of the file closes an open block
        if (type == WAVE_TYPE)
        {
            // Checked as a signed 32-bit number before it is narrowed; otherwise 256 would turn
            // into type 0.
            const int32_t missionType = parser.ReadInt();
            if (missionType < 0 || missionType >= kMissionTypeCount)
                return reader.Fail(token.line, "mission type %d outside 0 to %d", missionType, kMissionTypeCount - 1);
            record.mType = static_cast<uint8_t>(missionType);
        }
        else if (type == WAVE_TIME)
        {
            record.mTime = static_cast<uint32_t>(parser.ReadInt());
        }
        else if (type >= WAVE_BUFF && type <= WAVE_JUMPSTEP)
        {
            // The keyword number becomes the entry kind: "timeminus 30" gives 105 - 103 = 2,
            // WAVE_MISSION_TIMEMINUS, with the value 30. Entries after the fourth are read but not
            // stored.
            const uint32_t value = static_cast<uint32_t>(parser.ReadInt());
            if (record.mEntryCount < kMaxMissionEntries)
                record.mEntries[record.mEntryCount++] = {static_cast<uint8_t>(type - WAVE_BUFF), value};
        }
    }
}

const WaveMissionRecord* cWaveScript::GetWaveMission(uint32_t missionId) const
{
    return FindOwnedRecord(mMissions, missionId);
}

const WaveMonsterRecord* cWaveScript::GetWaveMonster(uint8_t step) const
{
    return FindOwnedRecord(mMonsters, step);
}

// Packs the key as ReadPartyWeights does. The numbers are not checked here, so callers have to
// keep b and c within 0 to 99 to reach the party they mean.
const std::vector<WavePartyWeight>* cWaveScript::GetPartyWeight(uint32_t a, uint32_t b, uint32_t c) const
{
    return FindRecord(mPartyWeights, (a * 100u + b) * 100u + c);
}

const WaveDropRecord* cWaveScript::GetWaveDrop(uint32_t waveId) const
{
    return FindOwnedRecord(mDrops, waveId);
}

const WaveExpRecord* cWaveScript::GetWaveExp(uint8_t c1, uint8_t c2, uint8_t c3) const
{
    return FindOwnedRecord(mExp, (c1 * 100u + c2) * 1000u + c3);
}

const std::vector<WaveRewardEntry>* cWaveScript::GetRewardStep(uint32_t step) const
{
    return FindRecord(mRewardSteps, step);
}
