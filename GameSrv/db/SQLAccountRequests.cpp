#include "GameSrv/db/SQLAccount.h"

const cSQLCatalogue& AccountRequests()
{
    static const cSQLCatalogue catalogue{};
    return catalogue;
}
