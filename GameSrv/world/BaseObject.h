#pragma once
// The base of every world object (players, monsters, NPCs, ground items, totems, gathering points, player
// portals): one key, one position on one map, one target and one grid cell, and the operations through which the
// grid, the skills, the AI and the combat formulas treat every kind alike. The base answers what an object
// without that ability answers; each kind overrides what it has.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "common/IoContextPool.h"

class cInfluenceObject;
class cInfluenceList;

inline constexpr std::uint32_t CONDITION_COUNT = 20;

class cBaseObject
{
public:
    explicit cBaseObject(std::uint8_t objectType);
    virtual ~cBaseObject() = default;
    cBaseObject(const cBaseObject&) = delete;
    cBaseObject& operator=(const cBaseObject&) = delete;

    const ObjectKey& GetObjectKey() const { return mObjectKey; }
    std::uint8_t GetObjectType() const { return mObjectKey.type; }
    std::uint32_t GetObjectId() const { return mObjectKey.id; }
    float GetX() const { return mX; }
    float GetY() const { return mY; }

    // Position, target and the few values every kind shares.
    virtual void SetPosition(float x, float y);
    virtual cBaseObject* GetTarget();
    virtual bool SetTarget(std::uint8_t type, std::uint32_t id);
    virtual const ObjectKey* GetTargetKey() const { return &mTargetKey; }
    virtual bool GetStateDie();
    virtual void ReservedOperation(std::uint32_t) {}
    virtual std::int32_t GetClassIdx() { return -1; }
    virtual std::uint16_t GetMoveSpeed() { return 0; }

    // Vitals.
    virtual std::uint32_t HPDamage(ObjectKey, std::uint32_t, std::uint8_t*, std::uint8_t, std::uint32_t) { return 0; }
    virtual void HPUse(std::uint32_t, std::uint8_t) {}
    virtual void HPAdd(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
    virtual void MPDamage(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
    virtual void MPUse(std::uint32_t, std::uint8_t) {}
    virtual void MPAdd(std::uint32_t, std::uint32_t) {}
    virtual std::uint32_t GetHP() { return 0; }
    virtual std::uint32_t GetMP() { return 0; }
    virtual std::uint32_t GetMaxHP() { return 0; }
    virtual std::uint32_t GetMaxMP() { return 0; }
    virtual void SetBaseMaxHP(std::uint32_t) {}
    virtual std::uint32_t GetBaseMaxHP() { return 0; }
    virtual void SetBaseMaxMP(std::uint32_t) {}
    virtual std::uint32_t GetBaseMaxMP() { return 0; }
    virtual std::uint16_t GetMapIndex() const { return mMapNumber; }
    virtual void AddTakeDamage(ObjectKey, std::uint32_t, std::uint32_t, std::uint8_t) {}

    // Influences and conditions.
    virtual bool AddSkillInfluence(cInfluenceObject*) { return false; }
    virtual cInfluenceList* GetInfluenceList() { return nullptr; }
    virtual void DeleteAllInfluence(std::uint8_t) {}
    virtual void EraseSkillInfluence(std::uint32_t) {}
    virtual void CalcStatus() {}
    virtual bool IsParentEqual(std::uint32_t) { return false; }
    virtual float GetObjectRadius() { return 0.0f; }
    // The unique index of the influence a player's worn title grants, which the client may not end; 0 none.
    virtual std::uint32_t GetTitleInfluence() const { return 0; }
    virtual void SetConditionState(const std::uint32_t (&)[CONDITION_COUNT]) {}
    virtual std::uint32_t GetConditionState(std::uint32_t) { return 0; }
    virtual bool IsConditionBlocked(std::uint32_t) { return true; }
    virtual bool IsStopped() { return true; }
    virtual void AddAggro(std::uint32_t, std::uint8_t, std::uint32_t) {}
    virtual float GetHeight();
    virtual std::int32_t GetGridCell() const { return mGridCell; }
    virtual void SetGridCell(std::int32_t cell) { mGridCell = cell; }
    virtual std::uint8_t GetLevel() { return 1; }
    virtual ObjectKey GetLastAttackerKey() { return mObjectKey; }
    virtual std::uint8_t GetLastHitType() { return 0; }

    // Combat formulas; their arguments are the skill system's.
    virtual bool AttackSuccess(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                               std::uint32_t)
    {
        return false;
    }
    virtual bool CriticalSuccess(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                 std::uint32_t)
    {
        return false;
    }
    virtual std::uint32_t DamageCalc(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                     std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
    {
        return 0;
    }
    virtual std::uint32_t DotDamageCalc(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                        std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
    {
        return 0;
    }
    virtual std::uint32_t HealCalc(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
    {
        return 0;
    }
    virtual std::uint32_t DotHealCalc(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                      std::uint32_t, std::uint32_t)
    {
        return 0;
    }
    virtual std::uint32_t ConditionOdd(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
    virtual float GetDirection() { return 0.0f; }
    virtual std::uint32_t AbsorbDamageByMP(std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
    virtual std::uint32_t AbsorbDamageByGuard(std::uint32_t, std::uint32_t) { return 0; }
    // A hit's displacing apply code, from the attacker, with the hit's distance.
    virtual void OnHitReaction(std::uint16_t, cBaseObject&, std::uint32_t) {}
    virtual bool GetStatePushPull() { return false; }

    // What the grid asks of a placed object: for a player his connection key (the member index), his
    // connection's identity (the handle the sends to those in sight resolve) and whether a game master hides him;
    // for every kind its enter-sight and leave-sight messages to one viewing player (a player shows himself with
    // one message when he comes into sight and another when he enters the world).
    virtual std::uint32_t GetConnectionKey() const { return 0; }
    virtual SOCKET GetConnectionHandle() const { return INVALID_SOCKET; }
    virtual bool IsGMHide() const { return false; }
    virtual void SendAppearTo(const cBaseObject&, bool /*enteringWorld*/) {}
    virtual void SendDisappearTo(const cBaseObject&) {}

protected:
    void SetObjectId(std::uint32_t id) { mObjectKey.id = id; }
    void SetMapIndex(std::uint16_t map) { mMapNumber = map; }

private:
    ObjectKey mObjectKey;
    float mX = 0.0f;
    float mY = 0.0f;
    ObjectKey mTargetKey{};
    std::uint16_t mMapNumber = 1;
    std::int32_t mGridCell = 0;
};

// Radius of a + range + radius of b; a missing object counts as radius 0.
float GetContactDistance(cBaseObject* a, cBaseObject* b, float range);
