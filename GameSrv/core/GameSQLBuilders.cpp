// The request builders: each takes a context for its code, writes the code's record from its arguments (and the
// presets the procedure may leave untouched) and posts the record's length.
#include <algorithm>
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
// GetSQL, fill, SendSQL (for the connection when one is given); a context not posted goes back at once.
template <class Record, class Fill>
bool Build(cGameProcess& game, std::uint32_t code, std::uint32_t length, PerSocketContext* connection, Fill fill)
{
    // This holds the record's own size to the request buffer at compile time. The posted length is
    // a separate argument that is not checked here, so a caller passing something other than
    // sizeof(Record) must keep it within the buffer itself.
    static_assert(sizeof(Record) <= SQL_REQUEST_BUFFER);
    // GetSQL hands the context back through this reference along with the buffer to write into.
    // The two belong together: the record goes into the buffer, while the context is what gets
    // posted or released.
    PerIoContext* context = nullptr;
    char* buffer = game.GetSQL(context, code);
    // Without a buffer there is nothing to fill or give back, so the fill never runs and the
    // caller just sees false.
    if (!buffer)
        return false;
    // The fill runs here, before Build returns, which is why the builders' lambdas may capture
    // their arguments by reference. Build does not clear the record first: a field the fill leaves
    // out keeps whatever the buffer already held, so each preset the result handler relies on has
    // to be written in the fill.
    fill(*reinterpret_cast<Record*>(buffer));
    // A null connection is a valid choice and not an error: it selects the plain SendSQL, as the
    // item rows and guild loads do. Otherwise the request is posted on behalf of that connection.
    const bool posted = connection ? game.SendSQL(connection, context, length, 0) : game.SendSQL(context, length);
    // Only a refused post leaves the context with this function. After a successful one it must
    // not be touched or released here, because the request is then under way with it.
    if (!posted)
        game.ReleaseSQL(context, length);
    return posted;
}

// A wide text copied to its terminator, cut to the record's slot, which always ends in a terminator. The slot of a
// packed record is written bytewise: its units need not be aligned.
template <class Record, std::size_t N>
void CopyWide(Record& record, char16_t (Record::*slot)[N], const char16_t* text)
{
    // The units start out as zeros and the loop stops one short of N, so the last unit stays a
    // terminator. With a slot of 4 units, a text of 6 keeps its first 3 and a text of 2 is
    // followed by two zeros. A null text ends the loop at once and gives an empty slot.
    char16_t units[N] = {};
    for (std::size_t i = 0; text && i + 1 < N && text[i] != 0; ++i)
        units[i] = text[i];
    // The whole slot is copied, not just the text, so no bytes from an earlier use of the buffer
    // remain behind a short name.
    std::memcpy(&(record.*slot), units, sizeof(units));
}

// A record of a connection that names only its character.
template <class Record>
bool CharacterLoad(cGameProcess& game, std::uint32_t code, std::uint32_t length, PerSocketContext* connection,
                   std::uint32_t characterIdx)
{
    // The length comes from the caller because many loads post a length constant of their own
    // instead of the record's size. Only characterIdx is written, however long the request is.
    return Build<Record>(game, code, length, connection, [characterIdx](Record& record) {
        // The cast follows the field's declared type, so the template fits a record whether it
        // keeps the index signed or unsigned.
        record.characterIdx = static_cast<decltype(record.characterIdx)>(characterIdx);
    });
}

// A row request of an item table: the row number, counted from 1.
template <class Record>
bool ItemRow(cGameProcess& game, std::uint32_t code, std::uint32_t length, std::uint32_t row)
{
    // Item rows are posted without a connection, as they belong to no player. The length is passed
    // in separately, since each table has its own constant for it.
    return Build<Record>(game, code, length, nullptr, [row](Record& record) { record.rowNo = row; });
}
} // namespace

bool cGameProcess::RequestInit()
{
    // The process sends its own channel number, so mChannelNo has to be set before this is called.
    return Build<sGameInitRecord>(*this, SQL_GAME_PROCESS_INIT, sizeof(sGameInitRecord), nullptr,
                                  [this](sGameInitRecord& r) { r.channelNo = static_cast<std::int32_t>(mChannelNo); });
}

