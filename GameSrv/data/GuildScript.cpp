/*
 * Reads three guild text files into owned records and answers look-ups on them. Load runs the
 * three steps in order and stops at the first that fails. The two row readers fill the members as
 * they go, so rows read before a failure stay until Release, while the tree is built aside and put
 * in place at its end. Load adds to what is already held, so Release has to come before a second
 * Load, or the levels of the first run count as repeated.
 */
#include "GameSrv/data/GuildScript.h"

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/GuildSkillTreeLexer.h"
#include "GameSrv/data/KeywordReader.h"
#include "GameSrv/data/TableReader.h"
#include "common/Parser.h"

namespace
{
constexpr const char* kTabSeparators = "\t\r\n";  // a space belongs to its field
} // namespace

cGuildScript::cGuildScript()
{
    ReplaceInstance();
}

cGuildScript::~cGuildScript() = default;

bool cGuildScript::Load()
{
    ClearLoadError();
    return LoadGuildManage() && LoadGuildSkillInfo() && LoadGuildSkillTree();
}

// Ends the life of the records that the getters handed out as pointers. The entries of
// mSpecialSkills keep their old content, but with the count at 0 the next load writes over them
// from the start.
void cGuildScript::Release()
{
    mLevels.clear();
    mSkills.clear();
    mpTree.reset();
    mSteps.clear();
    mHighestLevel = 0;
    mSpecialSkillCount = 0;
}

bool cGuildScript::LoadGuildManage()
{
    return LoadRows("./Script/Resource/guildmanage.txt",
                    [this](cTableReader& reader) { return ReadGuildManage(reader); }, kTabSeparators);
}

// Fills mLevels, mSteps and mHighestLevel in one pass. The steps keep the order of the rows, so
// their sums rise along the file and not by level number.
bool cGuildScript::ReadGuildManage(cTableReader& reader)
{
    uint64_t sum = 0;
    while (!reader.AtEnd())
    {
        auto record = std::make_unique<GuildManageRecord>();
        int32_t divisor;
        int32_t factor;
        int32_t value6;
        if (!reader.Int(record->mLevel) || !reader.Int(record->mPoints) || !reader.Int(record->mValue3) ||
            !reader.Int(divisor) || !reader.Int(factor) || !reader.Int(value6))
            return false;
        record->mDivisor = static_cast<float>(divisor);
        record->mFactor = static_cast<float>(factor);
        record->mValue6 = static_cast<float>(value6);
        // Copied out because the record moves into mLevels below, while level and points are still
        // needed after that.
        const int8_t level = record->mLevel;
        const uint32_t points = record->mPoints;
        // The guild code divides by the divisor and rises by the points: neither may be 0.
        if (level == 0 || points == 0 || divisor == 0)
            return reader.Fail("guild level %d with level, points or divisor 0", level);
        // The level is widened with its sign, so level -1 gets the key 4294967295; GetGuildManage
        // has to build its key the same way.
        if (!mLevels.try_emplace(static_cast<uint32_t>(static_cast<int32_t>(level)), std::move(record)).second)
            return reader.Fail("guild level %d repeated", level);
        // Without the test for a positive level, -1 would turn into 255 here and become the
        // highest level.
        if (level > 0 && static_cast<uint8_t>(level) > mHighestLevel)
            mHighestLevel = static_cast<uint8_t>(level);
        // Rows with 100 and 250 points give steps of 100 and 350. The sum has 64 bits because a
        // few large 32-bit values could wrap a narrower one.
        sum += points;
        mSteps.push_back(std::make_unique<GuildLevelStep>(GuildLevelStep{level, sum}));
    }
    return true;
}

bool cGuildScript::LoadGuildSkillInfo()
{
    return LoadRows("./Script/Resource/guildskill_info.txt",
                    [this](cTableReader& reader) { return ReadGuildSkillInfo(reader); }, kTabSeparators);
}

