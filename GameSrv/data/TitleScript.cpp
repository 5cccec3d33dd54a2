/*
 * Loads the title table into owned records keyed by title id, taking the id and the influence from
 * each row and passing over the other columns.
 */
#include "GameSrv/data/TitleScript.h"

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/SkipColumns.h"
#include "GameSrv/data/TableReader.h"

cTitleScript::cTitleScript()
{
    ReplaceInstance();
}

cTitleScript::~cTitleScript() = default;

bool cTitleScript::Load()
{
    ClearLoadError();
    return LoadRows("./Script/Resource/Title_Define.txt", [this](cTableReader& reader) { return Read(reader); });
}

bool cTitleScript::Read(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        int32_t id;
        auto record = std::make_unique<TitleRecord>();
        if (!reader.Int(id) || !SkipColumns(reader, 2) || !reader.Int(record->mInfluenceId) ||
            !SkipColumns(reader, 3))
            return false;
        // Tested after the whole row is consumed, so that the next read starts at a new row. Rows
        // with an id of 0 or less are dropped without failing the load.
        if (id <= 0)
            continue;
        if (!mTitles.try_emplace(id, std::move(record)).second)
            return reader.Fail("title %d repeated", id);
    }
    return true;
}

void cTitleScript::Release()
{
    mTitles.clear();
    UnregisterInstance();
}

const TitleRecord* cTitleScript::GetTitle(int32_t titleId) const
{
    return FindOwnedRecord(mTitles, titleId);
}