// Address must point to a terminated text: it goes straight to strncpy, which does not accept
// null, unlike the wide names elsewhere that pass through CopyWide.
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
                                          // The number and the port are stored in signed fields of
                                          // the same width, so the bits are kept but large values
                                          // read as negative. A port of 40000 is stored as -25536,
                                          // and a reader gets 40000 back by casting to an unsigned
                                          // 16-bit value.
                                          r.addressNumber = static_cast<std::int32_t>(addressNumber);
                                          r.port = static_cast<std::int16_t>(port);
                                          // The result is preset so that a procedure which leaves
                                          // it untouched reads as 0 and not as old buffer
                                          // contents.
                                          r.result = 0;
                                      });
}

bool cGameProcess::RequestCaptchaOffset()
{
    // Nothing is passed in; the record only carries the field for the answer, preset to 0 in case
    // the procedure does not write it.
    return Build<sCaptchaOffsetRecord>(*this, SQL_GAME_PROCESS_CAPTCHA_OFFSET, sizeof(sCaptchaOffsetRecord), nullptr,
                                       [](sCaptchaOffsetRecord& r) { r.maximum = 0; });
}

// This and the other item table requests differ only in code, record type and length. The row
// number goes out unchanged and unchecked, so the caller decides where to start and when to stop;
// a false return means that the row was not requested at all.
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
    // The posted length is a literal 8 and not the record's size, so a change to
    // sThemeUserSelectRecord does not carry over to it by itself.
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

// Unlike the other loads by character, this one takes no connection and is posted through the
// plain SendSQL, so the character index in the record is what ties the request to its player.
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
    // The arguments are gathered into two parallel arrays so that index i and count i stay paired
    // in the loops below.
    const std::uint32_t indexes[] = {idx1, idx2, idx3};
    const std::uint16_t counts[] = {count1, count2, count3};
    std::uint32_t taken = 0;
    // The list ends at the first zero index, not at the last filled one. Indexes 5, 0, 7 give
    // taken = 1, and the 7 is not sent, so callers must fill the arguments from the front. A zero
    // count does not end the list.
    while (taken < std::size(indexes) && indexes[taken] != 0)
        ++taken;
    // Only the used entries are posted, behind 4 bytes for the count: two items make 2 *
    // sizeof(InventoryExceptEntry) + 4. If the first index is zero, the request is still posted,
    // with a length of 4 and a count of 0.
    return Build<sInventoryExceptRecord>(*this, SQL_GAME_PROCESS_INVENTORY_EXCEPT,
                                         taken * sizeof(InventoryExceptEntry) + 4, connection,
                                         [&](sInventoryExceptRecord& r) {
                                             // The count must agree with the posted length, so
                                             // both are taken from the same variable. Entries from
                                             // this number on are left unwritten and lie beyond
                                             // the length.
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
                                         // The values are matched to the fields by position, so
                                         // reordering or inserting fields in the record silently
                                         // shifts them. The 0 after value10 and the closing -1 are
                                         // presets and do not come from the caller.
                                         r = {characterIdx, skillIdx, points, value10, 0, value12, -1};
                                     });
}

bool cGameProcess::RequestSkillUpdate(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t skillIdx,
                                      std::uint8_t level, std::uint16_t points, std::uint8_t value12,
                                      std::uint32_t value16)
{
    return Build<sSkillUpdateRecord>(*this, SQL_GAME_PROCESS_SKILL_UPDATE, sizeof(sSkillUpdateRecord), connection,
                                     [&](sSkillUpdateRecord& r) {
                                         // Also matched by position. The 0 after the level and the
                                         // empty braces after value12 clear the fields between the
                                         // arguments, and the last field is preset to -1 as in the
                                         // insert.
                                         r = {characterIdx, skillIdx, level, 0, points, value12, {}, value16, -1};
                                     });
}

