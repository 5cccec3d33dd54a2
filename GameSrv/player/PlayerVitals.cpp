// HP and MP: the operations through which skills, regeneration and items change them, their notices, the kept
// values of a server move, regeneration, the object size and the nine surround places.
#include <algorithm>
#include <cstring>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerRules.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "common/NumberParse.h"

namespace
{
// The damage table's constant for the seated regeneration factor.
constexpr std::uint32_t SEATED_REGEN_CONSTANT = 10;
constexpr std::uint32_t REGEN_FIRST_MS = 10'000;
// The order in which a monster without a place is given one.
constexpr std::uint8_t SURROUND_ORDER[SURROUND_PLACES] = {4, 0, 2, 8, 6, 1, 5, 7, 3};
// The place straight at the character. It also heads SURROUND_ORDER, but GetSurroundSlot hands it
// out before it reaches that loop.
constexpr std::uint8_t SURROUND_FRONT = 4;
} // namespace

// Loading HP 500 under a maximum of 300 makes both 500. SetMaxHP stores its value without this
// care, so a lower maximum set afterwards can end up below the HP.
void cPlayerVitals::SetHP(std::uint32_t hp)
{
    mExr.hp = hp;
    mExr.maxHp = std::max(std::uint32_t{mExr.maxHp}, hp);
}

void cPlayerVitals::SetMP(std::uint32_t mp)
{
    mExr.mp = mp;
    mExr.maxMp = std::max(std::uint32_t{mExr.maxMp}, mp);
}

// With 100 HP, a use of 30 leaves 70, and a use of 100 leaves 1. A use of 150 is logged and also
// leaves 1; it is caught first because the unsigned subtraction would wrap to a huge value.
void cPlayer::HPUse(std::uint32_t amount, std::uint8_t send)
{
    if (amount > mExr.hp)
    {
        cServerLog::WriteLog("cPlayer::HPUse [%d,%d,%d]", GetObjectId(), amount, mExr.hp);
        mExr.hp = 1;
    }
    else
        // A use never kills: at least 1 is left.
        mExr.hp = std::max<std::uint32_t>(mExr.hp - amount, 1);
    if (send == 1)
        Vitals().SendHP();
}

// Unlike HP, MP may be used down to 0. The amount is capped at the MP left, so the unsigned value
// cannot wrap.
void cPlayer::MPUse(std::uint32_t amount, std::uint8_t send)
{
    mExr.mp -= std::min(amount, std::uint32_t{mExr.mp});
    if (send == 1)
        Vitals().SendMP();
}

// A dead or already full character takes nothing, and then no threat is reported and no notice
// goes out. That early return also keeps the subtraction of HP from the maximum from wrapping.
void cPlayer::HPAdd(std::uint32_t amount, std::uint32_t send, std::uint32_t sourceType, std::uint32_t sourceId,
                    std::uint32_t, std::uint32_t threat)
{
    if (GetStateDie() || mExr.hp >= mExr.maxHp)
        return;
    // Only the part that fits counts: at 950 of 1000 HP a heal of 200 applies 50, and the threat
    // reported below is 50 as well.
    const std::uint32_t applied = std::min(amount, mExr.maxHp - mExr.hp);
    mExr.hp += applied;
    if (threat != 0)
        mThreats.ReportHealToEngaged(ObjectKey{static_cast<std::uint8_t>(sourceType), sourceId}, applied);
    if (IsPlayerType(static_cast<std::uint8_t>(sourceType)) && threat == 2)
        mAttack.FieldPvPHealed(ObjectKey{static_cast<std::uint8_t>(sourceType), sourceId});
    if (send == 1)
        Vitals().SendHP();
}

// The influence check runs while the MP is still whole, before the loss is taken. The loss stops
// at 0, and the influence removal and field-PvP report follow even when no MP was left to take.
void cPlayer::MPDamage(std::uint32_t sourceType, std::uint32_t sourceId, std::uint32_t amount, std::uint32_t send)
{
    if (cInfluencePort* skills = INFLUENCEPORT)
        skills->CheckActInfluence(3, this, nullptr);
    mExr.mp -= std::min(amount, std::uint32_t{mExr.mp});
    Influences().DeleteDieInfluences(2);
    if (IsPlayerType(static_cast<std::uint8_t>(sourceType)))
        Attack().FieldPvPDamage(ObjectKey{static_cast<std::uint8_t>(sourceType), sourceId});
    if (send == 1)
        Vitals().SendMP();
}

