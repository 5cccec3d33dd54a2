// The influences a character bears: their filing when the skill manager adds or ends one, the questions other
// parts ask of them, what his guards and mana absorbers soak, their time across map changes, their end at death and
// their saves, and the timed events' influences.
#include <algorithm>
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/DeathMatchPlayer.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/influence/InfluenceSaves.h"
#include "GameSrv/world/influence/SkillInfluences.h"

namespace
{
// Looks the manager up on each call and gives null when no influence port is set. The callers take
// null as having no influences: questions answer false or empty, and damage passes through
// unchanged.
cSkillInfluences* SkillInfluences()
{
    cInfluencePort* skills = INFLUENCEPORT;
    return skills != nullptr ? &skills->Influences() : nullptr;
}
} // namespace

// Files the influence in this player's list under his object id. The result is false for a null
// influence or when there is no manager to file it.
bool cPlayer::AddSkillInfluence(cInfluenceObject* influence)
{
    cSkillInfluences* influences = SkillInfluences();
    if (influence == nullptr || influences == nullptr)
        return false;
    return influences->File(mInfluenceList, *influence, GetObjectId());
}

// Takes one influence off the player's list. The order matters: the stored row and the carrier
// test both read the influence object, so they come before the erase.
void cPlayer::EraseSkillInfluence(std::uint32_t uniqueIdx)
{
    cSkillInfluences* influences = SkillInfluences();
    if (influences == nullptr)
        return;
    const cInfluenceObject* influence = influences->Map().Find(uniqueIdx);
    const sInfluenceInfo* script =
        influence != nullptr ? influences->World().Script(influence->GetInfluenceIdx()) : nullptr;
    // A paid influence, or one with a stored row, that ends in play has its row stored ended; after the logout
    // save has written them all, nothing more is written.
    if (influence != nullptr && influences->Saves() != nullptr &&
        !influences->Saves()->IsSavedAtLogout(GetObjectId()) &&
        (script == nullptr || script->mKind != eINFKIND_FIXED) &&
        ((script != nullptr && script->mKind == eINFKIND_PAID) || influence->GetDbIndex() != 0))
        influences->Saves()->SavePlayerInfluence(GetObjectId(), uniqueIdx, 1);
    // The match ends the carrier's influence itself (it is then already finished); one taken off otherwise, a
    // dispel say, drops his flags.
    const bool carrierLost = influence != nullptr &&
                             influence->GetInfluenceIdx() == cDeathMatchPlayer::CARRIER_INFLUENCE &&
                             !influence->IsFinished();
    // Reached even when the index no longer resolves, with a null influence and script. After this
    // call the influence is not read again; the carrier's loss is carried over in the flag alone.
    mInfluenceList.Erase(uniqueIdx, influence, script, influences->Map(), GetObjectId());
    if (carrierLost)
        cDeathMatchPlayer(*this).CarrierInfluenceLost();
}

// Only a flag of exactly 1 passes true to DeleteAll; any other value passes false.
void cPlayer::DeleteAllInfluence(std::uint8_t flag)
{
    if (cSkillInfluences* influences = SkillInfluences())
        influences->DeleteAll(mInfluenceList, flag == 1);
}

// Ends the influences that do not outlast death. Those with die rule 1 stay, and so does one whose
// script is not found, since its rule cannot be read.
void cPlayerInfluences::ReleaseDieInfluence()
{
    cSkillInfluences* influences = SkillInfluences();
    if (influences == nullptr)
        return;
    for (const std::uint32_t unique : mInfluenceList.Indexes())
    {
        cInfluenceObject* influence = influences->Map().Find(unique);
        if (influence == nullptr)
        {
            cServerLog::WriteLog("cPlayer::ReleaseSkillInfluenceSet pInfluence==NULL[%d]", mPlayer.GetObjectId());
            continue;
        }
        const sInfluenceInfo* script = influences->World().Script(influence->GetInfluenceIdx());
        if (script == nullptr || InfluenceDieRule(*script) == 1)
            continue;
        // A timed event's influence is given again while its event lasts.
        if (script->mKind == eINFKIND_TIMEEVENT)
            RescheduleEvents(influence->GetInfluenceIdx());
        // Set before the delete, because the object must not be touched once it has been handed
        // over for deletion.
        influence->SetNotifyOnEnd(false);
        influences->DeleteInfluence(unique);
    }
}