namespace
{
// The insert and the update share one record layout, so the code is the only thing that tells the
// procedures apart. The function has no connection-free use here, but a null connection would
// select the plain post like in any other builder.
bool SkillCheat(cGameProcess& game, std::uint32_t code, PerSocketContext* connection, std::uint32_t characterIdx,
                std::uint32_t skillIdx, std::uint8_t level)
{
    return Build<sSkillCheatRecord>(game, code, sizeof(sSkillCheatRecord), connection, [&](sSkillCheatRecord& r) {
        // The empty braces zero the field between the level and the closing preset of -1; no
        // points are sent, unlike in the ordinary skill insert and update.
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
    // The fee is sent as a signed change of money, so a cost of 10000 is written as -10000.
    // Whether the character can pay is not checked in this method.
    constexpr std::int32_t GUILD_FEE = -10000;
    return Build<sGuildCreateRecord>(*this, SQL_GAME_PROCESS_GUILD_CREATE, sizeof(sGuildCreateRecord), connection,
                                     [&](sGuildCreateRecord& r) {
                                         r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                         // Each name is cut to its own slot independently. A name
                                         // that is too long is therefore shortened without the
                                         // caller being told, and a null one is sent as an empty
                                         // text.
                                         CopyWide(r, &sGuildCreateRecord::guildName, guildName);
                                         CopyWide(r, &sGuildCreateRecord::masterName, masterName);
                                         r.moneyChange = GUILD_FEE;
                                     });
}

bool cGameProcess::RequestFortuneSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    // The dates have to be in place before the post, since the context may not be touched
    // afterwards. A zeroed TIMESTAMP_STRUCT would not do as a preset: its month and day would be
    // 0, which is no calendar date.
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
    // The request goes through the object behind NETWORK2 and not through this one. That pointer
    // must be set before the call, and the context has to be taken, posted and released on the
    // same object.
    cGameProcess& game = *NETWORK2;
    PerIoContext* context = nullptr;
    // The steps of Build are written out here because the SendSQL used below finds its target by
    // member index, while Build can only pass a connection pointer or none.
    char* buffer = game.GetSQL(context, SQL_GAME_PROCESS_PARTYMATCH_INFOSELECT);
    if (!buffer)
        return false;
    reinterpret_cast<sPartyMatchInfoRecord*>(buffer)->characterIdx = static_cast<std::int32_t>(characterIdx);
    // The member index only addresses the post and is not part of the record, which names just the
    // character. On success the context is no longer this method's, hence the early return past
    // the release.
    if (game.SendSQL(memberIdx, context, sizeof(sPartyMatchInfoRecord), 0))
        return true;
    // Reached only when the post was refused, so the context is still held here and must go back
    // before false is returned.
    game.ReleaseSQL(context, sizeof(std::int32_t));
    return false;
}

bool cGameProcess::RequestItemBillSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return CharacterLoad<sCharacterLoadRecord>(*this, SQL_GAME_PROCESS_ITEM_BILL_SELECT, ITEM_BILL_SELECT_LENGTH,
                                               connection, characterIdx);
}

// The request names the character alone; SKILL_SELECT_LENGTH is posted in place of the record's
// size, as the item bill, quest and title loads do with their own constants.
bool cGameProcess::RequestSkillSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return CharacterLoad<sCharacterLoadRecord>(*this, SQL_GAME_PROCESS_SKILL_SELECT, SKILL_SELECT_LENGTH, connection,
                                               characterIdx);
}

bool cGameProcess::RequestInfluenceSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return CharacterLoad<sCharacterLoadRecord>(*this, SQL_GAME_PROCESS_INFLUENCE_SELECT, sizeof(sCharacterLoadRecord),
                                               connection, characterIdx);
}

bool cGameProcess::RequestShortcutSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return Build<sShortcutSelectRecord>(*this, SQL_GAME_PROCESS_SHORTCUT_SELECT, sizeof(sShortcutSelectRecord),
                                        connection, [characterIdx](sShortcutSelectRecord& r) {
                                            r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                            // Preset so that a character without a stored row
                                            // reads as not found when the procedure leaves the
                                            // field alone.
                                            r.found = 0;
                                        });
}

bool cGameProcess::RequestQuestSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return CharacterLoad<sCharacterLoadRecord>(*this, SQL_GAME_PROCESS_QUEST_SELECT, QUEST_SELECT_LENGTH, connection,
                                               characterIdx);
}

