#pragma once
// Which objects an area skill reaches, and how many targets one use may take. The area is a sphere around its
// centre, or a rectangle on the ground turned by the attacker's facing: one running from the centre ahead of him,
// or one centred on the centre.
#include <cstdint>

// The most targets one use of a player's or a monster's skill may take.
inline constexpr std::uint32_t MAX_TARGETS = 50;

// The most targets of one use: the step's (0 or above 50: 50) with the attacker's bonus, never above 50.
std::uint32_t SkillMaxTargets(std::uint8_t stepMax, std::int32_t bonus);

struct SkillArea
{
    float x = 0.0f; // the centre, with its ground height
    float y = 0.0f;
    float z = 0.0f;
    float facing = 0.0f;       // the attacker's angle, as a character's facing reads (toward -(sin, cos))
    float range = 0.0f;        // a circle's radius; a rectangle's width
    float length = 0.0f;       // a rectangle's length; 0 makes the area a circle
    float centreRadius = 0.0f; // a circle also reaches this far: the attacker's (or the centre object's) radius
    bool ahead = false;        // a rectangle runs from the centre ahead of the attacker, else it is centred there
};

// Skills bound to the caster or to an object's side run their rectangle ahead of the attacker.
bool SkillAreaRunsAhead(std::uint32_t boundType);
// Whether an object of that radius at (x, y, z) is inside the area: a circle counts both radii in three
// dimensions, a rectangle the object's position on the ground; the edges count as inside.
bool InSkillArea(const SkillArea& area, float x, float y, float z, float radius);
