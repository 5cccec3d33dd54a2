#pragma once
// The slots of an object's condition counters (CONDITION_COUNT of them, BaseObject.h): what the influences on an
// object hold it in or give it, each slot named once here.
#include <cstdint>

enum eObjectCondition : std::uint32_t
{
    CONDITION_ROOT = 0,        // it cannot move
    CONDITION_NO_PHYSICAL = 1, // it cannot attack physically
    CONDITION_NO_MAGIC = 2,    // it cannot attack with magic
    CONDITION_STUN = 3,
    CONDITION_SLEEP = 4,
    CONDITION_REFLECT_PHYSICAL = 5,
    CONDITION_REFLECT_MAGIC = 6,
    CONDITION_RESIST_PHYSICAL = 7,
    CONDITION_RESIST_MAGIC = 8,
    CONDITION_IMMUNE_PHYSICAL = 9,
    CONDITION_IMMUNE_MAGIC = 10,
    CONDITION_HP_DRAIN = 11,
    CONDITION_MP_DRAIN = 12,
    CONDITION_RESIST_RANGED = 15,
    CONDITION_IGNORE_PHYSICAL = 16,
    CONDITION_IGNORE_MAGIC = 17,
    CONDITION_HIDDEN = 18,
    CONDITION_EXTRA_TARGETS = 19, // more targets for each use
};
