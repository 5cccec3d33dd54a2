/*
 * Adds skill experience to a character and turns it into SXP levels and skill points. AddSxp and
 * AddPartySxp first check that a gain is allowed, then let GainSxp work out the new total and,
 * when a requirement is met, hand over to SxpLevelUp. The work is done on a copy of the progress
 * that counts only once SetProgress stores it, so a refused gain leaves the character untouched.
 * The gain notice goes out last, after any level notices, and reads the SXP back from the stored
 * progress.
 */
#include "GameSrv/player/PlayerSkillExperience.h"

#include <algorithm>
#include <limits>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/LevelScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillExperienceProtocol.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
constexpr std::uint32_t SKILL_POINTS_PER_LEVEL = 2;

// Null stands for both a missing table and a level without a record; GainSxp uses it to recognise
// the top level.
const LevelRecord* SxpRecord(std::uint32_t level)
{
    const LevelScript* table = LEVELSCRIPT;
    return table != nullptr && level <= 0xFF ? table->GetSxp(level) : nullptr;
}

// The sum is made in 32 bits before it is cut: 65,534 + 4 gives 65,538 and is held at 65,535
// instead of wrapping to 2.
std::uint16_t SaturatedAdd(std::uint16_t points, std::uint32_t more)
{
    return static_cast<std::uint16_t>(
        std::min<std::uint32_t>(std::uint32_t{points} + more, std::numeric_limits<std::uint16_t>::max()));
}

// A skill reset is under way from the posting of its request until its result, or while the stop
// state says so; either blocks the gain. A zero amount is refused too, so it causes no notice.
bool CanGainSxp(const cPlayer& player, std::uint32_t amount)
{
    return amount != 0 && !player.Resets().IsResetPending(cPlayerResets::RESET_SKILL) &&
           player.States().GetStopState() != eSTOP_SKILL_RESET;
}

template <class Message>
void SendSelf(const cPlayer& player, const Message& message)
{
    SendToConnection(player.GetConnectionKey(), &message, sizeof(message));
}

// The levels the gain makes; false when it was dropped.
bool GainSxp(cPlayer& player, std::uint32_t gained)
{
    PlayerProgress progress = player.Character().GetProgress();
    const std::uint8_t level = progress.sxpLevel;
    const LevelRecord* record = SxpRecord(level);
    if (record == nullptr)
        return false;
    // Summed in 64 bits, since two large 32-bit values could wrap and lose the gain.
    std::uint64_t total = std::uint64_t{progress.sxp} + gained;
    // With a requirement of 1,000, 900 SXP and a gain of 300 end at 999, so the top level is never
    // completed. A requirement of 0 leaves 0.
    if (SxpRecord(level + 1u) == nullptr)
    {
        // The top level: the SXP stops one short of the requirement.
        progress.sxp = total < record->mExp ? static_cast<std::uint32_t>(total)
                                            : (record->mExp > 0 ? record->mExp - 1 : 0);
        player.Character().SetProgress(progress);
        return true;
    }
    std::uint32_t levels = 0;
    std::uint64_t requirement = record->mExp;
    // Each pass pays for one level. With requirements of 100, 150 and 200, 80 SXP plus a gain of
    // 200 makes 280: less 100 leaves 180, less 150 leaves 30, which is below 200. The result is
    // two levels and a rest of 30.
    while (total >= requirement)
    {
        total -= requirement;
        ++levels;
        const LevelRecord* next = SxpRecord(level + levels);
        if (next == nullptr)
        {
            cServerLog::WriteLog("cPlayer::AddSxp pSxpTable == NULL [%d,%d,%d]", player.GetCharacterIdx(), level,
                                   levels);
            return false;
        }
        requirement = next->mExp;
    }
    // SxpLevelUp reads the progress afresh and stores the rest itself, so the local copy is not
    // stored on this path.
    if (levels > 0)
        return SxpLevelUp(player, static_cast<std::uint8_t>(levels), static_cast<std::uint32_t>(total), false);
    progress.sxp = static_cast<std::uint32_t>(total);
    player.Character().SetProgress(progress);
    return true;
}
} // namespace

void AddSxp(cPlayer& player, std::uint32_t amount, bool)
{
    if (!CanGainSxp(player, amount) || !GainSxp(player, amount))
        return;
    SendSelf(player, MsgExpGain{{NM_PLAYER, NM_PLAYER_SXP}, amount, player.Character().GetProgress().sxp});
}

// The total already contains the own share, so only the total is added; ownShare merely goes into
// the notice.
void AddPartySxp(cPlayer& player, std::uint32_t total, bool withBonus, std::uint32_t ownShare, std::uint32_t)
{
    if (!CanGainSxp(player, total) || !GainSxp(player, total))
        return;
    const std::uint32_t sxp = player.Character().GetProgress().sxp;
    if (withBonus && ownShare != 0)
        SendSelf(player, MsgPartyExpGain{{NM_PLAYER, NM_PLAYER_PARTY_SXP}, total, ownShare, sxp});
    else
        SendSelf(player, MsgExpGain{{NM_PLAYER, NM_PLAYER_SXP}, total, sxp});
}

bool SxpLevelUp(cPlayer& player, std::uint8_t levels, std::uint32_t rest, bool byCommand)
{
    const LevelScript* table = LEVELSCRIPT;
    PlayerProgress progress = player.Character().GetProgress();
    // Added in 32 bits so that the limit test sees the true sum: 250 + 10 is compared as 260, not
    // as a wrapped 4.
    const std::uint32_t newLevel = std::uint32_t{progress.sxpLevel} + levels;
    if (table == nullptr || newLevel > table->mMaxSxpLevel)
        return false;
    progress.sxpLevel = static_cast<std::uint8_t>(newLevel);
    // The counters are 16 bits wide: they stop at their top rather than wrap.
    progress.skillPoints = SaturatedAdd(progress.skillPoints, SKILL_POINTS_PER_LEVEL * levels);
    progress.totalSkillPoints = SaturatedAdd(progress.totalSkillPoints, SKILL_POINTS_PER_LEVEL * levels);
    progress.sxp = rest;
    // Stored before the save is requested, so that the record built for it holds the new level and
    // points.
    player.Character().SetProgress(progress);
    // The record of a save in flight was built before the level rose: the next frame's save stores it.
    if (player.Save().IsSavePending())
        player.Save().SaveSoon();
    else
        player.Save().CharacterUpdate(0, byCommand ? eUPDATE_CHEAT_SKILLUP : eUPDATE_SKILLUP);
    SendSelf(player, MsgSxpLevelUp{{NM_PLAYER, NM_PLAYER_SXP_LEVELUP}, progress.sxpLevel, progress.sxp,
                                   progress.skillPoints, progress.totalSkillPoints});
    // Those around learn only who rose a level; the level, SXP and points go to the player alone.
    const MsgPlayerWord notice{{NM_PLAYER, NM_PLAYER_SXP_LEVELUP_NOTICE}, player.GetObjectId()};
    SendToPlayersAround(player, false, &notice, sizeof(notice));
    return true;
}
