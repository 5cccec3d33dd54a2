#pragma once
// A collector for the database tests: a real cLogDemon started in a scratch working directory from its own
// configuration file, the log database read back through ODBC, and the daily files it writes.
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>
#include <gtest/gtest.h>

#include "LogDemon/DailyLog.h"
#include "LogDemon/LogDemon.h"
#include "common/DbSecrets.h"
#include "LogDemon/SQLLog.h"
#include "common/platform/ProcessIdentity.h"
#include "common/tests/TestPaths.h"

namespace logtest
{
inline const char* kTables[] = {
    "TB_SERVER_EVENT",   "TB_MEMBER_EVENT",  "TB_CHARACTER_EVENT", "TB_MONEY_EVENT",     "TB_DEPOSIT_EVENT",
    "TB_INVENTORY_EVENT", "TB_CONCURRENT_EVENT", "TB_QUEST_EVENT",  "TB_GUILD_EVENT",     "TB_DROPITEM_EVENT",
    "TB_SKILL_EVENT",    "TB_ITEM_BILL_EVENT", "TB_INFCASH_EVENT",  "TB_RESERVED_EVENT",  "TB_POST_EVENT",
};

// The private instance's ODBC files and login, unless the environment names others (scripts/test sets them).
inline void UsePrivateInstance()
{
    const std::string root = nyra::test::SourceDir();
    setenv("ODBCINI", (root + "/var/odbc/odbc.ini").c_str(), 0);
    setenv("ODBCSYSINI", (root + "/var/odbc").c_str(), 0);
    setenv("NYRA_DB_SECRET", (root + "/var/db.secret").c_str(), 0);
}

// The first of 32 seeds that no other test, in this process or another, uses: the records of each test carry
// their own host names, so tests running side by side never see each other's rows.
inline std::uint32_t UniqueSeedBase()
{
    static std::atomic<std::uint32_t> tests{0};
    return (static_cast<std::uint32_t>(::getpid()) % 524'288u) * 8'192u + (tests++ % 256u) * 32u;
}

// Polls `ready` for up to `seconds`: for state that other threads and the database change.
template <class Pred> bool WaitUntil(Pred ready, int seconds = 30)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ready())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The log database, read back as text.
class cLogDb
{
public:
    // directPort: connect to the server at that port by connection string, past the data source.
    explicit cLogDb(std::uint16_t directPort = 0)
    {
        UsePrivateInstance();
        std::string error;
        auto secrets = cDbSecrets::Find("", error);
        if (!secrets)
            return;
        std::string user = secrets->Value("NYRA_LOGDB_USER", "DB_USER");
        std::string password = secrets->Value("NYRA_LOGDB_PASSWORD", "DB_PASSWORD");
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &mEnv);
        SQLSetEnvAttr(mEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, mEnv, &mDbc);
        SQLRETURN ret;
        if (directPort)
        {
            std::string text = "DRIVER=NYRA_MARIADB;SERVER=127.0.0.1;PORT=" + std::to_string(directPort) +
                               ";DATABASE=nyra_log;CHARSET=utf8mb4;UID=" + user + ";PWD=" + password + ";";
            ret = SQLDriverConnect(mDbc, nullptr, Text(text.c_str()), SQL_NTS, nullptr, 0, nullptr,
                                   SQL_DRIVER_NOPROMPT);
            std::fill(text.begin(), text.end(), '\0');
        }
        else
        {
            ret = SQLConnect(mDbc, Text("NYRA_LOGDB"), SQL_NTS, Text(user.c_str()), SQL_NTS,
                             Text(password.c_str()), SQL_NTS);
        }
        mConnected = SQL_SUCCEEDED(ret);
        WipeSecret(password);
    }
    ~cLogDb()
    {
        if (mDbc != SQL_NULL_HDBC)
        {
            SQLDisconnect(mDbc);
            SQLFreeHandle(SQL_HANDLE_DBC, mDbc);
        }
        if (mEnv != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, mEnv);
    }
    bool Connected() const { return mConnected; }

