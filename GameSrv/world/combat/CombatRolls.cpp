// The random parts of a fight around the formulas, and the mana guards.
#include "GameSrv/world/combat/CombatRolls.h"

bool RollUnder(std::int32_t chance, cCombatRandom& random)
{
    // Widened to a signed type so that a negative chance compares as negative and fails, not as a
    // huge unsigned number.
    return static_cast<std::int64_t>(random.Percent()) <= chance;
}

std::uint32_t DefenceSpread(std::uint32_t defence, cCombatRandom& random)
{
    // The remainder is 0 to 20. A defence of 250 with remainder 7 gives 250 x 87 / 100 = 217; the
    // 64-bit product can't overflow.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(defence) * (80 + random.Next15() % 21) / 100);
}

std::uint32_t HealSpread(std::uint32_t heal, cCombatRandom& random)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(heal) * (90 + random.Next15() % 21) / 100);
}

std::uint32_t SplitDamageOnMana(std::span<ManaGuard> guards, std::uint8_t attributeType, std::uint32_t damage,
                                std::uint32_t& mana, std::uint32_t maxMana, bool toHitPoints)
{
    for (ManaGuard& guard : guards)
    {
        if (guard.ended)
            continue;
        // The mana the guard keeps untouched; a share outside 0 to 100 % spends nothing or all.
        const float share = static_cast<float>(maxMana) * guard.guardPercent * 0.01f;
        // The negated test also sends NaN to 0, and the cast only sees values between 0 and
        // maxMana, where it is well defined.
        const std::uint32_t spendable =
            !(share > 0.0f) ? 0u : share >= static_cast<float>(maxMana) ? maxMana : static_cast<std::uint32_t>(share);
        const std::uint32_t floor = maxMana - spendable;
        if (!toHitPoints)
        {
            // Testing the floor first keeps the unsigned subtraction from wrapping. Here the
            // guard's subType plays no part.
            if (mana <= floor || mana - floor <= damage)
                guard.ended = true;
            continue;
        }
        const bool takes = guard.subType == 3 || guard.subType == attributeType;
        if (!takes)
            continue;
        if (mana <= floor)
            guard.ended = true;
        else if (static_cast<std::uint64_t>(floor) + damage < mana)
        {
            mana -= damage;
            damage = 0;
        }
        else
        {
            // With maxMana 1,000 and a 30 % guard the floor is 700. Mana 800 and damage 250 spend
            // 100, leave 150 for the next guard or the hit points, and end this guard.
            damage -= mana - floor;
            mana = floor;
            guard.ended = true;
        }
    }
    return damage;
}
