// A character's titles: the owned set, the worn title told to those in sight and the influence it grants.
#include "GameSrv/player/PlayerTitles.h"

#include <algorithm>
#include <cstring>

#include "GameSrv/data/TitleScript.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/db/TitleRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerQuestFlow.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/influence/SkillInfluences.h"

namespace
{
// Title 0, a missing script and an unknown number all give null, so callers need only one test.
const TitleRecord* FindTitle(std::uint32_t title)
{
    const cTitleScript* titles = TITLESCRIPT;
    return titles != nullptr && title != 0 ? titles->GetTitle(static_cast<std::int32_t>(title)) : nullptr;
}
} // namespace

void cPlayerTitles::Reset()
{
    // Only forgets the influence's index; removing the influence itself is the work of
    // EndInfluence.
    mOwned.clear();
    mInfluence = 0;
}

bool cPlayerTitles::CbTitleSelect(std::uint32_t title)
{
    // The table is asked first, so an unknown title never enters the set; a title already owned
    // gives false.
    return FindTitle(title) != nullptr && mOwned.insert(title).second;
}

void cPlayerTitles::CbTitleInsert(std::uint32_t title)
{
    const MsgPlayerWord notice{{NM_PLAYER, NM_PLAYER_TITLE_GAINED}, title};
    mPlayer->SendSelf(&notice, sizeof(notice));
}

std::size_t cPlayerTitles::BuildTitleList(MsgPlayerTitleList& out) const
{
    out.head = {NM_PLAYER, NM_PLAYER_TITLE_LIST};
    // Titles beyond the cap are left out; as the set is sorted, these are the highest numbers.
    out.count = static_cast<std::uint32_t>(std::min<std::size_t>(mOwned.size(), TITLE_LIST_MOST));
    // The list is packed: each title is copied bytewise.
    char* at = reinterpret_cast<char*>(&out) + offsetof(MsgPlayerTitleList, titles);
    auto title = mOwned.begin();
    for (std::uint32_t i = 0; i < out.count; ++i, ++title, at += sizeof(std::uint32_t))
        std::memcpy(at, &*title, sizeof(std::uint32_t));
    // Only the filled entries count: three titles give the offset of the list plus 12 bytes.
    return offsetof(MsgPlayerTitleList, titles) + sizeof(std::uint32_t) * out.count;
}

bool cPlayerTitles::GainTitle(std::uint32_t title, cSQLPort& posts)
{
    // Checked before the post, so that no insert is requested for a title already owned or
    // unknown.
    if (HasTitle(title) || FindTitle(title) == nullptr)
        return false;
    const sTitleInsertRecord record{static_cast<std::int32_t>(mPlayer->GetCharacterIdx()),
                                    static_cast<std::int32_t>(title), 0, {}};
    return posts.Post<SQL_GAME_PROCESS_TITLE_INSERT>(record);
}

bool cPlayerTitles::InitTitle()
{
    const std::uint32_t title = mPlayer->mExr.title;
    // A map change enters again with the influence kept.
    if (title == 0 || mInfluence != 0)
        return true;
    if (FindTitle(title) == nullptr)
    {
        cServerLog::WriteLog("ERROR InitTitle(%d,%d)", mPlayer->GetCharacterIdx(), title);
        return false;
    }
    // A refused grant still returns true; mInfluence then stays 0, so the next entry tries again.
    GrantOf(title);
    return true;
}

// Every check on the new title comes before EndInfluence, so a title not owned or unknown leaves
// the worn one and its influence untouched.
bool cPlayerTitles::ChangeTitle(std::uint32_t title)
{
    PlayerExrInfo& exr = mPlayer->mExr;
    if (title == exr.title)
        return true;
    // Stays 0 when the title is taken off, and a record without an influence gives no positive
    // index either; both skip the grant and cannot be refused by it.
    std::int32_t influenceIdx = 0;
    if (title != 0)
    {
        if (!HasTitle(title))
            return false;
        const TitleRecord* record = FindTitle(title);
        if (record == nullptr)
        {
            cServerLog::WriteLog("ERROR ChangeTitle(%d,%d)", mPlayer->GetCharacterIdx(), title);
            return false;
        }
        influenceIdx = record->mInfluenceId;
    }
    // The worn title's influence ends before the next one's begins, whichever title follows.
    EndInfluence();
    if (influenceIdx > 0)
    {
        mInfluence = Grant(influenceIdx);
        if (mInfluence == 0)
        {
            // Refused: the worn title stays, with its influence again.
            GrantOf(exr.title);
            return false;
        }
    }
    // Written only after the grant succeeded: the refusal path above relies on exr.title still
    // naming the old title to restore its influence.
    exr.title = title;
    const MsgPlayerWordPair notice{{NM_PLAYER, NM_PLAYER_TITLE_NOTICE}, mPlayer->GetObjectId(), title};
    mPlayer->SendAroundExcept(&notice, sizeof(notice));
    // The event quests of a title may be offered now.
    cQuestFlow(*mPlayer).SendEventQuestList(QUEST_TRIGGER_TITLE);
    return true;
}

// Does not store the index; the callers put it in mInfluence, where 0 means that nothing was
// granted.
std::uint32_t cPlayerTitles::Grant(std::int32_t influenceIdx)
{
    cInfluencePort* skills = INFLUENCEPORT;
    if (skills == nullptr)
        return 0;
    const ObjectKey key = mPlayer->GetObjectKey();
    return skills->Influences().AddInfSwitch(key, key, static_cast<std::uint32_t>(influenceIdx), 0, 1);
}

void cPlayerTitles::GrantOf(std::uint32_t title)
{
    // Leaves mInfluence alone when there is nothing to grant, so it must be 0 on entry. InitTitle
    // tests for that, and ChangeTitle arrives here after a grant that returned 0.
    if (const TitleRecord* record = FindTitle(title); record != nullptr && record->mInfluenceId > 0)
        mInfluence = Grant(record->mInfluenceId);
}

void cPlayerTitles::EndInfluence()
{
    cInfluencePort* skills = INFLUENCEPORT;
    if (mInfluence != 0 && skills != nullptr)
        skills->ErasePlayerSkillInfluence(mPlayer->GetObjectKey(), mInfluence, 0);
    // Cleared even without a port, so a later grant starts from none.
    mInfluence = 0;
}
