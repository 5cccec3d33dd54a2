// The character update: the stored row (level, vitals, experience, position, PvP figures, stored experience,
// snapshot time, play counters) posted with its reason; at most one ordinary save in flight, the logout's forced.
#include <cstring>
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerSave.h"
#include "GameSrv/player/PlayerRules.h"

namespace
{
constexpr std::uint32_t SERVER_TYPE_PVP = 1;
constexpr std::uint32_t SERVER_TYPE_TUTORIAL = 3;

// With no services yet the answer is 0, which equals neither server type tested here, so the
// ordinary position and level rules apply.
std::uint32_t ServerType()
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetServerType() : 0;
}
} // namespace

// False covers two cases: an ordinary save held back by one in flight, and a request that could
// not be posted. A caller that must not lose a change can call SaveSoon when a save is already
// pending.
bool cPlayerSave::CharacterUpdate(std::uint8_t force, std::uint32_t reason)
{
    // A forced save passes this test, so it can be posted while an earlier one still awaits its
    // result.
    if (force == 0 && mSavePending)
        return false;
    // The period and the experience counter restart with the attempt, before the post is known to
    // have succeeded.
    mNextSave = PlayerNow() + SAVE_EVERY_MS;
    mExpSinceSave = 0;
    sCharacterUpdateRecord record;
    BuildCharacterUpdate(record, reason);
    cWorldServices* game = WorldServices();
    if (game == nullptr || !game->RequestCharacterUpdate(mPlayer->mMemberIdx, record, force != 0))
        return false;
    // Set only once the request is accepted, so a failed post does not block later saves.
    // ClearSavePending lifts it when the result comes.
    mSavePending = true;
    return true;
}

// The record is a copy of the character at this moment: whatever changes after the post has to
// wait for another save. It is cleared first so that no field or padding byte goes out
// uninitialised.
void cPlayerSave::BuildCharacterUpdate(sCharacterUpdateRecord& out, std::uint32_t reason) const
{
    const cPlayer& p = *mPlayer;
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    const std::uint32_t serverType = ServerType();
    out.memberIdx = p.mMemberIdx;
    out.characterIdx = p.GetObjectId();
    // In an instanced map the place stored is the return position, not where the character stands.
    // The tutorial server is the exception and stores the live position like an ordinary map.
    if (p.MapChange().IsInstancedMode() && serverType != SERVER_TYPE_TUTORIAL)
    {
        const MapPoint back = p.MapChange().GetReturnPosition();
        out.map = back.map;
        out.x = back.x;
        out.y = back.y;
    }
    else
    {
        out.map = p.MapChange().GetFriendMapIndex();
        out.x = p.GetX();
        out.y = p.GetY();
    }
    out.hp = p.mExr.hp;
    out.mp = p.mExr.mp;
    out.savedValue = p.mProgress.savedValue;
    out.title = p.mExr.title;
    out.guildIdx = p.mExr.guildIdx;
    out.guildGrade = p.mExr.guildGrade;
    // The PvP server's match level is its own: every save writes the character's real level.
    const bool uncap = serverType == SERVER_TYPE_PVP && p.Character().GetUncappedLevel() != 0;
    // An uncapped level of 0 means there is none to restore. On the PvP server, uncapped level 42
    // with a match level of 60 stores 42; elsewhere mCharacter.level is stored.
    out.level = uncap ? p.Character().GetUncappedLevel() : p.mCharacter.level;
    out.exp = p.mProgress.exp;
    out.sxpLevel = p.mProgress.sxpLevel;
    out.sxp = p.mProgress.sxp;
    out.skillPoints = p.mProgress.skillPoints;
    out.totalSkillPoints = p.mProgress.totalSkillPoints;
    out.result = -1;
    out.reason = reason;
    out.makeSkill1 = p.mProgress.makeSkill[0].value;
    out.makeSkill2 = p.mProgress.makeSkill[1].value;
    out.storedExp = p.mProgress.storedExp;
    out.storedExpDeadline = p.Death().GetStoredExpDeadline();
    out.pvpWins = p.mExr.pvpWins;
    out.pvpLosses = p.mExr.pvpLosses;
    out.pvpPoints = p.mExr.pvpPoints;
    out.pvpPointsChanged = p.mExr.pvpPointsChanged;
    out.snapshotTime = mSnapshotTime;
    out.snapshotTime.fraction = 0;
    out.cafeMinutes = p.Duties().GetCafeMinutes();
    out.playedMs = p.Duties().GetPlayedMs();
}

// Each word carries two 16-bit fields, the first in its low half. For a = 329704, which is 5 *
// 65536 + 2024, the year is 2024 and the month 5. The fourth word is ignored and the fraction
// stays 0.
void cPlayerSave::SetInventorySnapshotTime(std::int32_t a, std::int32_t b, std::int32_t c, std::uint32_t)
{
    const auto low = [](std::int32_t word) { return static_cast<std::uint16_t>(word & 0xFFFF); };
    const auto high = [](std::int32_t word) { return static_cast<std::uint16_t>((word >> 16) & 0xFFFF); };
    mSnapshotTime.year = static_cast<SQLSMALLINT>(low(a));
    mSnapshotTime.month = high(a);
    mSnapshotTime.day = low(b);
    mSnapshotTime.hour = high(b);
    mSnapshotTime.minute = low(c);
    mSnapshotTime.second = high(c);
    mSnapshotTime.fraction = 0;
}

// Year 0 is the state before any snapshot time is set, and gives 0 without a conversion. The tm
// structure counts years from 1900 and months from 0, so May 2024 goes in as 124 and 4.
std::int64_t cPlayerSave::GetSnapshotTime() const
{
    if (mSnapshotTime.year == 0)
        return 0;
    std::tm calendar{};
    calendar.tm_year = mSnapshotTime.year - 1900;
    calendar.tm_mon = mSnapshotTime.month - 1;
    calendar.tm_mday = mSnapshotTime.day;
    calendar.tm_hour = mSnapshotTime.hour;
    calendar.tm_min = mSnapshotTime.minute;
    calendar.tm_sec = mSnapshotTime.second;
    // A negative value lets mktime decide whether daylight saving applies on that date; a fixed 0
    // would shift summer times by the daylight saving offset.
    calendar.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&calendar));
}

// The counterpart of GetSnapshotTime: both work in the server's local time zone, so seconds stored
// here read back as the same moment, except where a clock change makes a local hour occur twice.
void cPlayerSave::SetSavePosition(std::int64_t time)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm calendar{};
    localtime_r(&seconds, &calendar);
    mSnapshotTime.year = static_cast<SQLSMALLINT>(calendar.tm_year + 1900);
    mSnapshotTime.month = static_cast<SQLUSMALLINT>(calendar.tm_mon + 1);
    mSnapshotTime.day = static_cast<SQLUSMALLINT>(calendar.tm_mday);
    mSnapshotTime.hour = static_cast<SQLUSMALLINT>(calendar.tm_hour);
    mSnapshotTime.minute = static_cast<SQLUSMALLINT>(calendar.tm_min);
    mSnapshotTime.second = static_cast<SQLUSMALLINT>(calendar.tm_sec);
    mSnapshotTime.fraction = 0;
}
