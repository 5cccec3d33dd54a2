#pragma once
// How fast a hit's push or pull moves the object it struck, player or monster alike.

// World units a second.
inline constexpr float PUSH_SPEED = 2000.0f;
