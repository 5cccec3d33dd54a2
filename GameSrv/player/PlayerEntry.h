#pragma once
// What the character takes along into the world: the game masters' timed events running now and a game master's
// hiding (PlayerEntry.cpp).
#include <cstdint>
#include <list>
#include <vector>

struct TimedEvent;

class cPlayerEntry
{
public:
    // The game masters' timed events running now: the character keeps their indexes (their influences come with
    // the skills).
    void InitTimeEventList(const std::list<TimedEvent>& events);
    const std::vector<std::uint32_t>& GetTimeEvents() const { return mTimeEvents; }
    // A game master's selection hides him at his world entry; true once, when it was pending.
    void SetGMHidePending(bool pending) { mGMHidePending = pending; }
    bool TakeGMHidePending();
    // A new character: no event, no hiding.
    void Forget()
    {
        mTimeEvents.clear();
        mGMHidePending = false;
    }

private:
    std::vector<std::uint32_t> mTimeEvents;
    bool mGMHidePending = false;
};
