#pragma once
// The game's side of the internet-cafe billing link: the billing results applied to the member's session and
// character, and the cafe session's start with a character selection. The billing connector's worker posts each
// result to the game thread's inbox; a record for a member not connected here, or for another session of his, is
// dropped.
class cGameProcess;
struct BillingRecord;
struct clientInfo;
struct PerSocketContext;

class cBillingClient
{
public:
    explicit cBillingClient(cGameProcess& game) : mGame(game) {}

    void Pg_Game_Start(const BillingRecord& record);
    void Pg_Game_End(const BillingRecord& record);
    void Pg_User_Sync(const BillingRecord& record);
    void Pg_Game_Notice(const BillingRecord& record);
    void Pg_Client_Move(const BillingRecord& record);
    // The billing link is gone: no cafe session stays open.
    void Pg_Link_Lost();
    // An internet-cafe member's billing session starts with the selection.
    void StartCafeBilling(PerSocketContext* connection, clientInfo& session);

private:
    cGameProcess& mGame;
};
