#include "GameSrv/data/AutoMessageScript.h"

#include "GameSrv/data/TableReader.h"

namespace
{
cAutoMessageScript* gAutoMessageScript = nullptr;
} // namespace

cAutoMessageScript* cAutoMessageScript::GetInstance()
{
    return gAutoMessageScript;
}

cAutoMessageScript::cAutoMessageScript()
{
    gAutoMessageScript = this;
}

cAutoMessageScript::~cAutoMessageScript()
{
    if (gAutoMessageScript == this)
        gAutoMessageScript = nullptr;
}

bool cAutoMessageScript::Load()
{
    ClearLoadError();
    cTableReader reader("./Script/Resource/twitter_automsg.txt");
    if (!reader.Open() || !Read(reader))
        return Fail(reader);
    return true;
}

bool cAutoMessageScript::Read(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t monster;
        if (!reader.Int(monster))
            return false;
        if (!mMonsters.insert(monster).second)
            return reader.Fail("monster %u repeated", monster);
    }
    return true;
}
