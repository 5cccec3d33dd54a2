/*
 * Turns a player's running influences into save rows, posts them as one request, and later turns
 * stored rows back into influences. The logout and periodic saves gather their rows through one
 * shared helper, while the single save builds its own one-row request. All three end in Post,
 * which counts the request under its save kind in the per-player state map. InfluenceSaved lowers
 * that count when the answer arrives, and the next periodic save waits for it. Restoring runs the
 * other way: a row gets a new unique index, enters the influence map and then joins the player's
 * own list.
 */
#include "GameSrv/world/influence/InfluenceSaves.h"

#include <cstring>
#include <memory>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/influence/InfluenceList.h"
#include "GameSrv/world/influence/SkillInfluences.h"

namespace
{
// The answer's code that leaves the connection open.
constexpr std::int32_t SAVE_REFUSED_SOFT = 10;

// The rows of the player's influences that the save test takes, the paid ones' rows also apart; the periodic save
// also passes over finished ones. False (logged) when the player or his list is missing.
bool CollectRows(cSkillInfluences& influences, std::uint32_t playerId, bool periodic, InfluenceUpdateRequest& request,
                 std::vector<InfluenceSaveRow>& paid)
{
    cBaseObject* player = influences.World().Find(ObjectKey{eOBJECTTYPE_PLAYER, playerId});
    cInfluenceList* list = player != nullptr ? player->GetInfluenceList() : nullptr;
    if (player == nullptr)
    {
        if (periodic)
            cServerLog::WriteLog("cSkillManager::CycleSaveCashInfluence pPlayer[] == NULL");
        else
            cServerLog::WriteLog("cSkillManager::SavePlayerInfluence pPlayer[%d] == NULL", playerId);
        return false;
    }
    if (list == nullptr)
    {
        cServerLog::WriteLog(periodic ? "cSkillManager::CycleSaveCashInfluence pInfluenceAry == NULL"
                                        : "cSkillManager::SavePlayerInfluence pInfluenceAry == NULL");
        return false;
    }
    for (const std::uint32_t unique : list->Indexes())
    {
        // A listed index without an object is logged and passed over, so one stale entry does not
        // cost the player the rest of the save.
        const cInfluenceObject* influence = influences.Map().Find(unique);
        if (influence == nullptr)
        {
            cServerLog::WriteLog("cSkillManager::SavePlayerInfluence pInfluenceObject[%d] == NULL", unique);
            continue;
        }
        const sInfluenceInfo* script = influences.World().Script(influence->GetInfluenceIdx());
        // The script is handed over unchecked: IsSaveTarget has to refuse a null one, because
        // SetDBRecord below dereferences it.
        if (!influence->IsSaveTarget(script, periodic) || (periodic && influence->IsFinished()))
            continue;
        // Tested before a row is added, so the request never outgrows the buffer the limit is
        // derived from. Influences past the limit are left out, but the rows gathered so far still
        // go: the head is filled and the result is true.
        if (request.rows.size() == INFLUENCE_UPDATE_MAX_ROWS)
        {
            cServerLog::WriteLog("cSkillManager::SavePlayerInfluence rows over [%d]", playerId);
            break;
        }
        InfluenceSaveRow& row = request.rows.emplace_back();
        influence->SetDBRecord(*script, row, influences.Now());
        // Copied only once SetDBRecord has filled the row. The logout save logs this list; the
        // periodic save logs request.rows instead.
        if (script->mKind == eINFKIND_PAID)
            paid.push_back(row);
    }
    // Filled after the loop so that the count matches the rows really gathered, also when the
    // limit cut them short.
    request.head.characterIdx = static_cast<std::int32_t>(playerId);
    request.head.saveKind = periodic ? INFLUENCE_SAVE_PERIODIC : INFLUENCE_SAVE_NORMAL;
    request.head.count = static_cast<std::int32_t>(request.rows.size());
    return true;
}
} // namespace

cInfluenceSaves::cInfluenceSaves(cSkillInfluences& influences, cInfluenceSaveLink& link)
    : mInfluences(influences), mLink(link)
{
    mInfluences.SetSaves(this);
}

std::vector<std::uint8_t> InfluenceUpdateRequest::Bytes() const
{
    // One flat block, the head first and the rows packed right behind it: with two rows, the
    // second starts at sizeof head + sizeof(InfluenceSaveRow). The head is copied as it stands, so
    // its count must be set beforehand.
    std::vector<std::uint8_t> bytes(sizeof head + rows.size() * sizeof(InfluenceSaveRow));
    std::memcpy(bytes.data(), &head, sizeof head);
    if (!rows.empty())
        std::memcpy(bytes.data() + sizeof head, rows.data(), rows.size() * sizeof(InfluenceSaveRow));
    return bytes;
}

