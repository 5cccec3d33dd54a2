#pragma once
// A totem (object type 6) that a skill or a monster's mode places on the ground: for its lifetime it pulses at every
// action time, giving the influence its trap record names to the targets around it: an aura (an influence without
// end) once to each carrier, which keeps it while the totem holds him; any other influence anew at every pulse. A
// totem bound to its owner ends with him, or when he walks beyond its leash. A PvP match raises totems of its own
// for each team: they stand as long as the match's fight and give their aura to one team's members around them.
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/TotemProtocol.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

struct TrapSkillRecord;

// What a totem needs of the world and the skills; the game gives its own, tests theirs.
class cTotemWorld
{
public:
    virtual ~cTotemWorld() = default;
    // The game clock in ms.
    virtual std::uint32_t Clock() = 0;
    virtual const TrapSkillRecord* Trap(std::uint32_t trapId) = 0;
    // The influence's duration; none when there is no such influence.
    virtual std::optional<std::uint32_t> InfluenceDuration(std::uint32_t influenceIdx) = 0;
    virtual cBaseObject* Find(const ObjectKey& key) = 0;
    virtual bool IsWalkable(std::uint16_t map, float x, float y, const ObjectKey& key) = 0;
    // The players and the monsters of the totem's sight window.
    virtual std::vector<cBaseObject*> PlayersAround(cBaseObject& totem, bool includeHidden) = 0;
    virtual std::vector<cBaseObject*> MonstersAround(cBaseObject& totem) = 0;
    // The members of that party that stand on the grid, the owner left out.
    virtual std::vector<cBaseObject*> PartyMembers(std::uint32_t partyIdx, cBaseObject& owner) = 0;
    // Whether the owning player counts that player as an enemy.
    virtual bool IsEnemy(cBaseObject& owner, cBaseObject& player) = 0;
    // The skills' totem influence: `totemId` 0 for none; `entry` given: filled instead of the notice to the area.
    virtual bool AddTotemInfluence(const ObjectKey& caster, const ObjectKey& bearer, std::uint32_t influenceIdx,
                                   std::uint32_t value, std::uint32_t totemId, std::uint32_t duration,
                                   InfluenceApplyEntry* entry) = 0;
    virtual void SendAround(cBaseObject& totem, const void* payload, std::uint32_t length) = 0;
    // Removal at the end of the object manager's frame step.
    virtual void QueueRemove(std::uint32_t totemId) = 0;
    // The length of a fight in ms while a PvP match lives on that instance; none without one.
    virtual std::optional<std::uint32_t> PvPFightMs(std::uint16_t instance) = 0;
    // The player's PvP team (0 or 1; 2 none).
    virtual std::uint32_t PvPTeam(cBaseObject& player) = 0;
};

// The game's world, for totems built without their own.
cTotemWorld& GameTotemWorld();

class cTotem : public cBaseObject, public tPooledObject<cTotem>
{
public:
    // Most entries of one pulse's influence message (4 + 36 x 50 bytes).
    static constexpr std::uint32_t MESSAGE_ENTRIES_MOST = 50;
    // Target kinds of an ordinary totem.
    enum eTargetKind : std::uint32_t
    {
        TARGET_OWNER = 1,   // the owner only
        TARGET_HOSTILE = 2, // monsters, then the owner's enemies (a monster owner: the players)
        TARGET_FRIENDS = 3, // the owner, then the players who are not his enemies (a monster owner: the monsters)
        TARGET_PARTY = 4,   // the owner, then his party in the area
        TARGET_DEAD_ALLIES = 5,
    };
    // The modes of a PvP totem: whom of the two teams it reaches.
    enum ePvPMode : std::uint32_t
    {
        PVP_OTHER_TEAM = 2,
        PVP_OWN_TEAM = 3,
    };
    // The side of an ordinary totem; a PvP totem's side is its team.
    static constexpr std::int32_t SIDE_OWNER = 2;

    cTotem() : cTotem(GameTotemWorld()) {}
    explicit cTotem(cTotemWorld& world) : cBaseObject(eOBJECTTYPE_TOTEM), mWorld(world) {}

