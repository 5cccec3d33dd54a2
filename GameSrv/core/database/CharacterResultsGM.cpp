// The game database's answers of the character's resets and of the game masters' character commands: the block
// found at the selection, blocks and their log, the rename by a game master, the theme reset of a game master, a
// character's theme records for a game master, and the resets by item handed to the character.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/Timer.h"

namespace
{
constexpr auto NO_TARGET = static_cast<std::uint32_t>(eCheatRefusal::NoTarget);
constexpr auto GM_THEME_NO_TARGET = static_cast<std::uint32_t>(eCheatRefusal::ThemeNoTarget);
// With this state BlockInserted passes no block on to the character or its channel, yet still
// answers the game master with 0.
constexpr std::int32_t STATE_NOTHING = -1;
constexpr std::uint8_t EVENT_RENAME = 2;

cPlayer* PlayerOfNonZero(std::uint32_t characterIdx)
{
    // Index 0 stands for "no such character" in these records and is never looked up. Null also
    // comes back while there is no object manager, so each caller has to check.
    return OBJECTMANAGER && characterIdx != 0 ? OBJECTMANAGER->GetPlayer(characterIdx) : nullptr;
}

std::uint64_t CalendarSeconds(const TIMESTAMP_STRUCT& time)
{
    std::tm parts{};
    cTimer::TimestampToTm(parts, time);
    // -1 lets mktime work out whether daylight saving applies on that date; the 0 left by the
    // initialisation would claim it never does and shift summer times by an hour.
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    // mktime reports failure as -1, which would turn into a huge unsigned time. Anything not above
    // zero, an unusable date included, is therefore sent as 0.
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

// At most 17 bytes of the name's 8-bit form (the log's text).
std::string NarrowName(const char* field)
{
    // The field arrives as bytes with no promise of alignment, hence the copy. All
    // CHARACTER_NAME_UNITS units are read, so the field must be at least that long even for a
    // short name.
    char16_t units[CHARACTER_NAME_UNITS];
    std::memcpy(units, field, sizeof(units));
    std::string text;
    // Stops at the first zero unit or at the end of the field, so a name that fills it needs no
    // terminator. Units outside ASCII become '?': "Zoë" is logged as "Zo?", and a character made
    // of a surrogate pair gives two marks.
    for (std::size_t i = 0; i < CHARACTER_NAME_UNITS && units[i] != 0; ++i)
        text.push_back(units[i] < 0x80 ? static_cast<char>(units[i]) : '?');
    return text;
}

void BlockInserted(const sCharacterBlockInsertRecord& record, const GameResult& r)
{
    const std::int32_t seconds = record.seconds;
    // Chosen before any check, so that a refusal goes back under the same protocol as the command.
    // 600 seconds answers as a block; 0 or a negative value answers as a release.
    const std::uint8_t reply = seconds > 0 ? NM_CHEAT_BLOCK : NM_CHEAT_RELEASE;
    // A failed request and a name without a character are not told apart: both answer NO_TARGET.
    if (r.context.requestResult != 0 || record.targetIdx == 0)
    {
        r.game.Sessions().SendResult(r.connection, NM_CHEAT, reply, NO_TARGET);
        return;
    }
    if (record.state != STATE_NOTHING)
    {
        const auto target = static_cast<std::uint32_t>(record.targetIdx);
        // A release may carry a negative number; cast directly, -1 would become a block of
        // 4294967295 seconds. Clamped, it is passed on as 0.
        const auto blockFor = static_cast<std::uint32_t>(std::max(seconds, 0));
        // Here the character is blocked and told at once; elsewhere its channel does it.
        if (PlayerOfNonZero(target))
            r.game.Link().CharacterBlock(sCharacterBlockMsg{{}, target, blockFor});
        else
            r.game.Link().SendCharacterBlock(target, blockFor);
    }
    // Reports that the command was carried out in the database; it does not wait for another
    // channel to apply the block.
    r.game.Sessions().SendResult(r.connection, NM_CHEAT, reply, 0);
}

void BlockLogSelected(const sCharacterBlockLogRecord& record, const GameResult& r)
{
    // Failures use a protocol of their own, so the client never has to tell an error from a log
    // with no rows, which is sent as a normal list with count 0.
    if (r.context.requestResult != 0 || record.result != 0)
    {
        r.game.Sessions().SendResult(r.connection, NM_CHEAT, NM_CHEAT_BLOCK_LOG_FAIL, NO_TARGET);
        return;
    }
    MsgRoot msg;
    char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_CHEAT, NM_CHEAT_BLOCK_LOG);
    if (!payload)
        return;
    const std::uint32_t room = (msg.Room() - sizeof(MsgBlockLogHead)) / sizeof(MsgBlockLogEntry);
    // Three limits apply: the fixed maximum, the rows really present in the buffer and the entries
    // that fit in the message. Dropping the second would read past the answer, dropping the last
    // would write past the payload.
    const std::uint32_t rows = std::min(
        RowsHeld(r.context, sizeof(record), sizeof(sCharacterBlockLogRow), std::min(record.count, BLOCK_LOG_MAX_ROWS)),
        room);
    for (std::uint32_t i = 0; i < rows; ++i)
    {
        sCharacterBlockLogRow row;
        std::memcpy(&row, r.context.buffer + sizeof(record) + i * sizeof(row), sizeof(row));
        // Starts zeroed, so the bytes not filled below go out as zero.
        MsgBlockLogEntry entry{};
        std::memcpy(entry.name, row.name, sizeof(entry.name));
        std::memcpy(entry.gmName, row.gmName, sizeof(entry.gmName));
        entry.from = CalendarSeconds(row.from);
        entry.until = CalendarSeconds(row.until);
        std::memcpy(payload + sizeof(MsgBlockLogHead) + i * sizeof(entry), &entry, sizeof(entry));
    }
    // The head is written after the entries but lies in front of them; its count and the packet
    // length both use the bounded `rows`, not record.count, so they always agree with what was
    // written.
    const MsgBlockLogHead head{{NM_CHEAT, NM_CHEAT_BLOCK_LOG}, 0, rows};
    std::memcpy(payload, &head, sizeof(head));
    r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(head) + rows * sizeof(MsgBlockLogEntry)));
}

