/*
 * Reads the tutorial modes from a brace-structured keyword file and keeps two numbers of each, the
 * start position index and the death text index. Read handles the top-level blocks, ReadMode the
 * inside of a mode, and SkipBlock passes over image and object blocks. The lexer and the parser
 * work on the same text position, so the order of calls must follow the order of tokens in the
 * file.
 */
#include "GameSrv/data/TutorialModeScript.h"

#include "GameSrv/data/ExpectBrace.h"
#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/KeywordReader.h"
#include "GameSrv/data/TutorialLexer.h"
#include "common/Parser.h"

cTutorialModeScript::cTutorialModeScript()
{
    ReplaceInstance();
}

cTutorialModeScript::~cTutorialModeScript() = default;

bool cTutorialModeScript::Load()
{
    ClearLoadError();
    return LoadKeywords("./Script/Resource/tutorialmode.txt", [this](cKeywordReader& reader) { return Read(reader); });
}

void cTutorialModeScript::Release()
{
    mModes.clear();
}

bool cTutorialModeScript::Read(cKeywordReader& reader)
{
    cTutorialLexer lexer(reader.GetText(), reader.GetSize());
    cParser parser(lexer, reader.GetPath().c_str());
    return reader.ReadBlocks(lexer, [&](const LexerToken& keyword) {
        // An images block has no number before its brace, so it is handled before the id is read.
        if (keyword.type == TUTORIAL_IMAGES)
            return SkipBlock(reader, lexer, parser);
        auto record = std::make_unique<TutorialModeRecord>();
        record->mModeId = parser.ReadInt();
        if (keyword.type != TUTORIAL_MODE)
            return reader.Fail(keyword.line, "mode expected, \"%s\" found", keyword.text.c_str());
        if (!ReadMode(reader, lexer, parser, *record))
            return false;
        // make_unique zeroes the record, so 0 means the keyword was absent; a 0 written in the
        // file is refused as well.
        if (record->startposIndex == 0 || record->dietextIndex == 0)
            return reader.Fail(keyword.line, "mode %d without startposIndex or dietextIndex", record->mModeId);
        const int32_t modeId = record->mModeId;
        if (!mModes.try_emplace(modeId, std::move(record)).second)
            return reader.Fail(keyword.line, "mode %d repeated", modeId);
        return true;
    });
}

bool cTutorialModeScript::ReadMode(cKeywordReader& reader, cLexer& lexer, cParser& parser,
                                   TutorialModeRecord& record)
{
    if (!ExpectBrace(reader, parser))
        return false;
    LexerToken token;
    for (;;)
    {
        const int32_t type = lexer.GetToken(token);
        // A quoted "}" is text and does not close the mode.
        if (token.text == "}" && type != TOKEN_STRING)
            return true;
        switch (type)
        {
        case TUTORIAL_STARTPOSINDEX: record.startposIndex = parser.ReadInt(); break;
        case TUTORIAL_DIETEXTINDEX: record.dietextIndex = parser.ReadInt(); break;
        case TUTORIAL_OBJECTIMAGE:
            // The number between the word and its brace has to be consumed, or ExpectBrace would
            // meet it instead of "{".
            parser.ReadInt();
            [[fallthrough]];
        case TUTORIAL_OBJECT:
        case TUTORIAL_IMAGE:
            if (!SkipBlock(reader, lexer, parser))
                return false;
            break;
        // The end of the file lands here too, so an unclosed mode fails instead of looping.
        default: return reader.Fail(token.line, "unexpected \"%s\" in mode %d", token.text.c_str(), record.mModeId);
        }
    }
}

bool cTutorialModeScript::SkipBlock(cKeywordReader& reader, cLexer& lexer, cParser& parser)
{
    if (!ExpectBrace(reader, parser))
        return false;
    LexerToken token;
    for (;;)
    {
        const int32_t type = lexer.Scan(token);
        if (type == TOKEN_END)
            return reader.Fail(token.line, "block cut short by the end of the file");
        // Depth is not counted: the first unquoted "}" ends the block, so a skipped block must not
        // contain nested braces.
        if (token.text == "}" && type != TOKEN_STRING)
            return true;
    }
}

const TutorialModeRecord* cTutorialModeScript::Find(int32_t modeId) const
{
    return FindOwnedRecord(mModes, modeId);
}
