/*
 * Plays one duel as a series of states: countdown, fight, last hit, end. The manager's step drives
 * it through Process, and the players are kept by index and looked up again at each use, so one
 * who has gone shows as null. Surrender, a last hit, too long outside the arena and a missing
 * player all lead to FightEnd, which frees whoever is still here and queues the duel for deletion.
 * When both are present it also settles streaks, influence and the result messages.
 */
#include "GameSrv/social/DuelObject.h"

#include <cstring>

#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/DuelProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/social/DuelManager.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

cPlayer* FindDuellist(std::uint32_t characterIdx)
{
    const cObjectManager* objects = OBJECTMANAGER;
    // Index 0 stands for no player and is not looked up.
    return objects != nullptr && characterIdx != 0 ? objects->GetPlayer(characterIdx) : nullptr;
}

void SendToDuellist(const cPlayer& player, const void* payload, std::size_t length)
{
    SendToPlayer(player, payload, length);
}

namespace
{
void SendHead(const cPlayer& player, std::uint8_t protocol)
{
    SendToDuellist(player, MsgHead{NM_DUEL, protocol});
}

void CopyName(char16_t (&to)[CHARACTER_NAME_UNITS], const char16_t* from)
{
    std::memset(to, 0, sizeof(to));
    // Stops one unit short of the array, so a long name is cut and the zero fill always leaves a
    // terminator. A null source gives an empty name.
    for (std::size_t i = 0; from != nullptr && i + 1 < CHARACTER_NAME_UNITS && from[i] != 0; ++i)
        to[i] = from[i];
}

// Every due time of a duel is on the 64-bit game clock: no wrap to compare across.
bool Due(std::uint64_t now, std::uint64_t at)
{
    return now >= at;
}
} // namespace

bool cDuelObject::Init(std::uint32_t duelIdx, std::uint32_t challengerIdx, std::uint32_t challengedIdx,
                       std::uint64_t now)
{
    // Both are looked up before anything is written, so a failed Init leaves no mark on either
    // player.
    cPlayer* a = FindDuellist(challengerIdx);
    cPlayer* b = FindDuellist(challengedIdx);
    if (a == nullptr || b == nullptr)
        return false;
    mIdx = duelIdx;
    a->Attack().SetDuelIdx(duelIdx);
    b->Attack().SetDuelIdx(duelIdx);
    // The pending challenge is over; its rejection must end before CreateDuel starts the in-duel
    // one.
    if (b->States().GetRequestRejection() == eREJECTION_DUEL)
        b->States().EndRequestRejection(eREJECTION_DUEL);
    // The arena centre is the midpoint between the two: with A at 100 and B at 300, 100 - (100 -
    // 300) / 2 gives 200.
    mCentreX = a->GetX() - (a->GetX() - b->GetX()) / 2.0f;
    mCentreY = a->GetY() - (a->GetY() - b->GetY()) / 2.0f;
    mMap = a->GetMapIndex();
    mArena.SetRange(DUEL_ARENA_RADIUS);
    mStart = now + DUEL_COUNTDOWN_MS;
    // Zero is already due, so the first step after the one that starts the fight checks the arena
    // at once.
    mNextCheck = 0;
    // Both sides count as inside at first, so a player found outside at the first check is warned
    // and his time starts then.
    mSides[0] = Side{challengerIdx, {}, true, 0};
    mSides[1] = Side{challengedIdx, {}, true, 0};
    CopyName(mSides[0].name, a->Talk().GetName());
    CopyName(mSides[1].name, b->Talk().GetName());
    mState = DUEL_STATE_COUNTDOWN;
    mLoser = 0;
    return true;
}

void cDuelObject::Process(std::uint64_t now)
{
    switch (mState)
    {
    case DUEL_STATE_COUNTDOWN:
        if (Due(now, mStart))
        {
            // The state is set before StartFight, which may find a player missing and end the
            // duel; the other order would overwrite the end state with the fight.
            mState = DUEL_STATE_FIGHT;
            StartFight();
        }
        break;
    case DUEL_STATE_FIGHT:
        if (Due(now, mNextCheck))
        {
            mNextCheck = now + DUEL_ARENA_CHECK_MS;
            CheckArena(now);
        }
        break;
    // The last hit came from outside this step, so the result is given here, once the blow has
    // been fully applied.
    case DUEL_STATE_LASTHIT: FightEnd(mLoser); break;
    default: break;
    }
}

// True tells the caller to stop, since at least one of its pointers is null and the duel has been
// ended.
bool cDuelObject::EndIfMissing(cPlayer* challenger, cPlayer* challenged)
{
    if (challenger == nullptr)
    {
        cServerLog::WriteLog("cDuelObject::Process pAttacker[%d] == NULL", mSides[0].idx);
        FightEnd(mSides[0].idx);
        return true;
    }
    if (challenged == nullptr)
    {
        cServerLog::WriteLog("cDuelObject::Process pTarget[%d] == NULL", mSides[1].idx);
        FightEnd(mSides[1].idx);
        return true;
    }
    return false;
}

void cDuelObject::StartFight()
{
    cPlayer* a = FindDuellist(mSides[0].idx);
    cPlayer* b = FindDuellist(mSides[1].idx);
    if (EndIfMissing(a, b))
        return;
    SendHead(*a, NM_DUEL_FIGHT);
    SendHead(*b, NM_DUEL_FIGHT);
}

