#pragma once
// What a character shows the others of itself on request: the emote and its timer, the fortune label, the shown
// value, the client's option bits others see, the vehicle it gets off, the equipment another player views
// and the appearance changes by item (PlayerAppearance.cpp).
#include <cstddef>
#include <cstdint>

#include "GameSrv/db/TarotRecords.h"
#include "GameSrv/protocol/PlayerProtocol.h"

class cPlayer;
class cSQLPort;
struct PerSocketContext;

// The looks an outlook change asks for.
struct LooksChange
{
    std::uint8_t classVariant;
    std::uint32_t hair1;
    std::uint32_t hair2;
    std::uint32_t face;
};

class cPlayerLooks
{
public:
    explicit cPlayerLooks(cPlayer& player) : mPlayer(&player) {}

    // The emote (NM_PLAYER 74): 1 refused unless IDLE and not transformed.
    std::uint32_t ChangeLook(std::uint32_t emote);
    // The frame's emote timer: a finished emote, or one the state change ended, is cleared.
    void UpdateEmote(std::uint32_t now);
    // World entry: no emote timer runs.
    void ClearEmoteEnd() { mEmoteEnd = 0; }
    // The fortune label: answers the character (107) and tells the others (108).
    void SetLabel(const char16_t (&text)[LABEL_UNITS], std::uint32_t value);
    // The stored fortune: the label (nobody sees him yet) and the five dates kept with it; a label is shown to him
    // (107 with 1).
    void LoadFortune(const sFortuneSelectRecord& stored);
    // The fortune as the logout stores it.
    sFortuneUpdateRecord FortuneToSave(std::int32_t characterIdx) const;
    // The value NM_PLAYER 86 sets, told to everyone in sight.
    void SetShownValue(std::uint32_t value);
    std::uint32_t GetShownValue() const { return mShownValue; }
    void VehicleOff();
    // The client's option word: when bit 8 or 10 changed, everyone in sight is told the two; false when the word
    // is the one kept.
    bool SetClientOptions(std::uint32_t options);
    // The stored word of the chosen character, taken as it is (nobody sees him yet).
    void LoadClientOptions(std::uint32_t options) { mClientOptions = options; }
    std::uint32_t GetClientOptions() const { return mClientOptions; }
    // The worn equipment (slots 0 to 24 that hold an item) in wire form; their count.
    std::uint32_t GetEquipList(ItemWireRecord* out) const;
    // The equipment view of this character; the bytes to send.
    std::size_t BuildEquipView(MsgPlayerEquipView& out) const;

    // The appearance changes with an item of type 12 (NM_PLAYEREXT 21, 24, 26): 0 when the change was posted
    // with one unit of the item taken (its answer replies), else the refusal code.
    std::uint32_t CharacterOutlookChange(std::uint16_t slot, const LooksChange& looks, cSQLPort& posts);
    std::uint32_t CharacterFaceChange(std::uint16_t slot, std::uint32_t face, cSQLPort& posts);
    std::uint32_t CharacterHairChange(std::uint16_t slot, std::uint32_t hair1, std::uint32_t hair2, cSQLPort& posts);

private:
    // The checks every appearance change shares and the post with the item's unit taken; `changeKind` 1 outlook,
    // 2 face, 3 hair; `transformed` the code while in a monster form, `same` the code when nothing would change.
    std::uint32_t ChangeAppearance(std::uint16_t slot, std::uint8_t changeKind, std::uint32_t transformed,
                                   std::uint32_t same, bool unchanged, const LooksChange& looks, cSQLPort& posts);
    cPlayer* mPlayer;
    std::uint32_t mEmoteEnd = 0; // game time: a float would lose the milliseconds after a few hours
    std::uint32_t mShownValue = 0;
    std::uint32_t mClientOptions = 0;
    TIMESTAMP_STRUCT mFortuneDates[5]{};
};
