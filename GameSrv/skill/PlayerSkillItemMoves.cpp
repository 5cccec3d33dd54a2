// The uses that move or mount their caster by a bag item: set up on the caster alone without hits, the item looked
// for again when a cast is over, and the move (a map change by item uses a unit up) or the vehicle's influence made
// when the use applies. And the use that makes the caster's other skills ready at once.
#include "GameSrv/player/MapChangeItems.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/PlayerSkillObject.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestChecks.h"
#include "GameSrv/skill/SkillUses.h"

bool cPlayerSkillObject::InitItemMove(const sPlayerSkill& skill, std::uint32_t uniqueIdx, cPlayer& player,
                                      std::int32_t item, std::uint32_t castTime, eSkillApplyMode mode,
                                      const cDramaturgyScript& dramas, std::uint32_t now)
{
    if (!skill.mSteps || skill.mStepCount == 0 ||
        InitCommon(player, skill, 0, uniqueIdx, dramas, now) != NORMAL_ATTACK_READY)
        return false;
    // The drama gives the time of the move; the use deals no hits.
    SetDrama(nullptr);
    mIsBullet = 0;
    mSpeedRate = 1.0f;
    mTarget = mAttacker;
    AddTarget(mAttacker);
    mApplyMode = mode;
    mApplyParam = static_cast<std::uint32_t>(item);
    mCastTime = castTime;
    mState = castTime != 0 ? SKILL_STATE_CASTING : SKILL_STATE_WAIT_HIT;
    return true;
}

bool cPlayerSkillObject::InitPlayerMapchange(const sPlayerSkill& skill, std::uint32_t uniqueIdx, cPlayer& player,
                                             std::int32_t item, std::uint32_t castTime,
                                             const cDramaturgyScript& dramas, std::uint32_t now)
{
    return item != 0 && InitItemMove(skill, uniqueIdx, player, item, castTime, SKILL_APPLY_MAP_CHANGE, dramas, now);
}

bool cPlayerSkillObject::InitPlayerVehicle(const sPlayerSkill& skill, std::uint32_t uniqueIdx, cPlayer& player,
                                           std::int32_t item, std::uint32_t castTime,
                                           const cDramaturgyScript& dramas, std::uint32_t now)
{
    return item != 0 && InitItemMove(skill, uniqueIdx, player, item, castTime, SKILL_APPLY_VEHICLE, dramas, now);
}

bool cPlayerSkillObject::InitPlayerCashMapchange(const sPlayerSkill& skill, std::uint32_t uniqueIdx, cPlayer& player,
                                                 std::uint32_t castTime, std::uint16_t map, float x, float y,
                                                 std::int32_t item, const cDramaturgyScript& dramas,
                                                 std::uint32_t now)
{
    if (!InitItemMove(skill, uniqueIdx, player, item, castTime, SKILL_APPLY_PAID_MAP_CHANGE, dramas, now))
        return false;
    mMoveMap = map;
    mMoveX = x;
    mMoveY = y;
    return true;
}

std::uint8_t cPlayerSkillObject::ItemMoveItemMissing(cPlayer& player) const
{
    if (mApplyMode == SKILL_APPLY_VEHICLE && !player.Inventory().HaveItem(mApplyParam))
        return SKILL_END_VEHICLE_ITEM;
    // A map change names the record it was accepted with.
    if (mApplyMode == SKILL_APPLY_MAP_CHANGE && !BagSlotOfRecord(player, mApplyParam))
        return SKILL_END_MAP_ITEM;
    return 0;
}

std::uint8_t cPlayerSkillObject::ApplyItemMove(const ObjectKey& key, cBaseObject& target,
                                               const SkillApplyParams& params)
{
    if (mApplyMode == SKILL_APPLY_VEHICLE)
    {
        cSkillManager* skills = SKILLMANAGER;
        const bool refused = params.influenceIdx != 0 && key == mAttacker &&
                             !(skills && skills->Influences().AddInfSwitch(mAttacker, key, params.influenceIdx,
                                                                           mSkillIdx, 1) != 0);
        return refused ? 1 : 0;
    }
    auto* player = dynamic_cast<cPlayer*>(&target);
    if (!player)
        return 0;
    for (int slot = 0; slot < 2; ++slot)
    {
        const std::uint16_t code = params.applyType[slot];
        if (mApplyMode == SKILL_APPLY_MAP_CHANGE && code == SKILL_EFFECT_ITEM_MAP_CHANGE)
            player->MapChange().ItemMapChange(params.applyValue[slot], mApplyParam);
        else if (mApplyMode == SKILL_APPLY_PAID_MAP_CHANGE && code == SKILL_EFFECT_PAID_MAP_CHANGE)
            player->MapChange().CashItemMapChange(mMoveMap, mMoveX, mMoveY, mApplyParam);
    }
    return 0;
}

void cPlayerSkillObject::ResetCoolTimes(cBaseObject& attacker)
{
    cSkillManager* skills = SKILLMANAGER;
    if (!skills || !IsPlayerType(mAttacker.type))
        return;
    // Each other learned skill keeps its step and starts a cool time of 0.
    const std::uint32_t id = attacker.GetObjectId();
    for (const SkillHaveEntry& held : skills->PlayerHaveSkillList(id))
        if (cHaveSkillObject* skill = skills->GetPlayerHaveSkill(id, held.skillIdx); skill && held.skillIdx != mSkillIdx)
            skill->SetStep(skill->GetStep(), 0, skills->GameClock());
    const MsgSkillCoolTimesReset reset{{NM_SKILL, NM_SKILL_COOL_TIMES_RESET}, attacker.GetObjectId(), mSkillIdx};
    Uses().World().SendToPlayer(attacker.GetObjectId(), &reset, sizeof(reset));
}
