/*
 * Turns the text of a mode file into the lists and modes of an agent. LoadText walks the top
 * level, and ReadBlock passes each keyword inside the braces to the header reader or the mode
 * reader. The lexer delivers the keywords and the parser built on it reads the values behind them,
 * so each entry must consume exactly its own values before the next keyword is fetched. The
 * readers store what the server uses and read past the rest.
 */
#include "GameSrv/data/ModeAgent.h"

#include <cstdio>
#include <string>

#include "GameSrv/data/KeywordReader.h"
#include "GameSrv/data/ModeLexer.h"
#include "common/Parser.h"

namespace
{
// Only the initial bucket count of the map, not a limit on the number of modes.
constexpr std::size_t MODE_BUCKETS = 50;

// Negative numbers wrap: -1 in the file becomes 4294967295.
std::uint32_t U32(cParser& parser)
{
    return static_cast<std::uint32_t>(parser.ReadInt());
}

// Only an exact 1 sets the flag; 2 or -1 gives 0.
std::uint8_t Flag(cParser& parser)
{
    return parser.ReadInt() == 1 ? 1 : 0;
}

// Both pairs are read every time, so an entry must write out its second condition even when it has
// no use for it.
void ReadConditions(cParser& parser, sModeCondition (&conditions)[2])
{
    for (sModeCondition& condition : conditions)
    {
        condition.kind = static_cast<std::uint8_t>(parser.ReadInt());
        condition.value = U32(parser);
    }
}

// Reads the columns common to the three generation entries, in file order. The sequence number is
// not a column: the counter is raised first, so the first record gets 1. The count keeps 8 bits,
// so 300 would be stored as 44.
template <class Generation>
std::unique_ptr<Generation> ReadGeneration(cParser& parser, std::uint32_t& sequence)
{
    auto record = std::make_unique<Generation>();
    record->mIndex = U32(parser);
    record->mSequence = ++sequence;
    record->mCount = static_cast<std::uint8_t>(parser.ReadInt());
    record->mSpread1 = U32(parser);
    record->mSpread2 = U32(parser);
    record->mTimed = Flag(parser);
    record->mTime = U32(parser);
    record->mPattern = U32(parser);
    return record;
}

template <class Record>
void AddGeneral(cMode& mode, std::unique_ptr<Record> record, bool marked)
{
    // The raw pointer has to be taken before the move empties the unique_ptr. It stays valid while
    // mGeneral grows, because the vector moves its owning pointers and not the records themselves.
    if (marked)
        mode.mMarked.push_back(record.get());
    mode.mGeneral.push_back(std::move(record));
}
} // namespace

cModeAgent::cModeAgent() : mModes(MODE_BUCKETS)
{
}

bool cModeAgent::Load(std::uint32_t classIdx)
{
    char path[64];
    std::snprintf(path, sizeof(path), MODE_FILE_PATH, static_cast<int>(classIdx));
    // The reader owns the text and must outlive the LoadText call that scans it.
    cKeywordReader reader(path);
    if (!reader.Open())
        return false;
    return LoadText(reader.GetText(), reader.GetSize());
}

bool cModeAgent::LoadText(const char* text, std::uint32_t size)
{
    cModeLexer lexer(text, size);
    cParser parser(lexer, "mode");
    // Declared outside the loop so that numbering carries on from one Mode block to the next: if
    // the first holds two genmonster entries, the next one in the file gets 3.
    Sequences sequences;
    LexerToken token;
    for (;;)
    {
        if (lexer.SkipWhitespace())
            return true;
        switch (lexer.GetToken(token))
        {
        case TOKEN_END:
            // Leaves only the switch; the loop returns through the SkipWhitespace test above.
            break;
        case MODE_HEADER:
            // The null mode makes ReadBlock take header entries, which fill the agent's own lists.
            if (!ReadBlock(lexer, parser, nullptr, sequences))
                return false;
            break;
        case MODE_MODE:
        {
            auto mode = std::make_unique<cMode>();
            mode->mModeId = parser.ReadInt();
            if (!ReadBlock(lexer, parser, mode.get(), sequences))
                return false;
            const std::int32_t id = mode->mModeId;
            // A repeated id leaves the earlier mode in place and fails the load. Whatever was
            // stored before a failure remains in the agent.
            if (!mModes.emplace(id, std::move(mode)).second)
                return false;
            break;
        }
        default:
            return false;
        }
    }
}

// The mode remains owned by the agent; an id that was not in the file gives null.
const cMode* cModeAgent::GetMode(std::int32_t modeId) const
{
    auto found = mModes.find(modeId);
    return found != mModes.end() ? found->second.get() : nullptr;
}

// Reads one braced block, entry by entry. A null mode selects the header vocabulary, otherwise the
// entries go into the given mode.
bool cModeAgent::ReadBlock(cLexer& lexer, cParser& parser, cMode* mode, Sequences& sequences)
{
    if (!parser.Expect("{"))
        return false;
    // Starts again at 0 for each block, unlike the counters in sequences.
    std::uint32_t deathMonsterSequence = 0;
    LexerToken token;
    for (;;)
    {
        const std::int32_t type = lexer.GetToken(token);
        if (type == TOKEN_END)
            return true; // a file may end without its last "}"
        // The type test keeps a quoted "}" from closing the block.
        if (token.text == "}" && type != TOKEN_STRING)
            return true;
        if (type == TOKEN_ERROR)
            return false;
        const bool known = mode != nullptr ? ReadModeEntry(type, parser, *mode, sequences)
                                           : ReadHeaderEntry(type, parser, deathMonsterSequence);
        if (!known)
            return false;
    }
}

