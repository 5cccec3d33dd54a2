#include "GameSrv/db/SQLGame.h"

const cSQLCatalogue& GameRequests()
{
    static const cSQLCatalogue catalogue{};
    return catalogue;
}
