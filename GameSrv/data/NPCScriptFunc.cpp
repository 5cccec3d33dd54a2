// The services that each NPC offers, read from its npc_telling block.
#include <cstring>

#include "GameSrv/data/KeywordReader.h"
#include "GameSrv/data/NPCScript.h"
#include "GameSrv/data/NpcLexer.h"
#include "common/NumberParse.h"
#include "common/Parser.h"

namespace
{
// These limits equal the sizes of mKinds, mTarotList and mSpreadList in NpcFuncRecord; raising one
// without its array would write past the end.
constexpr int32_t kMaxKinds = 5;
constexpr int32_t kMaxTarots = 22;
constexpr int32_t kMaxSpreads = 5;

// The kind a service keyword stores, or -1 for a keyword that stores none.
int32_t ServiceKind(int32_t keyword)
{
    // Keywords that only carry data, such as NPC_SPREAD, and ordinary tokens such as braces fall
    // through to -1.
    switch (keyword)
    {
    case NPC_STORE: return NPC_FUNC_STORE;
    case NPC_WAREHOUSE: return NPC_FUNC_WAREHOUSE;
    case NPC_DISJOINT: return NPC_FUNC_DISJOINT;
    case NPC_GUILD: return NPC_FUNC_GUILD;
    case NPC_FORTUNETAROT: return NPC_FUNC_FORTUNETAROT;
    case NPC_TAROT: return NPC_FUNC_TAROT;
    case NPC_DEAL: return NPC_FUNC_DEAL;
    case NPC_THEME: return NPC_FUNC_THEME;
    case NPC_SKILLPREVIEW: return NPC_FUNC_SKILLPREVIEW;
    case NPC_ENHANCERESET: return NPC_FUNC_ENHANCERESET;
    case NPC_EXCHANGE: return NPC_FUNC_EXCHANGE;
    case NPC_EVENTREWARD: return NPC_FUNC_EVENTREWARD;
    case NPC_GUILDWAREHOUSE: return NPC_FUNC_GUILDWAREHOUSE;
    case NPC_WAVE: return NPC_FUNC_WAVE;
    default: return -1;
    }
}

// A braced list of integers; at most capacity values are kept, other tokens are passed over. False when the
// list has no opening brace (which ends the block).
bool ReadIntList(cLexer& lexer, cParser& parser, int32_t* values, int32_t capacity, int32_t& kept)
{
    // Reset first, so the caller gets 0 even when the opening brace is missing.
    kept = 0;
    if (!parser.Expect("{"))
        return false;
    LexerToken token;
    for (;;)
    {
        const int32_t type = lexer.Scan(token);
        // The end of the input closes the list as well and counts as success; the values read so
        // far stay.
        if (type == TOKEN_END || token.text == "}")
            return true;
        // Integers beyond the capacity are still read, so the lexer reaches the closing brace: of
        // 25 tarots the first 22 are kept.
        if (type == TOKEN_INTEGER && kept < capacity)
            values[kept++] = StrToLong(token.text.c_str(), nullptr, 10);
    }
}

// Fills the record from its block; an open brace is required, else the record stays empty.
void ParseNpcBlock(cLexer& lexer, cParser& parser, NpcFuncRecord& record)
{
    if (!parser.Expect("{"))
        return;
    // Counts open braces so that a nested pair doesn't end the block: "{ { } }" goes 1, 2, 1, 0.
    // The lists read by ReadIntList consume both of their braces and never touch this count.
    int32_t depth = 1;
    LexerToken token;
    int32_t dropped = 0;
    for (;;)
    {
        const int32_t type = lexer.GetToken(token);
        if (type == TOKEN_END)
            return;
        if (token.text == "{")
            ++depth;
        else if (token.text == "}" && --depth == 0)
            return;
        // Kinds are kept in file order and a repeated keyword takes another place. From the sixth
        // on they are dropped, but the switch below still reads their values.
        const int32_t kind = ServiceKind(type);
        if (kind >= 0 && record.mKindCount < kMaxKinds)
            record.mKinds[record.mKindCount++] = kind;
        switch (type)
        {
        case NPC_THEME: record.mTheme = parser.ReadInt(); break;
        case NPC_EVENTREWARD: record.mEventReward = parser.ReadInt(); break;
        case NPC_WAVE: record.mWave = parser.ReadInt(); break;
        // The two numbers are read only to move past them; nothing is stored.
        case NPC_SKILLPREVIEW:
            parser.ReadInt();
            parser.ReadInt();
            break;
        // Both keywords fill the same fields, so the later one in a block overwrites the number
        // and the start of the list. The length is not kept; places no list has reached stay 0.
        case NPC_FORTUNETAROT:
        case NPC_TAROT:
            record.mTarot = parser.ReadInt();
            // Without its opening brace the list ends the whole block early, and the record keeps
            // what was read up to there.
            if (!ReadIntList(lexer, parser, record.mTarotList, kMaxTarots, dropped))
                return;
            break;
        case NPC_SPREAD:
            if (!ReadIntList(lexer, parser, record.mSpreadList, kMaxSpreads, record.mSpreadCount))
                return;
            break;
        default: break;
        }
    }
}
} // namespace

bool cNPCScript::LoadNpcFunc()
{
    return LoadKeywords(
        "./Script/Resource/NPC_Func.txt", [this](cKeywordReader& reader) { return ReadNpcFunc(reader); });
}

// Runs the callback for each block. Lexer and parser share one position in the text, so ReadInt
// takes the NPC number right behind the keyword and ParseNpcBlock carries on from there.
bool cNPCScript::ReadNpcFunc(cKeywordReader& reader)
{
    cNpcLexer lexer(reader.GetText(), reader.GetSize());
    cParser parser(lexer, reader.GetPath().c_str());
    return reader.ReadBlocks(lexer, [&](const LexerToken& keyword) {
        const uint32_t npcNumber = static_cast<uint32_t>(parser.ReadInt());
        if (keyword.type != NPC_NPC_TELLING)
            return reader.Fail(keyword.line, "npc_telling expected, \"%s\" found", keyword.text.c_str());
        auto record = std::make_unique<NpcFuncRecord>();
        // ParseNpcBlock appends at mKindCount and may return before setting anything, so it relies
        // on a zeroed record. Clearing it this way requires NpcFuncRecord to stay plain data.
        std::memset(record.get(), 0, sizeof(NpcFuncRecord));
        ParseNpcBlock(lexer, parser, *record);
        // A block without services is stored too, so GetNpcFunc then returns a record with a kind
        // count of 0.
        if (!mNpcFunc.try_emplace(npcNumber, std::move(record)).second)
            return reader.Fail(keyword.line, "npc_telling %u repeated", npcNumber);
        return true;
    });
}
