// The database-result dispatcher: every result of both pools is applied here on the game thread (the inbox hands
// it over in the member's posting order), runs its code's declared result and goes back to the pool it came from.
#include "GameSrv/core/database/GameSQLDispatch.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLCodes.h"
#include "common/db/SQLRequestPool.h"

namespace
{
constexpr std::uint32_t RETHROW_PAUSE_MS = 100;
} // namespace

bool RunPlayerResult(cGameProcess& game, PerSocketContext* connection, const char* codeName,
                     std::uint32_t characterIdx, const std::function<PlayerResult()>& body)
{
    const PlayerResult fault = body();
    if (!fault)
        return true;
    switch (fault->kind)
    {
    case ResultFault::Kind::RequestError:
        cGameProcess::WriteLog("ERROR(%lld) - %s - CHARACTER_IDX(%u)", static_cast<long long>(fault->value), codeName,
                               characterIdx);
        break;
    case ResultFault::Kind::Inventory:
        cGameProcess::WriteLog("WARNING - %s - CHARACTER_IDX(%u) - INVENTORY_IDX(%lld)", codeName, characterIdx,
                               static_cast<long long>(fault->value));
        break;
    case ResultFault::Kind::RetValue:
        cGameProcess::WriteLog("RETVALUE(%lld) - %s - CHARACTER_IDX(%u)", static_cast<long long>(fault->value),
                               codeName, characterIdx);
        break;
    }
    game.Sessions().CloseSocket(connection);
    return false;
}

void cGameProcess::ApplyResult(PerSocketContext* connection, PerIoContext* context)
{
    AssertGameThread();
    const std::uint32_t code = context->iParam;
    try
    {
        if (const GameRequest* request = FindGameRequest(code))
        {
            if (request->scope == eResultScope::SERVER)
                ServerResult(*context);
            else
                ConnectionResult(connection, *context);
        }
    }
    catch (const char* text)
    {
        WriteLog("Caught 'switch ( PerIoContext::iParam(=%d) )' exception type: '%s'. Throwing "
                 "'cGameProcess::CallbackComplete' exception",
                 code, text);
        std::this_thread::sleep_for(std::chrono::milliseconds(RETHROW_PAUSE_MS));
        throw;
    }
    catch (...)
    {
        WriteLog("In 'switch ( PerIoContext::iParam(=%d) )'. Throwing 'cGameProcess::CallbackComplete' exception.",
                 code);
        std::this_thread::sleep_for(std::chrono::milliseconds(RETHROW_PAUSE_MS));
        throw;
    }
    if (OPTIONS.verbose && context->requestResult != 0)
    {
        std::printf("GAMEPROCESS::CALLBACK COMPLETE::iParam(=%d):RequestResult(=%d).\n", code, context->requestResult);
    }
    if (IsMemberCode(code) && mMemberPool)
        mMemberPool->Release(context);
    else if (IsGameCode(code) && mGamePool)
        mGamePool->Release(context);
    else if (code == SQL_GAME_PROCESS_INTERNAL)
        mIoContextPool->ReleaseIoContext(context);
    else
        WriteLog("WARNING - cGameProcess::CallbackComplete:iParam(=0x%04dxh)", code);
}

void cGameProcess::ServerResult(PerIoContext& context)
{
    const GameRequest* request = FindGameRequest(context.iParam);
    AssertGameThread();
    if (!request || request->scope != eResultScope::SERVER || !request->result)
        return;
    request->result({*this, nullptr, nullptr, context});
}

void cGameProcess::ConnectionResult(PerSocketContext* connection, PerIoContext& context)
{
    AssertGameThread();
    // A connection that has gone, or whose record now serves another client, has another identity. A record
    // changes hands only under the game lock, which the game thread holds while it applies results, so the check
    // holds for the whole result.
    if (!connection || connection->socket != context.socket)
        return;
    const GameRequest* request = FindGameRequest(context.iParam);
    if (!request)
        return;
    clientInfo& session = Sessions().Session(connection);
    // A result whose bit is clear is late or repeated and dropped.
    if (TakeInFlightBit(*request, session) && request->result)
        request->result({*this, connection, &session, context});
}
