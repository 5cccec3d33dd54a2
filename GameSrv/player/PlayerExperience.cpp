// A character's progression: experience alone and as a party share, levels against the experience table with
// their rises, save and mails, the loss at revivals, the job, skill points and force points.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/data/LevelScript.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/db/ExperienceRecords.h"
#include "GameSrv/player/EventPostsInFlight.h"
#include "GameSrv/player/LevelUpMail.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerRules.h"
#include "GameSrv/player/SkillLearnPort.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/GuildPort.h"
#include "GameSrv/world/PartyPort.h"
#include "common/NumberParse.h"

namespace
{
// Compared with greater-than in GainExp, so the early save starts at level 16.
constexpr std::uint8_t EARLY_SAVE_LEVEL = 15;
constexpr std::uint32_t FORCE_POINT_CAP = 0xFFFFFFFE;
constexpr std::uint8_t LOG_CHARACTER_CHANGE = 2;

// The share of a level's requirement past which the experience since the last save brings the save forward.
float EarlySaveShare(std::uint8_t level)
{
    // Upper bounds are exclusive: level 20 already takes 0.15. At level 22 with a requirement of
    // 1,000,000, the save comes forward once more than 150,000 has gathered since the last one.
    if (level < 20)
        return 0.2f;
    if (level < 25)
        return 0.15f;
    if (level < 30)
        return 0.1f;
    if (level < 35)
        return 0.05f;
    return 0.02f;
}

// A bonus-raised amount; `flat` counts once per gain.
std::uint32_t WithBonus(std::uint32_t amount, float percent, float flat)
{
    // The percentage comes on top of the amount: 1,000 with 10 percent and a flat 5 gives 100 +
    // 1,000 + 5 = 1,105. The sum runs in single precision, so amounts above 16,777,216 can lose
    // their last units.
    const float value = static_cast<float>(amount) * percent / 100.0f + static_cast<float>(amount) + flat;
    return static_cast<std::uint32_t>(FloatToInt(value));
}

std::uint16_t Rounded(float value)
{
    return static_cast<std::uint16_t>(FloatToInt(value));
}
} // namespace

// Null means that no such level can be used: no table is loaded, the level is past 255, or the
// table has no record. GainExp relies on this to recognise the last level.
const LevelRecord* cPlayerExperience::ExpRecord(std::uint32_t level)
{
    const LevelScript* table = LEVELSCRIPT;
    return table != nullptr && level <= 0xFF ? table->GetExp(level) : nullptr;
}

// Books one gain. The raw amount feeds only the early-save counter, while the gained amount moves
// the experience. The flag starts as dropped and is cleared at the very end, so each early return
// tells the caller to send no reply and give the guild nothing.
void cPlayerExperience::GainExp(std::uint32_t raw, std::uint32_t gained, bool postMail, std::uint32_t jobChange, bool& dropped)
{
    dropped = true;
    const std::uint8_t level = mCharacter.level;
    const LevelRecord* record = ExpRecord(level);
    if (record == nullptr)
        return;
    mPlayer.mSave.AddExpSinceSave(raw);
    if (level > EARLY_SAVE_LEVEL &&
        mPlayer.mSave.GetExpSinceSave() > static_cast<std::uint32_t>(static_cast<float>(record->mExp) * EarlySaveShare(level)))
        mPlayer.mSave.SaveSoon();
    // With a next level in the table, the gain may carry over into it. At the last level,
    // experience stops one short of the requirement (999 of 1,000), and a requirement of 0 gives 0
    // instead of wrapping below zero.
    if (ExpRecord(level + 1u) != nullptr)
    {
        // Summed in 64 bits, because two 32-bit values can exceed 32 bits.
        std::uint64_t total = std::uint64_t{mProgress.exp} + gained;
        std::uint32_t levels = 0;
        std::uint64_t requirement = record->mExp;
        // Each pass pays for one level. With 800 held, 2,000 gained and requirements of 1,000 and
        // then 1,500, the total goes 2,800, 1,800, 300: two levels with 300 left, if the next
        // requirement is above 300. Level and experience are not written until the loop has
        // finished.
        while (total >= requirement)
        {
            total -= requirement;
            ++levels;
            const LevelRecord* next = ExpRecord(level + levels);
            if (next == nullptr)
            {
                cServerLog::WriteLog("cPlayer::AddExp pExpTable == NULL [%d,%d,%d]", mPlayer.GetObjectId(), level, levels);
                return;
            }
            requirement = next->mExp;
        }
        if (levels > 0)
        {
            // LevelUp stores the remaining experience and posts the mail itself. It refuses a
            // level above the table's maximum, and then the whole gain counts as dropped.
            if (!LevelUp(static_cast<std::uint8_t>(levels), static_cast<std::uint32_t>(total), false, jobChange))
                return;
        }
        else
        {
            mProgress.exp = static_cast<std::uint32_t>(total);
            if (postMail)
                EventPostLevelUp(false, jobChange);
        }
    }
    else if (std::uint64_t{mProgress.exp} + gained >= record->mExp)
        mProgress.exp = record->mExp > 0 ? record->mExp - 1 : 0;
    else
        mProgress.exp += gained;
    dropped = false;
}

