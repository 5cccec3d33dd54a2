// The request builders: each takes a context for its code, writes the code's record from its arguments (and the
// presets the procedure may leave untouched) and posts the record's length.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/MemberRecords.h"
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
