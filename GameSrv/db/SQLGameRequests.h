#pragma once
// The game catalogue: the group lists of the request files (GameSrv/db/SQL<Feature>Requests.cpp, each a function
// "std::vector<SQLRequest> <Feature>Requests()" that the build lists) and the procedures declared beside their records
// (SQL_PROCEDURE, SQLProcedure.h).
#include <span>
#include <vector>

#include "common/db/SQLCatalogue.h"

using CatalogueGroup = std::vector<SQLRequest> (*)();
// Every group list of GameSrv/db/, listed by the build (cmake/Registrations.cmake).
std::span<const CatalogueGroup> CatalogueGroups();
// The procedures declared with SQL_PROCEDURE in the program, as its parts started.
std::vector<SQLRequest>& DeclaredGameRequests();
