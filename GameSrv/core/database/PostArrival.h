#pragma once
// A new mail told to its receiver: NM_CHAT 23 when he plays here, else the mail arrival to the other channels of
// this server number (EventPostResults.cpp).
#include <cstdint>

class cGameProcess;

void TellPostArrival(cGameProcess& game, std::uint32_t receiverIdx);
