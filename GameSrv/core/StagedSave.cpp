// The staged save of a client that leaves: one step per call (and so per frame) until nothing of its character
// is left in the world or unsaved, then the member's logout.
#include <string>

#include "GameSrv/core/BillConnector.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
constexpr std::uint32_t SQL_MEMBER_LOGOUT = 0x1004;
constexpr std::uint32_t SQL_THEME_USER_DELETE = 0x2009;
constexpr std::uint32_t BILLING_END_LOGOUT = 4;

#pragma pack(push, 1)
struct MemberLogoutRecord
{
    std::uint32_t loginIdx;
    std::uint32_t memberIdx;
    std::uint32_t result;
};
static_assert(sizeof(MemberLogoutRecord) == 12);
// Packed to 2 + 2 + 2 + 2 + 4 + 4 = 16 bytes; both zero fields are sent as 0.
struct ThemeUserDeleteRecord
{
    std::uint16_t themeIdx;
    std::uint16_t zero1;
    std::uint16_t roomIdx;
    std::uint16_t zero2;
    std::uint32_t characterIdx;
    std::uint32_t result;
};
static_assert(sizeof(ThemeUserDeleteRecord) == 16);
#pragma pack(pop)
} // namespace

// Returns true only when no step is left; false means call again. The order is billing, then the
// character, then the theme user and the member, and each call picks up from the flags in
// client.complete.
bool cGameProcess::UpdateComplete(PerSocketContext* connection, bool logout, bool shutdown)
{
    clientInfo& client = Session(connection);
    // A request still marked in commonDb holds back every later step, billing included.
    if (Word(client.commonDb) != 0)
        return false;
    if (client.complete.billing)
    {
        // Cleared before the connector is looked at, so the end of the game is reported at most
        // once and a server without billing does not stop here.
        client.complete.billing = 0;
        if (PGBILLING)
        {
            const std::string member = std::to_string(client.memberIdx);
            const char pcCode[4] = {client.pcCode[0], client.pcCode[1], client.pcCode[2], 0};
            PGBILLING->GameEnd(client.sessionId, member.c_str(), Inetnum(connection->addr).c_str(), pcCode,
                               BILLING_END_LOGOUT);
        }
    }
    if (!client.complete.character)
        return SaveWithoutCharacter(connection, logout);
    // A save takes one of LOAD_PLACES places, and saveCounted makes sure a client takes only one
    // however many calls it needs. With all places taken the client waits for a later call; a
    // shutdown skips the limit and takes no place.
    if (!client.saveCounted && !shutdown)
    {
        if (mSaveCount >= LOAD_PLACES)
            return false;
        client.saveCounted = 1;
        ++mSaveCount;
    }
    // The character is not touched while a game database request is still marked; the place taken
    // above stays held meanwhile.
    if (Word(client.gameInDb) != 0 || Word(client.requestDb1) != 0 || Word(client.requestDb2) != 0 ||
        Word(client.requestDb3) != 0)
        return false;
    return SaveCharacter(connection, shutdown);
}

bool cGameProcess::SaveWithoutCharacter(PerSocketContext* connection, bool logout)
{
    clientInfo& client = Session(connection);
    if (client.complete.themeUser)
    {
        if (mServerType == _E_ST_ID_THEME_ || mServerType == _E_ST_ID_WAVE_)
        {
            const ThemeUserDeleteRecord record{static_cast<std::uint16_t>(mInstanceChannel),
                                               0,
                                               static_cast<std::uint16_t>(client.themeRoomIdx),
                                               0,
                                               client.characterIdx,
                                               0};
            // The result is kept as the pending mark: a posted request makes the commonDb test in
            // UpdateComplete hold the next calls, while a failed one leaves 0 and is tried again
            // on the next call.
            client.commonDb.themeUserDelete =
                PostRequest(connection, SQL_THEME_USER_DELETE, &record, sizeof(record), 0);
        }
        else
            client.complete.themeUser = 0;
        return false;
    }
    // Reached only once themeUser is clear. Without logout the member is left as it is and the
    // save counts as finished.
    if (client.complete.member && logout)
    {
        const MemberLogoutRecord record{client.loginIdx, client.memberIdx, 0};
        PostRequest(connection, SQL_MEMBER_LOGOUT, &record, sizeof(record), COMMONDB_MEMBER_LOGOUT);
        return false;
    }
    return true;
}

bool cGameProcess::SaveCharacter(PerSocketContext* connection, bool /*shutdown*/)
{
    clientInfo& client = Session(connection);
    if (!OBJECTMANAGER || !OBJECTMANAGER->GetPlayer(client.characterIdx))
    {
        WriteLog("CriticalError UpdateComplete::CharacterIdx(=%d) - cPlayer Pointer is NULL.", client.characterIdx);
        // Nothing of the character is left to save; its save place goes back and the member is still logged out.
        client.complete.character = 0;
        // Only a client that took a place gives one back, so one saved during a shutdown does not
        // lower the count for others; the test against 0 keeps the count from wrapping.
        if (client.saveCounted && mSaveCount > 0)
            --mSaveCount;
        client.saveCounted = 0;
        return false;
    }
    return false;
}
