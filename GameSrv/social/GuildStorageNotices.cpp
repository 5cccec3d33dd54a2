// The guild storage's confirmed changes: the money and the item moves told to the members who have the storage open
// here (their storage copies follow), and mirrored to the other channels, which apply them the same way.
#include <cstring>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/GuildStorageProtocol.h"
#include "GameSrv/social/GuildHere.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/GuildMessages.h"
#include "GameSrv/social/GuildSync.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
using namespace guildhere;

// Every viewer here but one.
template <class Message>
void SendToViewers(const cGuild& guild, const Message& message, std::uint32_t except = 0)
{
    // A viewer may be listed without being found on this channel, hence the null check. The
    // default except of 0 is meant to leave nobody out. The message goes out as its raw bytes, so
    // it has to be a flat struct without pointers.
    for (const std::uint32_t viewer : guild.StorageViewers())
        if (viewer != except)
            if (cPlayer* player = MemberHere(viewer))
                SendTo(*player, &message, sizeof(message));
}

// A viewer's copy of a storage slot.
void KeepInCopies(const cGuild& guild, std::uint32_t except, std::int16_t slot, const TB_INVENTORY& item)
{
    // Slots outside the range from GUILD_FIRST up to, but not including, SLOTS are ignored.
    // Callers can therefore pass both ends of a move without sorting out which of them lies in the
    // storage.
    if (slot < static_cast<std::int16_t>(inventory::GUILD_FIRST) || slot >= static_cast<std::int16_t>(inventory::SLOTS))
        return;
    // The excepted character's copy is left as it is; the move methods pass the mover here.
    for (const std::uint32_t viewer : guild.StorageViewers())
        if (viewer != except)
            if (cPlayer* player = MemberHere(viewer))
                if (TB_INVENTORY* copy = player->Inventory().Slot(static_cast<std::uint16_t>(slot)))
                    *copy = item;
}

// Converts a stored item to the form the client messages carry, starting from a zeroed record.
ItemWireRecord Wire(const TB_INVENTORY& item)
{
    ItemWireRecord wire{};
    CopyInventoryRecord(&wire, &item);
    return wire;
}

// Goes to all viewers found here, the one who made the change included, unlike the move notices,
// which leave the mover out.
void SendLogLine(const cGuild& guild, const GuildLogEntry& line)
{
    MsgGuildLogNotice notice{};
    notice.head = {NM_NPC, NM_NPC_GUILD_LOG_NOTICE};
    notice.line.time = CalendarSeconds(line.time);
    std::memcpy(notice.line.name, line.name, sizeof(notice.line.name));
    // Ends the name at its last place, whatever the copied bytes held there.
    notice.line.name[16] = 0;
    notice.line.kind = static_cast<std::uint8_t>(line.kind);
    notice.line.value1 = line.value1;
    notice.line.value2 = line.value2;
    notice.line.value3 = line.value3;
    notice.line.value4 = line.value4;
    SendToViewers(guild, notice);
}

// An empty record stands for "no log line" on the mirror.
bool HasLine(const GuildLogEntry& line)
{
    return line.time.year != 0;
}

// Accepts a body only when its length is exactly that of the expected struct. It is copied out
// rather than cast, so the alignment of the receive buffer does not matter. On false, out is
// unchanged.
template <class Body>
bool Take(const char* body, std::uint32_t length, Body& out)
{
    if (length != sizeof(Body))
        return false;
    std::memcpy(&out, body, sizeof(Body));
    return true;
}
} // namespace

// The notices below go to the characters entered here, so a member has to be added before a change
// can reach them.
void cGuildManager::AddGuildInvenUser(std::uint32_t guildIdx, std::uint32_t characterIdx)
{
    if (cGuild* guild = FindGuild(guildIdx))
        guild->StorageViewers().insert(characterIdx);
    else
        cServerLog::WriteLog("cGuildManager::AddGuildInvenUser(%d)", guildIdx);
}

// Runs for changes confirmed here and, through ApplyStorageSync, for mirrored ones. Like the two
// move methods it posts nothing itself, so applying a mirrored change does not send it round the
// channels again.
void cGuildManager::SendGuildInvenMoney(std::uint32_t guildIdx, std::int32_t change, std::uint32_t money,
                                        const GuildLogEntry* line)
{
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
        return;
    // The new total is set, not the change added to the old one, so the kept amount matches the
    // confirmed one even if an earlier change was missed.
    guild->Info().money = money;
    // A negative change is a withdrawal: -500 counts as 500. Widening to 64 bits before negating
    // keeps the lowest 32-bit value from overflowing; it becomes 2147483648, which fits the
    // unsigned type.
    if (change < 0)
        guild->CountWithdrawal(static_cast<std::uint32_t>(-static_cast<std::int64_t>(change)), Tick());
    SendToViewers(*guild, MsgGuildStorageMoney{{NM_GUILD, NM_GUILD_STORAGE_MONEY}, change, money});
    // A missing log line does not hold back the money notice, which has already gone out; it is
    // just written to the server log.
    if (line)
        SendLogLine(*guild, *line);
    else
        cServerLog::WriteLog("cGuildManager::SendGuildInvenMove - logData is null [%d]", guildIdx);
}

