#pragma once
// What a player's database-result handler comes to: nothing when the result was applied, else one fault that the
// result frame logs in one line naming the code and the character before it closes the connection. Returned, never
// thrown, so a fault of an unforeseen type cannot slip past the frame.
#include <cstdint>
#include <optional>

#include "GameSrv/data/InventoryRecord.h"

struct ResultFault
{
    enum class Kind : std::uint8_t
    {
        RequestError, // the request failed: its requestResult ("ERROR(n)")
        Inventory,    // an item record that does not fit the character's bag ("INVENTORY_IDX(n)")
        RetValue,     // a procedure's return value the handler cannot take ("RETVALUE(n)")
    };

    Kind kind;
    std::int64_t value;

    static ResultFault RequestError(std::uint32_t requestResult) { return {Kind::RequestError, requestResult}; }
    static ResultFault Inventory(const TB_INVENTORY& item) { return {Kind::Inventory, item.idx}; }
    static ResultFault RetValue(std::int32_t value) { return {Kind::RetValue, value}; }
};

using PlayerResult = std::optional<ResultFault>;
