#pragma once
// A procedure declared in one statement beside its record: the record its code is posted with and its catalogue
// entry (the procedure, and its parameters named by the record's members; then, when it needs them, the entry's
// further members: flags, rows, columns, handler). The entry joins the game catalogue as the program starts, so no
// list names it:
//
//   SQL_PROCEDURE(SQL_GAME_PROCESS_TITLE_INSERT, sTitleInsertRecord, "GP_TITLE_INSERT",
//                 SQL_FIELDS(SQL_IN(sTitleInsertRecord, characterIdx), SQL_IN(sTitleInsertRecord, titleIdx)));
//
// Used at namespace scope outside any named or unnamed namespace (it specialises SQLRecordOf).
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLRecordOf.h"

struct SQLDeclaration
{
    explicit SQLDeclaration(const SQLRequest& request) { DeclaredGameRequests().push_back(request); }
};

#define SQL_PROCEDURE(CODE, RECORD, PROCEDURE, ...)                                                                  \
    SQL_RECORD(CODE, RECORD);                                                                                        \
    inline const SQLDeclaration CODE##_DECLARATION { SQLRequest{CODE, PROCEDURE, __VA_ARGS__} }