// Both records are full slot contents after the move, each written to the slot it names. For a
// swap of slots A and B, moved and other thus carry the new contents of both.
void cGuildManager::SendGuildInvenMove(std::uint32_t guildIdx, std::uint32_t mover, const TB_INVENTORY& moved,
                                       const TB_INVENTORY& other)
{
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
        return;
    KeepInCopies(*guild, mover, moved.slot, moved);
    KeepInCopies(*guild, mover, other.slot, other);
    SendToViewers(*guild, MsgGuildMoveNotice{{NM_NPC, NM_NPC_GUILD_MOVE_NOTICE}, {Wire(moved), Wire(other)}}, mover);
}

// Handles an item crossing the storage's border, so a single storage slot changes. The mover gets
// no move notice but does get the log line if there is one.
void cGuildManager::SendGuildInvenMove2(std::uint32_t guildIdx, std::uint32_t mover, std::uint8_t direction,
                                        std::uint16_t from, const TB_INVENTORY& item, const GuildLogEntry* line)
{
    cGuild* guild = FindGuild(guildIdx);
    if (!guild)
        return;
    // Into the storage the item appears at its slot; out of it the source slot empties.
    if (direction == 0)
        KeepInCopies(*guild, mover, item.slot, item);
    else
        KeepInCopies(*guild, mover, static_cast<std::int16_t>(from), TB_INVENTORY{});
    SendToViewers(*guild, MsgGuildMove2Notice{{NM_NPC, NM_NPC_GUILD_MOVE2_NOTICE}, direction, from, Wire(item)},
                  mover);
    if (line)
        SendLogLine(*guild, *line);
    else
        cServerLog::WriteLog("CbGuildInvenMove2(%d) - logData is null", guildIdx);
}

// A null line travels as an all-zero entry, since the body has a fixed size. HasLine sees its year
// of 0 on the receiving side and turns it back into null. The result is that of PostSync.
bool cGuildManager::PostGuildMoney(std::uint32_t guildIdx, std::int32_t change, std::uint32_t money,
                                   const GuildLogEntry* line)
{
    const GuildSyncStorageMoney body{
        {NM_GUILD, GUILD_SYNC_STORAGE_MONEY}, guildIdx, change, money, line ? *line : GuildLogEntry{}};
    return PostSync(&body, sizeof(body));
}

bool cGuildManager::PostGuildInvenMove(std::uint32_t guildIdx, std::uint32_t mover, const TB_INVENTORY& moved,
                                       const TB_INVENTORY& other)
{
    // The order matters: ApplyStorageSync hands items[0] on as the moved item and items[1] as the
    // other.
    const GuildSyncStorageMove body{{NM_GUILD, GUILD_SYNC_STORAGE_MOVE}, guildIdx, mover, {moved, other}};
    return PostSync(&body, sizeof(body));
}

bool cGuildManager::PostGuildInvenMove2(std::uint32_t guildIdx, std::uint32_t mover, std::uint8_t direction,
                                        std::uint16_t from, const TB_INVENTORY& item, const GuildLogEntry* line)
{
    const GuildSyncStorageMove2 body{
        {NM_GUILD, GUILD_SYNC_STORAGE_MOVE2}, guildIdx, mover, direction, from, item, line ? *line : GuildLogEntry{}};
    return PostSync(&body, sizeof(body));
}

// Applies a mirrored storage change through the same Send methods as a local one. The protocol is
// read from the second byte before any length check, so the caller must pass at least two bytes.
void cGuildManager::ApplyStorageSync(const char* body, std::uint32_t length)
{
    switch (static_cast<std::uint8_t>(body[1]))
    {
    case GUILD_SYNC_STORAGE_MONEY:
        // A body of the wrong length, or one for a guild not held here, is dropped without a log
        // entry. The line pointer refers to the local sync and is valid just for the call.
        if (GuildSyncStorageMoney sync{}; Take(body, length, sync) && FindGuild(sync.guildIdx))
            SendGuildInvenMoney(sync.guildIdx, sync.change, sync.money, HasLine(sync.line) ? &sync.line : nullptr);
        break;
    case GUILD_SYNC_STORAGE_MOVE:
        if (GuildSyncStorageMove sync{}; Take(body, length, sync) && FindGuild(sync.guildIdx))
            SendGuildInvenMove(sync.guildIdx, sync.mover, sync.items[0], sync.items[1]);
        break;
    case GUILD_SYNC_STORAGE_MOVE2:
        if (GuildSyncStorageMove2 sync{}; Take(body, length, sync) && FindGuild(sync.guildIdx))
            SendGuildInvenMove2(sync.guildIdx, sync.mover, sync.direction, sync.from, sync.item,
                                HasLine(sync.line) ? &sync.line : nullptr);
        break;
    default: break;
    }
}
