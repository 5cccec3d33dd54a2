// What a character shows the others of itself on request: the emote, the title, the fortune label, the shown
// value, the vehicle it gets off and the equipment another player views.
#include <cstring>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/skill/SkillManager.h"

namespace
{
constexpr std::uint32_t REFUSED = 1;
constexpr std::uint32_t EQUIP_SLOTS = 25;
} // namespace

// The emote table is not built yet: an emote lasts until the next frame.
std::uint32_t cPlayer::ChangeLook(std::uint32_t emote)
{
    if (mExr.state != eOBJECT_STATE_IDLE || mExr.chgMonsterIdx != 0)
        return REFUSED;
    mExr.emote = emote;
    mEmoteEnd = PlayerNow();
    const MsgPlayerWordPair notice{{NM_PLAYER, NM_PLAYER_EMOTE_NOTICE}, GetObjectId(), emote};
    SendAroundExcept(&notice, sizeof(notice));
    return 0;
}

// Titles are not built yet: the character owns none, so only taking the worn title off succeeds.
bool cPlayer::ChangeTitle(std::uint32_t title)
{
    if (title == mExr.title)
        return true;
    if (title != 0)
        return false;
    mExr.title = 0;
    const MsgPlayerWordPair notice{{NM_PLAYER, NM_PLAYER_TITLE_NOTICE}, GetObjectId(), 0};
    SendAroundExcept(&notice, sizeof(notice));
    SendEventQuestList(0);
    return true;
}

void cPlayer::SetLabel(const char16_t (&text)[LABEL_UNITS], std::uint32_t value)
{
    std::memcpy(static_cast<void*>(mExr.fortune), text, sizeof(mExr.fortune));
    mExr.fortuneValue = text[0] != 0 ? value : 0;
    if (text[0] == 0)
        std::memset(static_cast<void*>(mExr.fortune), 0, sizeof(mExr.fortune));
    MsgPlayerLabel answer{{NM_PLAYER, NM_PLAYER_LABEL_RESULT}, 0, mExr.fortuneValue, {}};
    std::memcpy(answer.text, mExr.fortune, sizeof(answer.text));
    SendSelf(&answer, sizeof(answer));
    MsgPlayerLabel notice = answer;
    notice.head.protocol = NM_PLAYER_LABEL_NOTICE;
    notice.word = GetObjectId();
    SendAroundExcept(&notice, sizeof(notice));
}

void cPlayer::SetShownValue(std::uint32_t value)
{
    mShownValue = value;
    const MsgPlayerWordPair notice{{NM_PLAYER, NM_PLAYER_SHOWN_VALUE}, GetObjectId(), value};
    SendAround(&notice, sizeof(notice));
}

bool cPlayer::SetClientOptions(std::uint32_t options)
{
    constexpr std::uint32_t SHOWN_BITS = 1u << 8 | 1u << 10;
    if (options == mClientOptions)
        return false;
    const bool shownChanged = ((options ^ mClientOptions) & SHOWN_BITS) != 0;
    mClientOptions = options;
    if (shownChanged)
    {
        const MsgPlayerOptionNotice notice{{NM_PLAYEREXT, NM_PLAYEREXT_OPTION_NOTICE},
                                           GetObjectId(),
                                           static_cast<std::uint8_t>(options >> 8 & 1),
                                           static_cast<std::uint8_t>(options >> 10 & 1)};
        SendAround(&notice, sizeof(notice));
    }
    return true;
}

void cPlayer::VehicleOff()
{
    if (mExr.vehicleIdx == 0)
        return;
    if (cSkillManager* skills = SKILLMANAGER)
        skills->ErasePlayerSkillInfluence(GetObjectKey(), mExr.vehicleIdx, 0);
}

std::uint32_t cPlayer::GetEquipList(ItemWireRecord* out) const
{
    std::uint32_t count = 0;
    for (std::uint32_t slot = 0; slot < EQUIP_SLOTS; ++slot)
        if (IsInventorySlotUsed(slot))
            CopyInventoryRecord(&out[count++], &mInventory[slot]);
    return count;
}

std::size_t cPlayer::BuildEquipView(MsgPlayerEquipView& out) const
{
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    out.head = {NM_PLAYER, NM_PLAYER_EQUIP_VIEW_RESULT};
    out.objectId = GetObjectId();
    std::memcpy(out.name, mCharacter.name, sizeof(out.name));
    out.classGroup = mCharacter.classGroup;
    out.job = static_cast<std::uint16_t>(mCharacter.job);
    out.face = static_cast<std::uint16_t>(mCharacter.face);
    out.classVariant = mCharacter.classVariant;
    const std::uint32_t looks[3] = {mCharacter.hair1, mCharacter.hair2, mCharacter.face};
    std::memcpy(out.looks, looks, sizeof(looks));
    out.looks[12] = mCharacter.level;
    ItemWireRecord items[EQUIP_SLOTS];
    out.count = GetEquipList(items);
    std::memcpy(out.items, items, sizeof(ItemWireRecord) * out.count);
    return offsetof(MsgPlayerEquipView, items) + sizeof(ItemWireRecord) * out.count;
}
