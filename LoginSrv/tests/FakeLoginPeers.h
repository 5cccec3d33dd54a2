/*
 * Answers login jobs in memory, so that cLoginProcess can run without a database. PostJob counts a
 * job, lets Answer write the reply into the job's own buffer, and posts the completion back to the
 * process before it returns. Status, kick and log calls are forwarded to the link when there is
 * one and otherwise succeed. One mutex guards the recorded jobs, kicks and logs, and tests read
 * jobs and logs through the locking accessors.
 */
#pragma once
// A scripted stand-in for the member and web member databases (and, where a test gives it one, the real UDP link)
// behind the client endpoint: it answers every job the way the procedures would and records what it was asked.
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "LoginSrv/LoginCipher.h"
#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/LoginLink.h"
#include "LoginSrv/LoginProcess.h"
#include "LoginSrv/TextField.h"
#include "common/tests/TestPaths.h"

// value() throws when the key file cannot be loaded, so a test stops here instead of going on
// without keys.
inline sLoginKeyTable Keys()
{
    std::string error;
    return cLoginCipher::LoadKeyTable(nyra::test::LoginKeyFile(), error).value();
}

struct sAccount
{
    std::string password;
    std::int8_t level;
    std::int32_t age;
    std::int32_t memberIdx;
};

// Answers every job the way the member and web member databases would, and records what it was asked.
struct cFakePeers : iLoginPeers
{
    // Has to be set before the first job is posted, because PostJob completes through it.
    cLoginProcess* process = nullptr;
    cLoginLink* link = nullptr; // server messages and log records go nowhere without one
    std::mutex lock;
    // The accounts differ in level and age: delta, at 15, is the one below the age limit of 18
    // that the second server row carries.
    std::map<std::string, sAccount> accounts{{"alpha", {"pw1", 1, 20, 101}}, {"beta", {"pw2", 5, 20, 102}},
                                             {"gamma", {"pw3", 4, 20, 103}}, {"delta", {"pw4", 3, 15, 104}}};
    std::map<std::uint32_t, int> jobs;
    std::vector<std::uint32_t> kicks;
    std::vector<std::string> logs;
    std::atomic<bool> failComeInGame{false};
    std::atomic<int> statusesSent{0}; // channel states passed on to the world servers
    // Nothing in this struct removes an entry, so a member stays logged in until the test erases
    // it.
    std::set<std::int32_t> loggedIn; // the member database's live logins

    void GetLinkContextCounts(sContextCounts& sender, sContextCounts& recver) override
    {
        sender = {1, 2, 3};
        recver = {4, 5, 6};
    }

    int Jobs(std::uint32_t code)
    {
        std::lock_guard guard(lock);
        // A code that was never posted gets a fresh entry of 0, which is why even this read needs
        // the lock.
        return jobs[code];
    }
    std::vector<std::string> Logs()
    {
        std::lock_guard guard(lock);
        return logs;
    }

    // The reply is complete before the completion is posted. The lock is held throughout and is
    // not recursive, so PostCompletion must not come back into a locking method on the same
    // thread.
    bool PostJob(PerSocketContext* key, PerIoContext* job) override
    {
        std::lock_guard guard(lock);
        ++jobs[job->iParam];
        Answer(job);
        return process->PostCompletion(key, job, job->offset);
    }

