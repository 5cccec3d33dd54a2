// What a character shows the others of itself on request: the emote, the fortune label, the shown value, the
// vehicle it gets off and the equipment another player views.
#include "GameSrv/player/PlayerLooks.h"

#include <cstring>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/influence/SkillInfluences.h"

// The emote table is not built yet: an emote lasts until the next frame.
std::uint32_t cPlayerLooks::ChangeLook(std::uint32_t emote)
{
    // Both conditions must hold before anything is touched, so a refused emote leaves the current
    // one and its end time alone. Only the others are told here; the character itself gets nothing
    // but the return value.
    PlayerExrInfo& exr = mPlayer->mExr;
    if (exr.state != eOBJECT_STATE_IDLE || exr.chgMonsterIdx != 0)
        return static_cast<std::uint32_t>(ePlayerRefusal::Refused);
    exr.emote = emote;
    mEmoteEnd = PlayerNow();
    const MsgPlayerWordPair notice{{NM_PLAYER, NM_PLAYER_EMOTE_NOTICE}, mPlayer->GetObjectId(), emote};
    mPlayer->SendAroundExcept(&notice, sizeof(notice));
    return 0;
}

// Emote 0 means none is running. The signed difference survives the wrap: with the end at
// 0xFFFFFFF0 and now at 5 it is 21, so the emote has ended; the other way round it is -21 and the
// emote still runs. Leaving IDLE ends it early. Clearing sends no message.
void cPlayerLooks::UpdateEmote(std::uint32_t now)
{
    PlayerExrInfo& exr = mPlayer->mExr;
    if (exr.emote == 0)
        return;
    // Game time wraps: the end has come when it lies at most half the range behind.
    if (static_cast<std::int32_t>(now - mEmoteEnd) >= 0 || exr.state != eOBJECT_STATE_IDLE)
    {
        exr.emote = 0;
        mEmoteEnd = 0;
    }
}

// An empty text removes the label, and its value goes with it: a value is kept only beside a text.
void cPlayerLooks::SetLabel(const char16_t (&text)[LABEL_UNITS], std::uint32_t value)
{
    PlayerExrInfo& exr = mPlayer->mExr;
    std::memcpy(static_cast<void*>(exr.fortune), text, sizeof(exr.fortune));
    exr.fortuneValue = text[0] != 0 ? value : 0;
    // The whole array is cleared, not just its first unit, because the messages below copy it in
    // full and would carry whatever followed the terminator.
    if (text[0] == 0)
        std::memset(static_cast<void*>(exr.fortune), 0, sizeof(exr.fortune));
    // The answer is filled from the stored fields rather than the arguments, so the character and
    // the others are shown exactly what was kept.
    MsgPlayerLabel answer{{NM_PLAYER, NM_PLAYER_LABEL_RESULT}, 0, exr.fortuneValue, {}};
    std::memcpy(answer.text, exr.fortune, sizeof(answer.text));
    mPlayer->SendSelf(&answer, sizeof(answer));
    // The notice differs from the answer in two fields: the protocol number, and the first word,
    // which turns from result 0 into the object id.
    MsgPlayerLabel notice = answer;
    notice.head.protocol = NM_PLAYER_LABEL_NOTICE;
    notice.word = mPlayer->GetObjectId();
    mPlayer->SendAroundExcept(&notice, sizeof(notice));
}

void cPlayerLooks::LoadFortune(const sFortuneSelectRecord& stored)
{
    PlayerExrInfo& exr = mPlayer->mExr;
    std::memcpy(mFortuneDates, stored.times, sizeof(mFortuneDates));
    // Zeroed first so that units the stored text does not reach cannot keep an older label.
    std::memset(static_cast<void*>(exr.fortune), 0, sizeof(exr.fortune));
    std::memcpy(static_cast<void*>(exr.fortune), stored.text, sizeof(stored.text));
    exr.fortuneValue = stored.text[0] != 0 ? static_cast<std::uint32_t>(stored.value112) : 0;
    if (exr.fortune[0] == 0)
        return;
    // The first word is 1 here, while SetLabel answers with 0. An empty label has already returned
    // above, so nothing is sent for it.
    MsgPlayerLabel shown{{NM_PLAYER, NM_PLAYER_LABEL_RESULT}, 1, exr.fortuneValue, {}};
    std::memcpy(shown.text, exr.fortune, sizeof(shown.text));
    mPlayer->SendSelf(&shown, sizeof(shown));
}