// A single gain. The item reply flag does two things: it selects the other reply protocol and
// keeps the gain from the guild, even when guild sharing was asked for.
void cPlayerExperience::AddExp(std::uint32_t amount, bool withBonus, bool itemReply, bool guildShare, std::uint32_t jobChange)
{
    if (amount == 0)
        return;
    const std::uint32_t gained = withBonus ? WithBonus(amount, mExpBonusPercent, mExpBonusAmount) : amount;
    bool dropped = false;
    GainExp(amount, gained, true, jobChange, dropped);
    if (dropped)
        return;
    // The experience sent is the value after any level rise, so it can be lower than the gain
    // beside it.
    const MsgExpGain reply{{NM_PLAYER, itemReply ? NM_PLAYER_EXP_ITEM : NM_PLAYER_EXP}, gained, mProgress.exp};
    mPlayer.SendSelf(&reply, sizeof(reply));
    if (itemReply || !guildShare || mPlayer.mExr.guildIdx == 0)
        return;
    if (cGuildPort* guilds = GUILDPORT)
        guilds->UpdateGuildExp(mPlayer.mExr.guildIdx, gained, 0.0f);
}

// With the bonus, the gain is built from the own share and the party bonus, and the total serves
// only the zero test and the early-save counter. Without it, the total itself is gained. No mail
// is posted here unless a level rises.
void cPlayerExperience::AddPartyExp(std::uint32_t total, bool withBonus, bool itemReply, std::uint32_t ownShare,
                          std::uint32_t partyBonus, std::uint32_t guildValue)
{
    if (total == 0)
        return;
    std::uint32_t bonusPart = 0;
    std::uint32_t gained = total;
    if (withBonus)
    {
        // The flat amount is left out here so that it counts once. With 10 percent and a flat 5, a
        // party bonus of 200 gives 220 and an own share of 1,000 gives 1,105, together 1,325.
        bonusPart = WithBonus(partyBonus, mExpBonusPercent, 0.0f);
        gained = WithBonus(ownShare, mExpBonusPercent, mExpBonusAmount) + bonusPart;
    }
    bool dropped = false;
    GainExp(total, gained, false, 0, dropped);
    if (dropped)
        return;
    if (itemReply)
    {
        const MsgExpGain reply{{NM_PLAYER, NM_PLAYER_EXP_ITEM}, gained, mProgress.exp};
        mPlayer.SendSelf(&reply, sizeof(reply));
        return;
    }
    if (withBonus && bonusPart != 0)
    {
        const MsgPartyExpGain reply{{NM_PLAYER, NM_PLAYER_PARTY_EXP}, gained, bonusPart, mProgress.exp};
        mPlayer.SendSelf(&reply, sizeof(reply));
    }
    else
    {
        const MsgExpGain reply{{NM_PLAYER, NM_PLAYER_EXP}, gained, mProgress.exp};
        mPlayer.SendSelf(&reply, sizeof(reply));
    }
    if (mPlayer.mExr.guildIdx != 0)
        if (cGuildPort* guilds = GUILDPORT)
            guilds->UpdateGuildExp(mPlayer.mExr.guildIdx, gained, static_cast<float>(guildValue));
}

