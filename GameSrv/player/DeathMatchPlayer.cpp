/*
 * Applies the effects of a death match to one player: leaving, the end, the rewards and the loss
 * of the carrier's influence. The match index kept in the player's attack part ties these
 * together: leaving sets it to 0, and the carrier's step uses it to find the match and does
 * nothing when it is 0. End builds on Out and then tells the client.
 */
#include "GameSrv/player/DeathMatchPlayer.h"

#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerGathering.h"
#include "GameSrv/player/PlayerSkillExperience.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/influence/SkillInfluences.h"

namespace
{
// The revival shield, the marked player's two and the flag carrier's.
constexpr std::uint32_t MATCH_INFLUENCES[] = {100002, 100001, 100008, cDeathMatchPlayer::CARRIER_INFLUENCE};
} // namespace

void cDeathMatchPlayer::Out()
{
    // Cleared before the influences go, so that if deleting the carrier's influence leads to
    // CarrierInfluenceLost, it finds no match and drops no flags.
    mPlayer.Attack().SetPvPDMIdx(0);
    if (cInfluencePort* skills = INFLUENCEPORT)
        for (const std::uint32_t influence : MATCH_INFLUENCES)
            skills->Influences().DeleteInfluenceClassIdx(mPlayer.GetObjectKey(), influence);
    // The maxima are read after the influences are deleted, and the values are set before they are
    // sent.
    mPlayer.Vitals().SetHP(mPlayer.GetMaxHP());
    mPlayer.Vitals().SetMP(mPlayer.GetMaxMP());
    mPlayer.Vitals().SendHP();
    mPlayer.Vitals().SendMP();
}

void cDeathMatchPlayer::End()
{
    Out();
    mPlayer.States().SetStopState(eSTOP_MAP_CHANGE);
    const MsgHead ended{NM_PVP, NM_PVP_MATCH_END};
    SendToPlayer(mPlayer, &ended, sizeof(ended));
}

void cDeathMatchPlayer::ClearDebuffs()
{
    mPlayer.Influences().DuelEndDebuffClear(0);
}

void cDeathMatchPlayer::Reward(std::uint32_t exp, std::uint32_t sxp, std::uint32_t money, std::uint32_t forcePoints,
                               std::uint32_t influence)
{
    if (exp != 0)
        mPlayer.Experience().AddExp(exp, false, false, false, 0);
    if (sxp != 0)
        AddSxp(mPlayer, sxp, false);
    if (money != 0)
        mPlayer.AddMoney(mPlayer.GetObjectKey(), money, true);
    // Unlike the gains above, the influence and the force points are passed on even when they are
    // 0.
    if (cInfluencePort* skills = INFLUENCEPORT)
        skills->AddInfluence(&mPlayer, influence);
    mPlayer.Experience().AddForcePoint(forcePoints, true);
    mPlayer.Experience().SaveForcePoint();
}

void cDeathMatchPlayer::CarrierInfluenceLost()
{
    cPVPManager* pvp = PVPMANAGER;
    const std::uint32_t matchId = mPlayer.Attack().GetPvPDMIdx();
    cPvPMatch* match = pvp != nullptr && matchId != 0 ? pvp->GetPvPObject(matchId) : nullptr;
    // A match found implies pvp is not null, so its clock can be read here. Gathering goes on if
    // no flag was dropped.
    if (match != nullptr && match->DropFlagsOf(mPlayer.GetObjectId(), pvp->GetClock()))
        cPlayerGathering(mPlayer).Cancel();
}
