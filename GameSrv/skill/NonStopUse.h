#pragma once
// A use whose influence is laid at once (a player's non-stop skill, or the non-stop attack of his monster form): on
// the caster, the objects of an area around him or his target, or his party group, up to the most targets. The
// caster hears of each object, each affected player of himself, and the others in sight that it was used.
#include <cstdint>
#include <vector>

#include "GameSrv/protocol/SkillRequestProtocol.h"

class cBaseObject;
class cPlayer;
class cSkillManager;
class cSkillUseWorld;

class cNonStopUse
{
public:
    // `value` names the use to the influences and in the messages (the skill, or the form's attack number).
    cNonStopUse(cSkillManager& skills, cPlayer& caster, std::uint32_t influenceIdx, std::uint32_t value,
                std::uint32_t most);

    bool Full() const { return mEntries.size() >= mMost; }
    // The influence laid on the object, refused or not.
    void Affect(cBaseObject& object);
    // The players (hostile: those who may attack the caster) and, when hostile, the monsters in the area: a circle
    // of `range` or, with a `length`, a rectangle centred on the centre along the caster's facing.
    void AffectArea(cBaseObject& centre, bool hostile, float range, float length);
    // The other members of the caster's group within `range` of him; no party affects nobody.
    void AffectParty(float range);

    // The protocols of the answer, of an affected player's notice and of the others' notice.
    struct Protocols
    {
        std::uint8_t ack;
        std::uint8_t notice;
        std::uint8_t used;
    };
    // Each affected player but the caster hears of himself, the others left hear that it was used, the caster last
    // gets the list.
    void Tell(Protocols protocols, std::uint32_t clientTag);

private:
    cSkillManager& mSkills;
    cSkillUseWorld& mWorld;
    cPlayer& mCaster;
    const std::uint32_t mInfluenceIdx;
    const std::uint32_t mValue;
    const std::uint32_t mMost;
    std::vector<SkillNonStopEntry> mEntries;
    std::vector<std::uint32_t> mRecipients;
};

// A non-stop refusal: the code, the use's value and the tag.
void RefuseNonStop(cSkillUseWorld& world, cPlayer& player, std::uint8_t ack, std::uint32_t value,
                   std::uint32_t clientTag, std::uint32_t code);
