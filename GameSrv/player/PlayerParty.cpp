// The character's party as those around it see it.
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PlayerProtocol.h"

void cPlayer::SendPartyIndex(std::uint32_t partyIdx)
{
    mPartyIdx = partyIdx;
    const MsgPlayerWordPair notice{{NM_PLAYER, NM_PLAYER_PARTY_INDEX}, GetObjectId(), partyIdx};
    SendAroundExcept(&notice, sizeof(notice));
}
