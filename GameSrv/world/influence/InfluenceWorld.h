#pragma once
// What the influence code needs of the world around it: objects by key, the influence table, the clients and the
// random draw, and the forms and vehicles players take. The skill manager gives the game's own; tests give theirs.
#include <cstdint>
#include <span>
#include <vector>

#include "GameSrv/world/influence/InfluenceObject.h"

class cInfluenceWorld
{
public:
    virtual ~cInfluenceWorld() = default;
    virtual cBaseObject* Find(const ObjectKey& key) = 0;
    virtual const sInfluenceInfo* Script(std::uint32_t influenceIdx) = 0;
    // The overlap table lists the pair (key, id).
    virtual bool IsOverlap(std::uint32_t overlapKey, std::uint32_t overlapId) = 0;
    // To the players around the object (itself included).
    virtual void SendAround(cBaseObject& object, const void* payload, std::uint32_t length) = 0;
    // To one player's connection.
    virtual void SendTo(const cBaseObject& player, const void* payload, std::uint32_t length) = 0;
    // To each player's connection (the game's builds the frame once for them all).
    virtual void SendToEach(std::span<const cBaseObject* const> players, const void* payload, std::uint32_t length)
    {
        for (const cBaseObject* player : players)
            SendTo(*player, payload, length);
    }
    // 0 to 32767.
    virtual std::uint32_t Random() = 0;
    // The caster's values an over-time effect keeps.
    virtual InfluenceCasterSnapshot Snapshot(cBaseObject& caster, std::uint32_t skillIdx, std::uint8_t dotType) = 0;
    // A player bearer mounts the vehicle (false: the bearer is no player), or gets off the one he rides.
    virtual bool Mount(cBaseObject& bearer, std::uint32_t vehicle) = 0;
    virtual void Dismount(cBaseObject& bearer) = 0;
    // A player bearer may take a monster form now (standing or picking up; any other bearer may), and `rides` says
    // whether he must leave his vehicle for it.
    virtual bool MayTakeForm(cBaseObject& bearer, bool& rides) = 0;
    virtual void LeaveVehicle(cBaseObject& rider) = 0;
    // A player bearer takes the form of the monster from the influence (false: the bearer is no player), or loses
    // it when the influence that gave it ends.
    virtual bool TakeForm(cBaseObject& bearer, std::uint32_t uniqueIdx, std::uint32_t monster) = 0;
    virtual void EndForm(cBaseObject& bearer, std::uint32_t uniqueIdx) = 0;
    // A totem's effect: whether the totem stands and holds the bearer in its area (when not, the totem forgets
    // him); and the totem's forgetting of a bearer whose effect ends.
    virtual bool TotemHolds(std::uint32_t totemId, cBaseObject& bearer) = 0;
    // The living objects in the aura source's sight that its copy type reaches (a monster's hostile aura: the
    // players; its friendly one: the other monsters); the range is the caller's to test.
    virtual void AuraCandidates(cBaseObject& source, std::uint32_t copyType,
                                std::vector<cBaseObject*>& candidates) = 0;
    virtual void TotemForget(std::uint32_t totemId, const ObjectKey& bearer) = 0;
    // A dead player bearer is offered a revival with these hit points, which he may accept; the mana of the offer
    // is kept only while one is pending.
    virtual void OfferRevival(cBaseObject& bearer, std::uint32_t hp) = 0;
    virtual void OfferRevivalMana(cBaseObject& bearer, std::uint32_t mp) = 0;
};
