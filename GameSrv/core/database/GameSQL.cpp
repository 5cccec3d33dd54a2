// The database request path: a context for a request code from the pool that will run it, posted with or without
// a connection, and given back to that pool when it is not posted.
#include <algorithm>
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameSQLRequests.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/db/SQLCodes.h"
#include "common/db/SQLRequestPool.h"

void cGameProcess::SetSQLPools(cSQLRequestPool* memberPool, cSQLRequestPool* gamePool)
{
    mMemberPool = memberPool;
    mGamePool = gamePool;
}

char* cGameProcess::GetSQL(PerIoContext*& context, std::uint32_t code)
{
    PerIoContext* taken = nullptr;
    if (IsMemberCode(code) && mMemberPool)
        taken = mMemberPool->GetIoContext();
    else if (IsGameCode(code) && mGamePool)
        taken = mGamePool->GetIoContext();
    else if (code == SQL_GAME_PROCESS_INTERNAL)
        taken = mIoContextPool->AllocIoContext(0, IO_REQUEST_POSTED);
    if (!taken)
    {
        WriteLog("WARNING - cGameProcess::GetSQL:iParam(=0x%04dxh)", code);
        return nullptr;
    }
    taken->iParam = code;
    context = taken;
    return taken->buffer;
}

namespace
{
// The pool that runs a code; null for the game process's own posts and codes of no range.
cSQLRequestPool* PoolOf(cSQLRequestPool* member, cSQLRequestPool* game, std::uint32_t code)
{
    if (IsMemberCode(code))
        return member;
    if (IsGameCode(code))
        return game;
    return nullptr;
}
} // namespace

bool cGameProcess::SendSQL(PerIoContext* context, std::uint32_t length)
{
    cSQLRequestPool* pool = PoolOf(mMemberPool, mGamePool, context->iParam);
    if (!pool || length == 0)
    {
        WriteLog("WARNING - cGameProcess::SendSQL:iParam(=0x%04dxh)", context->iParam);
        return false;
    }
    context->offset = length;
    return pool->PostCompletion(0, context, length);
}

bool cGameProcess::SendSQL(PerSocketContext* connection, PerIoContext* context, std::uint32_t length,
                           std::uint32_t flags)
{
    cSQLRequestPool* pool = PoolOf(mMemberPool, mGamePool, context->iParam);
    if (!pool || length == 0)
    {
        WriteLog("WARNING - cGameProcess::SendSQL:iParam(=0x%04dxh)", context->iParam);
        return false;
    }
    clientInfo& session = Sessions().Session(connection);
    context->socket = connection->socket;
    context->offset = length;
    // One member's requests run in the order posted: a save and an item change of one character never cross.
    // Their results are applied in that order too, across both pools.
    if (!pool->PostOrdered(session.memberIdx, reinterpret_cast<std::uintptr_t>(connection), context, length))
        return false;
    mResultOrder.Posted(session.memberIdx, context);
    SetWord(session.commonDb, Word(session.commonDb) | flags);
    return true;
}

PerSocketContext* cGameProcess::MemberConnection(std::uint32_t memberIdx)
{
    PerSocketContext* connection = memberIdx != 0 ? mSocketContextPool->FindSocketContext(memberIdx) : nullptr;
    return connection && connection->socket != INVALID_SOCKET ? connection : nullptr;
}

PerSocketContext* cGameProcess::FindConnection(std::uint32_t memberIdx)
{
    return SocketContextPool().FindSocketContext(memberIdx);
}

bool cGameProcess::PostRecord(PerSocketContext* connection, std::uint32_t code, const void* record,
                              std::uint32_t size, std::uint32_t length, std::uint32_t flags)
{
    PerIoContext* context = nullptr;
    char* buffer = GetSQL(context, code);
    if (!buffer)
        return false;
    // The buffer comes zeroed: what the length reaches past the record stays zero.
    std::memcpy(buffer, record, std::min(size, length));
    const bool posted = connection ? SendSQL(connection, context, length, flags) : SendSQL(context, length);
    if (!posted)
        ReleaseSQL(context, length);
    return posted;
}

void cGameProcess::ReleaseSQL(PerIoContext* context, std::uint32_t used)
{
    const std::uint32_t code = context->iParam;
    if (cSQLRequestPool* pool = PoolOf(mMemberPool, mGamePool, code))
    {
        context->offset = used;
        pool->Release(context);
        return;
    }
    if (code == SQL_GAME_PROCESS_INTERNAL)
    {
        context->offset = used;
        mIoContextPool->ReleaseIoContext(context);
        return;
    }
    WriteLog("WARNING - cGameProcess::ReleaseSQL:iParam(=0x%04dxh)", code);
}

void ConnectSQLPools(cGameProcess* game, cSQLRequestPool* memberPool, cSQLRequestPool* gamePool,
                     cGameSender* sender)
{
    cSQLRequestPool::CompletionTarget target;
    if (game)
    {
        target = [game](std::uintptr_t key, PerIoContext* context, std::uint32_t) {
            return game->PostResult(key, context);
        };
        game->SetSQLPools(memberPool, gamePool);
        game->SetStartRequests(std::make_unique<cGameSQLRequests>(*game, sender));
    }
    for (cSQLRequestPool* pool : {memberPool, gamePool})
    {
        if (pool)
            pool->SetCompletionTarget(target);
    }
}

bool cGameSQLRequests::Post(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t length,
                            std::uint32_t flags)
{
    return mGame.PostRecord(connection, code, record, length, length, flags);
}

bool cGameSQLRequests::RequestChannelCheck(std::uint32_t serverNo, std::uint32_t channelNo,
                                           const std::string& firewall, std::uint32_t firewallAddress,
                                           std::uint16_t port)
{
    return mGame.RequestChannelCheck(static_cast<std::int16_t>(serverNo), static_cast<std::int16_t>(channelNo),
                                     firewall.c_str(), firewallAddress, port);
}

bool cGameSQLRequests::RequestInit(std::uint32_t)
{
    return mGame.RequestInit();
}

bool cGameSQLRequests::RequestCaptchaOffset()
{
    return mGame.RequestCaptchaOffset();
}

bool cGameSQLRequests::SendChannelStatus(std::uint32_t originId, std::uint8_t status)
{
    // Not through the process object: its accessor waits for a stop that waits for this thread.
    return mSender != nullptr && mSender->SendServerStatus(originId, status);
}
