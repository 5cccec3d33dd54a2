// The theme rooms' database results. On a field server the entry chain: the party's theme records (NM_THEME 1),
// the room the party holds or a new one, the player's entry in it and his move to the theme channel, or the
// refusal (NM_THEME 3), or the room of a record still valid taken again. On a theme server the room and level mode
// the arriving member was entered in. On every server the character's theme records, loaded with him.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/PlayerOf.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ThemeProtocol.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/social/GuildMessages.h"
#include "GameSrv/social/ThemeManager.h"
#include "GameSrv/social/ThemeObject.h"

namespace
{
constexpr std::int16_t GM_ROOM = 4096;
constexpr std::uint8_t LEVEL_MODES = 3;

void Answer(cPlayer* player, eThemeReadyResult result)
{
    if (cThemeManager* themes = THEMEMANAGER; themes != nullptr && player != nullptr)
        themes->SendThemeReadyResult(*player, result);
}

// The player still waits for his entry: a cancelled one (he was told) goes no further.
bool Awaits(const cPlayer* player)
{
    return player != nullptr && player->States().GetRequestRejection() == eREJECTION_THEME;
}

// The byte of the level mode's map data that a room entry keeps, 0 without map data.
std::int32_t MapValue(std::int16_t channel, std::int8_t mode)
{
    const cStageScript* stages = STAGESCRIPT;
    const MapDataRecord* map =
        stages != nullptr ? stages->GetMapData(channel, static_cast<std::uint8_t>(mode)) : nullptr;
    return map != nullptr ? static_cast<std::int32_t>(ThemeMemberLimit(*map)) : 0;
}

void PostUserInsert(cGameProcess& game, PerSocketContext* connection, std::int16_t channel, std::int8_t mode,
                    std::int16_t room, std::uint32_t characterIdx)
{
    sThemeUserRecord insert{};
    insert.channelNo = channel;
    insert.mode = mode;
    insert.roomIdx = room;
    insert.characterIdx = static_cast<std::int32_t>(characterIdx);
    insert.value = MapValue(channel, mode);
    game.PostRequest<SQL_GAME_PROCESS_THEME_USER_INSERT>(connection, insert);
}

// 0x200B: the members with a theme record, and where it is (NM_THEME 1).
void PartySelected(const sThemePartySelectRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (cThemeManager* themes = THEMEMANAGER; themes != nullptr && player != nullptr)
        themes->EndWaiting(player->GetObjectId());
    const std::uint32_t held =
        r.context.requestResult == 0 ? RowsHeld(r.context, sizeof(record), sizeof(ThemePartyRow), record.rowCount) : 0;
    const auto* rows = reinterpret_cast<const ThemePartyRow*>(r.context.buffer + sizeof(record));
    MsgRoot msg;
    char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_THEME, NM_THEME_PARTY_STATUS);
    if (payload == nullptr)
        return;
    MsgThemePartyStatus head{{NM_THEME, NM_THEME_PARTY_STATUS}, static_cast<std::uint16_t>(record.channelNo), 0};
    auto* entries = reinterpret_cast<ThemePartyStatusEntry*>(payload + sizeof(head));
    for (std::uint32_t i = 0; i < held && head.count < THEME_LIST_SIZE; ++i)
    {
        const ThemePartyRow& row = rows[i];
        if (row.value2 == 0 && row.value3 == 0)
            continue;
        const std::uint32_t roomKey = row.value3 == 1 ? (static_cast<std::uint32_t>(record.channelNo) << 16) |
                                                            static_cast<std::uint16_t>(row.value4)
                                                      : 0;
        entries[head.count++] = {row.characterIdx, static_cast<std::uint8_t>(row.value1),
                                 static_cast<std::uint8_t>(row.value2), roomKey, 0};
    }
    std::memcpy(payload, &head, sizeof(head));
    r.game.Sessions().SendPacket(msg, sizeof(head) + head.count * sizeof(ThemePartyStatusEntry));
}

// 0x200C: the room a member of the party holds, or 0 for a new one.
void RoomChosen(const sThemePartyRoomRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!Awaits(player))
        return;
    if (r.context.requestResult != 0)
        return Answer(player, eThemeReadyResult::RoomRefused);
    if (record.chosen == 0)
    {
        sThemeUserTestRecord check{};
        check.value = static_cast<std::int32_t>(r.session->characterIdx);
        check.channelNo = record.channelNo;
        check.mode = record.mode;
        r.game.PostRequest<SQL_GAME_PROCESS_THEME_ROOM_CHECK>(r.connection, check);
    }
    else
        PostUserInsert(r.game, r.connection, record.channelNo, record.mode, record.chosen, r.session->characterIdx);
}

// 0x2004: a new room for the player.
void RoomChecked(const sThemeUserTestRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(static_cast<std::uint32_t>(record.value));
    if (r.context.requestResult != 0 || !Awaits(player))
        return;
    if (record.result != 0)
    {
        Answer(player, eThemeReadyResult::RoomRefused);
        cGameProcess::WriteLog("Warning - SQL_GAME_PROCESS_THEME_ROOM_CHECK - CHARACTER_IDX(=%d) RETVALUE(=%d)",
                               record.value, record.result);
        return;
    }
    if (PerSocketContext* connection = r.game.MemberConnection(player->GetConnectionKey()))
        PostUserInsert(r.game, connection, record.channelNo, record.mode, record.roomIdx, player->GetCharacterIdx());
}