bool cGameProcess::RequestQuestEndlistselect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return CharacterLoad<sCharacterLoadRecord>(*this, SQL_GAME_PROCESS_QUEST_ENDLISTSELECT,
                                               sizeof(sCharacterLoadRecord), connection, characterIdx);
}

bool cGameProcess::RequestQuestValidlistselect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return CharacterLoad<sCharacterLoadRecord>(*this, SQL_GAME_PROCESS_QUEST_VALIDLISTSELECT,
                                               sizeof(sCharacterLoadRecord), connection, characterIdx);
}

// The quest is named by its key alone. No character index goes into the record, so the key must
// already belong to the right character when the caller passes it.
bool cGameProcess::RequestQuestRemove(PerSocketContext* connection, std::uint32_t questKey)
{
    return Build<sQuestRemoveRecord>(*this, SQL_GAME_PROCESS_QUEST_REMOVE, sizeof(sQuestRemoveRecord), connection,
                                     [questKey](sQuestRemoveRecord& r) {
                                         r.questKey = static_cast<std::int32_t>(questKey);
                                     });
}

bool cGameProcess::RequestTitleSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return CharacterLoad<sCharacterLoadRecord>(*this, SQL_GAME_PROCESS_TITLE_SELECT, TITLE_SELECT_LENGTH, connection,
                                               characterIdx);
}

bool cGameProcess::RequestMakeskillSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    return CharacterLoad<sCharacterLoadRecord>(*this, SQL_GAME_PROCESS_MAKESKILL_SELECT, sizeof(sCharacterLoadRecord),
                                               connection, characterIdx);
}

bool cGameProcess::RequestCharacterLogin(PerSocketContext* connection, const char16_t* targetName,
                                         const char16_t* whisper, std::uint16_t linkedSlot)
{
    return Build<sCharacterLoginRecord>(*this, SQL_GAME_PROCESS_CHARACTER_LOGIN, sizeof(sCharacterLoginRecord),
                                        connection, [&](sCharacterLoginRecord& r) {
                                            // Both texts go through CopyWide, so a null name or
                                            // whisper becomes an empty text and a long one is cut
                                            // to its slot. The caller's strings are not needed
                                            // once the method returns.
                                            CopyWide(r, &sCharacterLoginRecord::name, targetName);
                                            CopyWide(r, &sCharacterLoginRecord::whisper, whisper);
                                            r.linkedSlot = linkedSlot;
                                        });
}

// Value12 comes before value8 in the parameters although the record is filled in the other order.
// Both are plain integers and convert to each other, so a call with the two swapped still
// compiles.
bool cGameProcess::RequestCharacterGmJobUpdate(PerSocketContext* connection, std::uint32_t characterIdx,
                                               std::uint32_t job, std::uint8_t value12, std::uint32_t value8)
{
    return Build<sGmJobUpdateRecord>(*this, SQL_GAME_PROCESS_CHARACTER_GM_JOB_UPDATE, sizeof(sGmJobUpdateRecord),
                                     connection, [&](sGmJobUpdateRecord& r) {
                                         r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                         r.job = static_cast<std::int32_t>(job);
                                         r.value8 = static_cast<std::int32_t>(value8);
                                         // The field is a signed byte: values up to 127 are kept
                                         // as they are, while 255, for example, is stored as -1.
                                         r.value12 = static_cast<std::int8_t>(value12);
                                     });
}

bool cGameProcess::RequestInventoryMerge(PerSocketContext* connection, std::uint32_t sourceIdx,
                                         std::uint32_t targetIdx, std::uint16_t count)
{
    return Build<sInventoryMergeRecord>(*this, SQL_GAME_PROCESS_INVENTORY_MERGE, sizeof(sInventoryMergeRecord),
                                        connection, [&](sInventoryMergeRecord& r) {
                                            r.sourceIdx = static_cast<std::int32_t>(sourceIdx);
                                            r.targetIdx = static_cast<std::int32_t>(targetIdx);
                                            // The count is stored as a signed 16-bit number, so
                                            // anything above 32767 reads as negative; 65535
                                            // becomes -1. The item indexes are cast in the same
                                            // way at 32 bits.
                                            r.count = static_cast<std::int16_t>(count);
                                        });
}

