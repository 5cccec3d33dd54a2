#pragma once
// Influences that fire by chance when a player acts: the entries of the active-influence table that the player's
// own list names (granted by worn items, kept here by player id), tried when he uses a skill or attacks (trigger 1)
// or takes a blow he survives (trigger 3), and the entry a used skill step names, tried on its own. A fired entry
// adds its influence to its targets and shows its effect around the player.
#include <cstdint>
#include <unordered_map>
#include <vector>

struct sActiveSkill;
class cBaseObject;
class cSkillInfluences;

// A player's active list: the table's index of each entry and the game time before which it may not fire again.
class cActInfluenceList
{
public:
    struct Entry
    {
        std::uint32_t activeIdx;
        std::uint32_t nextTick;
    };
    // False when the entry is listed already.
    bool Add(std::uint32_t activeIdx, std::uint32_t nextTick);
    void Clear() { mEntries.clear(); }
    std::vector<Entry>& Entries() { return mEntries; }

private:
    std::vector<Entry> mEntries;
};

// What the triggers need of the world beyond the influences themselves.
class cActInfluenceWorld
{
public:
    virtual ~cActInfluenceWorld() = default;
    virtual const sActiveSkill* ActiveRecord(std::uint32_t activeIdx) = 0;
    // A per-million draw from the shared million table: 1 to 1,000,000.
    virtual std::uint32_t MillionRoll() = 0;
    // The objects within the radius of the centre on its map: players first, then monsters.
    virtual std::vector<cBaseObject*> AreaObjects(cBaseObject& centre, float radius) = 0;
    // The members of the player's party group in the world, alive and within the radius of the centre (a
    // three-dimensional distance); `party` false when he has no party.
    virtual std::vector<cBaseObject*> GroupMembersNear(cBaseObject& player, cBaseObject& centre, float radius,
                                                       bool& party) = 0;
    virtual bool CanAttack(cBaseObject& player, cBaseObject& target) = 0;
};

class cActInfluences
{
public:
    cActInfluences(cSkillInfluences& influences, cActInfluenceWorld& world) : mInfluences(influences), mWorld(world) {}

    // The player's own list: the first entry of the trigger that is due and fires acts; it then waits its
    // cool-down.
    void CheckActInfluence(std::uint32_t trigger, cBaseObject* player, cBaseObject* target);
    // The entry a used skill step names: tried once, with no trigger and no cool-down.
    void CheckSkillActInfluence(std::uint32_t activeIdx, cBaseObject* player, cBaseObject* target);

    // An entry a worn item grants the player: it may first fire once its record's wait has passed. A listed or
    // unknown entry changes nothing (logged).
    void AddActInfluence(std::uint32_t playerId, std::uint32_t activeIdx);
    cActInfluenceList& ListOf(std::uint32_t playerId) { return mLists[playerId]; }
    // The player's worn items changed, or he left.
    void Forget(std::uint32_t playerId) { mLists.erase(playerId); }

private:
    bool CanFire(cBaseObject* player, const char* operation) const;
    bool Fire(const sActiveSkill& record, std::uint32_t activeIdx, cBaseObject& player, cBaseObject* target);

    cSkillInfluences& mInfluences;
    cActInfluenceWorld& mWorld;
    std::unordered_map<std::uint32_t, cActInfluenceList> mLists;
};
