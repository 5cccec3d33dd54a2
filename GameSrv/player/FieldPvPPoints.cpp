// The open field's PvP points: the formulas, the death on a field-PvP map and the record told to those in sight.
#include "GameSrv/player/FieldPvPPoints.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"
#include "common/net/SocketContextPool.h"

namespace
{
constexpr float kNearParty = 4000.0f;
constexpr std::uint32_t kMostPoints = 30;
constexpr int kNoGainLevelGap = 6;

// Compares squares to avoid a root, ignores height and includes the edge: 2400 by 3200 apart is
// exactly 4000 and still near.
bool Near(const cBaseObject& a, const cBaseObject& b)
{
    const float dx = a.GetX() - b.GetX();
    const float dy = a.GetY() - b.GetY();
    return dx * dx + dy * dy <= kNearParty * kNearParty;
}

const cParty* PartyOf(const cPlayer& player)
{
    const cPartyPort* parties = PARTYPORT;
    return parties != nullptr ? parties->FindParty(parties->PartyOf(player.GetCharacterIdx())) : nullptr;
}

// The members of the player's group of six in his party that are in the world here (the player included).
template <class Visit>
void ForEachGroupMember(const cParty& party, const cPlayer& player, Visit&& visit)
{
    // Members are matched by group index, and those who are not loaded here or not yet in the game
    // are skipped, so a visit may reach fewer than the group holds.
    const int group = party.GetGroupIndex(player.GetCharacterIdx());
    const cObjectManager* objects = OBJECTMANAGER;
    party.ForEachMember([&](std::uint32_t, std::uint32_t characterIdx) {
        if (party.GetGroupIndex(characterIdx) != group || objects == nullptr)
            return;
        if (cPlayer* member = objects->GetPlayer(characterIdx); member != nullptr && member->IsGameIn())
            visit(*member);
    });
}

std::uint32_t PointsOf(const cPlayer& player)
{
    return player.Character().GetExrInfo().pvpPoints;
}

std::string AddressOf(const cPlayer& player)
{
    // The text stays empty when there is no connection to read, so the log line is still written.
    cWorldServices* game = WorldServices();
    const PerSocketContext* connection = game != nullptr ? game->MemberConnection(player.GetConnectionKey()) : nullptr;
    char text[INET_ADDRSTRLEN] = "";
    if (connection != nullptr)
        ::inet_ntop(AF_INET, &connection->addr.sin_addr, text, sizeof(text));
    return text;
}

// Writes one log line for `subject`, who is the killer or a sharing party member. Map and position
// are the victim's, `point` is the subject's share and `total` the win before it was split.
void LogKill(const cPlayer& subject, const cPlayer& victim, const cPlayer& killer, const char* who,
             const char* pointName, std::uint32_t point, std::uint32_t count, std::uint32_t total)
{
    cWorldServices* game = WorldServices();
    if (game == nullptr)
        return;
    char text[512];
    std::snprintf(text, sizeof(text),
                  "%s - %s(=%d), partyCnt(=%d), totalPoint(=%d), channelnum(=%d), mapnum(=%d), pos(=%d,%d), "
                  "deathIP(=%s), killIP(=%s)",
                  who, pointName, point, count, total, game->GetChannelNo(), victim.GetMapIndex(),
                  static_cast<int>(victim.GetX()), static_cast<int>(victim.GetY()), AddressOf(victim).c_str(),
                  AddressOf(killer).c_str());
    game->LogWriter().LogPvPDeathEvent(subject.GetCharacterIdx(), victim.GetCharacterIdx(), text);
}
} // namespace

// Equal points give 30 x (1 - 1/2) = 15; a victim 400 points above the best gives 27, one 400
// below gives 2, fractions being cut. A gap of 5 levels still pays, a gap of 6 pays nothing.
std::uint32_t PvPWinPoints(std::uint32_t bestPoints, std::uint32_t victimPoints, int levelGap)
{
    if (levelGap >= kNoGainLevelGap)
        return 0;
    // Both are turned to float before subtracting, because an unsigned difference would wrap when
    // the victim has fewer points.
    const float exponent = (static_cast<float>(victimPoints) - static_cast<float>(bestPoints)) / 400.0f;
    const double win = 30.0 * (1.0 - 1.0 / (1.0 + std::pow(10.0, static_cast<double>(exponent))));
    return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::max(0.0, win)), 0, kMostPoints);
}