bool cGameProcess::RequestCharacterDelete(PerSocketContext* connection, std::uint32_t memberIdx,
                                          std::uint32_t characterIdx, std::uint8_t requested)
{
    return Build<sCharacterDeleteRecord>(*this, SQL_GAME_PROCESS_CHARACTER_DELETE, sizeof(sCharacterDeleteRecord),
                                         connection, [&](sCharacterDeleteRecord& r) {
                                             r.memberIdx = static_cast<std::int32_t>(memberIdx);
                                             // The character index lies in the nested row of the
                                             // record, while the member index and the request flag
                                             // are fields of the record itself.
                                             r.row.characterIdx = static_cast<std::int32_t>(characterIdx);
                                             // Only exactly 1 counts as requested. Any other
                                             // value, such as 2, is sent as 0, so this is not the
                                             // usual test for nonzero.
                                             r.requested = requested == 1 ? 1 : 0;
                                         });
}

// The option word belongs to the caller and may be changed here: with clear set, the method both
// sends the new value and writes it back, so the word in memory and the request agree.
bool cGameProcess::SaveItemPwdOption(PerSocketContext* connection, std::uint32_t characterIdx,
                                     std::uint32_t* itemPwdOption, std::uint8_t clear)
{
    // The pointer is checked before a context is taken, so this exit has nothing to release.
    if (!itemPwdOption)
    {
        WriteLog("cGameProcess::SaveItemPwdOption - (heroInfo == NULL), ");
        return false;
    }
    // The word may lie in a packed record: read and written bytewise.
    std::uint32_t option = 0;
    std::memcpy(&option, itemPwdOption, sizeof(option));
    if (clear)
    {
        // The mask drops bit 1 and keeps the others: 7 becomes 5, and 5 stays 5, so clearing twice
        // does no harm. The word is written back before the post, and the result of the post does
        // not change it again.
        option &= ~0x2u;
        std::memcpy(itemPwdOption, &option, sizeof(option));
    }
    return Build<sItemPwdOptionRecord>(*this, SQL_GAME_PROCESS_CHARACTER_ITEMPWD_OPTION, sizeof(sItemPwdOptionRecord),
                                       connection, [&](sItemPwdOptionRecord& r) {
                                           // The complete option word is sent and not just the
                                           // cleared bit, so the caller's word must be current in
                                           // all its bits. The last field is preset to 0.
                                           r = {static_cast<std::int32_t>(characterIdx), option, 0};
                                       });
}

bool cGameProcess::RequestInventoryDelete(PerSocketContext* connection, std::uint32_t key, std::uint32_t characterIdx,
                                          const TB_INVENTORY& item)
{
    return Build<sInventoryDeleteRecord>(*this, SQL_GAME_PROCESS_INVENTORY_DELETE, sizeof(sInventoryDeleteRecord),
                                         connection, [&](sInventoryDeleteRecord& r) {
                                             // The item is copied by value into the record, so the
                                             // caller may clear or reuse its slot as soon as the
                                             // method returns. Passing the whole row and not just
                                             // its key gives the result handler the item as it was
                                             // before the delete.
                                             r = {key, static_cast<std::int32_t>(characterIdx), item};
                                         });
}

bool cGameProcess::RequestInventorySwap(PerSocketContext* connection, std::uint32_t firstIdx, std::uint16_t firstSlot,
                                        std::uint32_t secondIdx, std::uint16_t secondSlot)
{
    // Each index travels with the slot that was passed beside it. Nothing is exchanged here, so
    // the caller has to form the pairs the way the procedure expects them.
    return Build<sInventorySwapRecord>(*this, SQL_GAME_PROCESS_INVENTORY_SWAP, sizeof(sInventorySwapRecord),
                                       connection, [&](sInventorySwapRecord& r) {
                                           r.firstIdx = static_cast<std::int32_t>(firstIdx);
                                           r.firstSlot = static_cast<std::int16_t>(firstSlot);
                                           r.secondIdx = static_cast<std::int32_t>(secondIdx);
                                           r.secondSlot = static_cast<std::int16_t>(secondSlot);
                                       });
}

