#pragma once
// The cool times of the five attacks of a player's monster form, kept as their ends on the skill uses' game clock.
#include <array>
#include <cstdint>

class cMonsterFormTimes
{
public:
    static constexpr std::uint32_t ATTACKS = 5;

    // A new form: every attack is ready.
    void Reset() { mEnds.fill(0); }
    // The attack's cool time starts at `now`. The plain attacks (0 and 1) shorten with the attack speed, taken
    // within 0.1 to 1.9; the last 100 ms are forgiven for the client's request on its way.
    void Start(std::uint32_t attack, std::uint32_t coolTime, float attackSpeed, std::uint32_t now)
    {
        if (attack >= ATTACKS)
            return;
        if (attack <= 1)
        {
            const float speed = attackSpeed <= 0.0f ? 0.1f : attackSpeed >= 2.0f ? 1.9f : attackSpeed;
            coolTime = static_cast<std::uint32_t>((2.0f - speed) * static_cast<float>(coolTime));
        }
        mEnds[attack] = coolTime > FORGIVEN ? now + (coolTime - FORGIVEN) : now;
    }
    bool IsReady(std::uint32_t attack, std::uint32_t now) const { return Left(attack, now) == 0; }
    // Milliseconds left, 0 when over; an attack number out of range is never ready.
    std::uint32_t Left(std::uint32_t attack, std::uint32_t now) const
    {
        if (attack >= ATTACKS)
            return UINT32_MAX;
        const auto left = static_cast<std::int32_t>(mEnds[attack] - now);
        return left > 0 ? static_cast<std::uint32_t>(left) : 0;
    }

private:
    static constexpr std::uint32_t FORGIVEN = 100;
    std::array<std::uint32_t, ATTACKS> mEnds{};
};
