// The request builders: each takes a context for its code, writes the code's record from its arguments (and the
// presets the procedure may leave untouched) and posts the record's length.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
// GetSQL, fill, SendSQL (for the connection when one is given); a context not posted goes back at once.
template <class Record, class Fill>
bool Build(cGameProcess& game, std::uint32_t code, std::uint32_t length, PerSocketContext* connection, Fill fill)
{
    static_assert(sizeof(Record) <= SQL_REQUEST_BUFFER);
    PerIoContext* context = nullptr;
    char* buffer = game.GetSQL(context, code);
    if (!buffer)
        return false;
    fill(*reinterpret_cast<Record*>(buffer));
    const bool posted = connection ? game.SendSQL(connection, context, length, 0) : game.SendSQL(context, length);
    if (!posted)
        game.ReleaseSQL(context, length);
    return posted;
}

// A wide text copied to its terminator, cut to the slot, which always ends in a terminator.
template <std::size_t N>
void CopyWide(char16_t (&slot)[N], const char16_t* text)
{
    std::size_t units = 0;
    for (; text && units + 1 < N && text[units] != 0; ++units)
        slot[units] = text[units];
    slot[units] = 0;
}

// A record of a connection that names only its character.
template <class Record>
bool CharacterLoad(cGameProcess& game, std::uint32_t code, std::uint32_t length, PerSocketContext* connection,
                   std::uint32_t characterIdx)
{
    return Build<Record>(game, code, length, connection, [characterIdx](Record& record) {
        record.characterIdx = static_cast<decltype(record.characterIdx)>(characterIdx);
    });
}

// A row request of an item table: the row number, counted from 1.
template <class Record>
bool ItemRow(cGameProcess& game, std::uint32_t code, std::uint32_t length, std::uint32_t row)
{
    return Build<Record>(game, code, length, nullptr, [row](Record& record) { record.rowNo = row; });
}
} // namespace

bool cGameProcess::RequestInit()
{
    return Build<sGameInitRecord>(*this, SQL_GAME_PROCESS_INIT, sizeof(sGameInitRecord), nullptr,
                                  [this](sGameInitRecord& r) { r.channelNo = static_cast<std::int32_t>(mChannelNo); });
}

bool cGameProcess::RequestChannelCheck(std::int16_t serverNo, std::int16_t channelNo, const char* address,
                                       std::uint32_t addressNumber, std::uint16_t port)
{
    return Build<sChannelCheckRecord>(*this, SQL_GAME_PROCESS_CHANNEL_CHECK, sizeof(sChannelCheckRecord), nullptr,
                                      [&](sChannelCheckRecord& r) {
                                          r.serverNo = serverNo;
                                          r.channelNo = channelNo;
                                          // Bounded: a longer text is cut and always ends in its NUL.
                                          std::strncpy(r.address, address, sizeof(r.address) - 1);
                                          r.address[sizeof(r.address) - 1] = 0;
                                          r.addressNumber = static_cast<std::int32_t>(addressNumber);
                                          r.port = static_cast<std::int16_t>(port);
                                          r.result = 0;
                                      });
}

bool cGameProcess::RequestCaptchaOffset()
{
    return Build<sCaptchaOffsetRecord>(*this, SQL_GAME_PROCESS_CAPTCHA_OFFSET, sizeof(sCaptchaOffsetRecord), nullptr,
                                       [](sCaptchaOffsetRecord& r) { r.maximum = 0; });
}

bool cGameProcess::RequestItemDefineSelect(std::uint32_t row)
{
    return ItemRow<sItemDefineSelect>(*this, SQL_GAME_PROCESS_ITEM_DEFINE_SELECT, ITEM_DEFINE_SELECT_LENGTH, row);
}

bool cGameProcess::RequestItemAbilitySelect(std::uint32_t row)
{
    return ItemRow<sItemAbilitySelect>(*this, SQL_GAME_PROCESS_ITEM_ABILITY_SELECT, ITEM_ABILITY_SELECT_LENGTH, row);
}

bool cGameProcess::RequestItemCooltime2Select(std::uint32_t row)
{
    return ItemRow<sItemCooltimeSelect>(*this, SQL_GAME_PROCESS_ITEM_COOLTIME2_SELECT, ITEM_COOLTIME_SELECT_LENGTH,
                                        row);
}

