#pragma once
// The ordered checks of a player's request to use a skill on an object and of his normal attack: over what the
// skill's row and the world say of the caster and the target, the first check that fails gives the refusal code.
// The request handlers gather the facts; the checks decide.
#include <cstdint>
#include <functional>
#include <vector>

#include "GameSrv/player/PlayerStatus.h"

struct sPlayerSkill;
struct sSkillStep;

// The move effects of a step's two effect codes, their values a stage position or nothing.
inline constexpr std::uint16_t SKILL_EFFECT_ITEM_MAP_CHANGE = 2000;
inline constexpr std::uint16_t SKILL_EFFECT_PAID_MAP_CHANGE = 2001;

enum eSkillRequestCode : std::uint32_t
{
    SKILL_REQ_OK = 0,
    SKILL_REQ_INDEX = 1,          // the index is not of this request's kind
    SKILL_REQ_DATA = 2,           // the skill's rows do not fit the request
    SKILL_REQ_NO_USE = 3,         // no use number; a normal attack without a skill row
    SKILL_REQ_SETUP = 4,          // the use did not set up
    SKILL_REQ_POSITION = 101,     // the client's caster is more than 300 from the server's
    SKILL_REQ_BUSY = 102,         // a use still binds the caster
    SKILL_REQ_REACH = 103,
    SKILL_REQ_COOL_TIME = 104,
    SKILL_REQ_STATE = 105,        // dead, in state 5, or may not attack
    SKILL_REQ_COST = 106,         // blocked, the use state unmet, or the costs not payable
    SKILL_REQ_TARGET = 107,       // missing, or dead (alive for a skill on the dead)
    SKILL_REQ_RELATION = 108,
    SKILL_REQ_PASSIVE = 109,
    SKILL_REQ_LEARNED = 110,
    SKILL_REQ_WEAPON = 111,
    SKILL_REQ_MONSTER_FORM = 112,
    SKILL_REQ_MAP_CHANGE = 113,   // the move is not allowed now or to there
    SKILL_REQ_INFLUENCE = 114,
    SKILL_REQ_RUSH_PATH = 115,    // a rush's straight path is blocked
};

// The client's caster may stand this far from the server's, and a target this far beyond the reach.
inline constexpr float SKILL_REQUEST_SLACK = 300.0f;

struct SkillPlace
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f; // ground height
};

// The caster as the checks see him; the values that depend on the skill are taken for the requested skill and step.
struct SkillRequestCaster
{
    std::uint32_t id = 0;
    bool dead = false;
    bool state5 = false;
    bool mayAttack = true;         // the attack state may be entered
    bool conditionBlocked = false; // for the skill's kind
    bool monsterForm = false;
    bool usingSkill = false;
    bool learned = true;           // the skill (skill 1 for a normal attack)
    std::uint8_t learnedStep = 0;
    bool coolTimeRunning = false;  // of the learned skill
    std::uint32_t weaponCode = 0;
    std::uint16_t armourKinds = 0;
    std::uint32_t hp = 1;
    std::uint32_t maxHp = 1;
    std::uint32_t mp = 0;
    std::uint32_t maxMp = 1;
    std::uint32_t mpCost = 0;      // the step's mana cost after the caster's modifiers
    bool itemsAvailable = true;    // the step's items
    bool useStateBuff = false;     // carries the buff (use state 5) or debuff (6) the use value names
    bool useStateDebuff = false;
    bool needBuff = false;         // carries the buff or debuff the skill's needed influence names
    bool needDebuff = false;
    SkillPlace place;              // on the server
    float clientX = 0.0f;          // as the client sees him
    float clientY = 0.0f;
    float radius = 0.0f;
    float range = 0.0f;            // the step's reach with the caster's range bonuses
    bool mayAttackAfterRush = true; // the attack state may be entered out of a rush
    std::uint32_t rushAfterSkill = 0; // the follow-up a rush left pending, and its step
    std::uint8_t rushAfterStep = 0;
    bool rushPathBlocked = false;  // the straight path to the target is refused
    bool requestRejection = false; // a request rejection is pending
    bool trialPending = false;     // an anti-macro trial is reserved or running
};

struct SkillRequestTarget
{
    bool found = false;
    bool dead = false;
    bool playerOrMonster = true;
    bool relationAllowed = true; // by the skill's apply type (an enemy, a player, the party)
    bool needBuff = false;
    bool needDebuff = false;
    SkillPlace place;
    float radius = 0.0f;
};

