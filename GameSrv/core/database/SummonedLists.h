#pragma once
// The first pages that a summoning item's answer sends with it: the mailbox's list (PostResults.cpp) and the
// owner's consignment entries (ConsignResults.cpp).
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/protocol/ConsignProtocol.h"

struct ConsignOwnerRow;

// NM_CHAT's mail list of the record's page (R: a result record with page, pages, total, count and mail rows).
template <class R>
void SendMailList(const GameResult& r, const R& record);
// One of the owner's consignments as the lists carry it.
MsgItemAgentOwnerEntry ConsignOwnerEntry(const ConsignOwnerRow& row);
