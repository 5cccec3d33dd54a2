/*
 * Ties the job pool to the web request catalogue and its statement class.
 */
#include "LoginSrv/SQLWeb.h"

#include "LoginSrv/SQLWebStmt.h"

cSQLWeb::cSQLWeb() : cLoginJobPool("cSQLWeb", LoginWebRequests())
{
}

SQLContext* cSQLWeb::CreateConnection() { return CreateConnectionWith(std::make_unique<cSQLWebStmt>()); }