// The player whose room is known goes to the theme channel, unless the channel's server is not known here.
void MoveToTheme(std::int16_t channel, cPlayer* player, const GameResult& r)
{
    const ThemeChannelSlot* slot = r.game.Link().GetThemeChannelSlot(static_cast<std::uint16_t>(channel));
    if (slot == nullptr || slot->originId == 0)
    {
        cGameProcess::WriteLog("%s pData[%d] != NULL", SQLCodeName(r.context.iParam), channel);
        return Answer(player, eThemeReadyResult::Down);
    }
    r.game.RequestGameToGame(r.connection, slot->originId);
    if (cThemeManager* themes = THEMEMANAGER; themes != nullptr && player != nullptr)
    {
        themes->EndWaiting(player->GetObjectId());
        if (player->States().GetRequestRejection() == eREJECTION_THEME)
            player->States().EndRequestRejection(eREJECTION_THEME);
    }
}

// 0x2006: the player entered in the room goes to the theme channel.
void UserInserted(const sThemeUserRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!Awaits(player))
        return;
    if (r.context.requestResult != 0 || record.result != 0)
    {
        if (record.result != 3)
            cGameProcess::WriteLog("SQL_GAME_PROCESS_THEME_USER_INSERT themeUserInsert->retvalue != 3[%d,%d]",
                                   record.result, r.session->characterIdx);
        return Answer(player, record.result == 3 ? eThemeReadyResult::Taken : eThemeReadyResult::InsertRefused);
    }
    MoveToTheme(record.channelNo, player, r);
}

// 0x2008: the room of the player's still valid record is his again.
void UserUpdated(const sThemeUserRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!Awaits(player))
        return;
    if (r.context.requestResult == 0 && record.roomIdx != 0 && record.result == 0)
        return MoveToTheme(record.channelNo, player, r);
    if (r.context.requestResult == 0 && record.result == 1)
        return Answer(player, eThemeReadyResult::UpdateRefused);
    if (r.context.requestResult == 0 && record.result == 2)
        return Answer(player, eThemeReadyResult::Taken);
    Answer(player, eThemeReadyResult::Down);
}

// 0x2007 with the character's loads: his theme records, held for his next theme entry.
void UsersLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    r.session->complete.themeUser = 1;
    cPlayer* player = PlayerOf(r.session->characterIdx);
    cThemeManager* themes = THEMEMANAGER;
    if (player == nullptr || themes == nullptr)
        return;
    std::vector<ThemeRecordHeld> held;
    if (r.context.requestResult == 0)
        for (const ThemeRoomRow& row :
             LoadedRows<ThemeRoomRow>(record, r.context, "SQL_GAME_PROCESS_THEME_USER_SELECT", UINT32_MAX))
            held.push_back({static_cast<std::uint16_t>(row.channelNo), static_cast<std::uint8_t>(row.mode),
                            static_cast<std::uint16_t>(row.roomIdx), CalendarSeconds(row.validThru)});
    themes->HoldRecords(player->GetObjectId(), std::move(held));
}

// 0x2005 on a theme server: the room and level mode the arriving member was entered in.
void UserChecked(const sThemeUserCheckRecord& record, const GameResult& r)
{
    clientInfo& session = *r.session;
    session.request.characterSelect = 1;
    if (record.roomIdx != 0)
    {
        session.complete.themeUser = 1;
        session.themeRoomIdx = record.roomIdx;
        session.themeMode = record.mode;
        session.cheatYN = 0;
        return;
    }
    if (session.slevel != 1)
        return;
    // A game master without a room watches one of his own, in the first level mode the channel has.
    session.themeRoomIdx = GM_ROOM;
    session.themeMode = 0;
    session.cheatYN = 1;
    const cStageScript* stages = STAGESCRIPT;
    for (std::uint8_t mode = 0; stages != nullptr && mode < LEVEL_MODES; ++mode)
        if (stages->GetMapData(static_cast<std::uint16_t>(record.channelNo), mode) != nullptr)
        {
            session.themeMode = static_cast<std::int8_t>(mode);
            break;
        }
}
} // namespace

GAME_RESULTS(gThemeResults, ConnectionRequest<SQL_GAME_PROCESS_THEME_PARTY_SELECT, PartySelected>(),
             ConnectionRequest<SQL_GAME_PROCESS_THEME_PARTYROOM_SELECT, RoomChosen>(),
             ConnectionRequest<SQL_GAME_PROCESS_THEME_ROOM_CHECK, RoomChecked>(),
             ConnectionRequest<SQL_GAME_PROCESS_THEME_USER_INSERT, UserInserted>(),
             ConnectionRequest<SQL_GAME_PROCESS_THEME_USER_UPDATE, UserUpdated>(),
             LoadingRequest<SQL_GAME_PROCESS_THEME_USER_SELECT, UsersLoaded>(12),
             MarkedRequest<SQL_GAME_PROCESS_THEME_USER_CHECK, UserChecked>(COMMONDB_THEME_USER_CHECK),
             // The entry is gone at the logout from the theme server: nothing of it is left to save.
             MarkedRequest(SQL_GAME_PROCESS_THEME_USER_DELETE, COMMONDB_THEME_USER_DELETE,
                           [](const GameResult& r) { r.session->complete.themeUser = 0; }));
