/*
 * Holds a character's chat name and timed chat block, which ends either when it is lifted or at
 * the first check after its end time.
 */
#include "GameSrv/player/PlayerTalk.h"

#include "GameSrv/services/CalendarTime.h"
#include "GameSrv/player/Player.h"
#include "common/GameThreadCheck.h"

void cPlayerTalk::Reset(const char16_t* name)
{
    *this = cPlayerTalk{};
    // Stops one unit early, so a longer name is cut and keeps its terminating zero.
    for (std::size_t i = 0; name != nullptr && i + 1 < CHAT_NAME_UNITS && name[i] != 0; ++i)
        mName[i] = name[i];
}

bool cPlayerTalk::IsChatBlocked(std::time_t now)
{
    AssertGameThread();
    if (mBlockEnd == 0)
        return false;
    if (mBlockEnd > now)
        return true;
    mBlockEnd = 0;
    return false;
}

bool cPlayerTalk::SetCharacterBlock(std::uint8_t on, std::uint32_t seconds, std::time_t now)
{
    AssertGameThread();
    if (on == 0)
    {
        mBlockEnd = 0;
        return true;
    }
    const std::time_t end = CalendarTimeAfter(now, seconds);
    // A failed end time leaves any running block as it was.
    if (end == -1)
        return false;
    mBlockEnd = end;
    return true;
}

std::uint16_t TalkJob(const cPlayer& player)
{
    return static_cast<std::uint16_t>(player.Character().GetCharacterRecord().job);
}
