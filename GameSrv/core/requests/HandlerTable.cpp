/*
 * Keeps the request rows in one flat array with 256 slots per category, where a null handler marks
 * an empty slot. A row enters only after a single check has tested it against its category's rule,
 * its own lengths and tail, and the slot it wants. Adding a batch repeats that per row and undoes
 * the earlier ones when one is refused. Lookup then needs no search: it computes the slot and
 * returns the row there, or null.
 */
#include "GameSrv/core/requests/HandlerTable.h"

#include "GameSrv/services/ClientInfo.h"

namespace
{
// name, mask, bound, state gate, game master, player, exact length, console only, quest list
constexpr CategoryRule USER_RULE{"NM_USER", 0, 37, false, false, false, true, false, false};
constexpr CategoryRule HELMDESK_RULE{"NM_HELMDESK", 0, 16, false, false, false, false, true, false};

constexpr CategoryRule InWorld(const char* name, std::uint8_t bound, std::uint32_t mask = COMPLETE_IN_WORLD)
{
    return CategoryRule{name, mask, bound, true, false, true, false, false, false};
}

struct CategoryEntry
{
    std::uint8_t category;
    CategoryRule rule;
};

constexpr CategoryEntry CATEGORIES[] = {
    {NM_USER, USER_RULE},
    {NM_PLAYER, InWorld("NM_PLAYER", 127)},
    {NM_NPC, InWorld("NM_NPC", 75)},
    {NM_ITEM, InWorld("NM_ITEM", 113, COMPLETE_WITH_INVENTORY)},
    {NM_CHAT, InWorld("NM_CHAT", 55)},
    {NM_SKILL, InWorld("NM_SKILL", 106)},
    {NM_TAROT, InWorld("NM_TAROT", 41)},
    {NM_CHEAT, {"NM_CHEAT", COMPLETE_IN_WORLD, 109, true, true, true, false, false, false}},
    {NM_PARTY, InWorld("NM_PARTY", 56)},
    {NM_QUEST, {"NM_QUEST", COMPLETE_IN_WORLD, 12, true, false, true, false, false, true}},
    {NM_DUEL, InWorld("NM_DUEL", 12)},
    {NM_HELMDESK, HELMDESK_RULE},
    {NM_PVP, InWorld("NM_PVP", 43)},
    {NM_GUILD, InWorld("NM_GUILD", 87)},
    {NM_GATHERING, InWorld("NM_GATHERING", 14)},
    {NM_MAKESKILL, InWorld("NM_MAKESKILL", 18)},
    {NM_THEME, InWorld("NM_THEME", 27)},
    {NM_USERPORTAL, InWorld("NM_USERPORTAL", 5)},
    {NM_TUTORIAL, InWorld("NM_TUTORIAL", 6)},
    {NM_NOTICE, {"NM_NOTICE", 0, 10, false, true, true, false, false, false}},
    {NM_TELEPORTPORTAL, InWorld("NM_TELEPORTPORTAL", 7)},
    {NM_TRADE, InWorld("NM_TRADE", 10, COMPLETE_WITH_INVENTORY)},
    {NM_PLAYEREXT, InWorld("NM_PLAYEREXT", 41)},
    {NM_ITEMEXT, InWorld("NM_ITEMEXT", 18, COMPLETE_WITH_INVENTORY)},
};

constexpr std::size_t Place(std::uint8_t category, std::uint8_t protocol)
{
    // A protocol is below 256, so no two pairs share a slot: category 3, protocol 10 gives 3 * 256
    // + 10 = 778.
    return std::size_t{category} * 256 + protocol;
}
} // namespace

const CategoryRule* FindCategoryRule(std::uint8_t category)
{
    // The entry returned lives in a static table, so the pointer stays valid for the whole run.
    for (const CategoryEntry& entry : CATEGORIES)
        if (entry.category == category)
            return &entry.rule;
    return nullptr;
}

cHandlerTable::cHandlerTable() = default;

std::string cHandlerTable::Refusal(const HandlerRow& row) const
{
    const CategoryRule* rule = FindCategoryRule(row.category);
    if (!rule)
        return "unknown category";
    // The bound itself is excluded: with a bound of 12, protocol 11 passes and 12 is refused.
    if (row.protocol >= rule->bound)
        return "protocol at or above the category's bound " + std::to_string(rule->bound);
    if (!row.handler)
        return "no handler";
    if (row.minLength < sizeof(MsgHead))
        return "shorter than its head";
    // The handler reads the payload through its record type, so equal sizes keep that read inside
    // the bytes the length check covers.
    if (row.minLength != row.recordSize)
        return "length " + std::to_string(row.minLength) + " unlike its record's size " +
               std::to_string(row.recordSize);
    const VariableTail& tail = row.tail;
    // The count field must end within the record: in a 3-byte record, one byte at offset 2 fits (2
    // + 1 = 3), two bytes there do not.
    if (tail.countSize != 0 && ((tail.countSize != 1 && tail.countSize != 2 && tail.countSize != 4) ||
                                tail.countOffset + tail.countSize > row.recordSize))
        return "tail count field outside the record";
    if (tail.countSize != 0 && (tail.elementSize == 0 || tail.maxCount == 0))
        return "tail without an element size or a maximum";
    const HandlerRow& place = mRows[Place(row.category, row.protocol)];
    if (place.handler)
        return std::string("slot taken by \"") + (place.layout ? place.layout : "") + "\"";
    return {};
}

bool cHandlerTable::Add(const HandlerRow& row)
{
    if (!Refusal(row).empty())
        return false;
    mRows[Place(row.category, row.protocol)] = row;
    ++mCount;
    return true;
}

bool cHandlerTable::Add(std::span<const HandlerRow> rows, std::string& error)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        if (Add(rows[i]))
            continue;
        // The failed add changed nothing, so asking again yields the same reason.
        error = "row " + std::to_string(rows[i].category) + "/" + std::to_string(rows[i].protocol) + " (" +
                (rows[i].layout ? rows[i].layout : "") + ") refused: " + Refusal(rows[i]);
        // Only rows before i went in, each into an empty slot, so blanking those slots restores
        // the table. A duplicate inside the batch also ends here, because its first copy already
        // holds the slot.
        for (std::size_t j = 0; j < i; ++j)
        {
            mRows[Place(rows[j].category, rows[j].protocol)] = HandlerRow{};
            --mCount;
        }
        return false;
    }
    return true;
}

const HandlerRow* cHandlerTable::Find(std::uint8_t category, std::uint8_t protocol) const
{
    // Without this test a large category would index past the array.
    if (category >= CATEGORY_LIMIT)
        return nullptr;
    const HandlerRow& row = mRows[Place(category, protocol)];
    return row.handler ? &row : nullptr;
}