// Each row is one level of one skill. Kind, highest level and value 8 are taken from the first row
// of an id; on later rows of that id these columns are read but not used.
bool cGuildScript::ReadGuildSkillInfo(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint8_t kind;
        uint32_t id;
        uint16_t highest;
        uint16_t level;
        int32_t value8;
        auto info = std::make_unique<GuildSkillLevelRecord>();
        if (!reader.Int(kind) || !reader.Int(id) || !reader.Int(highest) || !reader.Int(level) ||
            !reader.Int(info->mValue5) || !reader.Int(info->mValue6) || !reader.Int(info->mValue7) ||
            !reader.Int(value8) || !reader.Int(info->mValue9) || !reader.Int(info->mValue10))
            return false;
        // An unknown id gets an empty pointer here, which marks this row as the skill's first.
        auto& skill = mSkills[id];
        if (!skill)
        {
            skill = std::make_unique<GuildSkillRecord>();
            skill->mKind = kind;
            skill->mHighestLevel = highest;
            skill->mValue8 = value8;
            // A skill of kind 2 is noted once, with the level of its first row. After five such
            // skills further ones are still loaded but no longer listed.
            if (kind == 2 && mSpecialSkillCount < kMaxSpecialSkills)
                mSpecialSkills[mSpecialSkillCount++] = {id, static_cast<int16_t>(level)};
        }
        if (skill->mHighestLevel > kMaxSkillLevel)
            return reader.Fail("guild skill %u with highest level %u above %u", id, skill->mHighestLevel,
                               kMaxSkillLevel);
        if (!skill->mLevels.try_emplace(level, std::move(info)).second)
            return reader.Fail("level %u of guild skill %u repeated", level, id);
    }
    return true;
}

bool cGuildScript::LoadGuildSkillTree()
{
    return LoadKeywords("./Script/Resource/Path_GuildSkillTree.txt",
                        [this](cKeywordReader& reader) { return ReadGuildSkillTree(reader); });
}

// The parser reads through the same lexer as the loop, so the numbers it takes after a skillpos
// are gone from the stream when the loop asks for its next token.
bool cGuildScript::ReadGuildSkillTree(cKeywordReader& reader)
{
    cGuildSkillTreeLexer lexer(reader.GetText(), reader.GetSize());
    cParser parser(lexer, reader.GetPath().c_str());
    auto tree = std::make_unique<GuildSkillTree>();
    tree->mCount = 0;
    LexerToken token;
    for (;;)
    {
        const int32_t type = lexer.GetToken(token);
        // The first closing brace ends the reading; whatever follows it is not looked at.
        if (type == TOKEN_END || token.text == "}")
            break;
        if (type == TOKEN_ERROR)
            return reader.Fail(token.line, "unreadable character \"%s\"", token.text.c_str());
        // The block's name, its opening brace and other tokens are passed over without an error.
        if (type != GUILDTREE_SKILLPOS)
            continue;
        // Tested before the entry is claimed, since mEntries has room for 49; a 50th skillpos
        // fails the load.
        if (tree->mCount >= kMaxTreeEntries)
            return reader.Fail(token.line, "more than %u skillpos entries", kMaxTreeEntries);
        GuildSkillTreeEntry& entry = tree->mEntries[tree->mCount++];
        for (int32_t& value : entry.mValues)
            value = parser.ReadInt();
    }
    // A file without entries still loads, but leaves mpTree as it was, so after a fresh start
    // GetSkillTree answers null.
    if (tree->mCount > 0)
        mpTree = std::move(tree);
    return true;
}

const GuildManageRecord* cGuildScript::GetGuildManage(int8_t level) const
{
    return FindOwnedRecord(mLevels, static_cast<uint32_t>(static_cast<int32_t>(level)));
}

// Counts the rows loaded for the skill, which can differ from the highest level its first row
// states; GetGuildSkillValue gives that one.
uint16_t cGuildScript::GetGuildSkillLevelCount(uint32_t skillId) const
{
    const GuildSkillRecord* skill = FindOwnedRecord(mSkills, skillId);
    return skill != nullptr ? static_cast<uint16_t>(skill->mLevels.size()) : 0;
}

const GuildSkillLevelRecord* cGuildScript::GetGuildSkillInfo(uint32_t skillId, uint16_t level) const
{
    const GuildSkillRecord* skill = FindOwnedRecord(mSkills, skillId);
    return skill != nullptr ? FindOwnedRecord(skill->mLevels, level) : nullptr;
}

const GuildSkillRecord* cGuildScript::GetGuildSkill(uint32_t skillId) const
{
    return FindOwnedRecord(mSkills, skillId);
}

uint16_t cGuildScript::GetGuildSkillValue(uint32_t skillId) const
{
    const GuildSkillRecord* skill = FindOwnedRecord(mSkills, skillId);
    return skill != nullptr ? skill->mHighestLevel : 0;
}