// False leaves the character untouched, as the table and the maximum are checked before anything
// is written. The new experience replaces the old rather than adding to it.
bool cPlayerExperience::LevelUp(std::uint8_t levels, std::uint32_t newExp, bool byCommand, std::uint32_t jobChange)
{
    const LevelScript* table = LEVELSCRIPT;
    const std::uint32_t newLevel = std::uint32_t{mCharacter.level} + levels;
    if (table == nullptr || newLevel > table->mMaxLevel)
        return false;
    // The base attributes must be read before the level changes, because the rises sent below are
    // the difference to these values.
    float kept[5];
    for (std::size_t i = 0; i < 5; ++i)
        kept[i] = mPlayer.Combat().Status().BaseStat(i);
    mCharacter.level = static_cast<std::uint8_t>(newLevel);
    mProgress.exp = newExp;
    // Recalculated before the refill, so that HP and MP are raised by the maxima of the new level
    // and the messages below carry the new values.
    mPlayer.Combat().CalcAbility();
    mPlayer.Combat().CalcPlayerStatusAll();
    if (mPlayer.mSave.IsSavePending())
        mPlayer.mSave.SaveSoon();
    else
        mPlayer.mSave.CharacterUpdate(0, byCommand ? eUPDATE_CHEAT_LEVELUP : eUPDATE_LEVELUP);
    mPlayer.HPAdd(mPlayer.GetMaxHP(), 0, 0, 0, 0, 0);
    mPlayer.MPAdd(mPlayer.GetMaxMP(), 0);
    // The rises of the primary attributes 3, 2, 4, 1 and 5, each cut to 8 bits.
    std::uint16_t rises[5];
    // Zero-based indices of the attributes in message order. Both values are made whole before the
    // subtraction, so the rises of successive levels add up to the whole difference.
    const std::size_t order[5] = {2, 1, 3, 0, 4};
    for (std::size_t i = 0; i < 5; ++i)
        rises[i] = static_cast<std::uint8_t>(Rounded(mPlayer.Combat().Status().BaseStat(order[i])) - Rounded(kept[order[i]]));
    MsgLevelUp up{{NM_PLAYER, NM_PLAYER_LEVELUP}, mCharacter.level, mProgress.exp, {}, mPlayer.mExr.hp, mPlayer.mExr.maxHp,
                  mPlayer.mExr.mp, mPlayer.mExr.maxMp};
    std::memcpy(up.rises, rises, sizeof(rises));
    mPlayer.SendSelf(&up, sizeof(up));
    const MsgLevelUpNotice notice{{NM_PLAYER, NM_PLAYER_LEVELUP_NOTICE}, mPlayer.GetObjectId(), mCharacter.level, mPlayer.mExr.hp,
                                  mPlayer.mExr.maxHp, mPlayer.mExr.mp, mPlayer.mExr.maxMp};
    mPlayer.SendAroundExcept(&notice, sizeof(notice));
    EventPostLevelUp(true, jobChange);
    return true;
}

// Returns what was really taken. Experience stops at 0 and the level is never lowered.
std::uint32_t cPlayerExperience::ExpDown(float minPercent, float maxPercent)
{
    if (mCharacter.level < LOSS_LEVEL)
        return 0;
    const LevelRecord* record = ExpRecord(mCharacter.level);
    if (record == nullptr)
    {
        cServerLog::WriteLog("cPlayer::ExpDown pExpTable[%d][%f,%f][%d] == NULL", mPlayer.GetObjectId(),
                               static_cast<double>(minPercent), static_cast<double>(maxPercent), mCharacter.level);
        return 0;
    }
    cRandomTable* random = RANDOMTABLE;
    const double draw = random != nullptr ? random->Next() : 0.0;
    // The span is in hundredths of a percent: 1 to 4 percent gives 300, and a draw of 0.25 gives
    // 250,000 % 300 = 100, one percent above the minimum. The remainder stays below the span, so
    // the maximum itself is not reached. An empty or negative span, or a missing random table,
    // leaves the minimum.
    const float spanFloat = maxPercent * 100.0f - minPercent * 100.0f;
    const auto span = spanFloat > 0.0f ? static_cast<std::uint32_t>(spanFloat) : 0u;
    const std::uint32_t n = span != 0 ? static_cast<std::uint32_t>(draw * 1'000'000.0) % span : 0;
    // The single-precision hundredth, widened: the products keep its error as the extended arithmetic gives it.
    const long double c = 0.01f;
    const long double requirement = record->mExp;
    // Both parts are truncated separately. For a requirement of 10,000, a minimum of 1 percent and
    // n = 100, each part comes just under 100 and becomes 99, so the loss is 198. Merging the sums
    // or using an exact hundredth would change results.
    const auto loss = static_cast<std::uint32_t>(static_cast<std::uint64_t>(minPercent * requirement * c) +
                                                 static_cast<std::uint64_t>(n * c * requirement * c));
    if (mProgress.exp >= loss)
    {
        mProgress.exp -= loss;
        return loss;
    }
    const std::uint32_t had = mProgress.exp;
    mProgress.exp = 0;
    return had;
}