bool cGameProcess::RequestItemLimitSelect(std::uint32_t row)
{
    return ItemRow<sItemLimitSelect>(*this, SQL_GAME_PROCESS_ITEM_LIMIT_SELECT, ITEM_LIMIT_SELECT_LENGTH, row);
}

bool cGameProcess::RequestItemCardSelect(std::uint32_t row)
{
    return ItemRow<sItemCardSelect>(*this, SQL_GAME_PROCESS_ITEM_CARD_SELECT, ITEM_CARD_SELECT_LENGTH, row);
}

bool cGameProcess::RequestItemCardSlotSelect(std::uint32_t row)
{
    return ItemRow<sItemCardSlotSelect>(*this, SQL_GAME_PROCESS_ITEM_CARD_SLOT_SELECT, ITEM_CARD_SLOT_SELECT_LENGTH,
                                        row);
}

bool cGameProcess::RequestItemTarotSelect(std::uint32_t row)
{
    return ItemRow<sItemTarotSelect>(*this, SQL_GAME_PROCESS_ITEM_TAROT_SELECT, ITEM_TAROT_SELECT_LENGTH, row);
}

bool cGameProcess::RequestItemEnhancedSelect(std::uint32_t row)
{
    return ItemRow<sItemEnhancedSelect>(*this, SQL_GAME_PROCESS_ITEM_ENHANCED_SELECT, ITEM_ENHANCED_SELECT_LENGTH,
                                        row);
}

bool cGameProcess::RequestItemEnhancedRateSelect(std::uint32_t row)
{
    return ItemRow<sItemEnhancedRateSelect>(*this, SQL_GAME_PROCESS_ITEM_ENHANCED_RATE_SELECT,
                                            ITEM_ENHANCED_RATE_SELECT_LENGTH, row);
}

bool cGameProcess::RequestItemDisjointSelect(std::uint32_t row)
{
    return ItemRow<sItemDisjointSelect>(*this, SQL_GAME_PROCESS_ITEM_DISJOINT_SELECT, ITEM_DISJOINT_SELECT_LENGTH,
                                        row);
}

bool cGameProcess::RequestItemChangeSelect(std::uint32_t row)
{
    return ItemRow<sItemChangeSelect>(*this, SQL_GAME_PROCESS_ITEM_CHANGE_SELECT, ITEM_CHANGE_SELECT_LENGTH, row);
}

bool cGameProcess::RequestThemeUserSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return Build<sThemeUserSelectRecord>(*this, SQL_GAME_PROCESS_THEME_USER_SELECT, 8, connection,
                                         [characterIdx](sThemeUserSelectRecord& r) {
                                             r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                         });
}

bool cGameProcess::RequestMemberTrialSelect(PerSocketContext* connection, std::uint32_t memberIdx)
{
    return Build<sMemberTrialSelectRecord>(*this, SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT,
                                           sizeof(sMemberTrialSelectRecord), connection,
                                           [memberIdx](sMemberTrialSelectRecord& r) {
                                               r.memberIdx = static_cast<std::int32_t>(memberIdx);
                                           });
}

bool cGameProcess::RequestFriendSelect(std::uint32_t characterIdx)
{
    return CharacterLoad<sCharacterLoadRecord>(*this, SQL_GAME_PROCESS_FRIEND_SELECT, FRIEND_SELECT_LENGTH, nullptr,
                                               characterIdx);
}

bool cGameProcess::RequestInventorySelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return CharacterLoad<sCharacterLoadRecord>(*this, SQL_GAME_PROCESS_INVENTORY_SELECT, sizeof(sCharacterLoadRecord),
                                               connection, characterIdx);
}

bool cGameProcess::RequestInventoryCooltimeSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return CharacterLoad<sCharacterLoadRecord>(*this, SQL_GAME_PROCESS_INVENTORY_COOLTIME_SELECT,
                                               sizeof(sCharacterLoadRecord), connection, characterIdx);
}

bool cGameProcess::RequestInventoryExcept(PerSocketContext* connection, std::uint32_t idx1, std::uint16_t count1,
                                          std::uint32_t idx2, std::uint16_t count2, std::uint32_t idx3,
                                          std::uint16_t count3)
{
    const std::uint32_t indexes[] = {idx1, idx2, idx3};
    const std::uint16_t counts[] = {count1, count2, count3};
    std::uint32_t taken = 0;
    while (taken < std::size(indexes) && indexes[taken] != 0)
        ++taken;
    return Build<sInventoryExceptRecord>(*this, SQL_GAME_PROCESS_INVENTORY_EXCEPT,
                                         taken * sizeof(InventoryExceptEntry) + 4, connection,
                                         [&](sInventoryExceptRecord& r) {
                                             r.count = static_cast<std::int32_t>(taken);
                                             for (std::uint32_t i = 0; i < taken; ++i)
                                                 r.entries[i] = {static_cast<std::int32_t>(indexes[i]),
                                                                 static_cast<std::int16_t>(counts[i]),
                                                                 {}};
                                         });
}

