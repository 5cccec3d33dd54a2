#pragma once
// The debug check that game state is touched on the game thread. The game thread does all its work holding the
// game lock and no other thread takes it (a test that drives the game by hand takes it to stand in for that
// thread), so the check is that the caller holds it. Without a registered game lock (a manager tested on its own)
// every caller passes. Compiled out of release builds.
#include "common/CSLock.h"

// The world server's game process registers its lock while it exists and withdraws it when it goes.
void RegisterGameLock(const cCriticalSection* lock);
void WithdrawGameLock(const cCriticalSection* lock);

#ifdef NDEBUG
inline void AssertGameThread() {}
#else
void AssertGameThread();
#endif
