#pragma once
// The recipe cool times' save at logout (the staged save's step).
class cGameProcess;
class cPlayer;
struct PerSocketContext;

// Posts the recipes still cooling; false when nothing was posted (nothing to save, or the post did not go).
bool SaveRecipeCoolTimes(cGameProcess& game, PerSocketContext* connection, cPlayer& player);
