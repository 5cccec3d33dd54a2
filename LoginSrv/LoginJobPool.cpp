/*
 * Lets the client endpoint run its database jobs on pool workers and get the same contexts back as
 * completions. Open comes first, and SetResultTarget decides where finished jobs go.
 */
#include "LoginSrv/LoginJobPool.h"

#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/LoginProcess.h"

bool cLoginJobPool::Open(const char* dataSource, const char* user, const char* password,
                         std::uint32_t threadsPerProcessor)
{
    if (!Startup(dataSource, user, password, threadsPerProcessor, OWN_CONTEXT_BUFFER))
        return false;
    SQLContext* connection = AcquireConnection();
    if (!connection)
        return false;
    ReleaseConnection(connection);
    return true;
}

bool cLoginJobPool::Post(void* key, PerIoContext* job)
{
    // The connection pointer travels as an integer and is cast back in SetResultTarget; the job's
    // offset, its record length, serves as the byte count.
    return PostCompletion(reinterpret_cast<std::uintptr_t>(key), job, job->offset);
}

void cLoginJobPool::SetResultTarget(cLoginProcess* process)
{
    if (!process)
    {
        SetCompletionTarget({});
        return;
    }
    SetCompletionTarget([process](std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) {
        return process->PostCompletion(reinterpret_cast<PerSocketContext*>(key), context, bytes);
    });
}

std::uint32_t cLoginJobPool::MaxOutageWait(const PerIoContext& context) const
{
    switch (context.iParam)
    {
    // SQL_WEB_PROC_TP_SMS is not among these, so it gets 0 like the server jobs.
    case SQL_WEB_PROC_LAUNCHER:
    case SQL_WEB_PROC_LOGIN_CODE:
    case SQL_WEB_PROC_LOGIN:
    case SQL_CLIENT_PROC_MEMBER_LOGIN:
    case SQL_CLIENT_PROC_COMEIN_GAME:
        return mOutageWaitMs.load();
    default:
        return 0;
    }
}
