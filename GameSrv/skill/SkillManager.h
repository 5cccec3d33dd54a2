#pragma once
// Skill-use objects, learned skills and cool times, and influences.
// Built so far: the skill tables loaded at its start, every player's learned skills with their cool times, the
// influences, the registry of skill uses with their frame pass and cancels, the players' object skills and normal
// attacks, and the monsters' attacks.
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/skill/DramaturgyScript.h"
#include "GameSrv/skill/GameSkillUseWorld.h"
#include "GameSrv/skill/PlayerHaveSkills.h"
#include "GameSrv/skill/SkillUses.h"
#include "GameSrv/skill/SkillLearn.h"
#include "GameSrv/skill/influence/GameActInfluenceWorld.h"
#include "GameSrv/skill/influence/GameInfluenceSaveLink.h"
#include "GameSrv/skill/influence/GameInfluenceWorld.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/SkillUsePort.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "common/SingleInstance.h"

class cBaseObject;
class cPlayer;
class cSkillScript;

class cSkillManager : public cSingleInstance<cSkillManager>,
                      public cInfluencePort,
                      public cSkillUsePort,
                      public cSkillLearnPort
{
public:
    using cSingleInstance<cSkillManager>::GetInstance;
    cSkillManager();
    virtual ~cSkillManager();

    // Loads the skill tables (players', monsters', steps, influences, trees) and the players' skill timing tables;
    // false when they do not load.
    bool Init();
    void Release();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
    // The time the last step spent in the skill uses' passes and in the influence pass, in ns: what the load
    // benchmarks weigh against the frame.
    struct PassTimes
    {
        std::uint64_t uses = 0;
        std::uint64_t influences = 0;
    };
    const PassTimes& LastPassTimes() const { return mPassTimes; }

    // What the player's states, vitals and sight ask of the skills.
    // A cast in progress is cancelled (flag 0: the caster's client asked; 1: the server); a skill kind other than 0
    // cancels only a use of that kind.
    void CastSkillCancel(const ObjectKey& key, std::uint8_t flag, std::uint32_t kind) override;
    void ChannelingSkillCancel(const ObjectKey& key, std::uint8_t flag, std::uint32_t kind, std::uint8_t duelEnded);
    // One influence of a player ends at once (a ridden vehicle's ends the ride).
    void ErasePlayerSkillInfluence(const ObjectKey& key, std::uint32_t influence, std::uint8_t flag) override;
    // The player's action-triggered influences: trigger 1 a skill use or attack on the target, 2 a mana attack, 3 a
    // blow he takes and survives (no target).
    void CheckActInfluence(std::uint32_t trigger, cBaseObject* player, cBaseObject* target) override;
    // The action-triggered influence a used skill step names (its active-influence index).
    void CheckSkillActInfluence(std::uint32_t activeIdx, cBaseObject* player, cBaseObject* target);
    // The player's influences to his new viewers, as one message for them all.
    void SendAddSynMsgInfluenceToPlayer(std::span<const cBaseObject* const> viewers, std::uint32_t playerId) override;
    // A monster's attack with its skill of this attack type on the target: false when it did not start.
    bool MonsterAttack(std::uint32_t monsterId, std::uint32_t attackType, ObjectKey target) override;
    // Whether a user (1 or 2: a player, 3: a monster) has a skill use that still binds it.
    bool IsUsingSkill(std::uint8_t userType, std::uint32_t userId) const override;
    // Every live skill use.
    cSkillUses& Uses() { return mUses; }
    // Gives the object the influence of that index, cast by itself; false when it was refused.
    bool AddInfluence(cBaseObject* object, std::uint32_t influenceIdx) override;
    // Every live influence, its application, removal and lists.
    cSkillInfluences& Influences() override { return mInfluences; }
    // A player's influences across logins: their saves and their restore.
    cInfluenceSaves& InfluenceSaves() override { return mInfluenceSaves; }
    // The players' action-triggered influences.
    cActInfluences& ActInfluences() override { return mActInfluences; }
    const cDramaturgyScript& Dramas() const { return mDramas; }

    // ---- learned skills, by player id ----
    // The game clock: the sum of the frames' elapsed times in ms, as the last frame gave it.
    std::uint32_t GameClock() const override { return mGameClock; }
    // A tutorial character holds the tutorial's skills before its own load, which then leaves them as they are.
    void AddTutorialHaveSkill(std::uint32_t playerId);
    // The loaded skills of a player (skill 1 first); on the tutorial server a skill held already is left out.
    bool RestorePlayerSkill(std::uint32_t playerId, std::span<const SkillCoolTimeEntry> rows, bool tutorial);
    cHaveSkillObject* GetPlayerHaveSkill(std::uint32_t playerId, std::uint32_t skillIdx);
    // The skill points a step costs; false (logged) when the skill, the step or its row is missing.
    bool NeedAddPlayerHaveSkill(std::uint32_t skillIdx, std::uint8_t step, std::uint16_t& points) const;
    // Learns step 0 of a new skill or the next step of a learned one, its cool time starting now, after the
    // table's checks; the code (DONE when learned).
    eSkillLearnCode AddPlayerHaveSkill(std::uint32_t playerId, std::uint32_t skillIdx, std::uint8_t step,
                                       std::uint32_t coolTime) override;
    // A game master's grant: the skill at that step, held or not, its cool time starting now, without the
    // prerequisites and the level of a learn; the code (DONE when granted) and in `heldLevel` the step held before
    // + 1 (0: none).
    eSkillCheatCode AddPlayerHaveSkillByCheat(std::uint32_t playerId, std::uint32_t skillIdx, std::uint8_t step,
                                              std::uint32_t coolTime, std::uint8_t& heldLevel);
    // A grant the database refused: the skill back as it was held before it.
    void RollBackPlayerHaveSkillByCheat(std::uint32_t playerId, std::uint32_t skillIdx, std::uint8_t heldLevel);
    // A skill relearned after a reset: no checks, no cool time; a skill held already stays as it is (logged).
    void AddSkillReset(std::uint32_t playerId, std::uint32_t skillIdx, std::uint8_t step) override;
    // A use of a learned skill by a player starts the step's cool time (scaled by the attack speed for the normal
    // attacks), and the cool times of the learned skills of its cool-time group.
    void UpdateSkillCoolTime(const ObjectKey& user, std::uint32_t skillIdx, std::uint8_t step, float speed);
    // A learn the database refused is undone.
    void RollBackPlayerHaveSkill(std::uint32_t playerId, std::uint32_t skillIdx);
    // The cool times saved at logout.
    std::vector<SkillCoolTimeEntry> SaveSkillCoolTime(std::uint32_t playerId) const;
    // Every learned skill with its time left (NM_SKILL 0); none when the player has none.
    std::vector<SkillHaveEntry> PlayerHaveSkillList(std::uint32_t playerId) const;
    void DeletePlayerHaveSkill(std::uint32_t playerId);
    void ResetPlayerHaveSkill(std::uint32_t playerId) override;
    std::vector<StatusPlusAdd> PassiveSkillAdds(std::uint32_t playerId, std::uint32_t weaponKind,
                                                std::uint16_t armourKinds) override;

private:
    // After a learn or a grant: a passive skill changes the player's status, and a running aura of the skill ends
    // (it was started at the step before).
    void SkillLearned(cPlayer& player, std::uint32_t skillIdx);

    std::unique_ptr<cSkillScript> mSkillScript;
    cDramaturgyScript mDramas;
    cGameInfluenceWorld mInfluenceWorld;
    cSkillInfluences mInfluences{mInfluenceWorld};
    cGameInfluenceSaveLink mInfluenceSaveLink;
    cInfluenceSaves mInfluenceSaves{mInfluences, mInfluenceSaveLink};
    cGameActInfluenceWorld mActInfluenceWorld;
    cActInfluences mActInfluences{mInfluences, mActInfluenceWorld};
    cGameSkillUseWorld mUseWorld;
    cSkillUses mUses{mUseWorld};
    std::uint32_t mGameClock = 0;
    PassTimes mPassTimes;
    std::unordered_map<std::uint32_t, cPlayerHaveSkills> mPlayerHaveSkillMap;
};

#define SKILLMANAGER cSkillManager::GetInstance()
