// Whether one character may attack another: duel partners, opposite teams of one PvP room, and on the open field
// of a normal server two characters on field-PvP maps outside one party or guild, with the protection of much
// weaker characters that have not attacked first. The field-PvP attacker and target lists that protection reads.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/world/DuelPort.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PVPManager.h"

namespace
{
// A mark in the attacker and target lists lasts 300,000 ms, five minutes, from the latest attack
// or heal that set it.
constexpr std::uint32_t FIELD_PVP_MARK_MS = 300'000;
constexpr std::uint32_t FIELD_PVP_ACTION_MS = 10'000;
constexpr std::uint32_t NO_ACTION = 0xFFFFFFFF;
constexpr std::uint8_t PROTECTED_LEVEL_GAP = 7;

// The signed difference keeps this right when the millisecond counter wraps: now 0x10 and time
// 0xFFFFFFF0 give 32, so the time has passed. Equal times count as passed. The two must lie less
// than 2^31 ms apart.
bool Passed(std::uint32_t now, std::uint32_t time)
{
    return static_cast<std::int32_t>(now - time) >= 0;
}

cPlayer* FindPlayer(std::uint32_t characterIdx)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetPlayer(characterIdx) : nullptr;
}

// The lists map a character index to the time its mark ends, not to when it was set.
void Expire(std::unordered_map<std::uint32_t, std::uint32_t>& list, std::uint32_t now)
{
    std::erase_if(list, [now](const auto& entry) { return Passed(now, entry.second); });
}
} // namespace

bool cPlayerAttack::IsFieldPVPMap() const
{
    // A missing services object does not decide the matter, and the map data is still asked; a
    // missing stage script or map row gives false.
    const cWorldServices* game = WorldServices();
    if (game != nullptr && game->GetServerType() != _E_ST_ID_FIELD_)
        return false;
    const cStageScript* stages = STAGESCRIPT;
    const MapDataRecord* map = stages != nullptr ? stages->GetMapData(mPlayer.GetMapIndex(), 0) : nullptr;
    return map != nullptr && map->mFieldPvP;
}

// PvP rooms are not built yet: a character marked as in one cannot find it, and the attack is refused.
bool cPlayerAttack::CanAttackPlayer(std::uint32_t targetIdx)
{
    if (targetIdx == mPlayer.GetObjectId())
        return false;
    cPlayer* target = FindPlayer(targetIdx);
    if (target == nullptr)
        return false;
    // A duellist fights his opponent alone, and only once the countdown is over.
    if (mDuelIdx != 0)
    {
        const cDuelPort* duels = DUELPORT;
        // The duel's answer is final either way: a duellist never falls through to the match or
        // field rules below.
        return duels != nullptr && duels->IsDuelFighting(mDuelIdx, mPlayer.GetObjectId(), targetIdx);
    }
    // A target who is no match enemy is not refused here; the field rules still get to decide.
    if (mPvPDMIdx != 0 && IsMatchEnemy(*target))
        return true;
    if (!IsFieldPVPMap() || !target->Attack().IsFieldPVPMap())
        return false;
    // Index 0 means no party, so two characters without one are not taken for partners. The guild
    // check works the same way.
    if (mPlayer.GetPartyIdx() != 0 && mPlayer.GetPartyIdx() == target->GetPartyIdx())
        return false;
    if (mPlayer.mExr.guildIdx != 0 && mPlayer.mExr.guildIdx == target->Character().GetExrInfo().guildIdx)
        return false;
    // At level 20 a target of level 13 is protected (20 >= 13 + 7), while one of level 14 is not.
    // A protected target may be attacked only while its mark as an attacker of this player lasts.
    if (mPlayer.mCharacter.level >= target->GetLevel() + PROTECTED_LEVEL_GAP)
        return IsPvPAttackerValid(targetIdx);
    return true;
}

bool cPlayerAttack::IsMatchEnemy(const cPlayer& target) const
{
    const cPVPManager* pvp = PVPMANAGER;
    const cPvPMatch* match = pvp != nullptr ? pvp->GetPvPObject(mPvPDMIdx) : nullptr;
    return match != nullptr && match->IsFighting() && target.Attack().GetPvPDMIdx() == mPvPDMIdx &&
           target.Character().GetExrInfo().pvpTeam != mPlayer.Character().GetExrInfo().pvpTeam;
}

// Also tidies up: an expired mark is removed on lookup and the client told, so asking whether an
// attack is allowed can change the list.
bool cPlayerAttack::IsPvPAttackerValid(std::uint32_t characterIdx)
{
    const auto found = mPvPAttackers.find(characterIdx);
    if (found == mPvPAttackers.end())
        return false;
    if (!Passed(PlayerNow(), found->second))
        return true;
    RemovePvPAttacker(characterIdx);
    return false;
}

// Called on the victim. The mark is kept on both sides with the same end time, so the attacker can
// later find whose lists name him; a further attack restarts the five minutes.
void cPlayerAttack::MarkFieldPvPAttack(cPlayer& attacker, std::uint32_t now)
{
    if (!IsFieldPVPMap())
        return;
    mPvPAttackers[attacker.GetObjectId()] = now + FIELD_PVP_MARK_MS;
    attacker.mAttack.mPvPTargets[mPlayer.GetObjectId()] = now + FIELD_PVP_MARK_MS;
    attacker.mAttack.mLastFieldPvP = now;
}

