/*
 * Keeps a tally of the event mails a character's connection has posted and not yet had answered,
 * so that an unexpected answer can be told apart. The Start and End methods reach the tally
 * through Of, which replaces it with zeroed counts when the socket is a different one. The End
 * methods then let ForgetIdle erase an entry with nothing left in flight.
 */
#include "GameSrv/player/EventPostsInFlight.h"

cEventPostsInFlight& cEventPostsInFlight::Instance()
{
    static cEventPostsInFlight instance;
    return instance;
}

cEventPostsInFlight::InFlight& cEventPostsInFlight::Of(std::uint32_t characterIdx, std::uint64_t socket)
{
    InFlight& counts = mByCharacter[characterIdx];
    if (counts.socket != socket)
        counts = InFlight{socket};
    return counts;
}

void cEventPostsInFlight::ForgetIdle(std::uint32_t characterIdx)
{
    const auto found = mByCharacter.find(characterIdx);
    if (found != mByCharacter.end() && !found->second.prize && found->second.levelUp == 0)
        mByCharacter.erase(found);
}

bool cEventPostsInFlight::StartPrize(std::uint32_t characterIdx, std::uint64_t socket)
{
    InFlight& counts = Of(characterIdx, socket);
    if (counts.prize)
        return false;
    counts.prize = true;
    return true;
}

void cEventPostsInFlight::StartLevelUp(std::uint32_t characterIdx, std::uint64_t socket)
{
    ++Of(characterIdx, socket).levelUp;
}

bool cEventPostsInFlight::EndPrize(std::uint32_t characterIdx, std::uint64_t socket)
{
    InFlight& counts = Of(characterIdx, socket);
    // Copied before ForgetIdle, which may erase the entry that `counts` refers to.
    const bool was = counts.prize;
    counts.prize = false;
    ForgetIdle(characterIdx);
    return was;
}

bool cEventPostsInFlight::EndLevelUp(std::uint32_t characterIdx, std::uint64_t socket)
{
    InFlight& counts = Of(characterIdx, socket);
    const bool was = counts.levelUp > 0;
    if (was)
        --counts.levelUp;
    ForgetIdle(characterIdx);
    return was;
}
