#pragma once
// What the character takes along into the world: a game master's hiding (PlayerEntry.cpp).
#include <cstdint>

class cPlayerEntry
{
public:
    // A game master's selection hides him at his world entry; true once, when it was pending.
    void SetGMHidePending(bool pending) { mGMHidePending = pending; }
    bool TakeGMHidePending();
    // A new character: no hiding.
    void Forget() { mGMHidePending = false; }

private:
    bool mGMHidePending = false;
};
