/*
 * Passes requests made on a plain world object to the part of the player that answers them, such
 * as states, attack, threats, vitals or influences. Most methods cast the object to cPlayer and
 * forward a single call, so the caller must already know it holds a player. The three grid steps
 * test the type instead and answer false for anything else. Kill credit has rules of its own: it
 * walks the killer's party and counts the kill for each member near enough. The party, guild and
 * object managers are globals that may be null, and each is tested before use.
 */
#include "GameSrv/player/PlayerWorldPort.h"

#include "GameSrv/player/LoginLimit.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerRules.h"
#include "GameSrv/player/QuestDuties.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectPool.h"
#include "GameSrv/world/GuildPort.h"
#include "GameSrv/world/PartyPort.h"

namespace
{
// A kill counts for the party members this near the monster; in a union only for the killer's group of six.
constexpr float KILL_SHARE_RANGE = 4000.0f;
// The party type whose groups are told apart when a kill is shared; in any other type the group is
// not looked at.
constexpr std::uint32_t PARTY_UNION = 1;

// The cast is not checked at run time: the object must really be a cPlayer, or all use of the
// reference is undefined.
cPlayer& Of(cBaseObject& object)
{
    return static_cast<cPlayer&>(object);
}
const cPlayer& Of(const cBaseObject& object)
{
    return static_cast<const cPlayer&>(object);
}
// Travels with the pool as its deleter, so the pool is destroyed here, where cPlayer is a complete
// type, and its holder needs no player header.
void DeletePool(cObjectPool<cPlayer>* pool)
{
    delete pool;
}
} // namespace

PlayerPool cPlayerWorldPort::NewPlayerPool(std::uint32_t initial, std::uint32_t grow)
{
    return PlayerPool(new cObjectPool<cPlayer>(initial, grow), &DeletePool);
}

// Made with plain new, apart from any pool: whoever receives the raw pointer has to free it.
cBaseObject* cPlayerWorldPort::NewPlayer()
{
    return new cPlayer;
}

// The name reaches the talk part only once Init has succeeded; after a false the talk part has not
// been reset.
bool cPlayerWorldPort::InitPlayer(cBaseObject& player, std::uint32_t memberIdx, std::uint32_t characterIdx,
                                  std::uint32_t purse, std::uint32_t warehouseMoney, const char* accountName,
                                  const char16_t* name)
{
    if (!Of(player).Init(memberIdx, characterIdx, purse, warehouseMoney, accountName))
        return false;
    Of(player).Talk().Reset(name);
    return true;
}

void cPlayerWorldPort::UpdatePlayer(cBaseObject& player, std::uint32_t elapsed, std::uint32_t clock)
{
    Of(player).Update(elapsed, clock);
}

bool cPlayerWorldPort::IsGameIn(const cBaseObject& player) const
{
    return Of(player).IsGameIn();
}

// Free means all three at once: no match index, no registration mark and no penalty influence
// still running.
bool cPlayerWorldPort::IsPvPFree(const cBaseObject& player) const
{
    const cPlayerAttack& attack = Of(player).Attack();
    return attack.GetPvPDMIdx() == 0 && attack.GetPvPRegistration() == PVP_NOT_REGISTERED &&
           !Of(player).Influences().IsInfluenceHave(PVP_PENALTY_INFLUENCE);
}

std::uint32_t cPlayerWorldPort::PvPRegistration(const cBaseObject& player) const
{
    return Of(player).Attack().GetPvPRegistration();
}

void cPlayerWorldPort::SetPvPRegistration(cBaseObject& player, std::uint32_t mark)
{
    Of(player).Attack().SetPvPRegistration(mark);
}

std::uint32_t cPlayerWorldPort::PvPTeam(const cBaseObject& player) const
{
    return Of(player).Character().GetExrInfo().pvpTeam;
}

// The team is kept in one byte, so only 0 to 255 survive the cast; 256 would be stored as 0.
void cPlayerWorldPort::SetPvPTeam(cBaseObject& player, std::uint32_t team)
{
    Of(player).Character().SetPvPTeam(static_cast<std::uint8_t>(team));
}

// Two conditions: no request rejection is in force, and the present state would allow a change to
// idle. Nothing is changed by asking.
bool cPlayerWorldPort::IsPortalFree(const cBaseObject& player) const
{
    const cPlayerStates& states = Of(player).States();
    return !states.IsRequestRejection() && states.IsChangeState(eOBJECT_STATE_IDLE, 0);
}

// The order matters: SaveLastPosition takes no coordinates, so the player must already stand at
// the new point when it runs.
void cPlayerWorldPort::SettleAt(cBaseObject& player, float x, float y)
{
    player.SetPosition(x, y);
    Of(player).Movement().SaveLastPosition();
}

std::uint8_t cPlayerWorldPort::State(const cBaseObject& player) const
{
    return Of(player).States().GetState();
}

std::uint32_t cPlayerWorldPort::PartyIdx(const cBaseObject& player) const
{
    return Of(player).GetPartyIdx();
}

float cPlayerWorldPort::StatusAttribute(const cBaseObject& player, std::uint32_t attribute) const
{
    return Of(player).Combat().Status().Attribute(attribute);
}

float cPlayerWorldPort::StatusPlus(const cBaseObject& player, std::uint32_t index) const
{
    return Of(player).GetStatusPlus(index);
}

float cPlayerWorldPort::StatusPer(const cBaseObject& player, std::uint32_t index) const
{
    return Of(player).GetStatusPer(index);
}

void cPlayerWorldPort::AddThreatMonster(cBaseObject& player, std::uint32_t monsterId)
{
    Of(player).Threats().AddThreatMonster(monsterId);
}

