// The status written into the character: maxima, speeds and regeneration, and, once the character is in the
// world, the conditions, the vitals lowered to the new maxima and the notices of what changed.
#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/player/GuildStatusPort.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/SkillLearnPort.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "GameSrv/services/ServerLog.h"
#include "common/NumberParse.h"

namespace
{

// The adds of the guild's learned passive skills that reach the character of `level`.
std::vector<StatusPlusAdd> GuildSkillAdds(const cPlayer& player, std::uint8_t level)
{
    const std::uint32_t guildIdx = player.Character().GetGuildIdx();
    if (guildIdx == 0)
        return {};
    // On a PvP server the beginner skills go by the level the character has outside it.
    const cWorldServices* game = WorldServices();
    const std::uint8_t uncapped = player.Character().GetUncappedLevel();
    const bool capped = game && game->GetServerType() == _E_ST_ID_PVP_ && uncapped != 0;
    const GuildSkillWearer wearer{capped ? uncapped : level, player.Combat().Abilities().GetWeaponKind(),
                                  player.Combat().Abilities().GetArmourKind()};
    std::vector<StatusPlusAdd> adds;
    cGuildStatusPort* guilds = GUILDSTATUSPORT;
    if (!guilds || !guilds->GuildSkillAdds(guildIdx, wearer, adds))
        cServerLog::WriteLog("cStatusCalc_Server::CalcGuildStatusSkillPassiveAdd guild[%u] == NULL", guildIdx);
    return adds;
}
// The character takes his immunities: what he bears of the codes and groups they name ends in the next pass.
void TakeImmunities(cPlayer& player, const InfluenceImmunities& immunities)
{
    player.GetInfluenceList()->SetImmunities(immunities);
    cInfluencePort* skills = INFLUENCEPORT;
    if (skills == nullptr)
        return;
    const ObjectKey key = player.GetObjectKey();
    for (const std::uint32_t group : immunities.groups)
        skills->Influences().DispelInfluenceByGroup(key, group);
    for (const std::uint16_t code : immunities.buffCodes)
        skills->Influences().DispelInfluenceByStatus(key, eINFKIND_BUFF, code);
    for (const std::uint16_t code : immunities.debuffCodes)
        skills->Influences().DispelInfluenceByStatus(key, eINFKIND_DEBUFF, code);
}
} // namespace

StatusSubject cPlayerCombat::StatusSubjectNow() const
{
    StatusSubject subject;
    subject.level = mPlayer.mCharacter.level;
    subject.job = mPlayer.mCharacter.job;
    subject.bagEnd = mPlayer.mProgress.backEnd;
    if (mPlayer.mExr.chgMonsterIdx != 0)
        if (const cMonsterTable* monsters = MONSTERTABLE)
            if (const cMonsterScript* monster = monsters->GetMonsterScript(mPlayer.mExr.chgMonsterIdx))
                subject.changedMoveSpeed = monster->mRunSpeed;
    subject.influenceAdds = mPlayer.Influences().InfluenceStatusAdds();
    if (cSkillLearnPort* skills = SKILLLEARNPORT)
    {
        const std::vector<StatusPlusAdd> passive = skills->PassiveSkillAdds(
            mPlayer.GetObjectId(), mPlayer.Combat().Abilities().GetWeaponKind(), mPlayer.Combat().Abilities().GetArmourKind());
        subject.influenceAdds.insert(subject.influenceAdds.end(), passive.begin(), passive.end());
    }
    // The guild's passive skills add theirs after the character's own.
    const std::vector<StatusPlusAdd> guildAdds = GuildSkillAdds(mPlayer, subject.level);
    subject.influenceAdds.insert(subject.influenceAdds.end(), guildAdds.begin(), guildAdds.end());
    return subject;
}

void cPlayerCombat::Reset()
{
    mStatus = cPlayerStatus{};
    mAbilities = cItemAbilities{};
    mStatusStale = false;
}

void cPlayerCombat::CalcPlayerStatusAll()
{
    ApplyStatus(true);
}

void cPlayerCombat::RecalcPlayerStatus()
{
    ApplyStatus(false);
}

