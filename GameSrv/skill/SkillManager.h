#pragma once
// Skill-use objects, learned skills and cool times, and influences.
// Not built yet: beyond loading the skill tables at its start, only the operations the game process calls, which
// do nothing so far.
#include <cstdint>
#include <memory>

#include "GameSrv/world/ObjectKey.h"
#include "common/SingleInstance.h"

class cBaseObject;
class cSkillScript;

class cSkillManager : public cSingleInstance<cSkillManager>
{
public:
    cSkillManager();
    virtual ~cSkillManager();

    // Loads the skill tables (players', monsters', steps, influences, trees); false when they do not load.
    bool Init();
    void Release();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);

    // What the player's states, vitals and sight ask of the skills.
    // A cast in progress is cancelled (kind 0 a holding condition or a hit, 1 and 2 the casting conditions).
    void CastSkillCancel(const ObjectKey& key, std::uint8_t flag, std::uint8_t kind);
    // One influence of a player ends at once (a ridden vehicle's ends the ride).
    void ErasePlayerSkillInfluence(const ObjectKey& key, std::uint32_t influence, std::uint8_t flag);
    // The influences triggered by an action of the object (3: being hit).
    void CheckActInfluence(std::uint32_t kind, cBaseObject* object, std::uint32_t flag);
    // The player's influences to one viewer.
    void SendAddSynMsgInfluenceToPlayer(std::uint32_t connectionKey, std::uint32_t playerId);
    // A monster's attack with its skill of this attack type on the target: false when it did not start (no
    // monster attacks start yet).
    bool MonsterAttack(std::uint32_t monsterId, std::uint32_t attackType, ObjectKey target);
    // Whether a user (3: a monster) is using a skill (none yet).
    bool IsUsingSkill(std::uint8_t userType, std::uint32_t userId) const;
    // Gives the object the influence of that index; its unique index, 0 when none was given (none is yet).
    std::uint32_t AddInfluence(cBaseObject* object, std::uint32_t influenceIdx);

private:
    std::unique_ptr<cSkillScript> mSkillScript;
};

#define SKILLMANAGER cSkillManager::GetInstance()
