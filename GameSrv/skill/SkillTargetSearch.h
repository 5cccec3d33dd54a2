#pragma once
// Which objects an area skill reaches: a circle around its centre, or a rectangle that starts at the attacker and
// runs along his facing; and how many targets one use may take.
#include <cstdint>

// The most targets of one use: the step's (0 or above 50: 50) with the attacker's bonus, never above 50.
std::uint32_t SkillMaxTargets(std::uint8_t stepMax, std::int32_t bonus);

struct SkillArea
{
    float centreX = 0.0f; // a circle's centre
    float centreY = 0.0f;
    float originX = 0.0f; // a rectangle's start (the attacker)
    float originY = 0.0f;
    float facing = 0.0f;  // radians
    float range = 0.0f;   // a circle's radius; a rectangle's width
    float length = 0.0f;  // a rectangle's length; 0 makes the area a circle
};

// Whether an object of that radius at (x, y) is inside the area (touching counts).
bool InSkillArea(const SkillArea& area, float x, float y, float radius);
