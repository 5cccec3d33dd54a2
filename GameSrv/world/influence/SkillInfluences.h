#pragma once
// The skill manager's influences: every live influence by unique index, their addition with the replacement
// rules, their instant effects, their per-frame ticks, their removal at once or at the end of the frame, the
// dispels and the switches, and the lists the clients are told.
#include <cstdint>
#include <functional>
#include <vector>

#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/world/influence/InfluenceMap.h"
#include "GameSrv/world/influence/InfluenceWorld.h"

class cInfluenceList;

// The status code of the influence a ridden vehicle is.
inline constexpr std::uint16_t VEHICLE_INFLUENCE_CODE = 1003;
class cInfluenceSaves;

class cSkillInfluences : public cInfluenceEvents
{
public:
    explicit cSkillInfluences(cInfluenceWorld& world) : mWorld(world) {}

    // The game clock every influence runs on.
    void SetNow(std::uint32_t now) { mNow = now; }
    std::uint32_t Now() const { return mNow; }
    cInfluenceMap& Map() { return mMap; }
    const cInfluenceMap& Map() const { return mMap; }
    cInfluenceWorld& World() { return mWorld; }
    // Where a paid influence added to a player is saved at once; none: it is not.
    void SetSaves(cInfluenceSaves* saves) { mSaves = saves; }
    cInfluenceSaves* Saves() { return mSaves; }

    // ---- application ----
    // `entry` given: filled for the caller's own message instead of the notice to the area.
    bool AddInfluence(const ObjectKey& caster, const ObjectKey& bearer, std::uint32_t influenceIdx,
                      std::uint32_t skillIdx, std::uint8_t announce, InfluenceApplyEntry* entry = nullptr);
    // The first influence of the object whose entries carry the status code; 0 none.
    std::uint32_t FindByCode(const ObjectKey& object, std::uint16_t code);
    // A switched influence (an aura or a toggle, a vehicle): no success roll and no acceptance test; the caster's
    // own influence of the same overlap id ends first (a paid one refuses), then the replacement group decides.
    // The new unique index, 0 when refused.
    std::uint32_t AddInfSwitch(const ObjectKey& caster, const ObjectKey& bearer, std::uint32_t influenceIdx,
                               std::uint32_t skillIdx, std::uint8_t announce);
    // A monster's mode lays an influence (its auras) on the bearer as a switch of no skill, by the same path: the
    // caster's own of the same overlap id ends first (a paid one refuses), then one of the same replacement group
    // ends unless its level is higher, which refuses. It spreads to the players around (`hostile` 1) or to the other
    // monsters within `radius` (0: to nobody). The new unique index, 0 when refused.
    std::uint32_t AddModeInfluence(const ObjectKey& caster, const ObjectKey& bearer, std::uint32_t influenceIdx,
                                   std::uint8_t hostile, std::uint16_t radius, std::uint8_t announce);
    // A copy of the aura source `parentIdx` (of that copy type) on an object in its reach: no roll, no acceptance
    // test; only the replacement group decides (an equal or lower level refuses).
    bool AddInfChildAura(const ObjectKey& caster, const ObjectKey& bearer, std::uint32_t influenceIdx,
                         std::uint32_t skillIdx, std::uint32_t parentIdx, std::uint32_t copyType,
                         std::uint8_t announce);
    // A totem's pulse: no success roll, replaced only by the replacement group (an equal or lower level is
    // refused), a missing caster refused without a log; the effect keeps the totem (0: none) and its duration.
    bool AddTotemInfluence(const ObjectKey& caster, const ObjectKey& bearer, std::uint32_t influenceIdx,
                           std::uint32_t skillIdx, std::uint32_t totemId, std::uint8_t announce,
                           std::uint32_t totemDuration, InfluenceApplyEntry* entry = nullptr);
    // One status entry's instant effect; `restart` 1 when a standing influence is taken up again.
    bool ApplyInfluenceEffect(cBaseObject* caster, cBaseObject* bearer, std::uint32_t uniqueIdx,
                              std::uint32_t influenceIdx, std::uint16_t code, std::int32_t value, bool* recalculate,
                              std::uint8_t restart);

    // ---- removal ----
    void EraseSkillInfluence(const ObjectKey& bearer, std::uint32_t uniqueIdx);
    // Ended by the influence pass at the end of the frame.
    void DeleteInfluence(std::uint32_t uniqueIdx);
    void InfluenceOff(std::uint32_t playerId, std::uint32_t influenceIdx);
    void AuraInfluenceOff(std::uint32_t playerId, std::uint32_t skillIdx);
    void SwitchInfAllOff(std::uint32_t playerId);
    void DeleteInfluenceClassIdx(const ObjectKey& object, std::uint32_t influenceIdx);
    void DispelInfluence(const ObjectKey& object, std::uint32_t group, std::uint32_t level);
    void DispelInfluenceByLevel(const ObjectKey& object, std::uint32_t level);
    void DispelInfluenceByGroup(const ObjectKey& object, std::uint32_t group);
    void DispelInfluenceByStatus(const ObjectKey& object, std::uint8_t kind, std::uint16_t code);
    void ClientDeleteInfluenceObject(std::uint32_t playerId, std::uint32_t uniqueIdx);
    bool ClientAuraInfluenceOff(std::uint32_t playerId, std::uint32_t uniqueIdx, std::uint32_t skillIdx);

