/*
 * Fills a set of monster numbers from a text table, one whole number after another until the file
 * ends.
 */
#include "GameSrv/data/AutoMessageScript.h"

#include "GameSrv/data/TableReader.h"

cAutoMessageScript::cAutoMessageScript()
{
    ReplaceInstance();
}

cAutoMessageScript::~cAutoMessageScript() = default;

bool cAutoMessageScript::Load()
{
    ClearLoadError();
    return LoadRows("./Script/Resource/twitter_automsg.txt", [this](cTableReader& reader) { return Read(reader); });
}

bool cAutoMessageScript::Read(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t monster;
        if (!reader.Int(monster))
            return false;
        // insert reports false for a number already in the set, which fails the load instead of
        // passing silently.
        if (!mMonsters.insert(monster).second)
            return reader.Fail("monster %u repeated", monster);
    }
    return true;
}
