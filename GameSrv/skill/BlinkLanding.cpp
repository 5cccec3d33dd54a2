/*
 * Works along one straight line: a unit direction and a length come from the two points, and the
 * stopping places on it are tried until canMove accepts one.
 */
#include "GameSrv/skill/BlinkLanding.h"

#include <cmath>

namespace
{
constexpr float REACH_SLACK = 300.0f;
constexpr int STEPS_BACK = 10;
} // namespace

BlinkPoint BlinkLandingPoint(const BlinkPoint& from, const BlinkPoint& requested, float targetDist,
                             const BlinkPathTest& canMove)
{
    float length = std::hypot(requested.x - from.x, requested.y - from.y);
    float dx = 0.0f;
    float dy = 0.0f;
    // Nearly equal points leave the direction at zero, which avoids dividing by zero and puts the
    // candidates on the caster's own position.
    if (length >= 0.000001f)
    {
        dx = (requested.x - from.x) / length;
        dy = (requested.y - from.y) / length;
    }
    BlinkPoint to = requested;
    if (length > targetDist + REACH_SLACK)
    {
        length = targetDist + REACH_SLACK;
        to = {from.x + dx * length, from.y + dy * length};
    }
    if (canMove(to))
        return to;
    const float step = length / STEPS_BACK;
    for (int i = 1; i < STEPS_BACK; ++i)
    {
        // With reach 700 and a request 1500 away, length is 1000 and the candidates lie at 900,
        // 800 and so on down to 100.
        const float back = length - static_cast<float>(i) * step;
        const BlinkPoint candidate{from.x + dx * back, from.y + dy * back};
        if (canMove(candidate))
            return candidate;
    }
    return from;
}
