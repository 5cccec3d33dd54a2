#pragma once
// Tutorial modes: where a tutorial character is brought back and the text shown at its death.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cKeywordReader;
class cLexer;
class cParser;

struct TutorialModeRecord
{
    int32_t mModeId;
    int32_t startposIndex;  // an arrival entry of the map-change positions; never 0
    int32_t dietextIndex;   // never 0
};

class cTutorialModeScript : public cScriptError, public tSingleInstance<cTutorialModeScript>
{
public:
    cTutorialModeScript();
    ~cTutorialModeScript();
    cTutorialModeScript(const cTutorialModeScript&) = delete;
    cTutorialModeScript& operator=(const cTutorialModeScript&) = delete;

    bool Load();
    void Release();

    const TutorialModeRecord* Find(int32_t modeId) const;
    size_t GetCount() const { return mModes.size(); }

private:
    bool Read(cKeywordReader& reader);
    static bool ReadMode(cKeywordReader& reader, cLexer& lexer, cParser& parser, TutorialModeRecord& record);
    static bool SkipBlock(cKeywordReader& reader, cLexer& lexer, cParser& parser);

    std::unordered_map<int32_t, std::unique_ptr<TutorialModeRecord>> mModes;
};

#define TUTORIALMODESCRIPT cTutorialModeScript::GetInstance()
