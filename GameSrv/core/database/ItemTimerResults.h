#pragma once
// The item cool times' and bills' database side: their loads at the selection, the bills' charges and ends, the
// cool times shown at the world entry and saved at logout (ItemTimerResults.cpp).
#include "GameSrv/core/database/GameRequestTable.h"

class cPlayer;

// NM_ITEM 1: the cool times with time left.
void SendItemCoolTimes(cGameProcess& game, PerSocketContext* connection, cPlayer& player);
// The logout's step: each cool time with more than 15 s left is saved.
void SaveItemCoolTimes(cGameProcess& game, cPlayer& player);