bool cGameProcess::RequestInventoryMove(PerSocketContext* connection, std::uint32_t inventoryIdx, std::uint16_t slot,
                                        std::uint8_t flag)
{
    return Build<sInventoryMoveRecord>(*this, SQL_GAME_PROCESS_INVENTORY_MOVE, sizeof(sInventoryMoveRecord),
                                       connection, [&](sInventoryMoveRecord& r) {
                                           // The fields are filled by position, with the last one
                                           // preset to 0. The slot is narrowed to a signed 16-bit
                                           // number, while the flag is passed on unchanged.
                                           r = {static_cast<std::int32_t>(inventoryIdx),
                                                static_cast<std::int16_t>(slot), flag, 0};
                                       });
}

namespace
{
// A guild's rows by its index, plain; `restore` tells the result handler a guild is being restored.
template <class Record>
bool GuildLoad(cGameProcess& game, std::uint32_t code, std::uint32_t length, std::uint32_t guildKey,
               std::uint8_t restore)
{
    // The guild loads take no connection, as the rows concern the guild and not one player. The
    // restore flag travels inside the record because the post has no other place for it.
    return Build<Record>(game, code, length, nullptr, [&](Record& r) {
        r.guildIdx = static_cast<std::int32_t>(guildKey);
        r.restore = restore;
    });
}

// A guild and one of its members.
template <class Record>
bool GuildMember(cGameProcess& game, std::uint32_t code, PerSocketContext* connection, std::uint32_t guildIdx,
                 std::uint32_t characterIdx)
{
    // Any record with the fields guildIdx and characterIdx fits this template. The length is
    // always the full record, so no caller has to supply one.
    return Build<Record>(game, code, sizeof(Record), connection, [&](Record& r) {
        r.guildIdx = static_cast<std::int32_t>(guildIdx);
        r.characterIdx = static_cast<std::int32_t>(characterIdx);
    });
}
} // namespace

bool cGameProcess::RequestGuildSelect(std::uint32_t guildKey, std::uint8_t restore)
{
    return GuildLoad<sGuildSelectRecord>(*this, SQL_GAME_PROCESS_GUILD_SELECT, sizeof(sGuildSelectRecord), guildKey,
                                         restore);
}

// The user, skill and union lists share one record type, so the request code is what tells them
// apart. The first two post length constants of their own, and the union list posts the record's
// size.
bool cGameProcess::RequestGuilduserSelect(std::uint32_t guildIdx, std::uint8_t restore)
{
    return GuildLoad<sGuildListSelectRecord>(*this, SQL_GAME_PROCESS_GUILDUSER_SELECT, GUILDUSER_SELECT_LENGTH,
                                             guildIdx, restore);
}

bool cGameProcess::RequestGuildskillSelect(std::uint32_t guildIdx, std::uint8_t restore)
{
    return GuildLoad<sGuildListSelectRecord>(*this, SQL_GAME_PROCESS_GUILDSKILL_SELECT, GUILDSKILL_SELECT_LENGTH,
                                             guildIdx, restore);
}

bool cGameProcess::RequestGuildunionSelect(std::uint32_t guildIdx, std::uint8_t restore)
{
    return GuildLoad<sGuildListSelectRecord>(*this, SQL_GAME_PROCESS_GUILDUNION_SELECT,
                                             sizeof(sGuildListSelectRecord), guildIdx, restore);
}

bool cGameProcess::RequestGuildDelete(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx)
{
    return GuildMember<sGuildDeleteRecord>(*this, SQL_GAME_PROCESS_GUILD_DELETE, connection, guildIdx, characterIdx);
}

// The record is the same as for an ordinary guild's delete; only the code differs, so the result
// handlers can read both in one way.
bool cGameProcess::RequestBeginnerGuildDelete(PerSocketContext* connection, std::uint32_t guildIdx,
                                              std::uint32_t characterIdx)
{
    return GuildMember<sGuildDeleteRecord>(*this, SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE, connection, guildIdx,
                                           characterIdx);
}

