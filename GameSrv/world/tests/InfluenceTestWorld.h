/*
 * Gives the influence code a small in-memory world to run in, so tests can set what it reads and
 * inspect what it did. Scene::Add hands two object keys to cSkillInfluences, which turns to cWorld
 * for objects, scripts, rolls and sends, and to the bearer to file the influence in its list.
 * Sends, mounts, revival offers and totem notices end in public containers that a test reads
 * directly. Scripts have to be registered with cWorld::Add first, since Script gives null for an
 * unknown index.
 */
#pragma once
// A small world for the influence tests: bearers that file their influences as a player does, the influence table,
// the sends and the draw, with the skill manager's influences over them.
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/influence/InfluenceList.h"
#include "GameSrv/world/influence/SkillInfluences.h"

namespace influencetest
{
inline constexpr std::uint32_t NOW = 10'000;

// cBearer only keeps a reference, so a declaration is enough here; its two methods that call into
// cWorld are defined after that class.
class cWorld;

class cBearer : public cBaseObject
{
public:
    cBearer(cWorld& world, std::uint8_t type, std::uint32_t id) : cBaseObject(type), mWorld(world) { SetObjectId(id); }
    bool GetStateDie() override { return dead; }
    std::uint32_t GetConnectionKey() const override { return GetObjectId(); }
    bool AddSkillInfluence(cInfluenceObject* influence) override;
    void EraseSkillInfluence(std::uint32_t unique) override;
    cInfluenceList* GetInfluenceList() override { return &list; }
    void CalcStatus() override { ++recalcs; }
    std::uint32_t GetMaxHP() override { return 1000; }
    void HPAdd(std::uint32_t amount, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        hp += amount;
    }
    // hp is signed and has no floor, so a hit of 1500 on 1000 leaves -500 instead of wrapping, and
    // the full 1500 is returned. Death does not follow from it: dead is a separate flag that a
    // test sets.
    std::uint32_t HPDamage(ObjectKey, std::uint32_t amount, std::uint8_t*, std::uint8_t, std::uint32_t) override
    {
        hp -= amount;
        return amount;
    }