sFortuneUpdateRecord cPlayerLooks::FortuneToSave(std::int32_t characterIdx) const
{
    const PlayerExrInfo& exr = mPlayer->mExr;
    // The record starts zeroed and the text copy below stops one unit short, so the last unit
    // stays 0 and the stored text is always terminated.
    sFortuneUpdateRecord save{};
    save.fortune.characterIdx = characterIdx;
    std::memcpy(save.fortune.times, mFortuneDates, sizeof(mFortuneDates));
    // The stored text keeps 12 units and its end.
    std::memcpy(save.fortune.text, exr.fortune, sizeof(save.fortune.text) - sizeof(char16_t));
    save.fortune.value112 = static_cast<std::int32_t>(exr.fortuneValue);
    save.result = -1;
    return save;
}

// The value is not compared with the kept one: setting the same value again sends the notice
// again.
void cPlayerLooks::SetShownValue(std::uint32_t value)
{
    mShownValue = value;
    const MsgPlayerWordPair notice{{NM_PLAYER, NM_PLAYER_SHOWN_VALUE}, mPlayer->GetObjectId(), value};
    mPlayer->SendAround(&notice, sizeof(notice));
}

bool cPlayerLooks::SetClientOptions(std::uint32_t options)
{
    constexpr std::uint32_t SHOWN_BITS = 1u << 8 | 1u << 10;
    if (options == mClientOptions)
        return false;
    // XOR leaves the bits that differ. From 0x100 to 0x500 it gives 0x400, so bit 10 changed and
    // the notice carries 1 and 1. From 0x100 to 0x101 it gives 0x001: nobody is told, yet the
    // result is still true because the word changed.
    const bool shownChanged = ((options ^ mClientOptions) & SHOWN_BITS) != 0;
    mClientOptions = options;
    if (shownChanged)
    {
        const MsgPlayerOptionNotice notice{{NM_PLAYEREXT, NM_PLAYEREXT_OPTION_NOTICE},
                                           mPlayer->GetObjectId(),
                                           static_cast<std::uint8_t>(options >> 8 & 1),
                                           static_cast<std::uint8_t>(options >> 10 & 1)};
        mPlayer->SendAround(&notice, sizeof(notice));
    }
    return true;
}

void cPlayerLooks::VehicleOff()
{
    cInfluencePort* skills = INFLUENCEPORT;
    if (mPlayer->mExr.vehicleIdx == 0 || skills == nullptr)
        return;
    // The ride is the influence's: the vehicle number is no influence index.
    const ObjectKey key = mPlayer->GetObjectKey();
    // A found index of 0 means no such influence is on the character, and then nothing is erased.
    // The vehicle number itself is not changed by this method.
    if (const std::uint32_t ride = skills->Influences().FindByCode(key, VEHICLE_INFLUENCE_CODE); ride != 0)
        skills->ErasePlayerSkillInfluence(key, ride, 0);
}

// The caller's array must have room for EQUIP_VIEW_SLOTS records. Used slots are packed to the
// front: with slots 0, 3 and 7 worn, out[0] to out[2] are filled and 3 is returned.
std::uint32_t cPlayerLooks::GetEquipList(ItemWireRecord* out) const
{
    std::uint32_t count = 0;
    for (std::uint32_t slot = 0; slot < EQUIP_VIEW_SLOTS; ++slot)
        if (mPlayer->Inventory().IsUsed(slot))
            CopyInventoryRecord(&out[count++], &mPlayer->Inventory().Records()[slot]);
    return count;
}

std::size_t cPlayerLooks::BuildEquipView(MsgPlayerEquipView& out) const
{
    const PlayerCharacterRecord& character = mPlayer->Character().GetCharacterRecord();
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    out.head = {NM_PLAYER, NM_PLAYER_EQUIP_VIEW_RESULT};
    out.objectId = mPlayer->GetObjectId();
    std::memcpy(out.name, character.name, sizeof(out.name));
    out.classGroup = character.classGroup;
    out.job = static_cast<std::uint16_t>(character.job);
    out.face = static_cast<std::uint16_t>(character.face);
    out.classVariant = character.classVariant;
    // Three 32-bit words take bytes 0 to 11 and the level takes byte 12, which fills the 13 bytes.
    // The face is therefore sent twice: its low 16 bits above and the full word here.
    const std::uint32_t looks[3] = {character.hair1, character.hair2, character.face};
    std::memcpy(out.looks, looks, sizeof(looks));
    out.looks[12] = character.level;
    // The items start at offset 67 of a packed message, so they are built in a local array and
    // copied over bytewise.
    ItemWireRecord items[EQUIP_VIEW_SLOTS];
    out.count = GetEquipList(items);
    std::memcpy(out.items, items, sizeof(ItemWireRecord) * out.count);
    // Only the filled part is to be sent: 67 bytes with nothing worn, plus one record for each
    // worn item.
    return offsetof(MsgPlayerEquipView, items) + sizeof(ItemWireRecord) * out.count;
}
