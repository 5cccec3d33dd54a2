#pragma once
// Every live skill use of every player and monster: their registration, the frame's pass over them, their
// deletion at the frame's end or at once by a cancel, whether an attacker is still bound by one, and the hit point
// and death notices of the objects they hit, one per object and frame.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "GameSrv/skill/BaseSkillObject.h"
#include "GameSrv/skill/SkillUseWorld.h"
#include "GameSrv/world/IdAllocator.h"

class cSkillUses
{
public:
    explicit cSkillUses(cSkillUseWorld& world) : mWorld(world) {}
    ~cSkillUses();
    cSkillUses(const cSkillUses&) = delete;
    cSkillUses& operator=(const cSkillUses&) = delete;

    cSkillUseWorld& World() { return mWorld; }
    // Destroys every use (at shutdown).
    void ReleaseAll();
    // The number that names a new use in every message about it; never 0.
    std::uint32_t GenerateIdx() { return mIdAllocator.Alloc(); }
    void FreeIdx(std::uint32_t uniqueIdx) { mIdAllocator.Free(uniqueIdx); }

    void AddPlayerSkillObject(std::uint32_t playerId, cBaseSkillObject* object);
    void AddMonsterSkillObject(std::uint32_t monsterId, cBaseSkillObject* object);
    // The use is deleted in the frame's deletion pass.
    void PushDeleteSkillObject(std::uint8_t type, std::uint32_t id, std::uint32_t uniqueIdx);
    // Deletes one use now; false when the attacker has no such use.
    bool DeleteSkillObject(std::uint8_t type, std::uint32_t id, std::uint32_t uniqueIdx);
    // Whether the attacker has a use that still binds it.
    bool IsUsingSkill(const ObjectKey& attacker) const;
    // Cancels the attacker's cast (server flag 0: its own client asked; 1: the server), or its channel; a skill kind
    // filter other than 0 cancels only a use of that kind.
    void CastSkillCancel(const ObjectKey& attacker, std::uint8_t serverFlag, std::uint32_t skillKind);
    void ChannelingSkillCancel(const ObjectKey& attacker, std::uint8_t serverFlag, std::uint32_t skillKind,
                               std::uint8_t duelEnded);
    // The object's hit points or mana changed: its notice goes out at the frame's end, once.
    void PushHPUpdate(cBaseObject& object, const ObjectKey& hitter, std::uint8_t hitKind);

    // The frame: every use's state machine, the hit point notices, then the deletions.
    void ProcessUses(std::uint32_t elapsed, std::uint32_t now);
    void ProcessHPUpdates();
    void ProcessDeletes();

    std::size_t CountUses() const { return mByUnique.size(); }

private:
    using UseList = std::vector<cBaseSkillObject*>;
    using UseMap = std::unordered_map<std::uint32_t, UseList>;
    struct DeleteRecord
    {
        std::uint8_t type;
        std::uint32_t id;
        std::uint32_t uniqueIdx;
    };
    struct LastHit
    {
        ObjectKey hitter;
        std::uint8_t kind;
    };

    UseMap* MapOf(std::uint8_t type);
    void Add(UseMap& map, std::uint32_t id, cBaseSkillObject* object);
    void ProcessMap(const UseMap& map, std::uint32_t elapsed, std::uint32_t now);
    void SendHPNotices(std::uint8_t type, std::unordered_map<std::uint32_t, LastHit>& updates);
    // The cast or channel a cancel takes, or null.
    cBaseSkillObject* ChooseCancelled(const ObjectKey& attacker, bool channel);

    cSkillUseWorld& mWorld;
    cIdAllocator mIdAllocator;
    UseMap mPlayerSkillMap;
    UseMap mMonsterSkillMap;
    std::unordered_map<std::uint32_t, cBaseSkillObject*> mByUnique;
    std::vector<DeleteRecord> mDeleteSkillAry;
    std::unordered_map<std::uint32_t, LastHit> mPlayerHPUpdates;
    std::unordered_map<std::uint32_t, LastHit> mMonsterHPUpdates;
    std::vector<std::uint32_t> mWalk; // the unique indexes of one pass
    // The use whose frame runs now: deleted during it (its own hit cancelled its attacker's channel), it leaves the
    // lists at once but is destroyed only when its frame returns.
    cBaseSkillObject* mProcessing = nullptr;
    cBaseSkillObject* mReleaseAfter = nullptr;
};
