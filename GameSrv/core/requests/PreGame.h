#pragma once
// What the character screen's requests and results share.
#include <cstdint>

class cGameProcess;
struct PerSocketContext;

// Posts the deletion of a character of the member; `reply` 1 answers the client with NM_USER 21, 0 deletes
// silently (a deletion wait that has run out).
bool PostCharacterDelete(cGameProcess& game, PerSocketContext* connection, std::uint32_t memberIdx,
                         std::uint32_t characterIdx, std::uint8_t reply);
