// What the character's equipment changes mean beyond the bag: what the item checks read of the character, and what
// the equipment shows to the character and to the others in sight after a change.
#include "GameSrv/player/Player.h"

#include "GameSrv/player/CarryLimits.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/VisibleEquipment.h"

// Turns the character's state into what item checks and onlookers need. The requester is a value
// filled afresh at each call, so it does not follow later changes of the character. Both equipment
// methods run the same refresh over the bag: one sends the returned changes and the weapon to the
// player and to those around him, then recalculates his abilities, while the other drops the
// result and sends nothing.
ItemRequester cPlayer::GetItemRequester(std::uint32_t serverType) const
{
    ItemRequester requester;
    ItemUser& user = requester.user;
    user.classGroup = mCharacter.classGroup;
    user.classVariant = mCharacter.classVariant;
    user.job = mCharacter.job;
    user.level = mCharacter.level;
    user.serverType = serverType;
    user.map = GetMapIndex();
    for (std::size_t i = 0; i < std::size(user.makeSkills); ++i)
        user.makeSkills[i] = {mProgress.makeSkill[i].kind, mProgress.makeSkill[i].level};
    user.guildIdx = mExr.guildIdx;
    user.guildKind = mExr.guildKind;
    user.guildGrade = mExr.guildGrade;
    requester.characterIdx = static_cast<std::int32_t>(GetCharacterIdx());
    requester.dead = mExr.state == eOBJECT_STATE_DIE;
    requester.state = mExr.state;
    requester.stopState = mExr.stopState;
    requester.itemLocked = mItemPassword.CheckItemPwdLock(0) != 0;
    requester.overweight = cCarryWeight(*this).Overweight();
    return requester;
}

void cPlayer::ShowEquipmentChange()
{
    VisibleWeapon weapon{};
    for (const VisibleChange& change : mVisible->Refresh(mInventoryItems, weapon))
    {
        const MsgVisibleItem own{{NM_PLAYER, change.protocol}, change.position, change.itemIndex};
        SendSelf(&own, sizeof(own));
        // The notice to the others uses the number right after the owner's, so each such pair of
        // protocol numbers must stay adjacent.
        const MsgVisibleItemNotice notice{{NM_PLAYER, static_cast<std::uint8_t>(change.protocol + 1)}, GetObjectId(),
                                          change.position, change.itemIndex};
        SendAroundExcept(&notice, sizeof(notice));
    }
    // The refresh in the loop head has filled the weapon by now. This pair goes out at each call,
    // even when no position changed.
    const MsgVisibleWeapon own{{NM_PLAYER, NM_PLAYER_VISIBLE_WEAPON}, weapon};
    SendSelf(&own, sizeof(own));
    const MsgVisibleWeaponNotice notice{{NM_PLAYER, NM_PLAYER_VISIBLE_WEAPON_NOTICE}, GetObjectId(), weapon};
    SendAroundExcept(&notice, sizeof(notice));
    Combat().CalcAbility();
}

void cPlayer::TakeVisibleEquipment()
{
    VisibleWeapon weapon{};
    mVisible->Refresh(mInventoryItems, weapon);
}
