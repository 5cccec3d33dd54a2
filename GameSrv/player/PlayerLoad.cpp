// The chosen character's stored row into the player: identity, looks, level and progress, the map, the vitals
// kept for the entry, the bag sizes, the options, the guild, the worn title, the item-password state, the tarot
// points and the tarot readings done.
#include <algorithm>
#include <cstring>

#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/Tarot.h"

namespace
{
// Hit points of a stored row that has none left.
constexpr std::uint32_t HP_WHEN_NONE = 7;
} // namespace

void cPlayerCharacter::LoadSelectRecord(const sCharacterSelectRecord& row)
{
    // Packed wide texts are read bytewise: their units need not be aligned.
    char16_t name[CHARACTER_NAME_UNITS];
    std::memcpy(name, static_cast<const void*>(row.name), sizeof(name));
    name[CHARACTER_NAME_UNITS - 1] = 0;
    SetName(name);
    SetLevel(static_cast<std::uint8_t>(row.level));
    SetClass(static_cast<std::uint8_t>(row.classGroup), static_cast<std::uint8_t>(row.classVariant));
    mPlayer.Experience().SetJob(static_cast<std::uint32_t>(row.job));
    mPlayer.States().SetJobStatusBase();
    SetAppearance(static_cast<std::uint32_t>(row.hair1), static_cast<std::uint16_t>(row.hair2),
                  static_cast<std::uint32_t>(row.face));
    mPlayer.SetMapIndex(static_cast<std::uint16_t>(row.mapIdx));

    // The maxima of the level and job first: a stored HP or MP above them raises them.
    mProgress.backEnd = row.bagEnd;
    mPlayer.Combat().CalcPlayerStatusAll();
    mPlayer.Vitals().SetHP(row.hp > 0 ? static_cast<std::uint32_t>(row.hp) : HP_WHEN_NONE);
    mPlayer.Vitals().SetMP(static_cast<std::uint32_t>(std::max(std::int32_t{row.mp}, 0)));
    mPlayer.Vitals().KeepHP();
    mPlayer.Vitals().KeepMP();

    mProgress.sxpLevel = static_cast<std::uint8_t>(row.value213);
    mProgress.exp = static_cast<std::uint32_t>(row.value214[0]);
    mProgress.sxp = static_cast<std::uint32_t>(row.value214[1]);
    mProgress.skillPoints = static_cast<std::uint16_t>(row.value214[2]);
    mProgress.totalSkillPoints = static_cast<std::uint16_t>(row.value214[3]);
    mProgress.forcePoints = row.value251[0];
    mProgress.storedExp = row.value251[1];
    mPlayer.mTarotPoints = row.value251[2];
    const std::uint32_t readingsDone = row.value251[3];
    TarotReadings().Enter(mPlayer.GetCharacterIdx(),
                          static_cast<std::uint16_t>(std::min<std::uint32_t>(readingsDone, UINT16_MAX)));
    mPlayer.mInventoryItems.SetActiveWeapon(static_cast<std::uint8_t>(row.activeWeapon));
    mProgress.backEnd = row.bagEnd;
    mProgress.wearEnd = row.wearEnd;
    mProgress.warehouseEnd = row.warehouseEnd;
    mProgress.makeSkillEnd = row.makeSkillEnd;
    mProgress.makeSkill[0] = {row.makeSkillType1, row.makeSkillLevel1, row.makeSkillExp1};
    mProgress.makeSkill[1] = {row.makeSkillType2, row.makeSkillLevel2, row.makeSkillExp2};
    mProgress.optionBits = row.optionWord;
    mPlayer.Looks().LoadClientOptions(row.optionWord);
    char16_t password[sizeof(row.text341) / sizeof(char16_t)];
    std::memcpy(password, static_cast<const void*>(row.text341), sizeof(password));
    mProgress.itemPwdState = password[0] != 0 ? ITEMPWD_STATE_STORED : ITEMPWD_STATE_NONE;
    mExr.guildIdx = static_cast<std::uint32_t>(std::max(std::int32_t{row.guildIdx}, 0));
    mExr.guildGrade = static_cast<std::uint8_t>(row.guildGrade);
    mExr.title = static_cast<std::uint32_t>(std::max(std::int32_t{row.title}, 0));
}
