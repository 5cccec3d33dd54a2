// The answers of the character's single-value writes and of the game masters' channel query: the money logs,
// the force type's failure, the new inventory sizes and the channel a named character is on.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/MoneyLogText.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
constexpr std::uint8_t NM_PLAYER_INVEN_SIZE = 114;
constexpr std::uint8_t NM_CHEAT_CHANNEL = 34;

#pragma pack(push, 1)
// Sent byte for byte as it lies in memory, hence the packing. The size check adds up as 2 bytes of
// head and four times 2 bytes, 10 in all.
struct MsgInvenSize
{
    MsgHead head;
    std::uint16_t ends[4]; // bag, equipment, warehouse, make-skill area
};
static_assert(sizeof(MsgInvenSize) == 10);
// The fields take 2 + 4 + 2 + 8 = 16 bytes; without the packing, padding after the head would
// shift result.
struct MsgCheatChannel
{
    MsgHead head;
    std::uint32_t result;
    std::uint16_t channel;
    std::uint8_t unused8[8];
};
static_assert(sizeof(MsgCheatChannel) == 16);
#pragma pack(pop)

// Views the request's buffer in place as the given record, without a copy, so the reference is
// good only as long as the context. The check proves that the record fits the buffer, not that it
// is the right one: the caller must name the type that belongs to the request.
template <class Record>
const Record& RecordOf(const PerIoContext& context)
{
    static_assert(sizeof(Record) <= SQL_REQUEST_BUFFER);
    return *reinterpret_cast<const Record*>(context.buffer);
}

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format.
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringFormat(const char* format, ...)
{
    // The longest text here is the NPC form with 50 characters: 8 fixed ones, two numbers of up to
    // 11 and an amount of up to 20. A longer one would be cut, not overrun.
    char text[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// With npcIdx 12, otherIdx 3 and amount -500 the text is "NPC::12(3):-500"; with npcIdx 0 it is
// "ERROR NPC::3:-500". It gives a text in both cases and returns an optional only to match its
// callers.
std::optional<std::string> NpcText(const sCharacterMoneyRecord& r)
{
    if (r.npcIdx == 0)
        return StringFormat("ERROR NPC::%d:%" PRId64, r.otherIdx, r.amount);
    return StringFormat("NPC::%d(%d):%" PRId64, r.npcIdx, r.otherIdx, r.amount);
}
} // namespace

// Gives nothing in one case only, a monster record with an npcIdx. An unknown kind still yields a
// line marked as an error, so the change of money is not lost from the log.
std::optional<std::string> MoneyLogText(const sCharacterMoneyRecord& r)
{
    switch (r.kind)
    {
    case MONEY_SOURCE_HERO: return StringFormat("HERO::%d:%" PRId64, r.otherIdx, r.amount);
    case MONEY_SOURCE_PLAYER: return StringFormat("PLAYER::%d:%" PRId64, r.otherIdx, r.amount);
    case MONEY_SOURCE_MONSTER:
        if (r.npcIdx != 0)
            return std::nullopt;
        return StringFormat("ERROR MONSTER::%d:%" PRId64, r.otherIdx, r.amount);
    case MONEY_SOURCE_NPC: return NpcText(r);
    case MONEY_SOURCE_ITEM: return StringFormat("ITEM::%d:%" PRId64, r.otherIdx, r.amount);
    default: return StringFormat("ERROR UNKNOWN::%d:%" PRId64, r.otherIdx, r.amount);
    }
}

// Only deposits made through an NPC have a text; for every other kind the caller writes nothing.
std::optional<std::string> DepositLogText(const sCharacterMoneyRecord& r)
{
    if (r.kind != MONEY_SOURCE_NPC)
        return std::nullopt;
    return NpcText(r);
}

void cGameProcess::MoneyChanged(const PerIoContext& context)
{
    const auto& record = RecordOf<sCharacterMoneyRecord>(context);
    // One handler serves two requests with the same record; iParam tells which it was, and
    // anything but a deposit is treated as a change of money.
    const bool deposit = context.iParam == SQL_GAME_PROCESS_CHARACTER_DEPOSIT;
    const std::optional<std::string> text = deposit ? DepositLogText(record) : MoneyLogText(record);
    if (!text)
        return;
    const auto characterIdx = static_cast<std::uint32_t>(record.characterIdx);
    // The money log takes a format, so the finished text is passed as the argument of "%s" and is
    // not itself read as one.
    if (deposit)
        mLogWriter.LogDepositEvent(characterIdx, static_cast<std::uint32_t>(record.value28),
                        static_cast<std::uint32_t>(record.value32), text->c_str());
    else
        mLogWriter.LogMoneyEvent(characterIdx, static_cast<std::uint32_t>(record.value28),
                      static_cast<std::uint32_t>(record.value32), "%s", text->c_str());
}

// Success leaves no trace; a nonzero result is only logged, and the player is not told.
void cGameProcess::ForceTypeWritten(const PerIoContext& context)
{
    const auto& record = RecordOf<sCharacterForceRecord>(context);
    if (record.result != 0)
        WriteLog("SQL_GAME_PROCESS_CHARACTER_FORCETYPE ERROR[%d][%u,%u]", record.result, record.characterIdx,
                 record.forceType);
}

void cGameProcess::InvenSizeChanged(PerSocketContext* connection, const PerIoContext& context)
{
    const auto& record = RecordOf<sCharacterInvenSizeRecord>(context);
    // The sizes were not written, so the client gets no message and keeps the ones it has.
    if (context.requestResult != 0)
    {
        WriteLog("WARNING - SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE - CHARACTER_IDX(%u) / BACK_END(%d) / WEAR_END(%d) / "
                 "WAREHOUSE_END(%d) / MAKESKILL_END(%d)",
                 record.characterIdx, record.bagEnd, record.wearEnd, record.warehouseEnd, record.makeSkillEnd);
        return;
    }
    MsgRoot msg;
    // Without a payload to fill there is no message to send, and the reply is dropped.
    if (char* payload = GetMsgRoot(msg, connection, NM_PLAYER, NM_PLAYER_INVEN_SIZE))
    {
        // The order must follow the comment at ends. Braces refuse a narrowing conversion, so a
        // wider field in the record would not compile here.
        const MsgInvenSize reply{{NM_PLAYER, NM_PLAYER_INVEN_SIZE},
                                 {record.bagEnd, record.wearEnd, record.warehouseEnd, record.makeSkillEnd}};
        std::memcpy(payload, &reply, sizeof(reply));
        SendPacket(msg, sizeof(reply));
    }
}

void cGameProcess::ChannelQueried(PerSocketContext* connection, const PerIoContext& context)
{
    const auto& record = RecordOf<sCharacterChannelRecord>(context);
    MsgRoot msg;
    if (char* payload = GetMsgRoot(msg, connection, NM_CHEAT, NM_CHEAT_CHANNEL))
    {
        // The channel is cast because braces would refuse to narrow it. The result goes out as 0,
        // and the empty braces zero the unused bytes so that no leftover memory is sent.
        const MsgCheatChannel reply{{NM_CHEAT, NM_CHEAT_CHANNEL}, 0, static_cast<std::uint16_t>(record.channel), {}};
        std::memcpy(payload, &reply, sizeof(reply));
        SendPacket(msg, sizeof(reply));
    }
}
