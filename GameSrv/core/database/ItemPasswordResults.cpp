// The item password at selection and in the game database's answers: the option word and state the player keeps,
// the salt of the stored password, and the reply. A failed call closes the connection; a refusal replies its code.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/ItemPasswordRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// An ordinary refusal: it is answered to the client like the others, but ItemPwdResult writes no
// log line for it.
constexpr std::int32_t WRONG_PASSWORD = 3;

struct ItemPwdCase
{
    std::uint32_t code;
    std::uint8_t protocol;
};
// The option request carries protocol 0 because its branch in ItemPwdResult returns before any
// reply is built. A request code missing here has its answer dropped without a reply.
constexpr ItemPwdCase CASES[] = {
    {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT, NM_PLAYEREXT_ITEMPWD_INSERT_RESULT},
    {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_UPDATE, NM_PLAYEREXT_ITEMPWD_UPDATE_RESULT},
    {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK, NM_PLAYEREXT_ITEMPWD_CHECK_RESULT},
    {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE, NM_PLAYEREXT_ITEMPWD_USE_RESULT},
    {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_OPTION, 0},
};

const ItemPwdCase* FindCase(std::uint32_t code)
{
    for (const ItemPwdCase& entry : CASES)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

// The code the client is answered with for a refusal of the database.
std::uint32_t RefusalCode(std::uint32_t code, std::int32_t result)
{
    // For an insert, 1 stays 1 and any other refusal is folded into 2, so a result of 3 reaches
    // the client as 2. The other requests pass their result through unchanged.
    if (code == SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT)
        return result == 1 ? 1 : 2;
    return static_cast<std::uint32_t>(result);
}
} // namespace

// Exactly one of password and option is set: PasswordAnswered passes the first, OptionAnswered the
// second. The code after the option branch dereferences password without a test, so that pairing
// must hold.
void cGameProcess::ItemPwdResult(PerSocketContext* connection, clientInfo& session, const sItemPwdRecord* password,
                                 const sItemPwdOptionRecord* option, const PerIoContext& context)
{
    const ItemPwdCase* entry = FindCase(context.iParam);
    if (entry == nullptr)
        return;
    // Cleared before the failure check, so the mark LoadItemPassword set goes away whether the
    // option call succeeded or not.
    if (option)
        session.commonDb.itemPwd = 0;
    // requestResult is the failure of the call itself and ends the connection. The record's own
    // result, tested further down, is a refusal and leaves the connection open.
    if (context.requestResult != 0)
    {
        WriteLog("ERROR(%d) - %s - CHARACTER_IDX(%d)", context.requestResult, SQLCodeName(entry->code),
                 session.characterIdx);
        Sessions().CloseSocket(connection);
        return;
    }
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(session.characterIdx) : nullptr;
    if (player == nullptr)
        return;
    if (option)
    {
        const sItemPwdOptionRecord& record = *option;
        // A refused option is only logged; the player's option word and state stay as they were,
        // and the client gets no message.
        if (record.result != 0)
        {
            WriteLog("ERROR - %s !(pOption->retvalue == 0) - CHARACTER_IDX(%d),retvalue(%d)", SQLCodeName(entry->code),
                     session.characterIdx, record.result);
            return;
        }
        player->ItemPassword().SetItemPwdOption(record.option);
        // The bit only raises the state to unlocked. When it is clear, the state the player
        // already had is kept.
        if ((record.option & ITEMPWD_OPTION_UNLOCKED) != 0)
            player->ItemPassword().SetItemPwdState(ITEMPWD_STATE_UNLOCKED);
        return;
    }
    const sItemPwdRecord& record = *password;
    if (record.result != 0)
    {
        if (record.result != WRONG_PASSWORD)
            WriteLog("ERROR - %s !(retvalue == 0) - CHARACTER_IDX(%d),retvalue(%d)", SQLCodeName(entry->code),
                     session.characterIdx, record.result);
        // Sent before anything is stored, so a refusal changes neither the option word, the state
        // nor the salt.
        Sessions().SendResult(connection, NM_PLAYEREXT, entry->protocol, RefusalCode(context.iParam, record.result));
        return;
    }
    player->ItemPassword().SetItemPwdOption(record.option);
    switch (context.iParam)
    {
    case SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT:
        // A new password leaves the state at stored, not unlocked, while an update unlocks. These
        // two are the only cases that replace the salt, since only they write a new password.
        player->ItemPassword().SetItemPwdState(ITEMPWD_STATE_STORED);
        player->ItemPassword().SetItemPwdSalt(record.newSalt);
        break;
    case SQL_GAME_PROCESS_CHARACTER_ITEMPWD_UPDATE:
        player->ItemPassword().SetItemPwdState(ITEMPWD_STATE_UNLOCKED);
        player->ItemPassword().SetItemPwdSalt(record.newSalt);
        break;
    case SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE:
        // A player whose state is none stays at none even though the use succeeded, which is why
        // the reply reads the state back instead of assuming unlocked.
        if (player->ItemPassword().GetItemPwdState() != ITEMPWD_STATE_NONE)
            player->ItemPassword().SetItemPwdState(ITEMPWD_STATE_UNLOCKED);
        break;
    // Only the check request arrives here, because the option request has already returned.
    default: player->ItemPassword().SetItemPwdState(ITEMPWD_STATE_UNLOCKED); break;
    }
    MsgRoot msg;
    char* payload = Sessions().GetMsgRoot(msg, connection, NM_PLAYEREXT, entry->protocol);
    // The player's memory is already updated at this point, so a missing buffer loses the reply
    // and nothing else.
    if (payload == nullptr)
        return;
    const auto state = static_cast<std::uint8_t>(player->ItemPassword().GetItemPwdState());
    if (context.iParam == SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE)
    {
        // The use reply also carries the option word; the other three send just the 0 for success
        // and the state.
        const MsgExtPasswordUseResult reply{{NM_PLAYEREXT, entry->protocol}, 0, record.option, state};
        std::memcpy(payload, &reply, sizeof(reply));
        Sessions().SendPacket(msg, sizeof(reply));
        return;
    }
    const MsgExtPasswordResult reply{{NM_PLAYEREXT, entry->protocol}, 0, state};
    std::memcpy(payload, &reply, sizeof(reply));
    Sessions().SendPacket(msg, sizeof(reply));
}

