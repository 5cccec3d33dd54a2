#pragma once
// The game database's statement. The requests are declarations of the game catalogue (SQLGameRequests.cpp and
// its siblings); those of more than one call, or of one call per entry, are handlers here, named after their
// procedure.
#include <span>

#include "GameSrv/data/InventoryRecord.h"
#include "common/db/SQLCatalogue.h"
#include "common/db/SQLStatement.h"

class cSQLGameStmt : public cSQLStatement
{
public:
    // The columns 1 to 17 of an inventory row, in order, into a TB_INVENTORY record: for row sets of items and
    // single item rows alike.
    static std::span<const SQLField> InventoryRowColumns();
    // Completes an item known by its inventory index from its row (GP_ITEM_AGENT_SELECT_INVENTORY); a look-up that
    // finds nothing leaves it as it is. It never changes the result of the request that runs it.
    static void ItemAgentSelectInventory(SQLJob& job, TB_INVENTORY& item);
    // 0x202C: the list, then per character its equipment.
    static SQLRETURN CharacterList(const SQLRequest& request, SQLJob& job);
    // 0x202E: the insert with the starting items, then the level-up mail of a created character.
    static SQLRETURN CharacterInsert(const SQLRequest& request, SQLJob& job);
    // 0x2034: the stored row, then the equipment of a character found.
    static SQLRETURN CharacterSelect(const SQLRequest& request, SQLJob& job);
    // 0x2004, 0x2010: the user test, then the room check.
    static SQLRETURN ThemeUserTest(const SQLRequest& request, SQLJob& job);
    // 0x200C, 0x200F: one call per candidate room; one of the answers is chosen.
    static SQLRETURN ThemePartyRoomSelect(const SQLRequest& request, SQLJob& job);
    // 0x200B, 0x2013: one call per listed character, each one's rows tagged with it.
    static SQLRETURN ThemePartySelect(const SQLRequest& request, SQLJob& job);
    // 0x200E: one call per item.
    static SQLRETURN ThemeWaveRewardInsert(const SQLRequest& request, SQLJob& job);
    // 0x2012: the result, then one call per member.
    static SQLRETURN WaveResultInsert(const SQLRequest& request, SQLJob& job);
    // 0x2014: the top rows; the offset covers the record and the rows.
    static SQLRETURN WaveResultSelectTop3(const SQLRequest& request, SQLJob& job);
    // 0x2027: the enhancement row, then its value rows.
    static SQLRETURN ItemEnhancedSelect(const SQLRequest& request, SQLJob& job);
    // 0x2028: the rate row, then per grade its success, down and destruction rates.
    static SQLRETURN ItemEnhancedRateSelect(const SQLRequest& request, SQLJob& job);
    // 0x202A: the change row, then its change items.
    static SQLRETURN ItemChangeSelect(const SQLRequest& request, SQLJob& job);
};