void cPlayerWorldPort::RemoveThreatMonster(cBaseObject& player, std::uint32_t monsterId)
{
    Of(player).Threats().RemoveThreatMonster(monsterId);
}

std::uint32_t cPlayerWorldPort::MonsterLoad(const cBaseObject& player) const
{
    return Of(player).Threats().GetMonsterLoad();
}

void cPlayerWorldPort::SetMonsterLoad(cBaseObject& player, std::uint32_t load)
{
    Of(player).Threats().SetMonsterLoad(load);
}

std::uint8_t cPlayerWorldPort::TakeSurroundSlot(cBaseObject& player, std::uint8_t current)
{
    return Of(player).Vitals().GetSurroundSlot(current);
}

void cPlayerWorldPort::ReleaseSurroundSlot(cBaseObject& player, std::uint8_t place)
{
    Of(player).Vitals().ReleaseSurroundSlot(place);
}

void cPlayerWorldPort::DeleteDieInfluences(cBaseObject& player, std::uint32_t kind)
{
    Of(player).Influences().DeleteDieInfluences(kind);
}

bool cPlayerWorldPort::CanAttackPlayer(cBaseObject& player, std::uint32_t targetIdx)
{
    return Of(player).Attack().CanAttackPlayer(targetIdx);
}

void cPlayerWorldPort::ItemPickEnd(cBaseObject& player)
{
    Of(player).ItemPick().ItemPickEnd();
}

bool cPlayerWorldPort::EndGathering(cBaseObject& player, const cGathering& point, bool won)
{
    return Of(player).Gathering().End(point, won);
}

// Without a party, or without a party port, only the killer's own quests count. In a party every
// member is tested alike, the killer included. The killer is handed on as the partner, since a
// member's quest may ask both to meet the same conditions.
void cPlayerWorldPort::CreditKill(cBaseObject& killer, const cBaseObject& monster, std::uint32_t monsterIdx)
{
    cPlayer& player = Of(killer);
    const cPartyPort* parties = PARTYPORT;
    const cParty* party = parties != nullptr ? parties->FindParty(player.GetPartyIdx()) : nullptr;
    if (party == nullptr)
        return cQuestDuties(player).UpdateDuty(monsterIdx, player);
    const cObjectManager* objects = OBJECTMANAGER;
    const int group = party->GetGroupIndex(player.GetCharacterIdx());
    party->ForEachMember([&](std::uint32_t, std::uint32_t characterIdx) {
        // Members the object manager does not find are passed over, and without the manager nobody
        // in the party is credited.
        cPlayer* member = objects != nullptr ? objects->GetPlayer(characterIdx) : nullptr;
        if (member == nullptr || (party->GetType() == PARTY_UNION && party->GetGroupIndex(characterIdx) != group) ||
            member->GetMapIndex() != monster.GetMapIndex())
            return;
        const float dx = member->GetX() - monster.GetX(), dy = member->GetY() - monster.GetY();
        // Compares squares, which spares the root; the edge itself counts. With dx 2400 and dy
        // 3200 the sum is 16000000, exactly 4000 squared, so the member still shares.
        if (dx * dx + dy * dy <= KILL_SHARE_RANGE * KILL_SHARE_RANGE)
            cQuestDuties(*member).UpdateDuty(monsterIdx, player);
    });
}

// The leading :: is needed: the method hides the free function of the same name, and without it
// the call would come back here without end.
void cPlayerWorldPort::FileLoginLimit(const cBaseObject& player)
{
    ::FileLoginLimit(Of(player));
}

bool cPlayerWorldPort::EnterGrid(cBaseObject& object, const cGridManager& grid)
{
    auto* player = dynamic_cast<cPlayer*>(&object);
    if (player == nullptr)
        return false;
    // Goes first: it sets the in-game flag and resets states, vitals and movement, so the sends
    // and the party and guild calls below work on a player who has entered.
    player->InitGameIn();
    player->SendItemBill();
    grid.SendNpcList(player);
    player->Influences().InfluenceProcessRestart();
    player->Experience().SendSkillPoint();
    if (cPartyPort* parties = PARTYPORT)
    {
        parties->PartyGameIn(player);
        parties->PartyMapIn(player);
    }
    if (cGuildPort* guilds = GUILDPORT)
        guilds->GuildMapIn(player);
    player->SendMonsterAttackCoolTime();
    return true;
}

// The flag chooses only the protocol number; the same call builds the record for both cases.
bool cPlayerWorldPort::SendAppearToEach(cBaseObject& object, std::span<const cBaseObject* const> viewers,
                                        bool enteringWorld)
{
    auto* player = dynamic_cast<cPlayer*>(&object);
    if (player == nullptr)
        return false;
    player->Sight().SendGameIn(viewers, NM_PLAYER, enteringWorld ? NM_PLAYER_GAMEIN : NM_PLAYER_APPEAR);
    return true;
}

bool cPlayerWorldPort::LeaveGrid(cBaseObject& object)
{
    auto* player = dynamic_cast<cPlayer*>(&object);
    if (player == nullptr)
        return false;
    if (player->Attack().IsFieldPVPMap())
        player->Attack().ClearFieldPvPLinks();
    player->Trade().CancelItemExchange(0);
    if (cGuildPort* guilds = GUILDPORT)
        guilds->ClearRequest(player);
    player->ItemBillUpdate();
    player->CancelRequest();
    // Comes after the trade, guild request and item bill are settled, so those steps still run on
    // a player who counts as in game.
    player->ClearGameIn();
    player->Threats().ReleaseMonsterThreat();
    return true;
}
