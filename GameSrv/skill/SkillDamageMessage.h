#pragma once
// NM_SKILL 55, the full result of a damaging use as its attacker's side sees it, built target by target and hit by
// hit; and NM_SKILL 56 made from it for one watching target, who sees only his own and his party's hits.
#include <cstdint>
#include <functional>
#include <vector>

#include "GameSrv/protocol/SkillUseProtocol.h"

class cSkillDamageMessage
{
public:
    cSkillDamageMessage(std::uint32_t uniqueIdx, std::uint8_t attackerType, std::uint32_t skillIdx,
                        std::uint32_t attackIdx, std::uint8_t monsterForm, std::uint8_t attackerDiedEarly);

    // Starts a target's entry; its hits follow.
    void AddTarget(const ObjectKey& target);
    void AddHit(const SkillDamageHit& hit);
    // The current target's flag: its influence refused or the hit reaction resisted.
    void SetFlag();
    std::uint8_t Count() const;
    const std::vector<std::uint8_t>& Bytes() const { return mBytes; }

    // NM_SKILL 56 for a recipient: the entries of targets it may not see keep their key with no hits.
    std::vector<std::uint8_t> TargetView(const std::function<bool(const ObjectKey&)>& seesHits) const;

private:
    void SetLength();

    std::vector<std::uint8_t> mBytes;
    std::size_t mEntry = 0; // offset of the current target's entry
};
