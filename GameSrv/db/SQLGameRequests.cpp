/*
 * Builds the game catalogue once, on the first call of GameRequests: the group lists in their
 * listed order, then the declared procedures. A procedure declared after that first call does not
 * get in.
 */
#include "GameSrv/db/SQLGameRequests.h"

#include "GameSrv/db/SQLGame.h"

std::vector<SQLRequest>& DeclaredGameRequests()
{
    // A local static is built on first use, so declarations made during static initialization find
    // it whatever their order.
    static std::vector<SQLRequest> declared;
    return declared;
}

const cSQLCatalogue& GameRequests()
{
    static const cSQLCatalogue catalogue = [] {
        std::vector<SQLRequest> requests;
        for (CatalogueGroup list : CatalogueGroups())
        {
            std::vector<SQLRequest> group = list();
            requests.insert(requests.end(), group.begin(), group.end());
        }
        requests.insert(requests.end(), DeclaredGameRequests().begin(), DeclaredGameRequests().end());
        return cSQLCatalogue(std::move(requests));
    }();
    return catalogue;
}
