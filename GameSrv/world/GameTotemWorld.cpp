// The game's world as the totems see it: the game clock, the trap and influence tables, the grid around them, the
// owner's party and enemies, the skills' totem influence, the object manager's removal list and the PvP matches.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/PvPScript.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/TrapSkillScript.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"
#include "GameSrv/world/Totem.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/influence/InfluenceFields.h"
#include "GameSrv/world/influence/SkillInfluences.h"

namespace
{
constexpr std::uint32_t MINUTE_MS = 60'000;
constexpr std::uint32_t NO_TEAM = 2;

// Holds no data of its own: the managers are fetched anew at each call and tested for null, so
// while one is absent the totem gets the method's neutral answer, such as an empty list, null or
// false.
class cGameTotemWorld final : public cTotemWorld
{
public:
    std::uint32_t Clock() override
    {
        const cWorldServices* game = WorldServices();
        return game != nullptr ? game->GetAccumTime() : 0;
    }
    const TrapSkillRecord* Trap(std::uint32_t trapId) override
    {
        const cTrapSkillScript* traps = TRAPSKILLSCRIPT;
        return traps != nullptr ? traps->Find(trapId) : nullptr;
    }
    // An unknown influence gives nullopt, which a caller can tell apart from a known one whose
    // duration is 0. Without the skill script every influence counts as unknown.
    std::optional<std::uint32_t> InfluenceDuration(std::uint32_t influenceIdx) override
    {
        const cSkillScript* script = SKILLSCRIPT;
        const sInfluenceInfo* info = script != nullptr ? script->GetInfluenceInfo(influenceIdx) : nullptr;
        // The leading :: picks the free function; without it the name would mean this method,
        // which takes an index and not a record.
        return info != nullptr ? std::optional<std::uint32_t>(::InfluenceDuration(*info)) : std::nullopt;
    }
    cBaseObject* Find(const ObjectKey& key) override
    {
        const cObjectManager* objects = OBJECTMANAGER;
        return objects != nullptr ? objects->GetObject(key.type, key.id) : nullptr;
    }
    // Without the AI manager no spot counts as walkable.
    bool IsWalkable(std::uint16_t map, float x, float y, const ObjectKey& key) override
    {
        cAIManager* ai = AIMANAGER;
        return ai != nullptr && ai->IsPossible(map, x, y, key);
    }
    // The grid yields ids and Objects turns them into pointers. A totem that is not on the grid
    // has no window there, so its list is empty. includeHidden decides whether players with
    // IsGMHide set are listed.
    std::vector<cBaseObject*> PlayersAround(cBaseObject& totem, bool includeHidden) override
    {
        std::vector<std::uint32_t> ids;
        if (const cGridManager* grid = GRIDMANAGER)
            grid->GetAroundPlayerList(&totem, ids, includeHidden);
        return Objects(eOBJECTTYPE_PLAYER, ids);
    }
    // Only monsters that carry an influence list can bear a totem's influence; the others are left out rather
    // than refused at every pulse.
    std::vector<cBaseObject*> MonstersAround(cBaseObject& totem) override
    {
        std::vector<std::uint32_t> ids;
        if (const cGridManager* grid = GRIDMANAGER)
            grid->GetAroundMonsterList(&totem, ids);
        std::vector<cBaseObject*> monsters = Objects(eOBJECTTYPE_MONSTER, ids);
        std::erase_if(monsters, [](cBaseObject* monster) { return monster->GetInfluenceList() == nullptr; });
        return monsters;
    }
    // Lists the party without the owner and without members the grid does not hold. With members
    // 10, 11 and 12, owner 10 and 12 not on the grid, only 11 is returned. Distance to the owner
    // plays no part here.
    std::vector<cBaseObject*> PartyMembers(std::uint32_t partyIdx, cBaseObject& owner) override
    {
        std::vector<std::uint32_t> ids;
        const cPartyPort* parties = PARTYPORT;
        const cGridManager* grid = GRIDMANAGER;
        // Index 0 stands for no party and is not looked up; the result is then an empty list.
        const cParty* party = parties != nullptr && partyIdx != 0 ? parties->FindParty(partyIdx) : nullptr;
        if (party != nullptr && grid != nullptr)
            party->ForEachMember([&](std::uint32_t, std::uint32_t characterIdx) {
                if (characterIdx != owner.GetObjectId() && grid->GetPlayer(characterIdx) != nullptr)
                    ids.push_back(characterIdx);
            });
        return Objects(eOBJECTTYPE_PLAYER, ids);
    }
    // An owner that is not a player has no enemies here. The type is tested first, so the player
    // port is asked only on behalf of a player.
    bool IsEnemy(cBaseObject& owner, cBaseObject& player) override
    {
        cPlayerPort* players = PLAYERPORT;
        return IsPlayerType(owner.GetObjectType()) && players != nullptr &&
               players->CanAttackPlayer(owner, player.GetObjectId());
    }
    bool AddTotemInfluence(const ObjectKey& caster, const ObjectKey& bearer, std::uint32_t influenceIdx,
                           std::uint32_t value, std::uint32_t totemId, std::uint32_t duration,
                           InfluenceApplyEntry* entry) override
    {
        cInfluencePort* skills = INFLUENCEPORT;
        return skills != nullptr &&
               skills->Influences().AddTotemInfluence(caster, bearer, influenceIdx, value, totemId, 1, duration, entry);
    }
    void SendAround(cBaseObject& totem, const void* payload, std::uint32_t length) override
    {
        SendToPlayersAround(totem, false, payload, length);
    }
    void QueueRemove(std::uint32_t totemId) override
    {
        if (cObjectManager* objects = OBJECTMANAGER)
            objects->QueueRemoveTotem(totemId);
    }
    // Three answers: nullopt when the instance has no PvP object, 0 when it has one but no arena
    // record is there, otherwise the match length. A match of 5 minutes gives 5 * 60,000 = 300,000
    // ms.
    std::optional<std::uint32_t> PvPFightMs(std::uint16_t instance) override
    {
        const cPVPManager* pvp = PVPMANAGER;
        if (pvp == nullptr || pvp->GetPvPObject(instance) == nullptr)
            return std::nullopt;
        const PvPMapRecord* arena = pvp->GetArena();
        return arena != nullptr ? arena->mMatchMinutes * MINUTE_MS : 0;
    }
    // Without the player port the answer is NO_TEAM rather than 0, so it cannot be taken for team
    // 0.
    std::uint32_t PvPTeam(cBaseObject& player) override
    {
        const cPlayerPort* players = PLAYERPORT;
        return players != nullptr ? players->PvPTeam(player) : NO_TEAM;
    }

private:
    // Keeps the order of the ids and leaves out those the object manager does not know, so the
    // result may be shorter than the input but never holds a null pointer.
    static std::vector<cBaseObject*> Objects(std::uint8_t type, const std::vector<std::uint32_t>& ids)
    {
        std::vector<cBaseObject*> objects;
        const cObjectManager* manager = OBJECTMANAGER;
        if (manager == nullptr)
            return objects;
        for (const std::uint32_t id : ids)
            if (cBaseObject* object = manager->GetObject(type, id))
                objects.push_back(object);
        return objects;
    }
};
} // namespace

// The one instance is built at the first call and shared by all callers, which is harmless for its
// contents as it has no fields.
cTotemWorld& GameTotemWorld()
{
    static cGameTotemWorld world;
    return world;
}
