// A port posts through the world services for its connection, or for the one that serves its member now.
#include "GameSrv/services/GamePort.h"

#include "GameSrv/services/WorldServices.h"

bool cGamePort::PostRecord(std::uint32_t code, const void* record, std::uint32_t size, std::uint32_t length,
                           std::uint32_t flags)
{
    if (!mGame)
        return false;
    PerSocketContext* connection = mConnection;
    if (mForMember && !(connection = mGame->MemberConnection(mMemberIdx)))
        return false;
    return mGame->PostRecord(connection, code, record, size, length, flags);
}