    // ---- a bearer's own list (players and monsters keep one) ----
    // Files an influence with its table row; false when it is filed already.
    bool File(cInfluenceList& list, const cInfluenceObject& influence, std::uint32_t ownerId);
    // Unfiles one that ends (it may be gone from the map already).
    void Unfile(cInfluenceList& list, std::uint32_t uniqueIdx, std::uint32_t ownerId);
    // Every influence of the list ends at the next pass; quiet: no notice and no recalculation at its end.
    void DeleteAll(const cInfluenceList& list, bool quiet);
    // The list holds an aura copy whose source has that unique index.
    bool HasAuraOf(const cInfluenceList& list, std::uint32_t parent) const;
    // What the list's mana absorbers leave of a hit for hit points (mode 1: a hit of `amount` of that attribute
    // type on a bearer with `mp` of `maxMp`; the bearer's mana is the caller's to lower), or, in any other mode,
    // `amount` of mana being spent: the absorbers it takes down to their line end, and the amount is answered.
    std::uint32_t AbsorbByMana(const cInfluenceList& list, std::uint32_t attributeType, std::uint32_t amount,
                               std::uint32_t mode, std::uint32_t mp, std::uint32_t maxMp);
    // What the list's guards leave of a hit of that attribute type; a guard spent (value or uses) ends, and
    // `kept`, when given, is told of each guard that soaked part of it and still stands.
    std::uint32_t AbsorbByGuards(const cInfluenceList& list, std::uint32_t attributeType, std::uint32_t damage,
                                 const std::function<void(const cInfluenceObject&)>& kept = {});

    // ---- the frame ----
    // Ticks every influence, then ends the ones queued.
    void Process(std::uint32_t now);

    // ---- client lists ----
    void SendMsgInfluenceToPlayer(cBaseObject& player);
    void SendAddSynMsgInfluenceToPlayer(std::span<const cBaseObject* const> viewers, std::uint32_t seenPlayerId);
    InfluenceListEntry ListEntry(const cInfluenceObject& influence, const sInfluenceInfo& script) const;

    // cInfluenceEvents
    void InfluenceNotice(std::uint8_t protocol, std::uint32_t uniqueIdx, const ObjectKey& object,
                         std::int16_t amount) override;
    bool DuelLastAttack(const ObjectKey& attacker, cBaseObject& bearer, std::uint32_t damage,
                        std::uint32_t& taken) override;
    void ReleaseAll();

private:
    // A new influence made, registered and filed with its bearer; null (nothing left) when refused.
    cInfluenceObject* Create(const sInfluenceInfo& script, cInfluenceObject::Setup setup, cBaseObject& bearer,
                             cBaseObject& caster);
    // The instant effects of the three entries, the bearer recalculated when one asks; false at the first that fails.
    bool ApplyAllEffects(cBaseObject& caster, cBaseObject& bearer, std::uint32_t uniqueIdx,
                         const sInfluenceInfo& script);
    // An aura source gives its copy to each object in its reach that has none of it yet.
    void CopyAuraInfluence(const cInfluenceObject& source, cBaseObject& bearer);
    // An aura copy ends: its source, the source's bearer or its own bearer is gone or dead, on another map, or out
    // of the source's reach.
    bool CheckAuraCopy(const cInfluenceObject& copy, cBaseObject* bearer);
    // The switch paths: `byMode` for a monster's mode, whose replacement group ends any influence not above it.
    std::uint32_t AddSwitch(const ObjectKey& caster, const ObjectKey& bearer, std::uint32_t influenceIdx,
                            std::uint32_t skillIdx, std::uint8_t announce, bool byMode);
    bool ReplaceSwitchOnBearer(cBaseObject& bearer, const ObjectKey& caster, const sInfluenceInfo& added,
                               bool byMode);
    // How one add variant differs from the plain one.
    struct AddRules
    {
        std::uint32_t mode = eINFMODE_TIMED;
        std::uint32_t parentIdx = 0;
        std::uint32_t totalTime = 0;
        bool roll = true;             // the success rate is drawn
        bool groupOnly = false;       // only the replacement group replaces or refuses
        bool savePaid = true;         // a paid influence on a player is saved at once
        bool logMissingCaster = true;
    };
    bool Add(const ObjectKey& caster, const ObjectKey& bearer, std::uint32_t influenceIdx, std::uint32_t skillIdx,
             std::uint8_t announce, InfluenceApplyEntry* entry, const AddRules& rules);
    bool NeedsObject(const sInfluenceInfo& script) const;
    // Walks the bearer's influences for one the new one replaces (ended here) or is refused by.
    bool ReplaceOnBearer(cBaseObject& bearer, const sInfluenceInfo& added, bool groupOnly);
    void Announce(const cInfluenceObject& influence, const sInfluenceInfo& script, cBaseObject& bearer,
                  InfluenceApplyEntry* entry);
    // Removal of the first (all: every) influence of the object's list that matches, at once or deferred.
    template <class Match> void RemoveMatching(const ObjectKey& object, bool all, bool deferred, Match match);
    void OneShot(cBaseObject& caster, cBaseObject& bearer, std::uint32_t influenceIdx, std::uint16_t code,
                 std::int32_t value);
    // The revival a standing code offers a dead player bearer, and its mana.
    void OfferRevival(const cBaseObject& caster, cBaseObject& bearer, std::uint16_t code, std::int32_t value);

    cInfluenceWorld& mWorld;
    cInfluenceMap mMap;
    cInfluenceSaves* mSaves = nullptr;
    std::vector<std::uint32_t> mDeleteInfluenceAry;
    std::uint32_t mNow = 0;
};

// Seconds since 1970 (UTC) of a local database timestamp.
std::int64_t TimestampSeconds(const TIMESTAMP_STRUCT& timestamp);
