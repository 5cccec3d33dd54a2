// The request declarations: every code a pool can run is declared once, with its name and a well-formed in-flight
// bit, and a result takes only its own bit, once.
#include <gtest/gtest.h>

#include <bit>

#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/db/SQLAccount.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGame.h"

TEST(GameRequestTable, EveryCodeOfBothCataloguesIsDeclaredAndEveryDeclarationHasItsProcedure)
{
    for (const cSQLCatalogue* catalogue : {&GameRequests(), &AccountRequests()})
        for (const SQLRequest& request : catalogue->All())
            EXPECT_NE(FindGameRequest(request.code), nullptr) << SQLCodeName(request.code);
    EXPECT_EQ(FindGameRequest(0x3000), nullptr);
    EXPECT_EQ(RequestPairingFault({GameRequests().All(), AccountRequests().All()}), "");
}

TEST(GameRequestTable, ACodeDeclaredOnOneSideOnlyIsNamed)
{
    // The game catalogue alone leaves the member codes' declarations without their procedures.
    EXPECT_EQ(RequestPairingFault({GameRequests().All()}),
              "SQL_GAME_PROCESS_SERVERDOWN has a result declaration but no procedure");
    // A procedure whose code has no declaration here.
    const SQLRequest stray[] = {{0x20A5, "GP_STRAY"}};
    EXPECT_EQ(RequestPairingFault({GameRequests().All(), AccountRequests().All(), stray}),
              "code 8357 has a procedure but no result declaration");
}

TEST(GameRequestTable, DeclarationsAreNamedCodesWithOneBitInAWordOrNone)
{
    for (const GameRequest& request : AllGameRequests())
    {
        const char* name = SQLCodeName(request.code);
        ASSERT_NE(name, nullptr) << request.code;
        if (request.word == eInFlightWord::NONE)
        {
            EXPECT_EQ(request.mask, 0u) << name;
        }
        else
        {
            EXPECT_EQ(std::popcount(request.mask), 1) << name;
        }
        // A server result belongs to no session.
        if (request.scope == eResultScope::SERVER)
        {
            EXPECT_EQ(request.word, eInFlightWord::NONE) << name;
        }
    }
}

TEST(GameRequestTable, AResultTakesOnlyItsOwnBitAndOnlyOnce)
{
    clientInfo session{};
    session.commonDb.characterSelect = 1;
    session.commonDb.characterList = 1;
    session.gameInDb.inventory = 1;
    const struct
    {
        std::uint32_t code;
        bool first;
        bool second;
    } cases[] = {
        {SQL_GAME_PROCESS_CHARACTER_SELECT, true, false},
        {SQL_GAME_PROCESS_INVENTORY_SELECT, true, false},
        {SQL_GAME_PROCESS_CHARACTER_DELETE, true, true}, // not marked: always taken
    };
    for (const auto& c : cases)
    {
        const GameRequest* request = FindGameRequest(c.code);
        ASSERT_NE(request, nullptr) << SQLCodeName(c.code);
        EXPECT_EQ(TakeInFlightBit(*request, session), c.first) << SQLCodeName(c.code);
        EXPECT_EQ(TakeInFlightBit(*request, session), c.second) << SQLCodeName(c.code);
    }
    EXPECT_EQ(session.commonDb.characterList, 1u);
    EXPECT_EQ(Word(session.gameInDb), 0u);
}