struct SkillRequestVerdict
{
    std::uint32_t code = SKILL_REQ_OK;
    bool faced = false;       // the caster turned to the target before the verdict
    bool targetTaken = false; // and took it as his current target
    bool onCaster = false;    // the skill lands on the caster himself
    bool targetCleared = false; // the caster's current target was dropped before the verdict
    std::int32_t item = 0;      // the item a map change, paid move or vehicle request found
};

// What a request that uses a bag item to move or mount the caster asks of the world, when its checks reach it.
struct SkillItemMoveQueries
{
    // The usable item of the request's slot for the skill's needed item (a map change's or paid move's record, a
    // vehicle's item index); 0 none.
    std::function<std::int32_t(std::uint32_t needItem)> item;
    // An item map change to the stage position may be made now.
    std::function<bool(std::uint32_t position)> mayMoveTo;
    // The caster may stand at the point of that map.
    std::function<bool(std::uint16_t map, float x, float y)> walkable;
    // The influence's record carries the vehicle effect.
    std::function<bool(std::uint32_t influenceIdx)> vehicleInfluence;
};

// Where a paid move goes, on the kind of server that asks.
struct SkillPaidMove
{
    std::uint16_t map = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t serverType = 0;
};

// An object skill (cast flag 1 for a casting request); the skill row may be missing.
SkillRequestVerdict CheckObjectSkill(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                     std::uint8_t castFlag, const SkillRequestCaster& caster,
                                     const SkillRequestTarget& target, bool deadTargetsRefused);
// A normal attack: skill 1's learned step and cool time, the requested skill's row and step.
SkillRequestVerdict CheckNormalAttack(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                      const SkillRequestCaster& caster, const SkillRequestTarget& target);

// A blink: its first step's use state and costs; the landing point is the handler's.
SkillRequestVerdict CheckBlink(const sPlayerSkill* skill, std::uint32_t skillIdx, const SkillRequestCaster& caster);
// A map change by item: the item of the request's slot and the stage position its first step names; the found
// record is the verdict's item.
SkillRequestVerdict CheckMapChangeSkill(std::uint32_t skillIdx, const sPlayerSkill* skill,
                                        const SkillRequestCaster& caster, const SkillItemMoveQueries& ask);
// A paid move to a point of the player's choice by a cash item; the found record is the verdict's item.
SkillRequestVerdict CheckPaidMapChangeSkill(std::uint32_t skillIdx, const sPlayerSkill* skill,
                                            const SkillRequestCaster& caster, const SkillPaidMove& move,
                                            const SkillItemMoveQueries& ask);
// Mounting the vehicle of an item: the first step's influence must carry the vehicle effect; the item index is
// the verdict's item.
SkillRequestVerdict CheckVehicleSkill(std::uint32_t skillIdx, const sPlayerSkill* skill,
                                      const SkillRequestCaster& caster, const SkillItemMoveQueries& ask);
// A rush (kind 0 runs to the target, 1 appears beside it): the reach is the step's plus the slack without radii or
// bonuses, and the path to the target must be free.
SkillRequestVerdict CheckRush(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step, std::uint8_t kind,
                              const SkillRequestCaster& caster, const SkillRequestTarget& target);
// A non-stop skill: the object skill's checks in their own order; `onCaster` tells whether the area centres on the
// caster or the target.
SkillRequestVerdict CheckNonStop(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                 const SkillRequestCaster& caster, const SkillRequestTarget& target);
// A skill on a ground point (cast flag 1 for a casting request); `point` has the ground height there.
SkillRequestVerdict CheckPositionSkill(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                       std::uint8_t castFlag, const SkillRequestCaster& caster,
                                       const SkillPlace& point);
// The follow-up of a rush: only the skill and step the rush left pending, with the object skill's target checks
// and no cool time.
SkillRequestVerdict CheckRushAfter(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                   const SkillRequestCaster& caster, const SkillRequestTarget& target,
                                   bool deadTargetsRefused);

// Whether the worn weapon and armour meet the skill's requirement code.
bool SkillWeaponMet(std::uint8_t code, std::uint32_t weaponCode, std::uint16_t armourKinds);
// A passive step's two status-plus entries, when the worn weapon and armour meet the skill's requirement.
void AddPassiveStepStatus(const sPlayerSkill& skill, const sSkillStep& step, std::uint32_t weaponCode,
                          std::uint16_t armourKinds, std::vector<StatusPlusAdd>& adds);
// The apply types whose skill lands on the caster.
bool SkillAppliesToCaster(std::uint32_t applyType);
// Within reach: the caster's and target's radii, the range and the slack, in three dimensions (exactly at the
// edge is within).
bool SkillWithinReach(const SkillPlace& from, float fromRadius, const SkillPlace& to, float toRadius, float range);
