#pragma once
// The ordered checks of a player's requests to use an attack of his monster form: on an object, on a ground point,
// or at once around him (non-stop). Over what the form's attack record and the world say of the player and the
// target, the first check that fails gives the refusal code; the request handlers gather the facts.
#include <cstdint>

#include "GameSrv/skill/SkillRequestChecks.h"

struct sMonsterSkill;

enum class eFormRequest : std::uint8_t
{
    ATTACK,  // on an object
    POINT,   // on a ground point
    NONSTOP, // its influence laid at once
};

struct MonsterFormCaster
{
    std::uint32_t id = 0;
    bool dead = false;       // or being pushed or pulled
    std::uint32_t form = 0;  // the monster class, 0 in human form
    bool mayAttack = true;   // the attack state may be entered
    bool conditionBlocked = false; // for the record's skill kind
    bool usingSkill = false;
    std::uint32_t mp = 0;
    std::uint32_t mpCost = 0; // the record's cost with the player's modifiers
    bool attackReady = true;  // the form attack's cool time is over
    SkillPlace place;
    float clientX = 0.0f;
    float clientY = 0.0f;
    float radius = 0.0f;
    float range = 0.0f; // the record's range with the player's range bonuses
};

struct MonsterFormTarget
{
    bool found = false;
    bool dead = false;
    bool self = false;
    bool player = false;
    bool monster = false;
    bool mayAttackPlayer = false; // the caster may attack this player
    bool sameTeamMonster = false; // a monster of the caster's own team (team 2 attacks every monster)
    bool sameGroup = false;       // in the caster's party group
    SkillPlace place;
    float radius = 0.0f;
};

// The attack numbers a form has; attacks 0 and 1 are its plain attacks, which no condition blocks.
inline constexpr std::uint32_t FORM_ATTACKS = 5;

// `skill` is the form's record of the attack, or null; `point` matters to the ground-point request only (with
// its ground height); the cast flag to the attack and ground-point requests.
SkillRequestVerdict CheckMonsterFormRequest(eFormRequest request, std::uint32_t attackType, const sMonsterSkill* skill,
                                            std::uint8_t castFlag, const MonsterFormCaster& caster,
                                            const MonsterFormTarget& target, const SkillPlace& point);
