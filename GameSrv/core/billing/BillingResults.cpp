// The game's side of the billing link: results applied to the member's session and character, and the cafe
// session's start.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GameSrv/core/billing/BillingClient.h"

#include "GameSrv/core/billing/BillConnector.h"
#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
constexpr std::uint32_t BILLING_GAME_START_VALUE = 4;

// The connection registered under the record's user id (a member index in decimal), or null.
PerSocketContext* FindMember(cSocketContextPool& pool, const BillingRecord& record)
{
    const std::string text = BillingText(record.userId);
    char* end = nullptr;
    const unsigned long member = std::strtoul(text.c_str(), &end, 10);
    // The whole text must be a number from 1 to 4294967295: an empty field, "12a", "0" and
    // "4294967296" all give null.
    if (text.empty() || *end != '\0' || member == 0 || member > UINT32_MAX)
        return nullptr;
    return pool.FindSocketContext(static_cast<std::uint32_t>(member));
}

// Compares a fixed length instead of looking for a NUL, since the key fills its field. The
// handlers for a single member check it before they change the session.
bool SameSession(const clientInfo& client, const BillingRecord& record)
{
    return std::memcmp(client.sessionId, record.sessionKey, SESSION_ID_LENGTH) == 0;
}

// Null without an object manager or when the character is not found; the callers then update the
// session alone.
cPlayer* Character(const clientInfo& client)
{
    return OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(client.characterIdx) : nullptr;
}

// Copies raw bytes, so the stored code is not sure to end in a NUL; Pg_User_Sync adds one before
// using it as text.
void StorePcCode(clientInfo& client, const BillingRecord& record)
{
    std::memcpy(client.pcCode, record.pcCode, sizeof(client.pcCode));
}
} // namespace

void cBillingClient::Pg_Game_Start(const BillingRecord& record)
{
    AssertGameThread();
    PerSocketContext* connection = FindMember(*mGame.Connections(), record);
    if (!connection)
        return;
    clientInfo& client = mGame.Sessions().Session(connection);
    if (record.result != 0)
    {
        // A refused start still grants the cafe's first premium list to a cafe coded "PC", for this session only.
        if (BillingText(record.pcCode) == "PC" && SameSession(client, record))
            if (cPlayer* character = Character(client))
                character->Duties().StartCafePremium(false);
        return;
    }
    if (!SameSession(client, record))
    {
        cGameProcess::WriteLog(
            "PC BILL CHECK : cGameProcess::Pg_Game_Start() - PC SESSION DIFFER ..!! [User_ID:%s][member:%d]",
            BillingText(record.userId).c_str(), client.memberIdx);
        return;
    }
    // Set before the character is looked up, so that a session whose character is not found still
    // counts as billed and is cleared when the link is lost.
    client.complete.billing = 1;
    StorePcCode(client, record);
    cPlayer* character = Character(client);
    if (!character)
        return;
    character->Duties().StartCafePremium(true);
    // The items come only with a first entry, while the premium is started on every accepted
    // result.
    if (client.complete.firstEntry)
        character->PcItemGive();
}

void cBillingClient::Pg_Game_End(const BillingRecord& record)
{
    AssertGameThread();
    PerSocketContext* connection = FindMember(*mGame.Connections(), record);
    if (!connection || !SameSession(mGame.Sessions().Session(connection), record))
        return;
    clientInfo& client = mGame.Sessions().Session(connection);
    const auto result = static_cast<std::int32_t>(record.result);
    // Results 1 and -3 set the billing bit and any other clears it: -2, the double login, ends
    // billing. The character's premium gets the code itself.
    client.complete.billing = result == 1 || result == -3 ? 1 : 0;
    if (cPlayer* character = Character(client))
        character->Duties().EndCafePremium(result);
}

// Answers the billing server's sync request over the same link: the cafe code is stored first,
// then sent back with whether the member's character was found.
void cBillingClient::Pg_User_Sync(const BillingRecord& record)
{
    AssertGameThread();
    PerSocketContext* connection = FindMember(*mGame.Connections(), record);
    if (!connection || !SameSession(mGame.Sessions().Session(connection), record))
        return;
    clientInfo& client = mGame.Sessions().Session(connection);
    StorePcCode(client, record);
    if (!PGBILLING)
        return;
    // A local copy with the NUL appended, because the connector reads the code as a C string.
    const char pcCode[BILLING_PC_CODE_LIMIT + 1] = {client.pcCode[0], client.pcCode[1], client.pcCode[2], 0};
    PGBILLING->UserSync(Character(client) ? 1 : 0, client.sessionId, std::to_string(client.memberIdx).c_str(),
                        Inetnum(connection->addr).c_str(), pcCode);
}

// The connector posts a notice only when its result is 0, so the result is not looked at again
// here.
void cBillingClient::Pg_Game_Notice(const BillingRecord& record)
{
    AssertGameThread();
    PerSocketContext* connection = FindMember(*mGame.Connections(), record);
    if (connection && SameSession(mGame.Sessions().Session(connection), record))
        StorePcCode(mGame.Sessions().Session(connection), record);
}

void cBillingClient::Pg_Client_Move(const BillingRecord&)
{
    // Acknowledged by the billing client's console line only.
}

void cBillingClient::Pg_Link_Lost()
{
    AssertGameThread();
    cSocketContextPool* connections = mGame.Connections();
    if (!connections)
        return;
    for (PerSocketContext* connection = connections->GetBusyHead(); connection; connection = connection->next)
    {
        clientInfo& client = mGame.Sessions().Session(connection);
        // Sessions without the bit are passed over, so a second loss notice does nothing to those
        // already cleared.
        if (!client.complete.billing)
            continue;
        client.complete.billing = 0;
        if (cPlayer* character = Character(client))
            character->Duties().ClearCafePremium();
    }
}

void cBillingClient::StartCafeBilling(PerSocketContext* connection, clientInfo& session)
{
    // A refused start leaves the billing bit clear, so that no game end follows.
    const std::string member = std::to_string(session.memberIdx);
    const std::string address = Inetnum(connection->addr);
    // True means only that the request was handed to the link; the billing bit is set later, when
    // Pg_Game_Start gets result 0 for this session. A missing connector and a link that is down
    // both end in the log line below.
    if (PGBILLING && PGBILLING->GameStart(PGBILLING->GetServerName().c_str(), session.sessionId, member.c_str(),
                                          address.c_str(), BILLING_GAME_START_VALUE))
        return;
    cGameProcess::WriteLog("PC BILL CHECK : PGBILLING->GameStart Request FAIL!! [memberIdx:%d]", session.memberIdx);
}
