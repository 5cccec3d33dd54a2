#pragma once
// The game's own world for the influences: the object manager's objects, the skill tables, the game process's
// sends, the combat random draw, the vehicle table and the players' forms.
#include "GameSrv/world/influence/InfluenceWorld.h"

class cPlayer;

class cGameInfluenceWorld : public cInfluenceWorld
{
public:
    cBaseObject* Find(const ObjectKey& key) override;
    const sInfluenceInfo* Script(std::uint32_t influenceIdx) override;
    bool IsOverlap(std::uint32_t overlapKey, std::uint32_t overlapId) override;
    void SendAround(cBaseObject& object, const void* payload, std::uint32_t length) override;
    void SendTo(const cBaseObject& player, const void* payload, std::uint32_t length) override;
    void SendToEach(std::span<const cBaseObject* const> players, const void* payload, std::uint32_t length) override;
    std::uint32_t Random() override;
    InfluenceCasterSnapshot Snapshot(cBaseObject& caster, std::uint32_t skillIdx, std::uint8_t dotType) override;
    bool TotemHolds(std::uint32_t totemId, cBaseObject& bearer) override;
    void TotemForget(std::uint32_t totemId, const ObjectKey& bearer) override;
    void AuraCandidates(cBaseObject& source, std::uint32_t copyType, std::vector<cBaseObject*>& candidates) override;
    bool Mount(cBaseObject& bearer, std::uint32_t vehicle) override;
    void Dismount(cBaseObject& bearer) override;
    void OfferRevival(cBaseObject& bearer, std::uint32_t hp) override;
    void OfferRevivalMana(cBaseObject& bearer, std::uint32_t mp) override;
    bool MayTakeForm(cBaseObject& bearer, bool& rides) override;
    void LeaveVehicle(cBaseObject& rider) override;
    bool TakeForm(cBaseObject& bearer, std::uint32_t uniqueIdx, std::uint32_t monster) override;
    void EndForm(cBaseObject& bearer, std::uint32_t uniqueIdx) override;

private:
    // The player rides the vehicle (0: none), and everyone in sight is told.
    void Ride(cPlayer& player, std::uint32_t vehicle);
};
