#pragma once
// A gathering point (object type 7): a point of a gathering kind placed on a map. Players start gathering at it
// (the player's side decides whether he may, cPlayerGathering); the first whose gathering time is up takes the
// yield, the others fail, and the point goes: the AI manager places one of its group again after the group's delay.
#include <cstdint>
#include <vector>

#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

struct GatheringRecord;
struct MsgGatheringAppear;

// The state of a point that no match raised with a flag.
inline constexpr std::uint8_t GATHERING_STATE_ORDINARY = 2;

class cGathering : public cBaseObject, public tPooledObject<cGathering>
{
public:
    cGathering() : cBaseObject(eOBJECTTYPE_GATHERING) {}

    // A pooled point made ready for a new life: false for an unknown kind or a position off the map (its side's
    // ends included).
    virtual bool Init(std::uint32_t id, std::uint32_t regenKey, std::uint32_t gatheringIdx, std::uint16_t map,
                      float x, float y, float direction, float value);
    // Completes the gatherer whose time is up first (at most one a frame): the point is used up by it.
    virtual void Update(std::uint32_t elapsed, std::uint32_t clock);
    // The point is used up: every gatherer still at it ends (the winner, when not 0, with the yield), those around
    // it are told, it leaves the grid and the object manager, and its group waits for its respawn.
    virtual void GatheringDie(std::uint32_t winner);

    // Protocol 0 to those around the point as it is placed; to a player whose sight gained it 10 while it is
    // ordinary, 13 with its state once a match raised it with a flag; 11 to one whose sight lost it.
    void SendAppear();
    // Protocol 12 to those around a match's point as it is placed, with its flag. The flag stays the point's state
    // for its life, so that a player coming into sight later is shown it as those around were.
    void SendAppearFlag(std::uint8_t flag);
    void SendAppearTo(const cBaseObject& viewer, bool enteringWorld) override;
    void SendDisappearTo(const cBaseObject& viewer) override;

    // A gatherer admitted by his side: his gathering completes at `due`.
    void AddGatherer(std::uint32_t characterIdx, std::uint32_t due);
    bool IsGatherer(std::uint32_t characterIdx) const;
    // The gatherer stops: he leaves the gatherers and those around the point are told (protocol 7).
    void StopGatherer(std::uint32_t characterIdx);
    std::size_t GatherersCount() const { return mGatherers.size(); }

    std::uint32_t GetGatheringIdx() const { return mGatheringIdx; }
    std::uint32_t GetRegenKey() const { return mRegenKey; }
    const GatheringRecord* GetGatheringInfo() const { return mpGatheringInfo; }
    // The influence the winner is given (0 none).
    std::uint32_t GetApplySkillIndex() const;
    float GetDirection() override { return mDirection; }
    float GetValue() const { return mValue; }
    // The squared distance within which a player may gather.
    float GetReach() const { return mReach; }

private:
    struct Gatherer
    {
        std::uint32_t characterIdx;
        std::uint32_t due; // the game clock at which his gathering completes
    };

    void BuildAppear(std::uint8_t protocol, MsgGatheringAppear& out) const;

    std::uint32_t mRegenKey = 0;
    std::uint32_t mGatheringIdx = 0;
    const GatheringRecord* mpGatheringInfo = nullptr;
    float mDirection = 0.0f;
    float mValue = 0.0f;
    float mReach = 0.0f;
    std::uint8_t mState = GATHERING_STATE_ORDINARY;
    bool mUsedUp = false;
    // In the order they started: of two due in one frame the earlier starter wins.
    std::vector<Gatherer> mGatherers;
};
