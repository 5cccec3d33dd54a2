#pragma once
// The world server's database requests, one declaration per code: where its result goes, the session bit that
// marks it in flight and the function that applies its result. The code's name comes from SQLCodes.h; its
// procedure, parameters, row columns and whether its calls run in one transaction are its declaration in the
// pool's catalogue (GameSrv/db/*Requests.cpp). Each result file declares the codes it applies; the dispatcher
// finds them here.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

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

// The declaration lists, each next to the results it applies.
std::vector<GameRequest> MemberRequestList();         // MemberResults.cpp
std::vector<GameRequest> TrialRequestList();          // MemberResultsTrial.cpp
std::vector<GameRequest> CharacterRequestList();      // CharacterResults.cpp
std::vector<GameRequest> CharacterGMRequestList();    // CharacterResultsGM.cpp
std::vector<GameRequest> CharacterValueRequestList(); // CharacterValueResults.cpp
std::vector<GameRequest> StartRequestList();          // GameSQLStartup.cpp
std::vector<GameRequest> FriendRequestList();         // ChatFriends.cpp
std::vector<GameRequest> WhisperRequestList();        // ChatWhisper.cpp
std::vector<GameRequest> ItemPasswordRequestList();   // ItemPasswordResults.cpp
std::vector<GameRequest> GameShopRequestList();       // GameShop.cpp
std::vector<GameRequest> InventoryRequestList();      // InventoryResults.cpp
std::vector<GameRequest> GuildRequestList();          // GuildResults.cpp
std::vector<GameRequest> PartyRequestList();          // PartyResults.cpp
std::vector<GameRequest> ShopRequestList();           // ShopResults.cpp
std::vector<GameRequest> SkillRequestList();          // SkillResults.cpp
std::vector<GameRequest> StallRequestList();          // StallResults.cpp
std::vector<GameRequest> ExchangeRequestList();       // ExchangeResults.cpp
std::vector<GameRequest> PostRequestList();           // PostResults.cpp
std::vector<GameRequest> ExperienceRequestList();     // ExperienceResults.cpp
std::vector<GameRequest> ConsignRequestList();        // ConsignResults.cpp

// NM_ITEM 0: the session's loaded bag (InventoryResults.cpp).
void SendInventory(cGameProcess& game, PerSocketContext* connection, const clientInfo& session);
// Requests whose results come with their subsystems: their scope and bit only (GameRequestTable.cpp).
std::vector<GameRequest> WaitingRequestList();
