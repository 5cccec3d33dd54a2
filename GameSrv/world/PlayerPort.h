#pragma once
// What the world's objects (the monsters above all) ask of a player, who is to them a world object of type 1 or 2.
// The player floor answers: its port object is built by the game process, which installs it. Every call takes the
// player as the world object; an object that is no player is the caller's fault.
#include <cstdint>
#include <memory>
#include <span>

#include "common/SingleInstance.h"

class cBaseObject;
class cGathering;
class cGridManager;
class cPlayer;
template <class T>
class cObjectPool;

// The object manager's pool of player objects: made and freed by the player floor, which knows their size.
using PlayerPool = std::unique_ptr<cObjectPool<cPlayer>, void (*)(cObjectPool<cPlayer>*)>;

class cPlayerPort : public cSingleInstance<cPlayerPort>
{
public:
    // ---- The object manager's player registry ----
    virtual PlayerPool NewPlayerPool(std::uint32_t initial, std::uint32_t grow) = 0;
    // A new player object from the pool (null when it is exhausted).
    virtual cBaseObject* NewPlayer() = 0;
    // Resets the object for a new character and gives him his name: false when refused.
    virtual bool InitPlayer(cBaseObject& player, std::uint32_t memberIdx, std::uint32_t characterIdx,
                            std::uint32_t purse, std::uint32_t warehouseMoney, const char* accountName,
                            const char16_t* name) = 0;
    // The player's step of the world frame.
    virtual void UpdatePlayer(cBaseObject& player, std::uint32_t elapsed, std::uint32_t clock) = 0;
    // In the world (between his grid entry and exit).
    virtual bool IsGameIn(const cBaseObject& player) const = 0;
    // In no PvP room, not registered for a match and under no PvP penalty.
    virtual bool IsPvPFree(const cBaseObject& player) const = 0;
    // The player's PvP registration mark: the level bracket he registered in, all bits set when none.
    virtual std::uint32_t PvPRegistration(const cBaseObject& player) const = 0;
    virtual void SetPvPRegistration(cBaseObject& player, std::uint32_t mark) = 0;
    // The death-match team (2: none, a spectator).
    virtual std::uint32_t PvPTeam(const cBaseObject& player) const = 0;
    virtual void SetPvPTeam(cBaseObject& player, std::uint32_t team) = 0;
    // May take a portal: accepts requests and may turn idle.
    virtual bool IsPortalFree(const cBaseObject& player) const = 0;
    // Placed at a point of his map that is kept as his last position.
    virtual void SettleAt(cBaseObject& player, float x, float y) = 0;

    // ---- What the monsters and the world's objects ask ----
    // The player's state (eOBJECT_STATE_...) and the party he belongs to (0 none).
    virtual std::uint8_t State(const cBaseObject& player) const = 0;
    virtual std::uint32_t PartyIdx(const cBaseObject& player) const = 0;
    // A status attribute (ATTR_...), and the derived flat and percent adds of a calculation index.
    virtual float StatusAttribute(const cBaseObject& player, std::uint32_t attribute) const = 0;
    virtual float StatusPlus(const cBaseObject& player, std::uint32_t index) const = 0;
    virtual float StatusPer(const cBaseObject& player, std::uint32_t index) const = 0;
    // The monsters holding a threat record of the player and his monster load (the surround weights of those
    // targeting him).
    virtual void AddThreatMonster(cBaseObject& player, std::uint32_t monsterId) = 0;
    virtual void RemoveThreatMonster(cBaseObject& player, std::uint32_t monsterId) = 0;
    virtual std::uint32_t MonsterLoad(const cBaseObject& player) const = 0;
    virtual void SetMonsterLoad(cBaseObject& player, std::uint32_t load) = 0;
    // The nine places monsters attacking the player take (4 straight at him, 9 none).
    virtual std::uint8_t TakeSurroundSlot(cBaseObject& player, std::uint8_t current) = 0;
    virtual void ReleaseSurroundSlot(cBaseObject& player, std::uint8_t place) = 0;
    // The influences of the die-delete list of a kind end.
    virtual void DeleteDieInfluences(cBaseObject& player, std::uint32_t kind) = 0;
    // Whether the player may attack another player (by character index).
    virtual bool CanAttackPlayer(cBaseObject& player, std::uint32_t targetIdx) = 0;
    // The ground item the player was picking up is no longer his to pick.
    virtual void ItemPickEnd(cBaseObject& player) = 0;
    // The player's gathering at a point that is used up ends (`won`: he was the first): false, nothing done, when he
    // no longer gathers there; otherwise he is back to idle, those around him are told and the winner takes the
    // point's yield.
    virtual bool EndGathering(cBaseObject& player, const cGathering& point, bool won) = 0;
    // A monster of that index killed, the player its first attacker: the kill counts for his quests, or in a party
    // for those of every member near the monster (in a union, of his group only).
    virtual void CreditKill(cBaseObject& killer, const cBaseObject& monster, std::uint32_t monsterIdx) = 0;
    // The login limit of a member caught by the anti-macro checks.
    virtual void FileLoginLimit(const cBaseObject& player) = 0;
    // The player's own steps as he enters the grid (the map's NPC list from it among them) and leaves it: false,
    // nothing done, for an object of another kind on the player pool (the grid's tests place such).
    virtual bool EnterGrid(cBaseObject& object, const cGridManager& grid) = 0;
    virtual bool LeaveGrid(cBaseObject& object) = 0;
    // The player's appear records to each of his new viewers, each record built once for them all: false, nothing
    // sent, for an object of another kind.
    virtual bool SendAppearToEach(cBaseObject& /*object*/, std::span<const cBaseObject* const> /*viewers*/,
                                  bool /*enteringWorld*/)
    {
        return false;
    }

    // Counts every death and revival of a player: a reading of who is alive, taken while the count stood, holds while
    // it stands (the monsters' pass reads its targets' lives on the decision workers).
    std::uint64_t LifeChanges() const { return mLifeChanges; }
    void NoteLifeChange() { ++mLifeChanges; }

protected:
    cPlayerPort() = default;
    ~cPlayerPort() = default;

private:
    std::uint64_t mLifeChanges = 0;
};

#define PLAYERPORT cPlayerPort::GetInstance()