// 0x200D: the named character's theme records (91), 2 without such a character, 3 without a record.
void GMThemeUsersSelected(const sThemeGMUserSelectRecord& record, const GameResult& r)
{
    if (record.characterIdx == 0 && r.context.requestResult == 0)
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GM_THEME_USER_SELECT NAME(=%s), CHARACTER_IDX(=%d), ROWCOUNT(=%d)",
                               NarrowName(reinterpret_cast<const char*>(record.name)).c_str(), record.characterIdx,
                               record.count);
    // Picks the refusal for the three failing cases: a failed request stays Refused, index 0 gives
    // NoTarget, and a character with no rows gives NoThemeUser. When there are rows the value is
    // set too, but not used.
    eCheatRefusal refusal = eCheatRefusal::Refused;
    if (r.context.requestResult == 0)
        refusal = record.characterIdx == 0 ? eCheatRefusal::NoTarget : eCheatRefusal::NoThemeUser;
    // Success and refusal share one protocol here; a refusal is a bare result, while a success
    // sends the head with result 0 followed by the rows.
    if (r.context.requestResult != 0 || record.characterIdx == 0 || record.count == 0)
    {
        r.game.Sessions().SendResult(r.connection, NM_CHEAT, NM_CHEAT_THEME_USERS_DONE,
                                     static_cast<std::uint32_t>(refusal));
        return;
    }
    MsgRoot msg;
    char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_CHEAT, NM_CHEAT_THEME_USERS_DONE);
    if (!payload)
        return;
    const std::uint32_t room = (msg.Room() - sizeof(MsgCheatThemeUsersHead)) / sizeof(MsgCheatThemeUserRow);
    // No fixed maximum here: the limits are the rows in the buffer and the room in the message,
    // and rows beyond them are left out.
    const std::uint32_t rows =
        std::min(RowsHeld(r.context, sizeof(record), sizeof(ThemeRoomRow), record.count), room);
    for (std::uint32_t i = 0; i < rows; ++i)
    {
        ThemeRoomRow row;
        std::memcpy(&row, r.context.buffer + sizeof(record) + i * sizeof(row), sizeof(row));
        // The second field packs channel and room into 32 bits: channel 3 and room 5 give 3 *
        // 65536 + 5 = 196613. Both are cut to 16 bits first, otherwise a negative room number
        // would be sign-extended over the channel half.
        const MsgCheatThemeUserRow entry{
            static_cast<std::uint16_t>(row.channelNo),
            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(row.channelNo)) << 16) |
                static_cast<std::uint16_t>(row.roomIdx),
            static_cast<std::uint8_t>(row.mode), CalendarSeconds(row.enterDate), CalendarSeconds(row.validThru)};
        std::memcpy(payload + sizeof(MsgCheatThemeUsersHead) + i * sizeof(entry), &entry, sizeof(entry));
    }
    const MsgCheatThemeUsersHead head{{NM_CHEAT, NM_CHEAT_THEME_USERS_DONE}, 0,
                                      static_cast<std::uint32_t>(record.characterIdx), rows};
    std::memcpy(payload, &head, sizeof(head));
    r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(head) + rows * sizeof(MsgCheatThemeUserRow)));
}