    // Runs with the lock already held by PostJob. Fields that a case does not set keep what the
    // job brought, and an unlisted code completes with its buffer untouched.
    void Answer(PerIoContext* job)
    {
        switch (job->iParam)
        {
        case SQL_WEB_PROC_LAUNCHER:
        {
            auto* r = reinterpret_cast<sWebLauncherJob*>(job->buffer);
            const auto it = accounts.find(r->accountId);
            // Tested before the account lookup counts, so "blocked" needs no entry in the map. An
            // unknown account and a wrong key share the code -2.
            if (std::string(r->accountId) == "blocked")
                r->retValue = 4;
            else if (it == accounts.end() || std::string(r->launcherKey) != "KEY")
                r->retValue = -2;
            else
                r->retValue = 0, r->memberIdx = it->second.memberIdx, r->level = it->second.level,
                r->age = it->second.age;
            break;
        }
        case SQL_WEB_PROC_LOGIN:
        case SQL_WEB_PROC_LOGIN_CODE:
        {
            auto* r = reinterpret_cast<sWebLoginJob*>(job->buffer);
            const auto it = accounts.find(r->accountId);
            // A failed call is reported in requestResult, apart from errorCode 3, which the
            // procedure itself gives for an unknown account or a wrong password.
            if (std::string(r->accountId) == "dbfail")
                job->requestResult = 1; // the call failed before the procedure set anything
            else if (it == accounts.end() || it->second.password != r->password)
                r->errorCode = 3;
            else
                r->memberIdx = it->second.memberIdx, r->level = it->second.level, r->age = it->second.age;
            break;
        }
        case SQL_CLIENT_PROC_MEMBER_LOGIN:
        {
            auto* r = reinterpret_cast<sMemberLoginJob*>(job->buffer);
            // insert() reports false for a member already present. Member 101 gets login 7101 the
            // first time and error 7 the second.
            if (!loggedIn.insert(r->memberIdx).second)
            {
                r->errorCode = 7;
                break;
            }
            r->loginIdx = 7000 + r->memberIdx;
            SetText(r->twitterId, std::string(64, 't'));
            break;
        }
        case SQL_CLIENT_PROC_COMEIN_GAME:
        {
            auto* r = reinterpret_cast<sComeInGameJob*>(job->buffer);
            if (failComeInGame)
                job->requestResult = 1;
            else
                r->address = 0x0100007F, r->port = 14600;
            break;
        }
        case SQL_SERVER_PROC_SERVER_LIST:
        {
            // The reply is the head with its row count, then the rows directly behind it; the
            // count of 2 must match the array copied below.
            sServerListJob head{2};
            sServerListRow rows[2] = {};
            rows[0].number = 1, rows[1].number = 2, rows[1].ageLimit = 18;
            std::memcpy(job->buffer, &head, sizeof(head));
            std::memcpy(job->buffer + sizeof(head), rows, sizeof(rows));
            break;
        }
        default:
            break;
        }
    }

    bool RequestServerStatus() override { return !link || link->RequestServerStatus(); }
    bool SendServerStatus(std::uint32_t id, std::uint8_t state) override
    {
        // Counted before forwarding, so the number also grows without a link or when the link
        // refuses.
        ++statusesSent;
        return !link || link->SendServerStatus(id, state);
    }
    bool SendServerStatusList(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& list) override
    {
        return !link || link->SendServerStatusList(list);
    }
    bool KickSession(std::uint32_t memberIdx) override
    {
        std::lock_guard guard(lock);
        kicks.push_back(memberIdx);
        return !link || link->KickSession(memberIdx);
    }
    bool LogText(const std::string& text) override
    {
        std::lock_guard guard(lock);
        logs.push_back(text);
        return !link || link->LogText(text);
    }
    bool LogMember(std::uint8_t audit, std::uint8_t event, std::uint32_t member, const char*,
                   const std::string& text) override
    {
        // Takes no lock itself, since LogText does and a second lock on this thread would
        // deadlock. Audit 0, event 255 and member 101 are recorded as "member 0/255/101 " and the
        // text, and a link receives it as a plain text line too.
        return LogText("member " + std::to_string(audit) + "/" + std::to_string(event) + "/" + std::to_string(member) +
                       " " + text);
    }
    // Concurrent-user reports are accepted but neither recorded nor forwarded, even with a link.
    bool LogConcurrent(std::uint32_t, std::uint32_t, std::uint32_t, const std::string&) override { return true; }
};