void cGameProcess::LoadItemPassword(PerSocketContext* connection, clientInfo& session, cPlayer& player,
                                    const sCharacterSelectRecord& record)
{
    // The row's item-password text is the salt of the stored password (empty when none is stored).
    char16_t units[sizeof(record.text341) / sizeof(char16_t)];
    std::memcpy(units, static_cast<const void*>(record.text341), sizeof(units));
    char salt[sizeof(units) / sizeof(char16_t)] = {};
    // Narrows one unit to one char and stops at the first zero or non-ASCII unit: 'a', 'b', 0
    // gives "ab", while 'a', 0xE9, 'b' gives "a". The bound leaves the last byte untouched, so the
    // zero-filled array stays terminated.
    for (std::size_t i = 0; i + 1 < sizeof(salt) && units[i] != 0 && units[i] < 0x80; ++i)
        salt[i] = static_cast<char>(units[i]);
    player.ItemPassword().SetItemPwdSalt(salt);
    const bool posted =
        SaveItemPwdOption(connection, player.GetCharacterIdx(), player.ItemPassword().ItemPwdOptionWord(), 1);
    // Both marks follow whether the request was posted, so a failed post leaves neither set. The
    // answer comes back through OptionAnswered.
    session.gameInDb.itemPwd = posted;
    session.commonDb.itemPwd = posted;
}

namespace
{
void PasswordAnswered(const sItemPwdRecord& record, const GameResult& r)
{
    r.game.ItemPwdResult(r.connection, *r.session, &record, nullptr, r.context);
}
void OptionAnswered(const sItemPwdOptionRecord& record, const GameResult& r)
{
    r.game.ItemPwdResult(r.connection, *r.session, nullptr, &record, r.context);
}
} // namespace

// Each code registered here also needs its row in CASES, or ItemPwdResult ignores the answer. The
// check is the one password request registered without the COMMONDB_ITEM_PWD mark.
GAME_RESULTS(gItemPasswordResults,
             MarkedRequest<SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT, PasswordAnswered>(COMMONDB_ITEM_PWD),
             MarkedRequest<SQL_GAME_PROCESS_CHARACTER_ITEMPWD_UPDATE, PasswordAnswered>(COMMONDB_ITEM_PWD),
             ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK, PasswordAnswered>(),
             MarkedRequest<SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE, PasswordAnswered>(COMMONDB_ITEM_PWD),
             LoadingRequest<SQL_GAME_PROCESS_CHARACTER_ITEMPWD_OPTION, OptionAnswered>(14));
