#include "LoginSrv/LoginJobPool.h"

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