void cDuelObject::CheckArena(std::uint64_t now)
{
    cPlayer* a = FindDuellist(mSides[0].idx);
    cPlayer* b = FindDuellist(mSides[1].idx);
    if (EndIfMissing(a, b))
        return;
    // B is checked even when A's check has just ended the duel: the end then does nothing more.
    CheckSide(mSides[0], *a, now);
    CheckSide(mSides[1], *b, now);
}

void cDuelObject::CheckSide(Side& side, cPlayer& player, std::uint64_t now)
{
    // Another map counts as outside whatever the coordinates, because the centre has meaning only
    // on the duel's own map.
    const bool outside = player.GetMapIndex() != mMap || mArena.OutOfRange(mCentreX, mCentreY, player.GetX(),
                                                                            player.GetY());
    if (!outside)
    {
        // The message goes out only on crossing back, not at each check.
        if (!side.inside)
        {
            side.inside = true;
            SendHead(player, NM_DUEL_INSIDE);
        }
        return;
    }
    if (side.inside)
    {
        // The time runs from the check that first found him outside. Coming back in drops it, and
        // the next exit starts a full new allowance.
        side.outsideSince = now;
        side.inside = false;
        SendHead(player, NM_DUEL_OUTSIDE);
    }
    // Tested only at arena checks, so the loss may come up to about one check interval after the
    // allowance runs out.
    if (Due(now, side.outsideSince + DUEL_OUTSIDE_MS))
        FightEnd(side.idx);
}

void cDuelObject::SetEnd(std::uint32_t loserIdx)
{
    mState = DUEL_STATE_LASTHIT;
    mLoser = loserIdx;
}

void cDuelObject::Release(cPlayer& player, std::uint32_t opponentIdx)
{
    // Only the duel's own rejection ends: ending another would also reset the stop sub-state it belongs to.
    if (player.States().GetRequestRejection() == eREJECTION_IN_DUEL)
        player.States().EndRequestRejection(eREJECTION_IN_DUEL);
    // A zero index lets CheckDuelCondition accept him for another duel.
    player.Attack().SetDuelIdx(0);
    player.Influences().DuelEndDebuffClear(opponentIdx);
    player.Movement().SaveLastPosition();
    player.Attack().ClearDuelPartner();
}

void cDuelObject::Finish()
{
    // The end state makes any later FightEnd return at once, so the index is queued for deletion a
    // single time.
    mState = DUEL_STATE_END;
    mManager->DeleteDuel(mIdx);
}

void cDuelObject::FightEnd(std::uint32_t loserIdx)
{
    if (mState == DUEL_STATE_END)
        return;
    cPlayer* a = FindDuellist(mSides[0].idx);
    cPlayer* b = FindDuellist(mSides[1].idx);
    // With a player missing there is no winner: streaks and influence stay as they are and no
    // result is sent.
    if (a == nullptr || b == nullptr)
    {
        if (b == nullptr)
            cServerLog::WriteLog("cDuelObject::FightEnd pTarget[%d] == NULL", mSides[1].idx);
        else
            cServerLog::WriteLog("cDuelObject::FightEnd pAttacker[%d] == NULL", mSides[0].idx);
        // The one still here is freed: a duel that can no longer end would hold him for good.
        if (a != nullptr)
            Release(*a, mSides[1].idx);
        if (b != nullptr)
            Release(*b, mSides[0].idx);
        Finish();
        return;
    }
    Release(*b, mSides[0].idx);
    Release(*a, mSides[1].idx);
    if (cSkillManager* skills = SKILLMANAGER)
    {
        skills->ChannelingSkillCancel(a->GetObjectKey(), 1, 0, 1);
        skills->ChannelingSkillCancel(b->GetObjectKey(), 1, 0, 1);
    }
    // Any index other than the challenger's counts as a loss for the challenged.
    const bool challengerLost = loserIdx == mSides[0].idx;
    cPlayer& winner = challengerLost ? *b : *a;
    cPlayer& loser = challengerLost ? *a : *b;
    const Side& winnerSide = mSides[challengerLost ? 1 : 0];
    const Side& loserSide = mSides[challengerLost ? 0 : 1];
    // The streak counts this win: a winner who had 4 stores and announces 5, while the loser goes
    // back to 0. The cast wraps 65535 to 0.
    const std::uint16_t streak = static_cast<std::uint16_t>(winner.Attack().GetDuelWins() + 1);
    winner.Attack().SetDuelWins(streak);
    loser.Attack().SetDuelWins(0);
    MsgDuelResult result{{NM_DUEL, NM_DUEL_WON}, winnerSide.idx, {}, loserSide.idx, {}, streak};
    std::memcpy(static_cast<void*>(result.winnerName), winnerSide.name, sizeof(winnerSide.name));
    std::memcpy(static_cast<void*>(result.loserName), loserSide.name, sizeof(loserSide.name));
    cInfluencePort* influences = INFLUENCEPORT;
    if (influences != nullptr)
        influences->AddInfluence(&winner, DUEL_WIN_INFLUENCE);
    SendToDuellist(winner, result);
    if (influences != nullptr)
        influences->AddInfluence(&loser, DUEL_LOSE_INFLUENCE);
    // The same message serves three times with only its protocol changed: won, lost, and the
    // result for others.
    result.head.protocol = NM_DUEL_LOST;
    SendToDuellist(loser, result);
    result.head.protocol = NM_DUEL_RESULT;
    if (cWorldServices* game = WorldServices())
        game->Sessions().QuickSendExceptMap(a, b, &result, sizeof(result));
    Finish();
}