// Mirrors the win formula: equal points cost 15, a best 400 above the victim costs 2, a best 400
// below costs 27. There is no level gap here and the floor is 1, so a victim loses points even
// when the killer gains none.
std::uint32_t PvPLosePoints(std::uint32_t bestPoints, std::uint32_t victimPoints)
{
    const float exponent = (static_cast<float>(bestPoints) - static_cast<float>(victimPoints)) / 400.0f;
    const double loss = 30.0 / (1.0 + std::pow(10.0, static_cast<double>(exponent)));
    return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::max(0.0, loss)), 1, kMostPoints);
}

// Rates the killing side by its strongest near member: the highest points and the highest level
// may come from different characters. `count` includes the killer himself, who is visited as a
// member of his own group.
std::uint32_t cFieldPvPPoints::CalcPvPWinPoint(const cPlayer& victim, std::uint32_t& count) const
{
    count = 0;
    std::uint32_t best = PointsOf(mPlayer);
    int level = mPlayer.Character().GetCharacterRecord().level;
    if (const cParty* party = PartyOf(mPlayer))
    {
        // Starts again from 0 because the visit covers the killer too; the level keeps his own as
        // its starting value.
        best = 0;
        ForEachGroupMember(*party, mPlayer, [&](cPlayer& member) {
            if (member.GetMapIndex() != mPlayer.GetMapIndex() || !Near(member, mPlayer))
                return;
            best = std::max(best, PointsOf(member));
            level = std::max<int>(level, member.Character().GetCharacterRecord().level);
            ++count;
        });
    }
    return PvPWinPoints(best, PointsOf(victim), level - victim.Character().GetCharacterRecord().level);
}

// Distance is measured from the victim here, not from the killer as in CalcPvPWinPoint. In a
// party, the best points stay 0 when no group member is near the victim on his map.
std::uint32_t cFieldPvPPoints::CalcPvPLosePoint(const cPlayer& killer) const
{
    std::uint32_t best = PointsOf(killer);
    if (const cParty* party = PartyOf(killer))
    {
        best = 0;
        ForEachGroupMember(*party, killer, [&](cPlayer& member) {
            if (member.GetMapIndex() == mPlayer.GetMapIndex() && Near(member, mPlayer))
                best = std::max(best, PointsOf(member));
        });
    }
    return PvPLosePoints(best, PointsOf(mPlayer));
}

bool cFieldPvPPoints::AddPvPPoint(std::uint32_t opponentJob, const std::tm& local, std::int32_t points, bool won)
{
    PlayerExrInfo& exr = mPlayer.mExr;
    const std::uint32_t before = exr.pvpPoints;
    // Widened to 64 bits first, since the absolute value of the lowest 32-bit number does not fit
    // in 32 bits.
    const std::uint32_t gain = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(points)));
    if (won)
        ++exr.pvpWins;
    // The sum is made in 64 bits and held at the 32-bit maximum, so that a very high total cannot
    // wrap round to a low one.
    exr.pvpPoints = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{before} + gain, UINT32_MAX));
    exr.pvpPointsChanged = 1;
    if (cWorldServices* game = WorldServices())
        game->LogWriter().LogPvPPointEvent(mPlayer.GetCharacterIdx(), before, exr.pvpPoints, "WIN PVP::Point(=%d)",
                                           points);
    const MsgPvPPoint told{{NM_PVP, NM_PVP_POINT_WON}, static_cast<std::uint32_t>(local.tm_hour),
                           static_cast<std::uint32_t>(local.tm_min), opponentJob, gain};
    mPlayer.SendSelf(&told, sizeof(told));
    SendRecord();
    return true;
}

bool cFieldPvPPoints::LosePvPPoint(std::uint32_t opponentJob, const std::tm& local, std::int32_t points)
{
    PlayerExrInfo& exr = mPlayer.mExr;
    const std::uint32_t before = exr.pvpPoints;
    const std::uint32_t loss = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(points)));
    ++exr.pvpLosses;
    // Tested before subtracting, as the unsigned value would wrap: 10 points with a loss of 15
    // leave 0. The message below still tells the full 15.
    exr.pvpPoints = before > loss ? before - loss : 0;
    exr.pvpPointsChanged = 1;
    if (cWorldServices* game = WorldServices())
        game->LogWriter().LogPvPPointEvent(mPlayer.GetCharacterIdx(), before, exr.pvpPoints, "LOSE PVP::Point(=%d)",
                                           points);
    const MsgPvPPoint told{{NM_PVP, NM_PVP_POINT_LOST}, static_cast<std::uint32_t>(local.tm_hour),
                           static_cast<std::uint32_t>(local.tm_min), opponentJob, loss};
    mPlayer.SendSelf(&told, sizeof(told));
    SendRecord();
    return true;
}