    std::vector<std::vector<std::string>> Query(const std::string& sql)
    {
        std::vector<std::vector<std::string>> rows;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, mDbc, &stmt);
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt, Text(sql.c_str()), SQL_NTS)))
        {
            ADD_FAILURE() << "query failed: " << sql;
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return rows;
        }
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        while (SQL_SUCCEEDED(SQLFetch(stmt)))
        {
            std::vector<std::string> row;
            for (SQLSMALLINT c = 1; c <= columns; ++c)
            {
                std::vector<char> value(70000);
                SQLLEN length = 0;
                SQLGetData(stmt, c, SQL_C_CHAR, value.data(), static_cast<SQLLEN>(value.size()), &length);
                row.push_back(length == SQL_NULL_DATA ? "NULL" : std::string(value.data(), static_cast<std::size_t>(length)));
            }
            rows.push_back(row);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rows;
    }
    long Count(const std::string& table, const std::string& where = "")
    {
        const auto rows = Query("SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where));
        return rows.empty() ? -1 : std::stol(rows[0][0]);
    }

private:
    static SQLCHAR* Text(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }
    SQLHENV mEnv = SQL_NULL_HENV;
    SQLHDBC mDbc = SQL_NULL_HDBC;
    bool mConnected = false;
};

// A UDP port nobody uses at the moment.
inline std::uint16_t FreeUdpPort()
{
    asio::io_context io;
    asio::ip::udp::socket socket(io, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return socket.local_endpoint().port();
}

// Chronicler on 127.0.0.1 in a scratch working directory that also receives its daily files.
class cCollector
{
public:
    explicit cCollector(std::string extraConfig = {})
    {
        UsePrivateInstance();
        namespace fs = std::filesystem;
        mPreviousDirectory = fs::current_path();
        mDirectory = fs::temp_directory_path() / ("chronicler_" + std::to_string(::getpid()) + "_" +
                                                  std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(mDirectory);
        fs::current_path(mDirectory);
        const std::string stem = fs::path(GetModuleFileName()).stem().string();
        // A free port can be taken by a test running beside this one before the collector binds it: such a start
        // is tried again on other ports.
        for (int attempt = 0; attempt < 3 && !ok; ++attempt)
        {
            if (demon)
                demon->Stop();
            logPort = FreeUdpPort();
            std::ofstream(mDirectory / (stem + ".cfg"))
                << "LOGDEMON_BROADCAST_SEND(IPv4): 127.0.0.1\n"
                << "LOGDEMON_BROADCAST_RECV(IPv4): 127.0.0.1\n"
                << "LOGIN_PORT: " << FreeUdpPort() << "\n"
                << "GAME_PORT: " << FreeUdpPort() << "\n"
                << "LOG_PORT: " << logPort << "\n"
                << extraConfig;
            demon = std::make_unique<cLogDemon>();
            ok = demon->Initialize(0, nullptr) == 0;
        }
    }
    ~cCollector()
    {
        demon->Stop();
        demon.reset();
        std::filesystem::current_path(mPreviousDirectory);
        std::error_code ignored;
        std::filesystem::remove_all(mDirectory, ignored);
    }

    asio::ip::udp::endpoint Endpoint() const { return {asio::ip::make_address("127.0.0.1"), logPort}; }
    cLogRecver& Recver() { return *demon->Recver(); }
    cSQLLog& Pool() { return *demon->SQLLog(); }

    static std::string ReadFile(const std::string& name)
    {
        std::ifstream in(name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string WarningLog() const { return ReadFile(cDailyLog::WarningFileName("LogDemon", cDailyLog::Now())); }
    std::string FailureLog() const { return ReadFile(cDailyLog::FailureFileName(cDailyLog::Now())); }

    std::unique_ptr<cLogDemon> demon;
    std::uint16_t logPort = 0;
    bool ok = false;

private:
    std::filesystem::path mDirectory;
    std::filesystem::path mPreviousDirectory;
};
} // namespace logtest