// The save kind's count is raised only for a request that went: one that did not would hold the logout forever.
bool cInfluenceSaves::Post(cInfluenceSaveLink& via, std::uint32_t playerId, const InfluenceUpdateRequest& request)
{
    if (!via.PostInfluenceUpdate(playerId, request))
        return false;
    InfluenceSaveState& state = mStates[playerId];
    // The conditional yields the counter itself, not a copy, so the increment lands in the
    // player's state.
    ++(request.head.saveKind == INFLUENCE_SAVE_PERIODIC ? state.periodicSaves : state.normalSaves);
    return true;
}

bool cInfluenceSaves::IsSaving(std::uint32_t playerId) const
{
    // Looked up with find, because operator[] would create a state for every player merely asked
    // about.
    const auto found = mStates.find(playerId);
    return found != mStates.end() && found->second.Saving();
}

bool cInfluenceSaves::IsSavedAtLogout(std::uint32_t playerId) const
{
    const auto found = mStates.find(playerId);
    return found != mStates.end() && found->second.savedAtLogout;
}

bool cInfluenceSaves::SaveAllPlayerInfluence(std::uint32_t playerId, cInfluenceSaveLink& via)
{
    InfluenceUpdateRequest request;
    std::vector<InfluenceSaveRow> paid;
    if (!CollectRows(mInfluences, playerId, false, request, paid))
        return false;
    // Set before the post and left set when the post fails. The state entry is created here if the
    // player had none.
    mStates[playerId].savedAtLogout = true;
    // There is no test for empty rows, unlike in the periodic save: a player with nothing to save
    // still posts a head with count 0. The paid rows are logged only once the request has gone.
    if (!Post(via, playerId, request))
        return false;
    if (!paid.empty())
        via.LogInfCash(playerId, INFCASH_LOGOUT, paid);
    return true;
}

void cInfluenceSaves::SavePlayerInfluence(std::uint32_t playerId, std::uint32_t uniqueIdx, std::uint8_t periodic)
{
    if (mInfluences.World().Find(ObjectKey{eOBJECTTYPE_PLAYER, playerId}) == nullptr)
        return;
    const cInfluenceObject* influence = mInfluences.Map().Find(uniqueIdx);
    if (influence == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::SavePlayerInfluence pInfluenceObject[%d] == NULL", playerId);
        return;
    }
    const sInfluenceInfo* script = mInfluences.World().Script(influence->GetInfluenceIdx());
    if (!influence->IsSaveTarget(script, false))
        return;
    InfluenceUpdateRequest request;
    InfluenceSaveRow& row = request.rows.emplace_back();
    influence->SetDBRecord(*script, row, mInfluences.Now());
    // Written after SetDBRecord so that the caller's value is the one that stays. InfluenceSaved
    // skips rows where it is not 0, so an ended influence gets no database index back.
    row.periodic = periodic;
    request.head.characterIdx = static_cast<std::int32_t>(playerId);
    // Counted as a normal save even when `periodic` is 1: that argument marks the row, not the
    // request.
    request.head.saveKind = INFLUENCE_SAVE_NORMAL;
    request.head.count = 1;
    if (script->mKind == eINFKIND_PAID)
        mLink.LogInfCash(playerId, periodic == 1 ? INFCASH_SINGLE_ENDED : INFCASH_SINGLE, request.rows);
    Post(mLink, playerId, request);
}

void cInfluenceSaves::LogRemoved(std::uint32_t playerId, const cInfluenceObject& influence,
                                 const sInfluenceInfo& script)
{
    // Only the log gets this row; nothing is posted, so no save count changes.
    InfluenceSaveRow row{};
    influence.SetDBRecord(script, row, mInfluences.Now());
    mLink.LogInfCash(playerId, INFCASH_REMOVED, {&row, 1});
}

void cInfluenceSaves::CycleSaveCashInfluence(std::uint32_t playerId)
{
    InfluenceUpdateRequest request;
    std::vector<InfluenceSaveRow> paid;
    // Returning on empty rows keeps the count at 0, so the next periodic save has no answer to
    // wait for.
    if (!CollectRows(mInfluences, playerId, true, request, paid) || request.rows.empty())
        return;
    mLink.LogInfCash(playerId, INFCASH_PERIODIC, request.rows);
    Post(mLink, playerId, request);
}

