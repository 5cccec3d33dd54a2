// NM_PLAYEREXT 7 to 13: the item password is set, changed, unlocked for the session and switched on or off. The
// handler checks the form and the character's state, hashes the digits with the character's salt and posts the
// hash; the database compares and counts failures, and its answer (ItemPasswordResults.cpp) replies. The option
// word posted is always the server's own, never the client's.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/ItemPassword.h"
#include "GameSrv/db/ItemPasswordRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"

namespace
{

template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

sItemPwdRecord RecordFor(const cPlayer& player)
{
    sItemPwdRecord record{};
    record.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
    record.option = player.ItemPassword().GetItemPwdOption();
    return record;
}

// The hash of the given password with the stored salt (empty for an ill-formed password: it matches nothing).
std::string StoredHash(const cPlayer& player, const ItemPassword& password)
{
    return ItemPasswordHash(player.ItemPassword().GetItemPwdSalt(), player.GetCharacterIdx(), password);
}

// A new salt and the new password's hash into the record; false when the system gave no randomness.
bool NewPassword(sItemPwdRecord& record, const cPlayer& player, const ItemPassword& password)
{
    const std::string salt = NewItemPasswordSalt();
    const std::string hash = ItemPasswordHash(salt, player.GetCharacterIdx(), password);
    if (hash.empty())
        return false;
    CopyText(record.newSalt, salt);
    CopyText(record.newHash, hash);
    return true;
}

template <std::uint32_t Code>
HandlerOutcome Post(cGameProcess& game, const ClientRequest& request, const sItemPwdRecord& record, std::uint32_t flags)
{
    if (!game.PostRequest<Code>(request.connection, record, flags))
        return Refuse(eItemPasswordRefusal::Refused);
    return true;
}

bool Busy(const ClientRequest& request)
{
    return request.client.commonDb.itemPwd || request.player->MapChange().IsMapChange();
}

// 7 set: password -> 8 [u32 0][u8 state] from the database's answer
HandlerOutcome ItemPwdInsert(cGameProcess& game, const ClientRequest& request, const MsgExtPassword&)
{
    const cPlayer& player = *request.player;
    const ItemPassword password(request.payload + offsetof(MsgExtPassword, password));
    if (Busy(request) || !password.valid)
        return Refuse(eItemPasswordRefusal::Refused);
    if (player.ItemPassword().GetItemPwdState() != ITEMPWD_STATE_NONE)
        return Refuse(eItemPasswordRefusal::WrongState);
    sItemPwdRecord record = RecordFor(player);
    if (!NewPassword(record, player, password))
        return Refuse(eItemPasswordRefusal::Refused);
    return Post<SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT>(game, request, record, COMMONDB_ITEM_PWD);
}

// 9 change: current password, new password -> 10 [u32 0][u8 state] from the database's answer
HandlerOutcome ItemPwdUpdate(cGameProcess& game, const ClientRequest& request, const MsgExtPasswordChange&)
{
    const cPlayer& player = *request.player;
    const ItemPassword current(request.payload + offsetof(MsgExtPasswordChange, current));
    const ItemPassword next(request.payload + offsetof(MsgExtPasswordChange, next));
    if (Busy(request) || !next.valid)
        return Refuse(eItemPasswordRefusal::Refused);
    if (player.ItemPassword().GetItemPwdState() == ITEMPWD_STATE_NONE)
        return Refuse(eItemPasswordRefusal::WrongState);
    if (next.SameAs(current))
        return Refuse(eItemPasswordRefusal::Unchanged);
    sItemPwdRecord record = RecordFor(player);
    CopyText(record.hash, StoredHash(player, current));
    if (!NewPassword(record, player, next))
        return Refuse(eItemPasswordRefusal::Refused);
    return Post<SQL_GAME_PROCESS_CHARACTER_ITEMPWD_UPDATE>(game, request, record, COMMONDB_ITEM_PWD);
}

// 11 unlock for this session: password -> 12 [u32 0][u8 state] from the database's answer
HandlerOutcome ItemPwdCheck(cGameProcess& game, const ClientRequest& request, const MsgExtPassword&)
{
    const cPlayer& player = *request.player;
    const ItemPassword password(request.payload + offsetof(MsgExtPassword, password));
    if (player.MapChange().IsMapChange() || !password.valid)
        return Refuse(eItemPasswordRefusal::Refused);
    if (player.ItemPassword().GetItemPwdState() == ITEMPWD_STATE_NONE)
        return Refuse(eItemPasswordRefusal::WrongState);
    sItemPwdRecord record = RecordFor(player);
    record.option = (player.ItemPassword().GetItemPwdOption() & ITEMPWD_OPTION_ON) | ITEMPWD_OPTION_UNLOCKED;
    CopyText(record.hash, StoredHash(player, password));
    return Post<SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK>(game, request, record, 0);
}

// 13 switch the lock: u8 on, password -> 14 [u32 0][u32 option][u8 state] from the database's answer
HandlerOutcome ItemPwdUse(cGameProcess& game, const ClientRequest& request, const MsgExtPasswordUse& message)
{
    const cPlayer& player = *request.player;
    const std::uint32_t on = message.on == 1 ? ITEMPWD_OPTION_ON : 0;
    const ItemPassword password(request.payload + offsetof(MsgExtPasswordUse, password));
    if (Busy(request))
        return Refuse(eItemPasswordRefusal::Refused);
    if ((player.ItemPassword().GetItemPwdOption() & ITEMPWD_OPTION_ON) == on)
        return Refuse(eItemPasswordRefusal::Unchanged);
    const bool stored = player.ItemPassword().GetItemPwdState() != ITEMPWD_STATE_NONE;
    if (stored && !password.valid)
        return Refuse(eItemPasswordRefusal::Refused);
    sItemPwdRecord record = RecordFor(player);
    record.option = on | (player.ItemPassword().GetItemPwdOption() & ITEMPWD_OPTION_UNLOCKED);
    if (stored)
        CopyText(record.hash, StoredHash(player, password));
    return Post<SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE>(game, request, record, COMMONDB_ITEM_PWD);
}

constexpr HandlerRow ITEM_PASSWORD_ROWS[] = {
    MakeRow<ItemPwdInsert>(NM_PLAYEREXT, NM_PLAYEREXT_ITEMPWD_INSERT, 0,
                           "NM_PLAYEREXT 7 set the item password: 5 UTF-16 units -> 8"),
    MakeRow<ItemPwdUpdate>(NM_PLAYEREXT, NM_PLAYEREXT_ITEMPWD_UPDATE, 0,
                           "NM_PLAYEREXT 9 change it: current, new (5 UTF-16 units each) -> 10"),
    MakeRow<ItemPwdCheck>(NM_PLAYEREXT, NM_PLAYEREXT_ITEMPWD_CHECK, 0, "NM_PLAYEREXT 11 unlock: 5 UTF-16 units -> 12"),
    MakeRow<ItemPwdUse>(NM_PLAYEREXT, NM_PLAYEREXT_ITEMPWD_USE, 0,
                        "NM_PLAYEREXT 13 switch the lock: u8 on, 5 UTF-16 units -> 14"),
};
} // namespace

bool AddItemPasswordHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(ITEM_PASSWORD_ROWS, error);
}
