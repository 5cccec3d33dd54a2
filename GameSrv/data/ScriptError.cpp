/*
 * Keeps a reader's error or a given reason as the load error and answers false for the loader.
 */
#include "GameSrv/data/ScriptError.h"

#include "GameSrv/data/KeywordReader.h"

bool cScriptError::Fail(const cTableReader& reader)
{
    return Fail(reader.GetError());
}

bool cScriptError::Fail(const cKeywordReader& reader)
{
    return Fail(reader.GetError());
}

bool cScriptError::Fail(const std::string& reason)
{
    mLoadError = reason;
    return false;
}