// Takes off the debuffs the duel opponent cast. Debuffs from others and the opponent's influences
// of other kinds stay.
void cPlayerInfluences::DuelEndDebuffClear(std::uint32_t opponentIdx)
{
    cSkillInfluences* influences = SkillInfluences();
    if (influences == nullptr)
        return;
    for (const std::uint32_t unique : mInfluenceList.Indexes())
    {
        const cInfluenceObject* influence = influences->Map().Find(unique);
        if (influence == nullptr)
        {
            cServerLog::WriteLog("cPlayer::DuelEndDebuffClear pInfluence == NULL");
            continue;
        }
        const sInfluenceInfo* script = influences->World().Script(influence->GetInfluenceIdx());
        if (script == nullptr)
        {
            cServerLog::WriteLog("cPlayer::DuelEndDebuffClear pScript == NULL");
            continue;
        }
        // The type is tested along with the id, so a caster that is not a player but has the same
        // number as the opponent does not match.
        const ObjectKey caster = influence->GetAttacker();
        if (script->mKind == eINFKIND_DEBUFF && IsPlayerType(caster.type) && caster.id == opponentIdx)
            influences->DeleteInfluence(unique);
    }
}

// Handles die rules 2 and 3, each from its own index list; any other kind does nothing.
void cPlayerInfluences::DeleteDieInfluences(std::uint32_t kind)
{
    cSkillInfluences* influences = SkillInfluences();
    if (influences == nullptr || (kind != 2 && kind != 3))
        return;
    for (const std::uint32_t unique : kind == 2 ? mInfluenceList.DieRule2List() : mInfluenceList.DieRule3List())
    {
        const cInfluenceObject* influence = influences->Map().Find(unique);
        const sInfluenceInfo* script =
            influence != nullptr ? influences->World().Script(influence->GetInfluenceIdx()) : nullptr;
        // The rule is read again from the script, so an index that no longer resolves or whose
        // script has another rule is left alone.
        if (script != nullptr && InfluenceDieRule(*script) == kind)
            influences->DeleteInfluence(unique);
    }
}

// Ends the influences that say they end on a hit. An index without an object is passed over
// without a log line.
void cPlayerInfluences::EndOnHitInfluences()
{
    cSkillInfluences* influences = SkillInfluences();
    if (influences == nullptr)
        return;
    for (const std::uint32_t unique : mInfluenceList.Indexes())
        if (const cInfluenceObject* influence = influences->Map().Find(unique); influence && influence->EndsOnHit())
            influences->DeleteInfluence(unique);
}

bool cPlayer::IsParentEqual(std::uint32_t parent)
{
    const cSkillInfluences* influences = SkillInfluences();
    return influences != nullptr && influences->HasAuraOf(mInfluenceList, parent);
}

// Passes the player's current and maximum MP along with the damage and returns what AbsorbByMana
// leaves. Without a manager the full amount comes back.
std::uint32_t cPlayer::AbsorbDamageByMP(std::uint32_t attributeType, std::uint32_t amount, std::uint32_t toHP)
{
    cSkillInfluences* influences = SkillInfluences();
    return influences != nullptr
               ? influences->AbsorbByMana(mInfluenceList, attributeType, amount, toHP, GetMP(), GetMaxMP())
               : amount;
}

std::uint32_t cPlayer::AbsorbDamageByGuard(std::uint32_t attributeType, std::uint32_t damage)
{
    cSkillInfluences* influences = SkillInfluences();
    if (influences == nullptr)
        return damage;
    // The callback tells the player himself a guard's remaining count and value, for each guard
    // AbsorbByGuards reports. It captures `this`, so it must not be kept beyond the call.
    return influences->AbsorbByGuards(mInfluenceList, attributeType, damage, [this](const cInfluenceObject& guard) {
        const MsgGuardLeft left{{NM_SKILL, NM_SKILL_GUARD_LEFT},
                                guard.GetUniqueIdx(),
                                guard.GetGuardCount(),
                                guard.GetGuardValue()};
        SendSelf(&left, sizeof(left));
    });
}