bool cModeAgent::ReadHeaderEntry(std::int32_t keyword, cParser& parser, std::uint32_t& deathMonsterSequence)
{
    switch (keyword)
    {
    case MODE_EFFECT: // effect and sound belong to the client
        // The values are dropped but still have to be read, or the first of them would be taken
        // for the next keyword and fail the block.
        parser.ReadInt();
        for (int i = 0; i < 4; ++i)
            parser.ReadFloat();
        parser.ReadString();
        return true;
    case MODE_SOUND:
        parser.ReadInt();
        parser.ReadInt();
        return true;
    case MODE_SHUTDOOR:
        mDoorList.push_back(U32(parser));
        return true;
    case MODE_DEATH:
        mDeathList.push_back(U32(parser));
        return true;
    case MODE_DEATHMONSTER:
    {
        auto record = std::make_unique<sDeathMonster>();
        record->mValue1 = U32(parser);
        record->mSequence = ++deathMonsterSequence;
        record->mValue2 = U32(parser);
        record->mValue3 = U32(parser);
        record->mValue4 = U32(parser);
        mDeathMonsters.push_back(std::move(record));
        return true;
    }
    case MODE_PORTAL:
        mPortalList.push_back(U32(parser));
        return true;
    // Accepted without values and without storing anything.
    case MODE_ANTIROTATION:
        return true;
    default:
        return false;
    }
}

// Reads the values of one mode entry in column order and files the record. Changes, skills and
// immunities have lists of their own; the other stored kinds go to mGeneral.
bool cModeAgent::ReadModeEntry(std::int32_t keyword, cParser& parser, cMode& mode, Sequences& sequences)
{
    switch (keyword)
    {
    case MODE_APPLYBUFF:
    {
        auto record = std::make_unique<sModeBuff>();
        record->mInfluenceIdx = U32(parser);
        record->mRemove = Flag(parser);
        AddGeneral(mode, std::move(record), false);
        return true;
    }
    case MODE_GENMONSTER:
    {
        auto record = ReadGeneration<sModeGenMonster>(parser, sequences.genMonster);
        // Taken before the call, since the move into AddGeneral may empty the record before
        // another argument is evaluated.
        const bool timed = record->mTimed == 1;
        AddGeneral(mode, std::move(record), timed);
        return true;
    }
    case MODE_CALLMONSTER:
    {
        auto record = std::make_unique<sCallMonster>();
        record->mGroupNumber = U32(parser);
        record->mSequence = ++sequences.callMonster;
        record->mFlag = Flag(parser);
        record->mTime = U32(parser);
        record->mRepeatTime = U32(parser);
        // Marked whatever its flag says, unlike the generations, which are marked only when timed.
        AddGeneral(mode, std::move(record), true);
        return true;
    }
    case MODE_GENTOTEM:
    {
        // The placement counter is shared with gathering points: a totem, a gathering point and a
        // totem get 1, 2 and 3.
        auto record = ReadGeneration<sModeGenTotem>(parser, sequences.placement);
        // The one column a totem has beyond the common ones, so it must be read after them.
        record->mTotemValue = U32(parser);
        const bool timed = record->mTimed == 1;
        AddGeneral(mode, std::move(record), timed);
        return true;
    }
    case MODE_GENGATHERING:
    {
        auto record = ReadGeneration<sModeGenGathering>(parser, sequences.placement);
        const bool timed = record->mTimed == 1;
        AddGeneral(mode, std::move(record), timed);
        return true;
    }
    case MODE_SPEECH: // the client says the lines
        parser.ReadInt();
        parser.ReadInt();
        return true;
    case MODE_MODESTATE:
    {
        auto record = std::make_unique<sModeState>();
        record->mValue = U32(parser);
        record->mTime = U32(parser);
        AddGeneral(mode, std::move(record), false);
        return true;
    }
    case MODE_AGGRO:
        // The entry has no values; the presence of the record is the whole information.
        AddGeneral(mode, std::make_unique<sModeAggro>(), false);
        return true;
    case MODE_APPLYRES: // client resources
        for (int i = 0; i < 3; ++i)
            parser.ReadInt();
        parser.ReadString();
        for (int i = 0; i < 3; ++i)
            parser.ReadFloat();
        return true;
    case MODE_MODESKILL:
        AddGeneral(mode, std::make_unique<sModeInitSkill>(), false);
        return true;
    case MODE_APPLYAURA:
    {
        auto record = std::make_unique<sModeAura>();
        record->mAuraIdx = U32(parser);
        record->mFlag = Flag(parser);
        // Keeps the low 16 bits, so 70000 would be stored as 4464.
        record->mValue = static_cast<std::uint16_t>(parser.ReadInt());
        record->mRemove = Flag(parser);
        AddGeneral(mode, std::move(record), false);
        return true;
    }
    case MODE_MODEIMAGE:
        parser.ReadString();
        for (int i = 0; i < 3; ++i)
            parser.ReadInt();
        return true;
    case MODE_MODECHANGE:
    {
        auto record = std::make_unique<sModeChange>();
        record->mTarget = U32(parser);
        ReadConditions(parser, record->mConditions);
        mode.mChanges.push_back(std::move(record));
        return true;
    }
    case MODE_USESKILL:
    {
        auto record = std::make_unique<sModeSkill>();
        record->mSkillIdx = U32(parser);
        record->mValue2 = U32(parser);
        record->mValue3 = static_cast<std::uint8_t>(parser.ReadInt());
        ReadConditions(parser, record->mConditions);
        mode.mSkills.push_back(std::move(record));
        return true;
    }
    case MODE_IMMUNE:
    {
        auto record = std::make_unique<sModeImmune>();
        record->mImmunity = U32(parser);
        mode.mImmunities.push_back(std::move(record));
        return true;
    }
    default:
        // Fails the block for any other token, including a Header or Mode keyword inside a mode.
        return false;
    }
}