void cPlayer::MPAdd(std::uint32_t amount, std::uint32_t send)
{
    if (GetStateDie() || mExr.mp >= mExr.maxMp)
        return;
    mExr.mp += std::min(amount, mExr.maxMp - mExr.mp);
    if (send == 1)
        Vitals().SendMP();
}

// Works only when both values were kept; a 0 in either one skips the whole restore. Both are
// cleared at the end, so a second call does nothing.
void cPlayerVitals::RestoreHPMP()
{
    if (mKeptHp == 0 || mKeptMp == 0)
        return;
    // The maxima go first because HPAdd and MPAdd stop at them: with 1200 kept and a maximum of
    // 1000, the restore would otherwise end at 1000.
    RaiseMaximaToKept();
    if (mExr.hp < mKeptHp)
        mPlayer.HPAdd(mKeptHp - mExr.hp, 1, mPlayer.GetObjectType(), mPlayer.GetObjectId(), 0, 0);
    if (mExr.mp < mKeptMp)
        mPlayer.MPAdd(mKeptMp - mExr.mp, 1);
    mKeptHp = mKeptMp = 0;
}

void cPlayerVitals::RaiseMaximaToKept()
{
    mExr.maxHp = std::max(std::uint32_t{mExr.maxHp}, mKeptHp);
    mExr.maxMp = std::max(std::uint32_t{mExr.maxMp}, mKeptMp);
}

void cPlayerVitals::EnterWorld(std::uint32_t now)
{
    mNextRegen = now + REGEN_FIRST_MS;
}

void cPlayerVitals::SetRegeneration(float hp, float mp)
{
    mRegenHp = hp;
    mRegenMp = mp;
}

void cPlayerVitals::RegenHPMP()
{
    if (!mPlayer.mGameIn || mPlayer.GetStateDie())
        return;
    if (mExr.maxHp == 0)
    {
        cServerLog::WriteLog("0 divide 9");
        return;
    }
    const std::uint32_t now = PlayerNow();
    // The signed difference keeps the comparison right when the 32-bit game time wraps: a due time
    // of 0xFFFFFFFB and a now of 5 differ by 10, so the step is due.
    if (static_cast<std::int32_t>(now - mNextRegen) < 0)
        return;
    float factor = 1.0f;
    if (mExr.state == ePLAYER_STATE_SITDOWN)
    {
        // The next step is counted from the last due time, not from now, so late frames do not
        // stretch the interval. After a long gap each call makes up one step until the due time is
        // ahead again.
        mNextRegen += REGEN_SEATED_MS;
        const cStatusTable* status = STATUSTABLE;
        factor = status != nullptr ? status->GetDamageCalc(SEATED_REGEN_CONSTANT) : 1.0f;
    }
    else
        mNextRegen += REGEN_STANDING_MS;
    const float hpGain = mRegenHp * factor;
    const float mpGain = mRegenMp * factor;
    // Negative gains are raised to 0 before the cast, since a negative number would become a huge
    // unsigned heal.
    const auto hp = static_cast<std::uint32_t>(std::max(FloatToInt(hpGain), 0));
    const auto mp = static_cast<std::uint32_t>(std::max(FloatToInt(mpGain), 0));
    if (hp != 0)
        mPlayer.HPAdd(hp, 1, mPlayer.GetObjectType(), mPlayer.GetObjectId(), 0, 0);
    if (mp != 0)
        mPlayer.MPAdd(mp, 1);
}

void cPlayerVitals::SendHP()
{
    const MsgPlayerHP message{{NM_PLAYER, NM_PLAYER_HP}, mPlayer.GetObjectId(), mExr.hp, mExr.maxHp,
                              static_cast<std::uint8_t>(mPlayer.GetStateDie() ? 1 : 0)};
    mPlayer.SendAround(&message, sizeof(message));
}

void cPlayerVitals::SendMP()
{
    const MsgPlayerMP message{{NM_PLAYER, NM_PLAYER_MP}, mPlayer.GetObjectId(), mExr.mp, mExr.maxMp};
    mPlayer.SendAround(&message, sizeof(message));
}

