#pragma once
// Whether a new influence replaces one its bearer carries, is refused by it, or leaves it be.
#include <cstdint>
#include <functional>

struct sInfluenceInfo;

enum class eReplacement : std::uint8_t
{
    NONE,
    REFUSE,
    REPLACE,
};

// `overlapListed(key, id)`: the overlap table lists the pair.
eReplacement DecideReplacement(const sInfluenceInfo& existing, const sInfluenceInfo& added,
                               const std::function<bool(std::uint32_t, std::uint32_t)>& overlapListed);
// By the replacement group alone: the same non-zero group replaces, unless the existing one is paid, or fixed before
// a new buff, debuff or fixed one, or the new level is lower (refused); a new paid or fixed one always replaces.
eReplacement DecideGroupRule(const sInfluenceInfo& existing, const sInfluenceInfo& added);
// By the replacement group alone (a totem's pulse): the same non-zero group replaces at a higher level and is
// refused at an equal or lower one.
eReplacement DecideGroupReplacement(const sInfluenceInfo& existing, const sInfluenceInfo& added);
