/*
 * Follows one PvP event at a time through a single entry. Notice claims the entry and sets status
 * 1, Status then moves it on for the claiming channel alone, and Team or an end status frees it by
 * zeroing the channel number. The caller passes the time in, so a deadline passes without any
 * action here until a later call compares it.
 */
#include "GameSrv/core/link/PvPField.h"

#include "GameSrv/services/ServerLog.h"

namespace
{
constexpr std::uint64_t kMinuteMs = 60'000;
constexpr std::uint64_t kInvitationMs = 60'000;
// Beyond the match's minutes and the countdown: the registration, the draw and the moves.
constexpr std::uint64_t kNoticeSpareMinutes = 6;
} // namespace

bool cPvPField::Notice(std::uint32_t originId, std::uint8_t minutes, std::uint16_t pvpChannel, std::uint32_t bracket,
                       const std::uint32_t* arenaMinutes, std::uint64_t now)
{
    if (mEntry.pvpChannel != 0)
    {
        // An expired claim is only logged, then overwritten below; a deadline equal to now still
        // holds. A repeat notice from the claiming channel passes both branches and renews the
        // claim.
        if (mEntry.noticeDeadline < now)
        {
            cServerLog::WriteLog("cGameProcess::PVPNotice new[%d,%d,%d][%d,%d][%d]", mEntry.pvpChannel, mEntry.status,
                                 static_cast<std::uint32_t>(mEntry.noticeDeadline), pvpChannel,
                                 static_cast<std::uint32_t>(now), bracket);
        }
        else if (mEntry.pvpChannel != pvpChannel)
        {
            cServerLog::WriteLog("cGameProcess::PVPNotice Duplicate[%d,%d,%d][%d,%d][%d]", mEntry.pvpChannel,
                                 mEntry.status, static_cast<std::uint32_t>(mEntry.noticeDeadline), pvpChannel,
                                 static_cast<std::uint32_t>(now), bracket);
            return false;
        }
    }
    // Tested before any write, so an unknown arena leaves the earlier entry as it was.
    if (arenaMinutes == nullptr)
    {
        cServerLog::WriteLog("cGameProcess::PVPNotice pInfo(%d) == NULL", pvpChannel);
        return false;
    }
    mEntry.originId = originId;
    mEntry.status = 1;
    mEntry.pvpChannel = pvpChannel;
    // With 20 arena minutes and 5 notice minutes the claim holds 20 + 5 + 6 = 31 minutes, or
    // 1,860,000 ms.
    mEntry.noticeDeadline = now + (std::uint64_t{*arenaMinutes} + minutes + kNoticeSpareMinutes) * kMinuteMs;
    return true;
}

cPvPField::StatusStep cPvPField::Status(std::uint32_t originId, std::uint8_t status, std::uint16_t pvpChannel,
                                        std::uint32_t bracket, std::uint64_t now)
{
    // A free entry holds channel 0, so without the second test a status naming channel 0 would
    // match it.
    if (mEntry.pvpChannel != pvpChannel || pvpChannel == 0)
    {
        cServerLog::WriteLog("cGameProcess::PVPStatus Duplicate[%d,%d][%d,%d,%d][%d]", mEntry.pvpChannel,
                             mEntry.status, originId, status, pvpChannel, bracket);
        return StatusStep::NONE;
    }
    StatusStep step = StatusStep::NONE;
    switch (status)
    {
    case 0:
    case 5:
        mEntry.pvpChannel = 0;
        mEntry.inviteDeadline = 0;
        break;
    case 2:
        step = StatusStep::INVITE;
        mEntry.inviteDeadline = now + kInvitationMs;
        break;
    case 3:
        step = StatusStep::READY_CLOSED;
        mEntry.inviteDeadline = 0;
        break;
    case 4: mEntry.inviteDeadline = 0; break;
    default: break;
    }
    mEntry.originId = originId;
    mEntry.status = status;
    return step;
}

bool cPvPField::Team()
{
    if (mEntry.status != 3)
        return false;
    // Once this is zero, further statuses from that channel are refused until a new notice claims
    // the entry.
    mEntry.pvpChannel = 0;
    mEntry.status = 5;
    mEntry.inviteDeadline = 0;
    return true;
}