// Replaces the total outright and leaves the win and loss counts as they are.
void cFieldPvPPoints::CheatPvPPoint(std::uint32_t points)
{
    PlayerExrInfo& exr = mPlayer.mExr;
    const std::uint32_t before = exr.pvpPoints;
    exr.pvpPoints = points;
    exr.pvpPointsChanged = 1;
    if (cWorldServices* game = WorldServices())
        game->LogWriter().LogPvPPointEvent(mPlayer.GetCharacterIdx(), before, points, "CHEAT PVP::Point(=%d)",
                                           points);
    SendRecord();
}

void cFieldPvPPoints::SendRecord()
{
    const PlayerExrInfo& exr = mPlayer.mExr;
    const MsgPvPRecord record{{NM_PLAYEREXT, NM_PLAYEREXT_PVP_RECORD}, mPlayer.GetObjectId(), exr.pvpWins,
                              exr.pvpLosses, exr.pvpPoints, exr.pvpPointsChanged};
    mPlayer.SendAround(&record, sizeof(record));
}

// Runs once the character is in the die state: it settles who killed him, works out both sides'
// points, takes the loss, pays the shares and then ends his field-PvP targets. A killer of a type
// other than player or monster is remembered but moves nothing.
void cFieldPvPPoints::DieInFieldPVP(const ObjectKey& killer)
{
    cPlayerDeath& death = mPlayer.Death();
    // Cleared before any check, so that a death which fails one does not keep the killer of an
    // earlier death.
    death.SetFieldPvPKiller({});
    if (!mPlayer.GetStateDie())
    {
        cServerLog::WriteLog("Player[%d] CheckDieInPVP( eOBJECT_STATE_DIE ) == false", mPlayer.GetCharacterIdx());
        return;
    }
    if (!mPlayer.Attack().IsFieldPVPMap())
        return;
    death.SetFieldPvPKiller(killer);
    if (killer.type == eOBJECTTYPE_MONSTER)
    {
        mPlayer.Attack().ReleaseFieldPvPTargets();
        return;
    }
    if (killer.type != eOBJECTTYPE_PLAYER)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // A failed conversion is logged and the points still move; the time serves just for the hour
    // and minute in the messages.
    if (localtime_r(&now, &local) == nullptr)
        cServerLog::WriteLog("Player[%d] DieInFieldPVP", mPlayer.GetCharacterIdx());
    const cObjectManager* objects = OBJECTMANAGER;
    cPlayer* attacker = objects != nullptr ? objects->GetPlayer(killer.id) : nullptr;
    if (attacker == nullptr)
    {
        cServerLog::WriteLog("pAttacker is null DieInFieldPVP");
        return;
    }
    cFieldPvPPoints killerPoints(*attacker);
    // Loss and win are both worked out before LosePvPPoint runs, because each formula reads the
    // victim's points and would otherwise see them already lowered.
    const std::uint32_t loss = CalcPvPLosePoint(*attacker);
    std::uint32_t count = 0;
    const std::uint32_t win = killerPoints.CalcPvPWinPoint(mPlayer, count);
    const std::uint32_t victimJob = mPlayer.Character().GetCharacterRecord().job;
    LosePvPPoint(attacker->Character().GetCharacterRecord().job, local, static_cast<std::int32_t>(loss));
    std::uint32_t gain = win;
    const cParty* party = PartyOf(*attacker);
    if (count > 0 && party != nullptr)
    {
        // Whole division drops the remainder: a win of 15 with a count of 4 gives 3 a share, the
        // killer's included. With a count of 0 the killer keeps the whole win.
        gain = win / count;
        ForEachGroupMember(*party, *attacker, [&](cPlayer& member) {
            // The killer is passed over here because he is paid after the loop, with his kill
            // counted as a win; the others get points without a win.
            if (&member == attacker || member.GetMapIndex() != mPlayer.GetMapIndex() || !Near(member, mPlayer))
                return;
            cFieldPvPPoints(member).AddPvPPoint(victimJob, local, static_cast<std::int32_t>(gain), false);
            LogKill(member, mPlayer, *attacker, "PARTY USER", "partyPoint", gain, count, win);
        });
    }
    killerPoints.AddPvPPoint(victimJob, local, static_cast<std::int32_t>(gain), true);
    mPlayer.Attack().ReleaseFieldPvPTargets();
    LogKill(*attacker, mPlayer, *attacker, "KILL USER", "point", gain, count, win);
}