    // Set up on the owner's map; false when the trap, its influence or the owner is missing, or the point is not
    // walkable. A target limit of 0 means 255; the creation value is not read.
    bool TotemInit(const ObjectKey& owner, std::uint32_t id, std::uint32_t trapId, std::uint32_t ownerParty, float x,
                   float y, std::uint32_t targetKind, std::uint32_t creationValue, std::uint32_t influenceValue,
                   float direction, std::uint8_t targetLimit);
    // A PvP match's totem of a team on the match's instance, its own owner; it stands while the match's fight
    // lasts (no match there: it ends at its first update). False when the trap or its influence is missing; the
    // creation value is not read.
    bool PvPTotemInit(std::uint32_t team, std::uint32_t id, std::uint32_t trapId, std::uint16_t map, float x, float y,
                      std::uint32_t mode, std::uint32_t creationValue);
    // Past its end (or with its owner gone, dead or beyond the leash when bound) it is queued for removal;
    // otherwise it pulses when its action time has passed.
    virtual void Update(std::uint32_t elapsed, std::uint32_t clock);
    // A round area of the trap's length (0: everywhere), or a rectangle turned by the totem's direction: its width
    // along the direction, its length across.
    bool IsInArea(cBaseObject& target);
    // The aura to one target in the area; on success the target is affected (a monster first counts the owner as
    // an attacker unless the owner is a monster).
    bool CopyAuraInfluence(cBaseObject& target, InfluenceApplyEntry* entry);
    // The skills' notice that the aura left its carrier.
    void RemoveAffected(std::uint8_t type, std::uint32_t id);
    bool IsAffected(const cBaseObject& object) const;

    bool GetStateDie() override { return false; }
    float GetDirection() override { return mDirection; }
    const ObjectKey& GetOwnerKey() const { return mOwnerKey; }
    std::uint32_t GetEndTime() const { return mEndTime; }
    std::uint32_t GetNextActionTime() const { return mNextActionTime; }
    std::uint8_t GetTargetCount() const { return mTargetCount; }

    void BuildAppear(std::uint8_t protocol, MsgTotemAppear& out) const;
    void SendAppearTo(const cBaseObject& viewer, bool enteringWorld) override;
    void SendDisappearTo(const cBaseObject& viewer) override;

    std::int32_t GetSide() const { return mSide; }

private:
    // The trap and its influence's aura flag; false (logged under `caller`) without the influence.
    bool TakeTrap(std::uint32_t trapId, const char* caller);
    bool Ended(std::uint32_t clock);
    void PlayerAction(cBaseObject& owner);
    void MonsterAction(cBaseObject& owner);
    // The aura to the alive members of the team the mode names, while the instance's match lives.
    void TeamAction();
    // The pulse's one influence message to those around; false, nothing sent, above its most entries.
    bool SendApplied(const std::vector<InfluenceApplyEntry>& entries);
    static std::uint32_t AppliedLength(std::size_t entries);
    // One application; true when the target counts.
    bool Apply(cBaseObject& target, cBaseObject& owner, InfluenceApplyEntry* entry);
    // Applies to the target unless the pulse is full; false once it is.
    bool Offer(cBaseObject& target, cBaseObject& owner, InfluenceApplyEntry* entry = nullptr);
    bool Full() const { return mTargetCount >= mTargetLimit; }

    cTotemWorld& mWorld;
    std::unordered_set<std::uint32_t> mAffectedPlayers{50};
    std::unordered_set<std::uint32_t> mAffectedMonsters{50};
    const TrapSkillRecord* mTrap = nullptr;
    bool mAura = false;
    ObjectKey mOwnerKey{};
    std::uint32_t mOwnerParty = 0;
    std::uint32_t mNextActionTime = 0;
    std::uint32_t mEndTime = 0;
    std::uint32_t mTargetKind = 0;
    float mDirection = 0.0f;
    std::int32_t mSide = SIDE_OWNER;
    std::uint32_t mInfluenceValue = 0;
    std::uint8_t mTargetCount = 0;
    std::uint8_t mTargetLimit = 255;
};