void GMRenamed(const sCharacterGMNameRecord& record, const GameResult& r)
{
    const std::int32_t result = r.context.requestResult != 0 ? -1 : record.result;
    // The game master is answered first, whether or not the renamed character is in this process;
    // the steps below only add to the log.
    r.game.Sessions().SendResult(r.connection, NM_CHEAT, NM_CHEAT_RENAME, static_cast<std::uint32_t>(result));
    // Index 0 and characters not found here end in null, and the rename then leaves no entry in
    // the character log.
    cPlayer* player = result == 0 ? PlayerOfNonZero(static_cast<std::uint32_t>(record.characterIdx)) : nullptr;
    if (!player)
        return;
    // The old name comes from the player object, which this handler does not change, the new one
    // from the answer. Both are narrowed for the 8-bit log format.
    const std::string before = NarrowName(reinterpret_cast<const char*>(player->Talk().GetName()));
    const std::string after = NarrowName(r.context.buffer + offsetof(sCharacterGMNameRecord, name));
    player->Character().WriteCharacterLog(EVENT_RENAME, "CharacterName Change ID:%u Before:%s After:%s", player->GetCharacterIdx(),
                              before.c_str(), after.c_str());
}

void GMThemeReset(const sCharacterGMThemeResetRecord& record, const GameResult& r)
{
    // A failed request is only written to the log; the game master gets a message in the cases
    // that follow, not in this one.
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("ERROR(%d) - %s - CHARACTER_IDX(%d)", r.context.requestResult,
                               SQLCodeName(r.context.iParam), record.characterIdx);
        return;
    }
    if (record.characterIdx == 0)
    {
        r.game.Sessions().SendResult(r.connection, NM_CHEAT, NM_CHEAT_THEME_RESET, GM_THEME_NO_TARGET);
        return;
    }
    // The procedure's own refusal is passed to the client as it is, unlike the missing character
    // above, which has a fixed code.
    if (record.result != 0)
    {
        r.game.Sessions().SendResult(r.connection, NM_CHEAT, NM_CHEAT_THEME_RESET,
                                     static_cast<std::uint32_t>(record.result));
        return;
    }
    // The reset is applied in memory only if the character is found here; the reply below is 0
    // either way, since the database has already accepted it.
    if (cPlayer* target = PlayerOfNonZero(static_cast<std::uint32_t>(record.characterIdx)))
        target->Resets().CbCharacterGmThemeReset(record);
    r.game.Sessions().SendResult(r.connection, NM_CHEAT, NM_CHEAT_THEME_RESET, 0);
    cGameProcess::WriteLog("%s - CHARACTER_IDX(%d), GM_IDX(%u)", SQLCodeName(SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET),
                           record.characterIdx, r.session->characterIdx);
}