// Compares script indexes, not the unique index of one instance, so any instance of that influence
// answers true. An index without an object is logged and the search goes on.
bool cPlayerInfluences::IsInfluenceHave(std::uint32_t influenceIdx) const
{
    cSkillInfluences* influences = SkillInfluences();
    if (influences == nullptr)
        return false;
    for (const std::uint32_t unique : mInfluenceList.Indexes())
    {
        const cInfluenceObject* influence = influences->Map().Find(unique);
        if (influence == nullptr)
            cServerLog::WriteLog("cSkillManager::IsInfluenceHave pHaveInfluenceObject==NULL");
        else if (influence->GetInfluenceIdx() == influenceIdx)
            return true;
    }
    return false;
}

// Puts the effects of all borne influences on the player again, with him as both source and
// target. With `restartTime` each influence's time is reset first, against the manager's clock. An
// influence without a script is erased, since there are no entries to apply.
void cPlayerInfluences::ReapplyInfluences(bool restartTime)
{
    cSkillInfluences* influences = SkillInfluences();
    if (influences == nullptr)
        return;
    // Ending one changes the list: the walk reads a copy.
    const std::vector<std::uint32_t> indexes = mInfluenceList.Indexes();
    for (const std::uint32_t unique : indexes)
    {
        cInfluenceObject* influence = influences->Map().Find(unique);
        if (influence == nullptr)
        {
            cServerLog::WriteLog("cPlayer::InfluenceProcessStart()");
            continue;
        }
        const sInfluenceInfo* script = influences->World().Script(influence->GetInfluenceIdx());
        if (script == nullptr)
        {
            cServerLog::WriteLog("cPlayer::InfluenceProcessStart pScript == NULL[%d]", influence->GetInfluenceIdx());
            influences->EraseSkillInfluence(mPlayer.GetObjectKey(), unique);
            continue;
        }
        if (restartTime)
            influence->ResetInfluenceTime(*script, influences->Now());
        bool recalculate = false;
        for (const InfluenceStatusEntry& entry : InfluenceEntries(*script))
            influences->ApplyInfluenceEffect(&mPlayer, &mPlayer, unique, influence->GetInfluenceIdx(), entry.kind, entry.value,
                                             &recalculate, 1);
    }
    // Asked for once after the walk, whatever the effects put in `recalculate`, so several
    // influences cost one mark.
    mPlayer.Combat().MarkStatusRecalc();
}

// Pauses the time of each borne influence against the manager's clock, the same one
// ReapplyInfluences uses when it restarts the time.
void cPlayerInfluences::InfluenceProcessPause()
{
    cSkillInfluences* influences = SkillInfluences();
    if (influences == nullptr)
        return;
    for (const std::uint32_t unique : mInfluenceList.Indexes())
    {
        if (cInfluenceObject* influence = influences->Map().Find(unique))
            influence->PauseInfluenceTime(influences->Now());
        else
            cServerLog::WriteLog("cPlayer::InfluenceProcessStart()");
    }
}