void cPlayerVitals::SendMaxHP()
{
    const MsgPlayerWordPair message{{NM_PLAYER, NM_PLAYER_MAXHP}, mPlayer.GetObjectId(), mExr.maxHp};
    mPlayer.SendAround(&message, sizeof(message));
}

void cPlayerVitals::SendMaxMP()
{
    const MsgPlayerWordPair message{{NM_PLAYER, NM_PLAYER_MAXMP}, mPlayer.GetObjectId(), mExr.maxMp};
    mPlayer.SendAround(&message, sizeof(message));
}

void cPlayerVitals::SendObjectSize()
{
    const MsgPlayerSize message{{NM_PLAYER, NM_PLAYER_OBJECT_SIZE}, mPlayer.GetObjectId(), mExr.sizePer};
    mPlayer.SendAround(&message, sizeof(message));
}

void cPlayerVitals::SendMoveSpeed()
{
    const MsgPlayerWordPair message{{NM_PLAYER, NM_PLAYER_MOVE_SPEED}, mPlayer.GetObjectId(), mPlayer.GetMoveSpeed()};
    mPlayer.SendAround(&message, sizeof(message));
}

void cPlayerVitals::SendAttackSpeed()
{
    MsgPlayerWordPair message{{NM_PLAYER, NM_PLAYER_ATTACK_SPEED}, mPlayer.GetObjectId(), 0};
    // The message value is a whole-number field, so the float's bits are copied unchanged: 1.0
    // travels as 0x3F800000. An ordinary conversion would lose the fraction.
    std::memcpy(&message.value, &mAttackSpeed, sizeof(message.value));
    mPlayer.SendAround(&message, sizeof(message));
}

// A percent of 50 on a base size of 20 gives sizePer 150 and radius 30. At -100 sizePer is 0 and
// the computed radius 0, which is replaced by 1.0. The clamp comes first because a lower percent
// would wrap in the unsigned sizePer.
void cPlayerVitals::GetFixedObjectSize(std::int16_t percent)
{
    if (percent < -100)
    {
        cServerLog::WriteLog("cPlayer::GetFixedObjectSize() sizePer < -100");
        percent = -100;
    }
    mExr.sizePer = static_cast<std::uint16_t>(percent + 100);
    mObjectRadius = static_cast<float>(percent + 100) / 100.0f * mExr.baseSize;
    if (mObjectRadius <= 0.0f)
    {
        cServerLog::WriteLog("cPlayer::GetFixedObjectSize() <= 0");
        mObjectRadius = 1.0f;
    }
}

// Called with the place a monster holds now, or SURROUND_NONE, and returns the place it holds from
// then on. The caller must keep the result and hand it back through ReleaseSurroundSlot, because
// the array records only that a place is taken, not by whom.
std::uint8_t cPlayerVitals::GetSurroundSlot(std::uint8_t current)
{
    if (current == SURROUND_FRONT)
        return SURROUND_FRONT;
    // A free front place is filled at once, even by a monster that already has another: one
    // holding 2 frees 2 and moves to 4.
    if (mSurround[SURROUND_FRONT] == 0)
    {
        if (current < SURROUND_PLACES)
            mSurround[current] = 0;
        mSurround[SURROUND_FRONT] = 1;
        return SURROUND_FRONT;
    }
    if (current < SURROUND_PLACES)
        return current;
    // The front is taken by now, so the first place really tried is 0, then 2, 8 and 6. With all
    // nine taken the answer is SURROUND_NONE.
    for (std::uint8_t place : SURROUND_ORDER)
        if (mSurround[place] == 0)
        {
            mSurround[place] = 1;
            return place;
        }
    return SURROUND_NONE;
}

void cPlayerVitals::ReleaseSurroundSlot(std::uint8_t place)
{
    // The bound lets a monster without a place release SURROUND_NONE, which is 9 and one past the
    // array, with no effect.
    if (place < SURROUND_PLACES)
        mSurround[place] = 0;
}

void cPlayerVitals::ReleaseSurroundSlots()
{
    std::memset(mSurround, 0, sizeof(mSurround));
}

void cPlayer::SendAround(const void* payload, std::size_t length)
{
    SendToPlayersAround(*this, false, payload, length);
}

void cPlayer::SendSelf(const void* payload, std::size_t length) const
{
    SendToPlayer(*this, payload, length);
}
