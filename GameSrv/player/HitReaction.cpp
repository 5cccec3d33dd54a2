/*
 * Moves the character a hit displaces. OnHitReaction hands the hit to React, which picks a goal on
 * the line from the attacker through him, asks FarthestPassable how far he can go along it, and
 * has cPlayerPush throw him there.
 */
#include "GameSrv/player/HitReaction.h"

#include <cmath>

#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerPush.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/world/ObjectState.h"

void cHitReaction::React(std::uint16_t applyCode, cBaseObject& attacker, std::uint32_t distance)
{
    const std::uint8_t state = mPlayer.States().GetState();
    if (applyCode == 0 || state == eOBJECT_STATE_DIE || state == ePLAYER_STATE_PUSHPULL)
        return;
    const float x = mPlayer.GetX(), y = mPlayer.GetY();
    const float dx = x - attacker.GetX(), dy = y - attacker.GetY();
    // The unit vector points from the attacker to the character. When both stand on one point it
    // is zero, which avoids a division by zero.
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = length > 0.0f ? dx / length : 0.0f, uy = length > 0.0f ? dy / length : 0.0f;
    // How far contact reaches between the two, the hit's distance taken as its range.
    const float contact = GetContactDistance(&mPlayer, &attacker, static_cast<float>(distance));
    float toX = x, toY = y;
    // With the attacker at (0, 0), the character at (3, 4) and a contact of 10, a push ends at (6,
    // 8).
    if ((applyCode == HIT_PUSH_OFF && length <= contact) || (applyCode == HIT_PULL_IN && length >= contact))
    {
        toX = attacker.GetX() + ux * contact;
        toY = attacker.GetY() + uy * contact;
    }
    else if (applyCode == HIT_KNOCK_BACK)
    {
        toX = x + ux * static_cast<float>(distance);
        toY = y + uy * static_cast<float>(distance);
    }
    const PushPoint to = FarthestPassable(x, y, toX - x, toY - y, [this](float x0, float y0, float x1, float y1) {
        return mPlayer.Movement().IsPassable(x0, y0, x1, y1);
    });
    cPlayerPush(mPlayer).Throw(to, NM_SKILL, NM_SKILL_PUSH);
}

void cPlayer::OnHitReaction(std::uint16_t applyCode, cBaseObject& attacker, std::uint32_t distance)
{
    cHitReaction(*this).React(applyCode, attacker, distance);
}
