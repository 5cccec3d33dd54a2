#pragma once
// A character thrown toward a point (out of a shutting door, by a hit's push, pull or knock-back): he goes as far
// as the longest tenth of the step a straight move allows, what he was doing is broken off, and the frame update
// carries him there in state 5.
#include <functional>

#include "GameSrv/protocol/SkillProtocol.h"

class cPlayer;

// Whether a straight move between two points is allowed.
using PassableLine = std::function<bool(float x0, float y0, float x1, float y1)>;

struct PushPoint
{
    float x;
    float y;
};

// The first of the step's tenths (all of it, 90 %, ..., 10 %) a straight move from (x, y) allows; (x, y) when none.
PushPoint FarthestPassable(float x, float y, float stepX, float stepY, const PassableLine& passable);

class cPlayerPush
{
public:
    explicit cPlayerPush(cPlayer& player) : mPlayer(player) {}

    // Gathering, an enhancement's or a crafting's wait, or a cast ends; those in sight get the notice (with the
    // point) and he is carried to the point, facing as he faced.
    void Throw(PushPoint to, std::uint8_t category, std::uint8_t protocol);

private:
    void Interrupt();

    cPlayer& mPlayer;
};