// Called on the healed character. Healing someone in a field fight makes the healer an attacker in
// the eyes of that character's opponents, both those he attacked and those who attacked him.
void cPlayerAttack::MarkFieldPvPHeal(cPlayer& healer, std::uint32_t now)
{
    if (!IsFieldPVPMap())
        return;
    std::vector<std::uint32_t> opponents;
    for (const auto& [idx, until] : mPvPTargets)
        opponents.push_back(idx);
    for (const auto& [idx, until] : mPvPAttackers)
        opponents.push_back(idx);
    for (std::uint32_t idx : opponents)
    {
        cPlayer* opponent = FindPlayer(idx);
        // Only opponents at least 7 levels above the healer need the mark, because the level
        // protection in CanAttackPlayer holds back no others. For a healer of level 20 that means
        // level 27 and up.
        if (opponent == nullptr || opponent == &healer ||
            opponent->GetLevel() < healer.GetLevel() + PROTECTED_LEVEL_GAP)
            continue;
        opponent->mAttack.mPvPAttackers[healer.GetObjectId()] = now + FIELD_PVP_MARK_MS;
        healer.mAttack.mPvPTargets[idx] = now + FIELD_PVP_MARK_MS;
        const MsgPlayerIndex told{{NM_PLAYEREXT, NM_PLAYEREXT_PVP_HEALER}, healer.GetObjectId()};
        opponent->SendSelf(&told, sizeof(told));
    }
}

void cPlayerAttack::FieldPvPDamage(const ObjectKey& source)
{
    if (cPlayer* attacker = FindPlayer(source.id); attacker != nullptr && attacker != &mPlayer)
        mPlayer.mAttack.MarkFieldPvPAttack(*attacker, PlayerNow());
}

void cPlayerAttack::FieldPvPHealed(const ObjectKey& healer)
{
    if (cPlayer* player = FindPlayer(healer.id); player != nullptr && player != &mPlayer)
        MarkFieldPvPHeal(*player, PlayerNow());
}

void cPlayerAttack::UpdateFieldPvP(std::uint32_t now)
{
    // Off a field-PvP map nothing is expired here; IsPvPAttackerValid checks the end time itself,
    // so an old mark still gives no right to attack.
    if (!IsFieldPVPMap())
        return;
    Expire(mPvPAttackers, now);
    Expire(mPvPTargets, now);
    // An attack at 50,000 ms is forgotten from 60,000 ms on.
    if (mLastFieldPvP != NO_ACTION && Passed(now, mLastFieldPvP + FIELD_PVP_ACTION_MS))
        mLastFieldPvP = NO_ACTION;
}

// Uses the target list to find whose attacker lists name this player and takes him off them. Only
// their lists change inside the loop, so clearing his own must wait until it ends.
void cPlayerAttack::ReleaseFieldPvPTargets()
{
    for (const auto& [idx, until] : mPvPTargets)
    {
        if (cPlayer* target = FindPlayer(idx); target != nullptr && target->Attack().IsFieldPVPMap())
            target->Attack().RemovePvPAttacker(mPlayer.GetObjectId());
    }
    mPvPTargets.clear();
}

void cPlayerAttack::RemovePvPAttacker(std::uint32_t characterIdx)
{
    // The client is told only when an entry was really removed, so repeated calls send nothing.
    if (mPvPAttackers.erase(characterIdx) == 0)
        return;
    const MsgPlayerIndex gone{{NM_PLAYEREXT, NM_PLAYEREXT_PVP_ATTACKER_GONE}, characterIdx};
    mPlayer.SendSelf(&gone, sizeof(gone));
}

void cPlayerAttack::SelectSummonTarget(std::vector<ObjectKey>& targets, float range) const
{
    const cGridManager* grid = GRIDMANAGER;
    if (grid == nullptr)
        return;
    for (const std::uint32_t id : mPlayer.Threats().GetThreatMonsters())
    {
        cBaseObject* monster = grid->GetMonster(id);
        // Being on the threat list is not enough: the monster must be targeting this player at the
        // moment.
        if (monster == nullptr || monster->GetTarget() != &mPlayer)
            continue;
        const float dx = monster->GetX() - mPlayer.GetX();
        const float dy = monster->GetY() - mPlayer.GetY();
        // Compares squares, which saves the root; the edge counts as inside. With range 10,
        // offsets of 6 and 8 give 100 <= 100. Hits are appended to whatever the caller's list
        // already holds.
        if (dx * dx + dy * dy <= range * range)
            targets.push_back(monster->GetObjectKey());
    }
}

void cPlayerAttack::ClearFieldPvPLinks()
{
    mPlayer.mAttack.ResetFieldPvP();
}

void cPlayerAttack::ResetFieldPvP()
{
    // Clears this player's side only and sends nothing. To take him off his targets' lists,
    // ReleaseFieldPvPTargets must run before this, as it needs mPvPTargets.
    mPvPAttackers.clear();
    mPvPTargets.clear();
    mLastFieldPvP = NO_ACTION;
}

void cPlayerAttack::SetDuelPartner(std::uint32_t partnerIdx, bool challenger)
{
    mDuelPartner = partnerIdx;
    // Partner 0 clears the role as well, so no challenger flag outlives its duel request.
    mDuelChallenger = partnerIdx != 0 && challenger;
}

void cPlayerAttack::CancelDuelRequest()
{
    if (mDuelPartner == 0)
        return;
    const std::uint32_t self = mPlayer.GetObjectId();
    const std::uint32_t partner = mDuelPartner;
    const bool challenger = mDuelChallenger;
    // Forgotten first: whatever the duels find, the leaving character's save does not wait on it again.
    ClearDuelPartner();
    if (cDuelPort* duels = DUELPORT)
    {
        // The challenger's index goes first whichever side cancels; the last argument, 1 or 0,
        // says whether the challenger is the one cancelling.
        if (challenger)
            duels->CancelDuel(self, partner, mDuelIdx, 1);
        else
            duels->CancelDuel(partner, self, mDuelIdx, 0);
    }
}