// Collects what the influences add to the status, one element per contributing script entry. Two
// influences raising the same kind give two elements; nothing is summed here. One without an
// object or script is logged and adds nothing.
std::vector<StatusPlusAdd> cPlayerInfluences::InfluenceStatusAdds() const
{
    std::vector<StatusPlusAdd> adds;
    cSkillInfluences* influences = SkillInfluences();
    if (influences == nullptr)
        return adds;
    for (const std::uint32_t unique : mInfluenceList.Indexes())
    {
        const cInfluenceObject* influence = influences->Map().Find(unique);
        if (influence == nullptr)
        {
            cServerLog::WriteLog("cStatusCalc_Server::CalcPlayerStatusSkillInfluenceAdd pInfluence[%d]==NULL", unique);
            continue;
        }
        const sInfluenceInfo* script = influences->World().Script(influence->GetInfluenceIdx());
        if (script == nullptr)
        {
            cServerLog::WriteLog("cStatusCalc_Server::CalcPlayerStatusSkillInfluenceAdd pInfluenceScript[%d] == NULL",
                                   influence->GetInfluenceIdx());
            continue;
        }
        // A hostile aura's source gives its bearer nothing; its copies on those around give them what it holds.
        if (influence->GetAuraCopyType() == 2 && influence->GetInfluenceKind() == eINFMODE_SWITCH)
            continue;
        const auto entries = InfluenceEntries(*script);
        // The position counts: the third entry is taken whatever its interval, the others only
        // with an interval of 0. Kinds 5, 0 and 7 with intervals 1000, 0 and 1000 add kind 7
        // alone: the first runs over time and the second is empty.
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            // An over-time entry adds no status.
            if (entries[i].kind != 0 && (i == 2 || entries[i].interval == 0))
                adds.push_back({entries[i].kind, static_cast<float>(entries[i].value)});
        }
    }
    return adds;
}

bool cPlayerInfluences::IsInfluenceSaving() const
{
    cInfluencePort* skills = INFLUENCEPORT;
    return skills != nullptr && skills->InfluenceSaves().IsSaving(mPlayer.GetObjectId());
}

// Clears the list, both event lists and their times together, so no event or due time carries
// over. It makes no DeleteInfluence call, so the influences are not ended through the manager
// here.
void cPlayerInfluences::Reset()
{
    mInfluenceList.Clear();
    mNextCashInfluenceCheck = 0;
    mScheduledEvents.clear();
    mRunningEvents.clear();
    mNextScheduledWork = mNextRunningWork = 0;
    mScheduledWorkNext = false;
}

// Asks for the periodic save once its time has come, using the signed difference so that the
// millisecond clock may wrap.
void cPlayerInfluences::SaveCashInfluences(std::uint32_t now)
{
    // The saves said when to ask again: until then the frame does not look the player's saves up.
    if (static_cast<std::int32_t>(now - mNextCashInfluenceCheck) < 0)
        return;
    // During a map change or outside the game the next time is left as it was, so the save is
    // asked for again on the first call after that.
    if (cInfluencePort* skills = INFLUENCEPORT; skills != nullptr && !mPlayer.MapChange().IsMapChange() && mPlayer.IsGameIn())
        mNextCashInfluenceCheck = skills->InfluenceSaves().CycleSaveIfDue(mPlayer.GetObjectId(), now);
}

namespace
{
// Each event list keeps its own due time, moved on by this much at each pass.
constexpr std::uint32_t TIME_EVENT_WORK_MS = 3000;

// The signed difference keeps the order right when the 32-bit clock wraps: at now 5 with a time of
// 4,294,967,280, the difference is 21 and the work is due. This holds while the two lie less than
// 2^31 ms apart.
bool Due(std::uint32_t now, std::uint32_t time)
{
    return static_cast<std::int32_t>(now - time) >= 0;
}
} // namespace

// Replaces the waiting events and leaves the running ones alone. Events already over at `calendar`
// are left out, and the flag lets the next pass look at the list without waiting out the interval.
void cPlayerInfluences::InitTimeEventList(const std::list<TimedEvent>& events, std::uint64_t calendar)
{
    mScheduledEvents.clear();
    for (const TimedEvent& event : events)
        if (event.end > calendar)
            mScheduledEvents.push_back(event);
    mScheduledWorkNext = true;
}

void cPlayerInfluences::AddTimeEvent(const TimedEvent& event, std::uint64_t calendar)
{
    // An end equal to the present second counts as over, as it does in the other event methods.
    if (event.end <= calendar)
        return;
    mScheduledEvents.push_back(event);
    mScheduledWorkNext = true;
}