bool cGameProcess::RequestSkillInsert(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t skillIdx,
                                      std::uint16_t points, std::uint8_t value10, std::uint32_t value12)
{
    return Build<sSkillInsertRecord>(*this, SQL_GAME_PROCESS_SKILL_INSERT, sizeof(sSkillInsertRecord), connection,
                                     [&](sSkillInsertRecord& r) {
                                         r = {characterIdx, skillIdx, points, value10, 0, value12, -1};
                                     });
}

bool cGameProcess::RequestSkillUpdate(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t skillIdx,
                                      std::uint8_t level, std::uint16_t points, std::uint8_t value12,
                                      std::uint32_t value16)
{
    return Build<sSkillUpdateRecord>(*this, SQL_GAME_PROCESS_SKILL_UPDATE, sizeof(sSkillUpdateRecord), connection,
                                     [&](sSkillUpdateRecord& r) {
                                         r = {characterIdx, skillIdx, level, 0, points, value12, {}, value16, -1};
                                     });
}

namespace
{
bool SkillCheat(cGameProcess& game, std::uint32_t code, PerSocketContext* connection, std::uint32_t characterIdx,
                std::uint32_t skillIdx, std::uint8_t level)
{
    return Build<sSkillCheatRecord>(game, code, sizeof(sSkillCheatRecord), connection, [&](sSkillCheatRecord& r) {
        r = {characterIdx, skillIdx, level, {}, -1};
    });
}
} // namespace

bool cGameProcess::RequestSkillCheatInsert(PerSocketContext* connection, std::uint32_t characterIdx,
                                           std::uint32_t skillIdx, std::uint8_t level)
{
    return SkillCheat(*this, SQL_GAME_PROCESS_SKILL_CHEAT_INSERT, connection, characterIdx, skillIdx, level);
}

bool cGameProcess::RequestSkillCheatUpdate(PerSocketContext* connection, std::uint32_t characterIdx,
                                           std::uint32_t skillIdx, std::uint8_t level)
{
    return SkillCheat(*this, SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE, connection, characterIdx, skillIdx, level);
}

bool cGameProcess::RequestGuildCreate(PerSocketContext* connection, std::uint32_t characterIdx,
                                      const char16_t* guildName, const char16_t* masterName)
{
    constexpr std::int32_t GUILD_FEE = -10000;
    return Build<sGuildCreateRecord>(*this, SQL_GAME_PROCESS_GUILD_CREATE, sizeof(sGuildCreateRecord), connection,
                                     [&](sGuildCreateRecord& r) {
                                         r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                         CopyWide(r.guildName, guildName);
                                         CopyWide(r.masterName, masterName);
                                         r.moneyChange = GUILD_FEE;
                                     });
}

bool cGameProcess::RequestFortuneSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return Build<sFortuneSelectRecord>(*this, SQL_GAME_PROCESS_FORTUNE_SELECT, sizeof(sFortuneSelectRecord),
                                       connection, [&](sFortuneSelectRecord& r) {
                                           r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                           // A slot the procedure does not fill reads as this date.
                                           for (TIMESTAMP_STRUCT& time : r.times)
                                               time = {1900, 1, 1, 0, 0, 0, 0};
                                       });
}

bool cGameProcess::RequestPartymatchInfoselect(std::uint32_t memberIdx, std::uint32_t characterIdx)
{
    cGameProcess& game = *NETWORK2;
    PerIoContext* context = nullptr;
    char* buffer = game.GetSQL(context, SQL_GAME_PROCESS_PARTYMATCH_INFOSELECT);
    if (!buffer)
        return false;
    reinterpret_cast<sPartyMatchInfoRecord*>(buffer)->characterIdx = static_cast<std::int32_t>(characterIdx);
    if (game.SendSQL(memberIdx, context, sizeof(sPartyMatchInfoRecord), 0))
        return true;
    game.ReleaseSQL(context, sizeof(std::int32_t));
    return false;
}