namespace
{
// Adding a member and giving a position use the same record, because an added member is written
// with a position as well. The code decides what the procedure does with it.
bool GuildPosition(cGameProcess& game, std::uint32_t code, PerSocketContext* connection, std::uint32_t guildIdx,
                   std::uint32_t characterIdx, std::uint8_t position)
{
    return Build<sGuildUserPositionRecord>(game, code, sizeof(sGuildUserPositionRecord), connection,
                                           [&](sGuildUserPositionRecord& r) {
                                               r.guildIdx = static_cast<std::int32_t>(guildIdx);
                                               r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                               // The position is kept in a signed byte, so values
                                               // above 127 would read as negative; 200 becomes -56.
                                               r.position = static_cast<std::int8_t>(position);
                                           });
}
} // namespace

bool cGameProcess::RequestGuilduserAdd(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx)
{
    // A new member of an ordinary guild starts at position 0. The beginner guild's counterpart
    // uses its own record and presets 1.
    return GuildPosition(*this, SQL_GAME_PROCESS_GUILDUSER_ADD, connection, guildIdx, characterIdx, 0);
}

bool cGameProcess::RequestGuilduserGiveposition(PerSocketContext* connection, std::uint32_t guildIdx,
                                                std::uint32_t characterIdx, std::uint8_t position)
{
    return GuildPosition(*this, SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION, connection, guildIdx, characterIdx, position);
}

bool cGameProcess::RequestGuilduserOut(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx)
{
    return GuildMember<sGuildUserOutRecord>(*this, SQL_GAME_PROCESS_GUILDUSER_OUT, connection, guildIdx, characterIdx);
}

// Same record and same arguments as RequestGuilduserOut, with the code as the only difference. The
// character index is the member to be removed, and the record has no field for whoever ordered it.
bool cGameProcess::RequestGuilduserCut(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx)
{
    return GuildMember<sGuildUserOutRecord>(*this, SQL_GAME_PROCESS_GUILDUSER_CUT, connection, guildIdx, characterIdx);
}

bool cGameProcess::RequestGuildmarkUpdate(PerSocketContext* connection, std::uint32_t guildIdx,
                                          const std::uint32_t (&markFields)[4], const std::uint8_t* mark)
{
    return Build<sGuildMarkUpdateRecord>(*this, SQL_GAME_PROCESS_GUILDMARK_UPDATE, sizeof(sGuildMarkUpdateRecord),
                                         connection, [&](sGuildMarkUpdateRecord& r) {
                                             r.guildIdx = static_cast<std::int32_t>(guildIdx);
                                             // The array reference in the signature makes the
                                             // compiler insist on exactly four fields, so a
                                             // shorter array cannot be passed by mistake.
                                             std::memcpy(r.markFields, markFields, sizeof(r.markFields));
                                             // The amount copied is set by the record's slot and
                                             // not by the source. The mark carries no length, so
                                             // the caller must pass a pointer, not null, to at
                                             // least sizeof(r.mark) readable bytes.
                                             std::memcpy(r.mark, mark, sizeof(r.mark));
                                         });
}

bool cGameProcess::RequestGuildCreateBeginner(PerSocketContext* connection, std::uint32_t characterIdx,
                                              std::uint32_t job, std::uint8_t level, const char16_t* name)
{
    constexpr std::int32_t KIND_PRESET = 3;
    constexpr std::int8_t BEGINNER_GUILD = 1;
    return Build<sGuildCreateBeginnerRecord>(*this, SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE,
                                             sizeof(sGuildCreateBeginnerRecord), connection,
                                             [&](sGuildCreateBeginnerRecord& r) {
                                                 // Kind and guildKind are fixed by the method and are
                                                 // not open to the caller; the rest describes the
                                                 // character for whom the guild is created.
                                                 r.kind = KIND_PRESET;
                                                 r.guildKind = BEGINNER_GUILD;
                                                 r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                                 CopyWide(r, &sGuildCreateBeginnerRecord::name, name);
                                                 // Level, job and name are sent along with the index,
                                                 // so the record holds the character's values as they
                                                 // were at the time of the call.
                                                 r.level = level;
                                                 r.job = job;
                                             });
}

