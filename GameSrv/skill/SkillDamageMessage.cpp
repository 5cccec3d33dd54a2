/*
 * Builds the skill result as one flat byte vector: a head, then for each target an entry followed
 * directly by its hits. Counts and length are patched in place after every append, so the bytes
 * form a complete message between calls. AddTarget has to come before AddHit and SetFlag, because
 * both write through the offset of the entry added last. TargetView walks the same layout to make
 * a reduced copy and leaves the original untouched.
 */
#include "GameSrv/skill/SkillDamageMessage.h"

#include <cstring>

namespace
{
// The record's memory is copied as it lies, so T must be trivially copyable and its layout is the
// message layout.
template <class T> void Append(std::vector<std::uint8_t>& bytes, const T& record)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + sizeof(record));
    std::memcpy(bytes.data() + at, &record, sizeof(record));
}
} // namespace

cSkillDamageMessage::cSkillDamageMessage(std::uint32_t uniqueIdx, std::uint8_t attackerType, std::uint32_t skillIdx,
                                         std::uint32_t attackIdx, std::uint8_t monsterForm,
                                         std::uint8_t attackerDiedEarly)
{
    Append(mBytes, SkillDamageHead{{NM_SKILL, NM_SKILL_DAMAGE}, 0, uniqueIdx, 0, attackerType, skillIdx, attackIdx,
                                   monsterForm, attackerDiedEarly, 0});
    SetLength();
}

void cSkillDamageMessage::SetLength()
{
    const auto length = static_cast<std::uint16_t>(mBytes.size());
    std::memcpy(mBytes.data() + offsetof(SkillDamageHead, length), &length, sizeof(length));
}

std::uint8_t cSkillDamageMessage::Count() const
{
    return mBytes[offsetof(SkillDamageHead, count)];
}

void cSkillDamageMessage::AddTarget(const ObjectKey& target)
{
    // Kept as an offset, not a pointer, since later appends may move the vector's storage.
    mEntry = mBytes.size();
    Append(mBytes, SkillDamageEntry{target, 0, 0, 0});
    ++mBytes[offsetof(SkillDamageHead, count)];
    SetLength();
}

void cSkillDamageMessage::AddHit(const SkillDamageHit& hit)
{
    Append(mBytes, hit);
    ++mBytes[mEntry + offsetof(SkillDamageEntry, hits)];
    SetLength();
}

void cSkillDamageMessage::SetFlag()
{
    mBytes[mEntry + offsetof(SkillDamageEntry, flag)] = 1;
}

std::vector<std::uint8_t> cSkillDamageMessage::TargetView(const std::function<bool(const ObjectKey&)>& seesHits) const
{
    std::vector<std::uint8_t> view(mBytes.begin(), mBytes.begin() + sizeof(SkillDamageHead));
    view[offsetof(MsgHead, protocol)] = NM_SKILL_DAMAGE_TARGET;
    std::size_t at = sizeof(SkillDamageHead);
    for (std::uint8_t i = 0; i < Count(); ++i)
    {
        SkillDamageEntry entry;
        std::memcpy(&entry, mBytes.data() + at, sizeof(entry));
        // Taken before hits may be cleared below: the walk must still skip the stored hits of a
        // hidden target to reach the next entry.
        const std::size_t hitBytes = std::size_t{entry.hits} * sizeof(SkillDamageHit);
        const bool shown = seesHits(entry.target);
        if (!shown)
            entry.hits = 0;
        Append(view, entry);
        if (shown)
            view.insert(view.end(), mBytes.begin() + static_cast<std::ptrdiff_t>(at + sizeof(entry)),
                        mBytes.begin() + static_cast<std::ptrdiff_t>(at + sizeof(entry) + hitBytes));
        at += sizeof(entry) + hitBytes;
    }
    const auto length = static_cast<std::uint16_t>(view.size());
    std::memcpy(view.data() + offsetof(SkillDamageHead, length), &length, sizeof(length));
    return view;
}
