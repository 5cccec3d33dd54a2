#pragma once
// What the item requests share with the inventory's results (InventoryResults.cpp).
struct PerSocketContext;
class cGameProcess;
class cPlayer;

// NM_ITEM 97: the cash box as memory holds it, then NM_ITEM 99 for each open item's running bill.
void SendInventoryCash(cGameProcess& game, PerSocketContext* connection, cPlayer& player);