void cPlayerCombat::ApplyStatus(bool full)
{
    mStatusStale = false;
    const std::uint16_t moveSpeed = mPlayer.GetMoveSpeed();
    const float attackSpeed = mPlayer.Vitals().GetAttackSpeed();
    const std::uint16_t size = mPlayer.mExr.sizePer;
    const std::uint32_t maxHp = mPlayer.mExr.maxHp;
    const std::uint32_t maxMp = mPlayer.mExr.maxMp;
    if (full)
        mStatus.CalcAll(StatusSubjectNow(), mAbilities.Block());
    else
        mStatus.Recalc(StatusSubjectNow(), mAbilities.Block());

    mPlayer.mExr.maxHp = static_cast<std::uint32_t>(std::max(FloatToInt(mStatus.Attribute(ATTR_MAX_HP)), 0));
    mPlayer.mExr.maxMp = static_cast<std::uint32_t>(std::max(FloatToInt(mStatus.Attribute(ATTR_MAX_MP)), 0));
    mPlayer.mBaseMaxHp = mStatus.BaseMaxHP();
    mPlayer.mBaseMaxMp = mStatus.BaseMaxMP();
    mPlayer.Vitals().SetMoveSpeed(mStatus.Attribute(ATTR_MOVE_SPEED));
    mPlayer.Vitals().SetAttackSpeed(mStatus.Attribute(ATTR_ATTACK_SPEED));
    mPlayer.Vitals().SetRegeneration(mStatus.Attribute(ATTR_HP_REGEN), mStatus.Attribute(ATTR_MP_REGEN));
    TakeImmunities(mPlayer, mStatus.Immunities());
    if (!mPlayer.mGameIn)
        return;

    std::uint32_t conditions[CONDITION_COUNT];
    for (std::size_t i = 0; i < CONDITION_COUNT; ++i)
        conditions[i] = static_cast<std::uint32_t>(std::max(mStatus.Conditions()[i], 0));
    mPlayer.SetConditionState(conditions);
    const bool dead = mPlayer.GetStateDie();
    // The record is packed: its fields are copied, never bound to references.
    const std::uint32_t hp = mPlayer.mExr.hp, newMaxHp = mPlayer.mExr.maxHp, mp = mPlayer.mExr.mp, newMaxMp = mPlayer.mExr.maxMp;
    mPlayer.mExr.hp = std::min(hp, newMaxHp);
    mPlayer.mExr.mp = std::min(mp, newMaxMp);
    // The HP and MP notices carry the maximum too; a dead character's only the maximum.
    if (mPlayer.mExr.maxHp != maxHp)
        dead ? mPlayer.Vitals().SendMaxHP() : mPlayer.Vitals().SendHP();
    if (mPlayer.mExr.maxMp != maxMp)
        dead ? mPlayer.Vitals().SendMaxMP() : mPlayer.Vitals().SendMP();
    // Levels 1 to 5 multiply by 1.5 to 3.5; the next computation starts from the status again.
    if (const std::uint32_t gmSpeed = mPlayer.mSight.GetGMSpeed(); gmSpeed != 0)
        mPlayer.Vitals().SetMoveSpeed(mPlayer.Vitals().GetMoveSpeed() * (1.0f + 0.5f * static_cast<float>(gmSpeed)));
    if (mPlayer.Vitals().GetAttackSpeed() != attackSpeed)
        mPlayer.Vitals().SendAttackSpeed();
    if (mPlayer.GetMoveSpeed() != moveSpeed)
        mPlayer.Vitals().SendMoveSpeed();
    if (size != 0)
    {
        mPlayer.Vitals().GetFixedObjectSize(mStatus.SizePercentAdd());
        if (mPlayer.mExr.sizePer != size)
            mPlayer.Vitals().SendObjectSize();
    }
}

std::uint32_t cPlayerCombat::CalcSkillUseMP(std::uint32_t cost) const
{
    return AdjustSkillCost(cost, mStatus.FlatAdd(26), mStatus.PercentAdd(26));
}

std::uint32_t cPlayerCombat::CalcSkillCastTime(std::uint32_t time) const
{
    return AdjustCastTime(time, mStatus.FlatAdd(27), mStatus.PercentAdd(27));
}
