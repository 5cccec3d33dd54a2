#pragma once
// The login server's member database pool: runs jobs 8193 to 8203 and posts each back to the client endpoint.
#include "LoginSrv/LoginJobPool.h"

class cSQLAccount : public cLoginJobPool
{
public:
    cSQLAccount();
    ~cSQLAccount() override { Shutdown(); }

    SQLContext* CreateConnection() override;
};