    cInfluenceList list;
    bool dead = false;
    bool refuse = false;
    int recalcs = 0;
    std::int64_t hp = 1000;

private:
    cWorld& mWorld;
};

class cWorld : public cInfluenceWorld
{
public:
    // influences is declared after the containers, so they exist before it receives this world.
    // The clock stays at NOW until SetNow is called again.
    cWorld() : influences(*this) { influences.SetNow(NOW); }
    cBaseObject* Find(const ObjectKey& key) override
    {
        for (cBearer* object : objects)
            if (object->GetObjectKey() == key)
                return object;
        return nullptr;
    }
    // Map nodes do not move, so the pointer stays valid while further scripts are added.
    const sInfluenceInfo* Script(std::uint32_t idx) override
    {
        const auto found = scripts.find(idx);
        return found == scripts.end() ? nullptr : &found->second;
    }
    bool IsOverlap(std::uint32_t key, std::uint32_t id) override { return overlaps.count({key, id}) != 0; }
    void SendAround(cBaseObject& object, const void* payload, std::uint32_t length) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        around.push_back({object.GetObjectId(), std::vector<std::uint8_t>(bytes, bytes + length)});
    }
    void SendTo(const cBaseObject& player, const void* payload, std::uint32_t length) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        direct.push_back({player.GetConnectionKey(), std::vector<std::uint8_t>(bytes, bytes + length)});
    }
    std::uint32_t Random() override { return roll; }
    InfluenceCasterSnapshot Snapshot(cBaseObject&, std::uint32_t, std::uint8_t) override { return {}; }
    // Players ride; the vehicle each rides (0 none).
    bool Mount(cBaseObject& bearer, std::uint32_t vehicle) override
    {
        if (!IsPlayerType(bearer.GetObjectType()))
            return false;
        riding[bearer.GetObjectId()] = vehicle;
        return true;
    }
    void Dismount(cBaseObject& bearer) override { riding[bearer.GetObjectId()] = 0; }
    // The bearers here are no game players: forms are neither refused nor taken.
    bool MayTakeForm(cBaseObject&, bool&) override { return true; }
    void LeaveVehicle(cBaseObject& rider) override { Dismount(rider); }
    bool TakeForm(cBaseObject&, std::uint32_t, std::uint32_t) override { return false; }
    void EndForm(cBaseObject&, std::uint32_t) override {}
    void OfferRevival(cBaseObject& bearer, std::uint32_t hp) override { revivalOffers[bearer.GetObjectId()] = {hp, 0}; }
    // Order matters: mana joins only an offer already made, and a new OfferRevival sets it back to
    // 0. Offering 300 hit points and then 50 mana leaves {300, 50}; mana alone leaves no entry.
    void OfferRevivalMana(cBaseObject& bearer, std::uint32_t mp) override
    {
        if (auto offer = revivalOffers.find(bearer.GetObjectId()); offer != revivalOffers.end())
            offer->second.second = mp;
    }
    bool TotemHolds(std::uint32_t totemId, cBaseObject& bearer) override
    {
        return totemsHolding.count({totemId, bearer.GetObjectId()}) != 0;
    }
    // Every other living object of the world: players for a hostile aura, the others for a friendly one.
    void AuraCandidates(cBaseObject& source, std::uint32_t copyType, std::vector<cBaseObject*>& candidates) override
    {
        // The source itself is skipped, and a copyType other than AURA_COPY_HOSTILE is treated as
        // friendly, which picks the objects that are not players.
        for (cBearer* object : objects)
            if (object != &source && !object->dead &&
                IsPlayerType(object->GetObjectType()) == (copyType == AURA_COPY_HOSTILE))
                candidates.push_back(object);
    }
    void TotemForget(std::uint32_t totemId, const ObjectKey& bearer) override
    {
        const std::uint32_t id = bearer.id; // copied out of the packed key: no reference binds to it
        forgotten.push_back({totemId, id});
    }

    // Registers a script, or overwrites these five fields of an existing one and leaves its others
    // as they were. The returned reference lets a test set more.
    sInfluenceInfo& Add(std::uint32_t idx, std::uint8_t kind, std::uint32_t duration, std::uint16_t code,
                        std::int32_t value = 1)
    {
        sInfluenceInfo& s = scripts[idx];
        s.mInfluenceIdx = idx;
        s.mKind = kind;
        s.mValueI = static_cast<std::int32_t>(duration);
        s.mCodeJ = code;
        s.mValueK = value;
        return s;
    }
    // Protocols sent around, in order.
    std::vector<std::uint8_t> AroundProtocols() const
    {
        // Byte 1 of a message is its protocol, so each recorded payload needs at least two bytes.
        std::vector<std::uint8_t> out;
        for (const auto& [id, bytes] : around)
            out.push_back(bytes[1]);
        return out;
    }

    std::map<std::uint32_t, sInfluenceInfo> scripts;
    std::set<std::pair<std::uint32_t, std::uint32_t>> overlaps;
    std::vector<cBearer*> objects;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> around;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> direct;
    std::uint32_t roll = 0;
    std::map<std::uint32_t, std::uint32_t> riding;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> revivalOffers; // bearer id: hit points, mana
    // (totem, bearer id) pairs a totem holds; the pairs it was told to forget, in order.
    std::set<std::pair<std::uint32_t, std::uint32_t>> totemsHolding;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> forgotten;
    cSkillInfluences influences;
    cLogCapture log;
};

inline bool cBearer::AddSkillInfluence(cInfluenceObject* influence)
{
    // refuse is tested first, so a refusal leaves the list untouched.
    return !refuse && list.Add(*influence, mWorld.Script(influence->GetInfluenceIdx()), mWorld.influences.Map(),
                               GetObjectId());
}

inline void cBearer::EraseSkillInfluence(std::uint32_t unique)
{
    // The influence may already be gone from the map; then it and its script are both passed as
    // null, and the list has just the id to go by.
    const cInfluenceObject* influence = mWorld.influences.Map().Find(unique);
    list.Erase(unique, influence, influence ? mWorld.Script(influence->GetInfluenceIdx()) : nullptr,
               mWorld.influences.Map(), GetObjectId());
}

// world is declared first because both bearers bind a reference to it. They must also be listed in
// world.objects, or Find would not resolve the keys that Add passes.
struct Scene
{
    cWorld world;
    cBearer caster{world, eOBJECTTYPE_PLAYER, 1};
    cBearer bearer{world, eOBJECTTYPE_PLAYER, 2};
    Scene() { world.objects = {&caster, &bearer}; }
    bool Add(std::uint32_t idx, std::uint8_t announce = 1)
    {
        return world.influences.AddInfluence(caster.GetObjectKey(), bearer.GetObjectKey(), idx, 0, announce);
    }
};

} // namespace influencetest
