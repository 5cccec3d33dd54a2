// Handlers of the PvP event's server messages. A field server follows one PvP server's event: its notices and
// invitation reach the players of the bracket, the closing of registration reaches the ready list, and the drawn
// players move to the PvP server. A PvP server admits the game masters that a field server sends to watch.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/data/PvPScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PVPManager.h"

namespace
{
// The influence a drawn player carries to the PvP server.
constexpr std::uint32_t PVP_MOVE_INFLUENCE = 100010;
constexpr std::uint64_t PVP_MOVE_STAGGER_MS = 10;
} // namespace

// Type 7: 5 u8 status, 6 u16 PvP channel, 8 u32 level bracket.
void cWorldLink::PVPStatus(std::uint32_t originId, std::uint8_t status, std::uint16_t pvpChannel,
                           std::uint32_t levelBracket)
{
    if (levelBracket != 0)
        return;
    switch (mPvPField.Status(originId, status, pvpChannel, levelBracket, mGame.GetClock()))
    {
    case cPvPField::StatusStep::INVITE:
        if (const cObjectManager* objects = OBJECTMANAGER)
            objects->SendPvPInvite(pvpChannel, levelBracket);
        break;
    case cPvPField::StatusStep::READY_CLOSED:
        if (const cPVPManager* pvp = PVPMANAGER)
            pvp->NotifyReadyClosed(levelBracket);
        break;
    case cPvPField::StatusStep::NONE: break;
    }
}

// Type 8: 5 u8 minutes, 6 u8 PvP channel, 7 u32 level bracket.
void cWorldLink::PVPNotice(std::uint32_t originId, std::uint8_t minutes, std::uint8_t pvpChannel,
                           std::uint32_t levelBracket)
{
    if (levelBracket != 0)
        return;
    const cPvPScript* script = PVPSCRIPT;
    const PvPMapRecord* arena = script != nullptr ? script->GetPvPMap(pvpChannel) : nullptr;
    const std::uint32_t* arenaMinutes = arena != nullptr ? &arena->mMatchMinutes : nullptr;
    if (mPvPField.Notice(originId, minutes, pvpChannel, levelBracket, arenaMinutes, mGame.GetClock()))
    {
        if (const cObjectManager* objects = OBJECTMANAGER)
            objects->SendPvPNotice(minutes, pvpChannel, levelBracket);
    }
}

// Type 9: 5 u32 count, 9 u32 level bracket, 13 count x {u16 home channel, u32 character, u8 key, u8 selected}. The
// drawn players of this channel still on the ready list move to the PvP server; the others are told they were not
// chosen.
void cWorldLink::PVPTeam(const sPvPTeamHead& head, const sPvPTeamEntry* entries, std::uint32_t count)
{
    cPVPManager* pvp = PVPMANAGER;
    if (head.levelBracket != 0 || !mPvPField.Team() || pvp == nullptr || pvp->GetLevelBracket(0) == nullptr)
        return;
    const cObjectManager* objects = OBJECTMANAGER;
    const std::uint64_t now = mGame.GetClock();
    for (std::uint32_t k = 0; k < count && objects != nullptr; ++k)
    {
        const sPvPTeamEntry& entry = entries[k];
        if (entry.homeChannel != mGame.GetChannelNo() || entry.selected == 0)
            continue;
        cPlayer* player = objects->GetPlayer(entry.characterIdx);
        if (player == nullptr || !player->IsGameIn() || !pvp->IsReadyPlayer(entry.characterIdx))
            continue;
        PerSocketContext* connection = mGame.MemberConnection(player->GetConnectionKey());
        if (connection == nullptr || !mGame.RequestGameToGame(connection, head.head.originId))
            continue;
        // The drawn leave 10 ms apart in the list's order, not all in one frame.
        mGame.Sessions().Session(connection).gameToGameAt = now + PVP_MOVE_STAGGER_MS * k;
        pvp->DelReadyPlayer(*player);
        if (cSkillManager* skills = SKILLMANAGER)
            skills->AddInfluence(player, PVP_MOVE_INFLUENCE);
    }
    pvp->ClearReadyList(0);
}

// Type 10: 5 u32 character index, 9 u16 PvP channel (the filter lets through only those naming this server).
void cWorldLink::PVPListAdd(const sPvPListAddMsg& message)
{
    if (cPVPManager* pvp = PVPMANAGER)
        pvp->AddSpectator(message.characterIdx);
}
