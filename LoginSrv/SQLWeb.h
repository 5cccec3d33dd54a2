#pragma once
// The login server's web member database pool: runs jobs 4097 to 4100 and posts each back to the client endpoint.
#include "LoginSrv/LoginJobPool.h"

class cSQLWeb : public cLoginJobPool
{
public:
    cSQLWeb();
    ~cSQLWeb() override { Shutdown(); }

    SQLContext* CreateConnection() override;
};
