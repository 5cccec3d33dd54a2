// The status written into the character: maxima, speeds and regeneration, and, once the character is in the
// world, the conditions, the vitals lowered to the new maxima and the notices of what changed.
#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/player/GuildStatusPort.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/services/ServerLog.h"
#include "common/NumberParse.h"

namespace
{

// The adds of the guild's learned passive skills that reach the character of `level`.
std::vector<StatusPlusAdd> GuildSkillAdds(const cPlayer& player, std::uint8_t level)
{
    const std::uint32_t guildIdx = player.GetGuildIdx();
    if (guildIdx == 0)
        return {};
    // On a PvP server the beginner skills go by the level the character has outside it.
    const cWorldServices* game = WorldServices();
    const std::uint8_t uncapped = player.GetUncappedLevel();
    const bool capped = game && game->GetServerType() == _E_ST_ID_PVP_ && uncapped != 0;
    const GuildSkillWearer wearer{capped ? uncapped : level, player.Abilities().GetWeaponKind(),
                                  player.Abilities().GetArmourKind()};
    std::vector<StatusPlusAdd> adds;
    cGuildStatusPort* guilds = GUILDSTATUSPORT;
    if (!guilds || !guilds->GuildSkillAdds(guildIdx, wearer, adds))
        cServerLog::WriteLog("cStatusCalc_Server::CalcGuildStatusSkillPassiveAdd guild[%u] == NULL", guildIdx);
    return adds;
}
} // namespace

StatusSubject cPlayer::StatusSubjectNow() const
{
    StatusSubject subject;
    subject.level = mCharacter.level;
    subject.job = mCharacter.job;
    subject.bagEnd = mProgress.backEnd;
    if (mExr.chgMonsterIdx != 0)
        if (const cMonsterTable* monsters = MONSTERTABLE)
            if (const cMonsterScript* monster = monsters->GetMonsterScript(mExr.chgMonsterIdx))
                subject.changedMoveSpeed = monster->mRunSpeed;
    subject.influenceAdds = InfluenceStatusAdds();
    // The guild's passive skills add theirs after the influences.
    const std::vector<StatusPlusAdd> guildAdds = GuildSkillAdds(*this, subject.level);
    subject.influenceAdds.insert(subject.influenceAdds.end(), guildAdds.begin(), guildAdds.end());
    return subject;
}

void cPlayer::CalcPlayerStatusAll()
{
    ApplyStatus(true);
}

void cPlayer::RecalcPlayerStatus()
{
    ApplyStatus(false);
}

void cPlayer::ApplyStatus(bool full)
{
    mStatusStale = false;
    const std::uint16_t moveSpeed = GetMoveSpeed();
    const float attackSpeed = mAttackSpeed;
    const std::uint16_t size = mExr.sizePer;
    const std::uint32_t maxHp = mExr.maxHp;
    const std::uint32_t maxMp = mExr.maxMp;
    if (full)
        mStatus.CalcAll(StatusSubjectNow(), mAbilities.Block());
    else
        mStatus.Recalc(StatusSubjectNow(), mAbilities.Block());

    mExr.maxHp = static_cast<std::uint32_t>(std::max(FloatToInt(mStatus.Attribute(ATTR_MAX_HP)), 0));
    mExr.maxMp = static_cast<std::uint32_t>(std::max(FloatToInt(mStatus.Attribute(ATTR_MAX_MP)), 0));
    mBaseMaxHp = mStatus.BaseMaxHP();
    mBaseMaxMp = mStatus.BaseMaxMP();
    mMoveSpeed = mStatus.Attribute(ATTR_MOVE_SPEED);
    mAttackSpeed = mStatus.Attribute(ATTR_ATTACK_SPEED);
    SetRegeneration(mStatus.Attribute(ATTR_HP_REGEN), mStatus.Attribute(ATTR_MP_REGEN));
    if (!mGameIn)
        return;

    std::uint32_t conditions[CONDITION_COUNT];
    for (std::size_t i = 0; i < CONDITION_COUNT; ++i)
        conditions[i] = static_cast<std::uint32_t>(std::max(mStatus.Conditions()[i], 0));
    SetConditionState(conditions);
    const bool dead = GetStateDie();
    // The record is packed: its fields are copied, never bound to references.
    const std::uint32_t hp = mExr.hp, newMaxHp = mExr.maxHp, mp = mExr.mp, newMaxMp = mExr.maxMp;
    mExr.hp = std::min(hp, newMaxHp);
    mExr.mp = std::min(mp, newMaxMp);
    // The HP and MP notices carry the maximum too; a dead character's only the maximum.
    if (mExr.maxHp != maxHp)
        dead ? SendMaxHP() : SendHP();
    if (mExr.maxMp != maxMp)
        dead ? SendMaxMP() : SendMP();
    // Levels 1 to 5 multiply by 1.5 to 3.5; the next computation starts from the status again.
    if (const std::uint32_t gmSpeed = mSight.GetGMSpeed(); gmSpeed != 0)
        mMoveSpeed *= 1.0f + 0.5f * static_cast<float>(gmSpeed);
    if (mAttackSpeed != attackSpeed)
        SendAttackSpeed();
    if (GetMoveSpeed() != moveSpeed)
        SendMoveSpeed();
    if (size != 0)
    {
        GetFixedObjectSize(mStatus.SizePercentAdd());
        if (mExr.sizePer != size)
            SendObjectSize();
    }
}

std::uint32_t cPlayer::CalcSkillUseMP(std::uint32_t cost) const
{
    return AdjustSkillCost(cost, mStatus.FlatAdd(26), mStatus.PercentAdd(26));
}

std::uint32_t cPlayer::CalcSkillCastTime(std::uint32_t time) const
{
    return AdjustCastTime(time, mStatus.FlatAdd(27), mStatus.PercentAdd(27));
}
