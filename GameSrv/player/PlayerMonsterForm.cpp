// A player in a monster's form: the form taken and left with the influence that carries it, and the cool times of
// the form's attacks.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterSkillFields.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerQuestFlow.h"
#include "GameSrv/protocol/MonsterFormProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/SkillUsePort.h"

namespace
{
// ReleaseChgMonster writes this as the base size. The size held before the form is not remembered.
constexpr float HUMAN_SIZE = 20.0f;
// The cool time shown for an attack the form does not have.
constexpr std::uint32_t NO_SUCH_ATTACK = UINT32_MAX;

// Starting a cool time, testing it and showing what is left all read this clock. Without the skill
// port it stands at 0.
std::uint32_t SkillClock()
{
    const cSkillUsePort* skills = SKILLUSEPORT;
    return skills != nullptr ? skills->GameClock() : 0;
}

const sMonsterSkill* FormAttack(std::uint32_t monster, std::uint32_t attackType)
{
    const cSkillScript* script = SKILLSCRIPT;
    return script != nullptr ? script->GetSkill(monster, attackType) : nullptr;
}
} // namespace

void cPlayerMonsterForm::SetChgMonsterIdx(std::uint32_t influenceUnique, std::uint32_t monster)
{
    const cMonsterTable* table = MONSTERTABLE;
    const cMonsterScript* script = table != nullptr ? table->GetMonsterScript(monster) : nullptr;
    // Returning here leaves the form, the influence and the cool times as they were.
    if (script == nullptr)
    {
        cServerLog::WriteLog("cPlayer::SetChgMonsterIdx[%d] pMScript == NULL", monster);
        return;
    }
    // The base size is multiplied by the scale, so a scale of 0 or less would give a size of 0 or
    // less. The log cuts the scale to a whole number: -0.5 is written as 0.
    if (script->mScale <= 0.0f)
    {
        cServerLog::WriteLog("cPlayer::SetChgMonsterIdx MonsterScale ERROR - %d", static_cast<int>(script->mScale));
        return;
    }
    mPlayer.Vitals().SetBaseSize(script->mSize * script->mScale);
    // The times are kept by attack type and not by monster, so without the reset a new form would
    // inherit the waits of the previous one.
    mFormTimes.Reset();
    mFormInfluence = influenceUnique;
    mPlayer.mExr.chgMonsterIdx = monster;
    mPlayer.Combat().MarkStatusRecalc();
    const MsgPlayerMonsterForm message{{NM_PLAYER, NM_PLAYER_MONSTER_FORM}, mPlayer.GetObjectId(), monster};
    mPlayer.SendAround(&message, sizeof(message));
    // The event quests of a form may be offered now.
    cQuestFlow(mPlayer).SendEventQuestList(QUEST_TRIGGER_TRANSFORM);
}

// Monster 0 means no form, both in the message and in the checks of UpdateCoolTime and
// SendMonsterAttackCoolTime. The cool times are left alone, since taking the next form resets
// them.
void cPlayerMonsterForm::ReleaseChgMonster()
{
    mPlayer.Vitals().SetBaseSize(HUMAN_SIZE);
    mFormInfluence = 0;
    mPlayer.mExr.chgMonsterIdx = 0;
    mPlayer.Combat().MarkStatusRecalc();
    const MsgPlayerMonsterForm message{{NM_PLAYER, NM_PLAYER_MONSTER_FORM}, mPlayer.GetObjectId(), 0};
    mPlayer.SendAround(&message, sizeof(message));
}

void cPlayerMonsterForm::UpdateCoolTime(std::uint32_t attackType)
{
    if (attackType >= cMonsterFormTimes::ATTACKS)
    {
        cServerLog::WriteLog("cPlayer::UpdateCoolTime type[%d][%d] >= eMONSTERATTACK_MAX", mPlayer.GetObjectId(),
                             attackType);
        return;
    }
    const std::uint32_t monster = mPlayer.mExr.chgMonsterIdx;
    if (monster == 0)
    {
        cServerLog::WriteLog("cPlayer::UpdateCoolTime mPlayerExrInfo.mChgMonsterIdx[%d][%d] != 0",
                             mPlayer.GetObjectId(), attackType);
        return;
    }
    const sMonsterSkill* attack = FormAttack(monster, attackType);
    if (attack == nullptr)
    {
        cServerLog::WriteLog("cPlayer::UpdateCoolTime pScript[%d][%d,%d] == NULL", mPlayer.GetObjectId(), monster,
                             attackType);
        return;
    }
    mFormTimes.Start(attackType, MonsterSkillCoolTime(*attack), mPlayer.Vitals().GetAttackSpeed(), SkillClock());
}

// Only the times are looked at; whether the player has a form, or the form has this attack, is not
// part of the answer.
bool cPlayerMonsterForm::IsMonsterAttackReady(std::uint32_t attackType) const
{
    return mFormTimes.IsReady(attackType, SkillClock());
}

void cPlayer::SendMonsterAttackCoolTime()
{
    const std::uint32_t monster = mExr.chgMonsterIdx;
    if (monster == 0)
        return;
    // One reading of the clock serves the whole message, so the remaining times agree with each
    // other.
    const std::uint32_t now = SkillClock();
    MsgMonsterFormCoolTimes message{{NM_SKILL, NM_SKILL_FORM_COOL_TIMES}, {}};
    // Attack types 0 and 1 are not sent: type 2 fills left[0], type 3 fills left[1] and so on.
    for (std::uint32_t attack = 2; attack < cMonsterFormTimes::ATTACKS; ++attack)
        message.left[attack - 2] =
            FormAttack(monster, attack) != nullptr ? mMonsterForm.Times().Left(attack, now) : NO_SUCH_ATTACK;
    SendSelf(&message, sizeof(message));
}
