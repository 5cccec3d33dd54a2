#pragma once
// The database connections' time limits (sSQLTimeLimits) as settings of the file that holds the program's
// database login (DbSecrets.h): "DB_CONNECT_SECONDS:", "DB_LOGIN_SECONDS:", "DB_READ_SECONDS:" and
// "DB_WRITE_SECONDS:", each 1 to 3,600; the defaults when absent.
#include <string>

class cDbSecrets;

// Sets the process's limits from the file; false, with the reason and nothing set, on a bad value.
bool SetSQLTimeLimits(const cDbSecrets& file, std::string& error);
