// The monster's hit points and mana: damage taken (family alarm, death, the escape it may set off, the HP notice
// to those around), spending and healing.
#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// The share of the maximum in percent; the maximum is known not to be 0.
std::uint32_t Percent(std::uint32_t value, std::uint32_t maximum)
{
    // Widened to 64 bits because value * 100 passes 32 bits from about 42.9 million up. The result
    // rounds down: 509 of 1,000 gives 50.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) * 100 / maximum);
}

// Escape rule 1 flees when the hit takes the monster below 50 % from 51 % or more; rule 2 below 30 % from 31 %.
bool CrossesEscapeLine(std::uint8_t rule, std::uint32_t before, std::uint32_t after)
{
    // Both sides are whole percents: 51 to 49 crosses, 51 to 50 does not, and a hit that starts at
    // 50 no longer can.
    if (rule == 1)
        return before >= 51 && after < 50;
    if (rule == 2)
        return before >= 31 && after < 30;
    return false;
}
} // namespace

// Returns the hit points really taken, at most those left; died may be null.
std::uint32_t cMonster::HPDamage(ObjectKey attacker, std::uint32_t damage, std::uint8_t* died, std::uint8_t send,
                                 std::uint32_t deathKind)
{
    const cMonsterDraws draws(mRandom);
    std::uint8_t localDied = 0;
    std::uint8_t& dead = died != nullptr ? *died : localDied;
    const std::uint32_t maximum = GetMaxHP();
    if (maximum == 0)
    {
        cServerLog::WriteLog("0 divide 5");
        return 0;
    }
    // Must be read before the hit changes mHP, since the escape test compares the share before and
    // after.
    const std::uint32_t before = Percent(mHP, maximum);
    dead = 0;
    if (mTrial == 1)
        damage = 1;
    // A monster already dying reports dead with nothing taken, and the hit raises no alarm and
    // kills no second time.
    if (GetStateDie())
    {
        dead = 1;
        return 0;
    }
    if (mpRegenInfo != nullptr && mpRegenInfo->mFamilyIdx != 0)
        if (cAIManager* ai = AIMANAGER)
            ai->AlarmFamily(GetObjectId(), mpRegenInfo->mFamilyIdx, attacker);
    std::uint32_t taken = damage;
    // Damage equal to the remaining hit points kills: 100 against 100 takes the other branch,
    // where taken is capped at what was left.
    if (mHP > damage)
    {
        EndInfluencesBrokenByDamage(true);
        mHP -= damage;
    }
    else
    {
        taken = mHP;
        dead = 1;
        KilledBy(attacker, static_cast<std::uint8_t>(deathKind));
    }
    EndAttackerInfluences(attacker);
    mMovement.mCombatTimeout = MonsterNow() + (mpMonsterInfo != nullptr ? mpMonsterInfo->mCombatTime : 0);
    const std::uint8_t rule = mpMonsterInfo != nullptr ? mpMonsterInfo->mEscapeRule : 0;
    // Without monster info the rule is 0 and crosses no line, so the pointer is not read here. The
    // roll runs from 1 to 100: a chance of 30 flees on 30 of the 100 results.
    if (CrossesEscapeLine(rule, before, Percent(mHP, maximum)) &&
        mpMonsterInfo->mEscapeChance >= static_cast<std::uint32_t>(MonsterRand() % 100) + 1)
        EnterEscape();
    if (send == 1)
        SendHP();
    // A team's monster is a death match's stone.
    if (mPvPTeam < PVP_TEAM_NONE && taken != 0)
        if (cPVPManager* pvp = PVPMANAGER)
        {
            if (dead != 0)
                pvp->StoneDestroyed(*this, attacker.id);
            else
                pvp->StoneHurt(*this, mHP);
        }
    return taken;
}

void cMonster::HPUse(std::uint32_t amount, std::uint8_t send)
{
    // Spending cannot kill: a cost of 100 or more from 100 hit points leaves 1.
    if (mHP > amount)
        mHP -= amount;
    else
    {
        cServerLog::WriteLog("cMonster::HPUse [%d,%d,%d]", GetObjectId(), amount, mHP);
        mHP = 1;
    }
    if (send == 1)
        SendHP();
}

void cMonster::HPAdd(std::uint32_t amount, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t)
{
    // The 64-bit sum cannot wrap before it is capped at the maximum.
    mHP = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(mHP) + amount, GetMaxHP()));
    SendHP();
}

void cMonster::MPDamage(std::uint32_t attackerType, std::uint32_t attackerId, std::uint32_t amount,
                         std::uint32_t send)
{
    EndInfluencesBrokenByDamage(false);
    EndAttackerInfluences(ObjectKey{static_cast<std::uint8_t>(attackerType), attackerId});
    MPUse(amount, static_cast<std::uint8_t>(send));
}

void cMonster::MPUse(std::uint32_t amount, std::uint8_t send)
{
    // Stops at 0, as the unsigned subtraction would wrap: 30 from 20 leaves 0.
    mMP = mMP > amount ? mMP - amount : 0;
    if (send == 1)
        SendMP();
}

void cMonster::MPAdd(std::uint32_t amount, std::uint32_t)
{
    // Capped like HPAdd, but no notice is sent from here.
    mMP = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(mMP) + amount, GetMaxMP()));
}