// A waiting event is removed at once. A running one still has its influence on the player, so it
// is only marked for the next pass of EndRunningEvents to take both away.
void cPlayerInfluences::DelGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx)
{
    const auto matches = [&](const TimedEvent& event) {
        return event.eventIdx == eventIdx && event.influenceIdx == influenceIdx;
    };
    std::erase_if(mScheduledEvents, matches);
    // The first match is enough, because StartScheduledEvents does not add a pair of event and
    // influence that is already running.
    const auto running = std::find_if(mRunningEvents.begin(), mRunningEvents.end(), matches);
    // An end of 0 is past for any calendar time. If the player dies before that pass, the event
    // goes back to the waiting list and is dropped there for the same reason.
    if (running != mRunningEvents.end())
        running->end = 0;
}

// Moves the running events of that influence back to the waiting list. Their start has passed, so
// the next pass gives the influence again if the event has not ended.
void cPlayerInfluences::RescheduleEvents(std::uint32_t influenceIdx)
{
    // The predicate adds to the other list, not to the one being erased from, so the walk stays
    // valid.
    std::erase_if(mRunningEvents, [&](const TimedEvent& event) {
        if (event.influenceIdx != influenceIdx)
            return false;
        mScheduledEvents.push_back(event);
        mScheduledWorkNext = true;
        return true;
    });
}

void cPlayerInfluences::ProcessInfluenceLists(std::uint32_t now)
{
    // Most characters have no event: the frame costs two tests.
    if ((mRunningEvents.empty() || !Due(now, mNextRunningWork)) &&
        (mScheduledEvents.empty() || !(mScheduledWorkNext || Due(now, mNextScheduledWork))))
        return;
    // The calendar is read only past the tests above, so an idle frame makes no time call.
    ProcessInfluenceLists(now, static_cast<std::uint64_t>(std::time(nullptr)));
}

// Ending comes before starting because influences are ended by their index: if one event ends and
// another with the same influence starts in the same pass, the new influence would otherwise be
// taken off again.
void cPlayerInfluences::ProcessInfluenceLists(std::uint32_t now, std::uint64_t calendar)
{
    // Returns before the times and the flag are touched, so work that is due waits until the
    // player is in the game.
    if (!mPlayer.IsGameIn())
        return;
    if (!mRunningEvents.empty() && Due(now, mNextRunningWork))
    {
        mNextRunningWork = now + TIME_EVENT_WORK_MS;
        EndRunningEvents(calendar);
    }
    if (!mScheduledEvents.empty() && (mScheduledWorkNext || Due(now, mNextScheduledWork)))
    {
        mNextScheduledWork = now + TIME_EVENT_WORK_MS;
        mScheduledWorkNext = false;
        StartScheduledEvents(calendar);
    }
}

// Ends by influence index, since a running event does not record which instance it gave. Without a
// manager the event still leaves the list.
void cPlayerInfluences::EndRunningEvents(std::uint64_t calendar)
{
    cSkillInfluences* influences = SkillInfluences();
    // An event ending within the second is taken back now: the next work comes 3 s later.
    std::erase_if(mRunningEvents, [&](const TimedEvent& event) {
        if (event.end > calendar)
            return false;
        if (influences != nullptr)
            influences->DeleteInfluenceClassIdx(mPlayer.GetObjectKey(), event.influenceIdx);
        return true;
    });
}

// Events yet to start stay; the others leave the waiting list, whether or not the influence could
// be given. For a start of 100 and an end of 200, calendar 90 keeps the event, 150 starts it, and
// 200 drops it without giving anything.
void cPlayerInfluences::StartScheduledEvents(std::uint64_t calendar)
{
    cInfluencePort* skills = INFLUENCEPORT;
    std::erase_if(mScheduledEvents, [&](const TimedEvent& event) {
        if (event.start > calendar)
            return false;
        // The order of the tests matters: the influence is given only while the event lasts, and
        // an event enters the running list only if that succeeded. One already running has its
        // influence given again but is not listed twice.
        if (event.end > calendar && skills != nullptr && skills->AddInfluence(&mPlayer, event.influenceIdx) &&
            std::none_of(mRunningEvents.begin(), mRunningEvents.end(), [&](const TimedEvent& running) {
                return running.eventIdx == event.eventIdx && running.influenceIdx == event.influenceIdx;
            }))
            mRunningEvents.push_back(event);
        return true;
    });
}