bool cGameProcess::RequestBeginnerGuilduserAdd(PerSocketContext* connection, std::uint32_t guildIdx,
                                               std::uint32_t characterIdx, std::uint32_t job, std::uint8_t level,
                                               const char16_t* name)
{
    return Build<sBeginnerGuildUserAddRecord>(*this, SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD,
                                              sizeof(sBeginnerGuildUserAddRecord), connection,
                                              [&](sBeginnerGuildUserAddRecord& r) {
                                                  r.guildIdx = static_cast<std::int32_t>(guildIdx);
                                                  r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                                  CopyWide(r, &sBeginnerGuildUserAddRecord::name, name);
                                                  r.job = job;
                                                  r.level = level;
                                                  // The position is fixed at 1 here and is not a
                                                  // parameter, unlike in RequestGuilduserGiveposition.
                                                  r.position = 1;
                                              });
}

namespace
{
// A list of cool times behind a 12-byte header; an empty one is not posted. The list is cut to what the request
// buffer holds.
template <class Record, class Entry>
bool CoolTimes(cGameProcess& game, std::uint32_t code, std::uint32_t extra, PerSocketContext* connection,
               std::uint32_t characterIdx, const Entry* entries, std::uint32_t count)
{
    // The division rounds down, so only whole entries count. As an example, a buffer of 1000 bytes
    // with a 12-byte header and 8-byte entries would leave 988 bytes and hold 123 entries, with
    // the last 4 bytes unused.
    constexpr std::uint32_t capacity = (SQL_REQUEST_BUFFER - sizeof(Record)) / sizeof(Entry);
    // Entries beyond the capacity are dropped from the end and the call can still return true, so
    // a caller does not learn of the cut from the result.
    count = std::min(count, capacity);
    // Having nothing to save counts as success, and no context is taken for it. Entries is not
    // read in this case, so it may be null when the count is 0.
    if (count == 0)
        return true;
    // The length is the entries plus whatever the caller passes as extra, which need not equal the
    // header's size. Three recipe entries are posted as four entry sizes, and three skill entries
    // as 3 * sizeof(SkillCoolTimeEntry) + 15. Extra changes only the posted length and not where
    // the list starts.
    return Build<Record>(game, code, sizeof(Entry) * count + extra, connection, [&](Record& r) {
        r.characterIdx = static_cast<std::int32_t>(characterIdx);
        // This is the count after the cut, so it matches the number of entries copied below and
        // not necessarily the number the caller passed.
        r.count = static_cast<std::int32_t>(count);
        // The record type covers only the header, so the list is placed by hand directly behind
        // it. Whoever reads the request must use the same offset, sizeof(Record); a field added to
        // the header moves the list and lowers the capacity above.
        std::memcpy(reinterpret_cast<char*>(&r) + sizeof(Record), entries, sizeof(Entry) * count);
    });
}
} // namespace

bool cGameProcess::RequestCharacterSkillCooltime(PerSocketContext* connection, std::uint32_t characterIdx,
                                                 const SkillCoolTimeEntry* entries, std::uint32_t count)
{
    // On a tutorial server the cool times are not saved, yet the caller gets true, so the skipped
    // save is not taken for a failure. The recipe cool times below have no such exception.
    if (mServerType == _E_ST_ID_TUTORIAL_)
        return true;
    return CoolTimes<sSkillCoolTimeRecord>(*this, SQL_GAME_PROCESS_CHARACTER_SKILL_COOLTIME, 15, connection,
                                           characterIdx, entries, count);
}

bool cGameProcess::RequestRecipeCooltime(PerSocketContext* connection, std::uint32_t characterIdx,
                                         const RecipeCoolTimeEntry* entries, std::uint32_t count)
{
    // Extra is the size of one entry here, where the skill request uses a fixed 15, so a change to
    // RecipeCoolTimeEntry alters both the list and the amount added to its length.
    return CoolTimes<sRecipeCoolTimeRecord>(*this, SQL_GAME_PROCESS_RECIPE_COOLTIME, sizeof(RecipeCoolTimeEntry),
                                            connection, characterIdx, entries, count);
}
