#pragma once
// The world server's database requests, one declaration per code: where its result goes, the session bit that
// marks it in flight and the function that applies its result. The code's name comes from SQLCodes.h; its
// procedure, parameters, row columns and whether its calls run in one transaction are its declaration in the
// pool's catalogue (GameSrv/db/*Requests.cpp). Each result file registers the declarations of the codes it applies
// (GAME_RESULTS); the dispatcher finds them here, with no list to keep.
//
//   void Consigned(const sItemAgentInsertRecord& record, const GameResult& r);
//   GAME_RESULTS(gConsignResults, ConnectionRequest<SQL_GAME_PROCESS_ITEM_AGENT_INSERT, Consigned>(), ...);
//
// A typed result function gets the record bound to its code (SQL_RECORD): one of another code does not compile.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "GameSrv/db/SQLRecordOf.h"
#include "common/IoContextPool.h"

class cGameProcess;
struct clientInfo;
struct PerIoContext;
struct PerSocketContext;
struct SQLRequest;

// A connection's result is applied only while the connection still serves the client that posted it; a server
// result is applied whatever the completion key.
enum class eResultScope : std::uint8_t
{
    CONNECTION,
    SERVER,
};

// The session word whose bit marks a connection's request in flight.
enum class eInFlightWord : std::uint8_t
{
    NONE,
    COMMON_DB,  // clientInfo::commonDb
    GAME_IN_DB, // clientInfo::gameInDb
};

struct GameResult
{
    cGameProcess& game;
    PerSocketContext* connection; // null at server scope
    clientInfo* session;          // null at server scope
    PerIoContext& context;
};
using GameResultFunction = void (*)(const GameResult& result);

struct GameRequest
{
    std::uint32_t code = 0;
    eResultScope scope = eResultScope::CONNECTION;
    eInFlightWord word = eInFlightWord::NONE;
    std::uint32_t mask = 0;
    // None: the result is only taken off the session (its subsystem applies nothing yet).
    GameResultFunction result = nullptr;
};

// The shapes of a declaration: a server result; a connection's, marked in commonDb by `mask` or in gameInDb by
// `bit`, or not marked.
constexpr GameRequest ServerRequest(std::uint32_t code, GameResultFunction result = nullptr)
{
    return {code, eResultScope::SERVER, eInFlightWord::NONE, 0, result};
}
constexpr GameRequest ConnectionRequest(std::uint32_t code, GameResultFunction result = nullptr)
{
    return {code, eResultScope::CONNECTION, eInFlightWord::NONE, 0, result};
}
constexpr GameRequest MarkedRequest(std::uint32_t code, std::uint32_t mask, GameResultFunction result = nullptr)
{
    return {code, eResultScope::CONNECTION, eInFlightWord::COMMON_DB, mask, result};
}
constexpr GameRequest LoadingRequest(std::uint32_t code, std::uint32_t bit, GameResultFunction result = nullptr)
{
    return {code, eResultScope::CONNECTION, eInFlightWord::GAME_IN_DB, 1u << bit, result};
}

// A result function that reads its code's record, at the buffer's start; or a member of the game process that
// applies it for the posting connection's session.
template <std::uint32_t Code>
using TypedResultFunction = void (*)(const SQLRecord<Code>& record, const GameResult& r);
template <std::uint32_t Code>
using SessionResultMember = void (cGameProcess::*)(PerSocketContext* connection, clientInfo& session,
                                                   const SQLRecord<Code>& record, const PerIoContext& context);
template <std::uint32_t Code, auto Apply>
concept TypedResult = std::is_same_v<decltype(Apply), TypedResultFunction<Code>> ||
    std::is_same_v<decltype(Apply), SessionResultMember<Code>>;

template <std::uint32_t Code, auto Apply>
requires TypedResult<Code, Apply>
void ApplyTyped(const GameResult& r)
{
    // The pool ran the code with its record at the buffer's start; SQLRecordOf checked that it fits the buffer.
    const auto& record = *reinterpret_cast<const SQLRecord<Code>*>(r.context.buffer);
    if constexpr (std::is_member_function_pointer_v<decltype(Apply)>)
        (r.game.*Apply)(r.connection, *r.session, record, r.context);
    else
        Apply(record, r);
}

template <std::uint32_t Code, auto Apply>
requires TypedResult<Code, Apply>
constexpr GameRequest ServerRequest()
{
    static_assert(!std::is_member_function_pointer_v<decltype(Apply)>, "a server result belongs to no session");
    return ServerRequest(Code, ApplyTyped<Code, Apply>);
}
template <std::uint32_t Code, auto Apply>
requires TypedResult<Code, Apply>
constexpr GameRequest ConnectionRequest()
{
    return ConnectionRequest(Code, ApplyTyped<Code, Apply>);
}
template <std::uint32_t Code, auto Apply>
requires TypedResult<Code, Apply>
constexpr GameRequest MarkedRequest(std::uint32_t mask)
{
    return MarkedRequest(Code, mask, ApplyTyped<Code, Apply>);
}
template <std::uint32_t Code, auto Apply>
requires TypedResult<Code, Apply>
constexpr GameRequest LoadingRequest(std::uint32_t bit)
{
    return LoadingRequest(Code, bit, ApplyTyped<Code, Apply>);
}

// Registers declarations as the program starts. A result file holds one, under its own name:
// GAME_RESULTS(gFileResults, declaration, ...); the build lists every such name (ResultFiles()), so that every program
// that dispatches results holds all of them (a static library would leave out a file that nothing names).
class cGameResults
{
public:
    cGameResults(std::initializer_list<GameRequest> declarations);
    std::size_t Count() const { return mCount; }

private:
    std::size_t mCount;
};
// Every result file of the server, listed by the build (cmake/Registrations.cmake).
std::span<const cGameResults* const> ResultFiles();
#define GAME_RESULTS(NAME, ...)                                                                                        \
    extern const cGameResults NAME;                                                                                    \
    const cGameResults NAME                                                                                            \
    {                                                                                                                  \
        __VA_ARGS__                                                                                                    \
    }

// The declaration of a code, or null.
const GameRequest* FindGameRequest(std::uint32_t code);
// Every declaration, by code.
std::span<const GameRequest> AllGameRequests();

// Why the declarations here and the pools' catalogues do not pair up: a code declared twice here, a catalogue code
// without its declaration here, or a declaration without its catalogue code outside the waiting list (whose
// subsystems bring their procedures); empty when they pair up. The start stops on a fault.
std::string RequestPairingFault(std::initializer_list<std::span<const SQLRequest>> catalogues);

// For a connection's result: false when its bit is clear (a late or repeated answer, to be dropped); otherwise the
// bit is cleared. True for a request without a bit.
bool TakeInFlightBit(const GameRequest& request, clientInfo& session);

// NM_ITEM 0: the session's loaded bag (InventoryResults.cpp).
void SendInventory(cGameProcess& game, PerSocketContext* connection, const clientInfo& session);
// Requests whose results come with their subsystems: their scope and bit only (GameRequestTable.cpp).
std::span<const GameRequest> WaitingRequests();