// The skills array must hold count entries and is not read when count is 0. The player gets the
// reply before the skills are added, then the party and those around him are told.
void cPlayerExperience::SetJob(std::uint32_t job, const std::uint32_t* skills, std::uint8_t count)
{
    mCharacter.job = job;
    mPlayer.States().SetJobStatusBase();
    // The skill numbers follow directly behind the fixed head, so the message length varies with
    // count.
    std::vector<char> reply(sizeof(MsgJobChange) + count * sizeof(std::uint32_t));
    const MsgJobChange head{{NM_PLAYER, NM_PLAYER_JOB}, static_cast<std::uint16_t>(job), count};
    std::memcpy(reply.data(), &head, sizeof(head));
    if (count != 0)
        std::memcpy(reply.data() + sizeof(head), skills, count * sizeof(std::uint32_t));
    mPlayer.SendSelf(reply.data(), reply.size());
    cSkillLearnPort* manager = SKILLLEARNPORT;
    for (std::uint8_t i = 0; i < count && manager != nullptr; ++i)
    {
        // A refused skill is logged and the remaining ones are still tried.
        const eSkillLearnCode code = manager->AddPlayerHaveSkill(mPlayer.GetObjectId(), skills[i], 0, 0);
        if (code != eSkillLearnCode::DONE)
            cServerLog::WriteLog("cPlayer::SetJob AddPlayerHaveSkill[%d][%d,%d][%d] == false", mPlayer.GetObjectId(),
                                   skills[i], 0, static_cast<int>(code));
    }
    if (cPartyPort* parties = PARTYPORT)
        parties->SendJobChange(mPlayer.GetCharacterIdx(), static_cast<std::uint16_t>(job));
    const MsgJobNotice notice{{NM_PLAYER, NM_PLAYER_JOB_NOTICE}, mPlayer.GetObjectId(), static_cast<std::uint16_t>(job)};
    mPlayer.SendAroundExcept(&notice, sizeof(notice));
}

// Used both for a level rise and for a gain without one. When the fill step returns 0, nothing is
// posted.
void cPlayerExperience::EventPostLevelUp(bool levelUp, std::uint32_t jobChange)
{
    sEventLevelUpPostRecord record{};
    record.characterIdx = static_cast<std::int32_t>(mPlayer.GetObjectId());
    std::memcpy(record.name, mCharacter.name, sizeof(record.name));
    record.name[CHARACTER_NAME_UNITS - 1] = 0;
    record.level = static_cast<std::int8_t>(mCharacter.level);
    record.job = static_cast<std::int32_t>(mCharacter.job);
    if (FillLevelUpMail(record, levelUp, jobChange) == 0)
        return;
    PostLevelUpMail(mPlayer, record);
}

// All or nothing: both counters are tested before either is written. With a total of 65,000, a
// grant of 600 is refused even if few points are unspent, since 65,600 does not fit 16 bits.
bool cPlayerExperience::SkillPointPlus(std::uint16_t points)
{
    constexpr std::uint32_t most = std::numeric_limits<std::uint16_t>::max();
    if (std::uint32_t{mProgress.skillPoints} + points > most ||
        std::uint32_t{mProgress.totalSkillPoints} + points > most)
        return false;
    mProgress.totalSkillPoints = static_cast<std::uint16_t>(mProgress.totalSkillPoints + points);
    mProgress.skillPoints = static_cast<std::uint16_t>(mProgress.skillPoints + points);
    mPlayer.Character().WriteCharacterLog(LOG_CHARACTER_CHANGE, "Skill - PointPlus");
    SendSkillPoint();
    const MsgSkillPointPlus granted{{NM_PLAYER, NM_PLAYER_SKILL_POINT_PLUS}, points};
    mPlayer.SendSelf(&granted, sizeof(granted));
    return true;
}

std::uint32_t cPlayerExperience::AddForcePoint(std::uint32_t points, bool notify)
{
    // Added in 64 bits and then capped, so a large grant stops at the cap instead of wrapping to a
    // small value.
    mProgress.forcePoints = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{mProgress.forcePoints} + points, FORCE_POINT_CAP));
    if (notify)
    {
        const MsgPlayerWord message{{NM_PLAYER, NM_PLAYER_FORCE_POINT}, mProgress.forcePoints};
        mPlayer.SendSelf(&message, sizeof(message));
    }
    return mProgress.forcePoints;
}

// True means only that the request was posted, not that it was stored. Without the services or a
// connection it returns false and the points in memory stay as they are.
bool cPlayerExperience::SaveForcePoint()
{
    sForcePointUpdateRecord record{};
    record.characterIdx = mPlayer.GetObjectId();
    record.forcePoints = mProgress.forcePoints;
    record.result = -1;
    cWorldServices* game = WorldServices();
    PerSocketContext* connection = game != nullptr ? game->MemberConnection(mPlayer.mMemberIdx) : nullptr;
    return connection != nullptr && game->PostRequest<SQL_GAME_PROCESS_FORCEPOINT_UPDATE>(connection, record);
}