// A reset by item for the character of the connection, with the per-player error handling; the count it reads is
// bounded by the rows the buffer holds.
template <class Record, class Row,
          PlayerResult (cPlayerResets::*Callback)(PerSocketContext*, const Record&, const char*, std::uint32_t)>
void ResetResult(const Record& stored, const GameResult& r)
{
    cPlayer* player = PlayerOfNonZero(r.session->characterIdx);
    if (!player)
        return;
    // Copied because the answer is const and its count has to be lowered to the rows present
    // before the callback walks them; the callback must use this record's count, not the stored
    // one.
    Record record = stored;
    record.count = RowsHeld(r.context, sizeof(Record), sizeof(Row), record.count);
    RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx, [&] {
        // The rows begin right after the record. A failed request is not filtered out here: its
        // result is handed on, so the callback has to check it before using the rows.
        return (player->Resets().*Callback)(r.connection, record, r.context.buffer + sizeof(Record),
                                            r.context.requestResult);
    });
}

// A theme reset or an outlook, face or hair change by item for the character of the connection.
template <class Record, PlayerResult (cPlayerResets::*Callback)(PerSocketContext*, const Record&, std::uint32_t)>
void ItemChanged(const Record& record, const GameResult& r)
{
    cPlayer* player = PlayerOfNonZero(r.session->characterIdx);
    if (!player)
        return;
    // These records have no rows behind them, so nothing needs bounding and the record is passed
    // by reference. The callback's return value is what the guard acts on.
    RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                    [&] { return (player->Resets().*Callback)(r.connection, record, r.context.requestResult); });
}

// A block found at the selection holds the character's talk.
void BlockSelected(const sCharacterBlockSelectRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOfNonZero(r.session->characterIdx);
    // A block whose remaining seconds are zero or less has run out and is not set. The seconds are
    // handed over with the current time as their starting point.
    if (player && r.context.requestResult == 0 && record.count > 0 && record.seconds > 0)
        player->Talk().SetCharacterBlock(1, static_cast<std::uint32_t>(record.seconds), std::time(nullptr));
}
} // namespace

// The compiler checks that each Record fits its callback, but Row is used only for its size when
// the count is bounded: a wrong Row would compile and let the callback read too few or too many
// rows. Outlook, face and hair share one record type, so swapping their callbacks would compile as
// well.
GAME_RESULTS(
    gCharacterResultsGM,
    ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_SKILLRESET,
                      ResetResult<sCharacterSkillResetRecord, sSkillResetRow, &cPlayerResets::CbCharacterSkillReset>>(),
    ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT, BlockSelected>(),
    ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT, BlockInserted>(),
    ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT_LOG, BlockLogSelected>(),
    MarkedRequest<SQL_GAME_PROCESS_CHARACTER_GM_NAME, GMRenamed>(COMMONDB_GM_NAME),
    ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_THEMERESET,
                      ItemChanged<sCharacterThemeResetRecord, &cPlayerResets::CbCharacterThemeReset>>(),
    MarkedRequest<SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET, GMThemeReset>(COMMONDB_GM_THEME_RESET),
    ConnectionRequest<SQL_GAME_PROCESS_GM_THEME_USER_SELECT, GMThemeUsersSelected>(),
    ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_OUTLOOK_CHANGE,
                      ItemChanged<sCharacterOutlookRecord, &cPlayerResets::CbCharacterOutlookChange>>(),
    ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE,
                      ItemChanged<sCharacterOutlookRecord, &cPlayerResets::CbCharacterFaceChange>>(),
    ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_HAIR_CHANGE,
                      ItemChanged<sCharacterOutlookRecord, &cPlayerResets::CbCharacterHairChange>>());