std::uint32_t cInfluenceSaves::CycleSaveIfDue(std::uint32_t playerId, std::uint32_t now)
{
    InfluenceSaveState& state = mStates[playerId];
    // The signed difference keeps the test right when the millisecond clock wraps: with
    // nextCashSave 4294967290 and now 5, the difference is 11 and the save is due.
    if (static_cast<std::int32_t>(now - state.nextCashSave) < 0)
        return state.nextCashSave;
    // nextCashSave stays as it is, so the save starts on the first call after the answer has
    // lowered the count. Normal saves on their way do not hold it back.
    if (state.periodicSaves != 0)
        return now;
    CycleSaveCashInfluence(playerId);
    // Moved on whether or not anything was posted: at now 1,000,000 the next save is due at
    // 1,600,000.
    state.nextCashSave = now + CASH_INFLUENCE_SAVE_MS;
    return state.nextCashSave;
}

void cInfluenceSaves::RestorePlayerInfluence(std::uint32_t playerId, std::span<const InfluenceSaveRow> rows)
{
    const ObjectKey key{eOBJECTTYPE_PLAYER, playerId};
    cBaseObject* player = mInfluences.World().Find(key);
    if (player == nullptr)
    {
        cServerLog::WriteLog("cSkillManager::RestorePlayerInfluence pPlayer[%d] == NULL", playerId);
        return;
    }
    cInfluenceMap& map = mInfluences.Map();
    for (const InfluenceSaveRow& row : rows)
    {
        const sInfluenceInfo* script = mInfluences.World().Script(row.influenceIdx);
        if (script == nullptr)
            continue;
        auto influence = std::make_unique<cInfluenceObject>();
        const std::uint32_t unique = map.AllocUniqueIdx();
        if (!influence->RestorePlayerInfluence(*script, playerId, unique, row, mInfluences.Now()))
        {
            // The influence never reached the map, so its index has to be given back by hand.
            map.FreeUniqueIdx(unique);
            continue;
        }
        // Taken before the move, which empties `influence`; the list below still needs the object.
        cInfluenceObject& restored = *influence;
        if (!map.Insert(std::move(influence)))
        {
            cServerLog::WriteLog("cSkillManager::RestorePlayerInfluence mInfluenceMap.Insert Duplicate");
            continue;
        }
        if (player->AddSkillInfluence(&restored))
            continue;
        cServerLog::WriteLog("cSkillManager::RestorePlayer[%d]Influence[%d] pPlayer->AddSkillInfluence[%d] == false",
                               playerId, unique, row.influenceIdx);
        cServerLog::WriteLog("cSkillManager::RestorePlayer[%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d]", row.uniqueIdx,
                               row.dbIndex, row.influenceIdx, row.attacker.type, row.attacker.id, row.realTime,
                               row.remainTime, row.dotRemain1, row.dotRemain2, row.dotValue1, row.dotValue2,
                               row.savedFlag);
        // Left registered, it would tick for nobody and, at its end, undo effects it never gave.
        map.Erase(unique);
    }
}

bool cInfluenceSaves::InfluenceSaved(std::uint32_t playerId, const sInfluenceUpdateRecord& head,
                                     std::span<const InfluenceSaveRow> rows, bool failed)
{
    // A failed request overrides whatever result the head carries.
    const std::int32_t result = failed ? -1 : head.result;
    if (result == 0)
    {
        const ObjectKey key{eOBJECTTYPE_PLAYER, playerId};
        for (const InfluenceSaveRow& row : rows)
        {
            if (row.periodic != 0)
                continue;
            // An id may have been handed to another influence since the save went: the row is its bearer's and
            // its kind's only.
            cInfluenceObject* influence = mInfluences.Map().Find(row.uniqueIdx);
            if (influence != nullptr && influence->GetTarget() == key && influence->GetInfluenceIdx() == row.influenceIdx)
                influence->SetDbIndex(row.dbIndex);
            else
                cServerLog::WriteLog("SQL_GAME_PROCESS_INFLUENCE_UPDATE pInf != NULL[%d,%d]", playerId,
                                       row.influenceIdx);
        }
    }
    else
        cServerLog::WriteLog("SQL_GAME_PROCESS_INFLUENCE_UPDATE influenceUpdate->mRetvalue == 0[%d,%d]", playerId,
                               result);
    // Lowered for failed saves too, or the player would count as saving forever. Using find keeps
    // an answer that arrives after Forget from creating a new state, and the test against 0 keeps
    // the unsigned count from wrapping.
    if (const auto found = mStates.find(playerId); found != mStates.end())
    {
        InfluenceSaveState& state = found->second;
        std::uint32_t& saves = head.saveKind == INFLUENCE_SAVE_PERIODIC ? state.periodicSaves : state.normalSaves;
        if (saves > 0)
            --saves;
    }
    return result == 0 || result == SAVE_REFUSED_SOFT;
}
