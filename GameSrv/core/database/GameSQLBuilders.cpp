// The request builders that compute or preset what a record carries (bounded texts, presets the procedure may leave
// untouched, counted entries); each fills its code's record and posts it typed. A record that only carries its
// caller's values is built by the caller and posted with cGameProcess::Post.
#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/CheatRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
// The code's record filled and posted typed (for the connection when one is given) with `length` bytes.
template <std::uint32_t Code, class Fill>
bool Build(cGameProcess& game, PerSocketContext* connection, std::uint32_t length, Fill fill)
{
    // Value-initialised, so a field that the fill function does not set is posted as zero. The
    // builders below rely on this.
    SQLRecord<Code> record{};
    fill(record);
    // PostRecord copies the smaller of the record's size and the length, so a shorter length
    // leaves the record's tail out. The flags of 0 mark no bit in commonDb. True means that the
    // request was posted, not that the procedure succeeded; that comes later with the code's
    // result.
    return game.PostRecord(connection, Code, &record, sizeof(record), length, 0);
}
// The usual form, with the length bound to the code. The form above is for requests whose length
// depends on how much of the record is filled.
template <std::uint32_t Code, class Fill>
bool Build(cGameProcess& game, PerSocketContext* connection, Fill fill)
{
    return Build<Code>(game, connection, SQLRecordOf<Code>::length, fill);
}

// A wide text copied to its terminator, cut to the record's slot, which always ends in a terminator. The slot of a
// packed record is written bytewise: its units need not be aligned.
template <class Record, std::size_t N>
void CopyWide(Record& record, char16_t (Record::*slot)[N], const char16_t* text)
{
    // The whole slot is zeroed first, so the terminator and the unused tail need no further step.
    // A null text therefore gives an empty slot.
    char16_t units[N] = {};
    // The copy stops one unit before the end: a slot of 4 keeps "abc" of "abcdef". The limit
    // counts 16-bit units, not characters.
    for (std::size_t i = 0; text && i + 1 < N && text[i] != 0; ++i)
        units[i] = text[i];
    std::memcpy(&(record.*slot), units, sizeof(units));
}
} // namespace

bool cGameProcess::RequestInit()
{
    // No connection is given, so the request is posted outside any member's order and its answer
    // belongs to no session. The channel number is read at this moment and must be set before the
    // call.
    return Build<SQL_GAME_PROCESS_INIT>(*this, nullptr, [this](sGameInitRecord& r) {
        r.channelNo = static_cast<std::int32_t>(mChannelNo);
    });
}

bool cGameProcess::RequestChannelCheck(std::int16_t serverNo, std::int16_t channelNo, const char* address,
                                       std::uint32_t addressNumber, std::uint16_t port)
{
    // The address must not be null, because strncpy reads it without a test.
    return Build<SQL_GAME_PROCESS_CHANNEL_CHECK>(*this, nullptr, [&](sChannelCheckRecord& r) {
                                          r.serverNo = serverNo;
                                          r.channelNo = channelNo;
                                          // Bounded: a longer text is cut and always ends in its NUL.
                                          std::strncpy(r.address, address, sizeof(r.address) - 1);
                                          r.address[sizeof(r.address) - 1] = 0;
                                          r.addressNumber = static_cast<std::int32_t>(addressNumber);
                                          // The record's field is signed: port 40000 is stored as
                                          // -25536, with the same 16 bits. A reader has to cast it
                                          // back to unsigned.
                                          r.port = static_cast<std::int16_t>(port);
                                          r.result = 0;
                                      });
}

bool cGameProcess::RequestCaptchaOffset()
{
    // The 0 is what reads back if the procedure leaves the field untouched.
    return Build<SQL_GAME_PROCESS_CAPTCHA_OFFSET>(*this, nullptr, [](sCaptchaOffsetRecord& r) { r.maximum = 0; });
}

// Takes up to three pairs of index and count, and posts as many bytes as the pairs in use need.
bool cGameProcess::RequestInventoryExcept(PerSocketContext* connection, std::uint32_t idx1, std::uint16_t count1,
                                          std::uint32_t idx2, std::uint16_t count2, std::uint32_t idx3,
                                          std::uint16_t count3)
{
    const std::uint32_t indexes[] = {idx1, idx2, idx3};
    const std::uint16_t counts[] = {count1, count2, count3};
    std::uint32_t taken = 0;
    // Counting stops at the first zero index, so the pairs must be filled from the front: 5, 0, 9
    // takes one pair and leaves out the 9.
    while (taken < std::size(indexes) && indexes[taken] != 0)
        ++taken;
    // Four bytes for the count, then the entries taken. With no index the length is still 4, which
    // SendSQL accepts; it refuses a length of 0.
    return Build<SQL_GAME_PROCESS_INVENTORY_EXCEPT>(*this, connection, taken * sizeof(InventoryExceptEntry) + 4,
                                         [&](sInventoryExceptRecord& r) {
                                             r.count = static_cast<std::int32_t>(taken);
                                             // The loop ends at the same number that set the
                                             // length, so the count in the record and the entries
                                             // posted agree.
                                             for (std::uint32_t i = 0; i < taken; ++i)
                                                 r.entries[i] = {static_cast<std::int32_t>(indexes[i]),
                                                                 static_cast<std::int16_t>(counts[i]),
                                                                 {}};
                                         });
}

bool cGameProcess::RequestSkillInsert(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t skillIdx,
                                      std::uint16_t points, std::uint8_t value10, std::uint32_t value12)
{
    return Build<SQL_GAME_PROCESS_SKILL_INSERT>(*this, connection, [&](sSkillInsertRecord& r) {
                                         // The values are placed by position, so this list must
                                         // follow the field order of sSkillInsertRecord. The
                                         // closing -1 is a preset that tells a result the
                                         // procedure did not write from a 0.
                                         r = {characterIdx, skillIdx, points, value10, 0, value12, -1};
                                     });
}

bool cGameProcess::RequestSkillUpdate(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t skillIdx,
                                      std::uint8_t level, std::uint16_t points, std::uint8_t value12,
                                      std::uint32_t value16)
{
    return Build<SQL_GAME_PROCESS_SKILL_UPDATE>(*this, connection, [&](sSkillUpdateRecord& r) {
                                         // Filled by position like the insert, but in another
                                         // order: the level and a 0 stand before the points here.
                                         // The last field again starts at -1.
                                         r = {characterIdx, skillIdx, level, 0, points, value12, {}, value16, -1};
                                     });
}

namespace
{
// The insert and the update of a skill cheat share one record and differ in the code alone. The
// fill function takes sSkillCheatRecord, so a code bound to another record does not compile.
template <std::uint32_t Code>
bool SkillCheat(cGameProcess& game, PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t skillIdx,
                std::uint8_t level, std::uint8_t heldLevel)
{
    return Build<Code>(game, connection, [&](sSkillCheatRecord& r) {
        // Both the new level and the held level travel in the record; the result starts at -1 as
        // in the ordinary skill requests.
        r = {characterIdx, skillIdx, level, heldLevel, {}, -1};
    });
}
} // namespace

bool cGameProcess::RequestSkillCheatInsert(PerSocketContext* connection, std::uint32_t characterIdx,
                                           std::uint32_t skillIdx, std::uint8_t level, std::uint8_t heldLevel)
{
    return SkillCheat<SQL_GAME_PROCESS_SKILL_CHEAT_INSERT>(*this, connection, characterIdx, skillIdx, level,
                                                           heldLevel);
}

bool cGameProcess::RequestSkillCheatUpdate(PerSocketContext* connection, std::uint32_t characterIdx,
                                           std::uint32_t skillIdx, std::uint8_t level, std::uint8_t heldLevel)
{
    return SkillCheat<SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE>(*this, connection, characterIdx, skillIdx, level,
                                                           heldLevel);
}

// Nothing is checked here, neither the purse nor the names: a name too long for its slot is cut,
// not refused. Such tests have to happen before the call or in the procedure.
bool cGameProcess::RequestGuildCreate(PerSocketContext* connection, std::uint32_t characterIdx,
                                      const char16_t* guildName, const char16_t* masterName)
{
    // The fee is signed as a change of money, so the record carries -10000 and not a price of
    // 10000.
    constexpr std::int32_t GUILD_FEE = -10000;
    return Build<SQL_GAME_PROCESS_GUILD_CREATE>(*this, connection, [&](sGuildCreateRecord& r) {
                                         r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                         CopyWide(r, &sGuildCreateRecord::guildName, guildName);
                                         CopyWide(r, &sGuildCreateRecord::masterName, masterName);
                                         r.moneyChange = GUILD_FEE;
                                     });
}

bool cGameProcess::RequestFortuneSelect(PerSocketContext* connection, std::uint32_t characterIdx)
{
    // The zeroing in Build is not enough for the dates: it would leave month 0 and day 0, which is
    // no calendar date. Hence the preset of all the slots.
    return Build<SQL_GAME_PROCESS_FORTUNE_SELECT>(*this, connection, [&](sFortuneSelectRecord& r) {
                                           r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                           // A slot the procedure does not fill reads as this date.
                                           for (TIMESTAMP_STRUCT& time : r.times)
                                               time = {1900, 1, 1, 0, 0, 0, 0};
                                       });
}

bool cGameProcess::RequestCharacterLogin(PerSocketContext* connection, const char16_t* targetName,
                                         const char16_t* whisper, std::uint16_t linkedSlot)
{
    // Both texts go through CopyWide, so a null name or whisper arrives as an empty text and a
    // long one is cut to its slot.
    return Build<SQL_GAME_PROCESS_CHARACTER_LOGIN>(*this, connection, [&](sCharacterLoginRecord& r) {
                                            CopyWide(r, &sCharacterLoginRecord::name, targetName);
                                            CopyWide(r, &sCharacterLoginRecord::whisper, whisper);
                                            r.linkedSlot = linkedSlot;
                                        });
}

bool cGameProcess::RequestCharacterGmJobUpdate(PerSocketContext* connection, std::uint32_t characterIdx,
                                               std::uint32_t job, std::uint8_t classGroup, std::uint32_t treeLength)
{
    return Build<SQL_GAME_PROCESS_CHARACTER_GM_JOB_UPDATE>(*this, connection, [&](sGmJobUpdateRecord& r) {
                                         r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                         r.job = static_cast<std::int32_t>(job);
                                         r.treeLength = static_cast<std::int32_t>(treeLength);
                                         // The field is signed, so a class group above 127 is
                                         // stored as a negative number: 200 becomes -56 with the
                                         // same bits.
                                         r.classGroup = static_cast<std::int8_t>(classGroup);
                                     });
}

bool cGameProcess::RequestInventoryMerge(PerSocketContext* connection, std::uint32_t sourceIdx,
                                         std::uint32_t targetIdx, std::uint16_t count)
{
    return Build<SQL_GAME_PROCESS_INVENTORY_MERGE>(*this, connection, [&](sInventoryMergeRecord& r) {
                                            r.sourceIdx = static_cast<std::int32_t>(sourceIdx);
                                            r.targetIdx = static_cast<std::int32_t>(targetIdx);
                                            // The count is narrowed to a signed 16-bit field, so
                                            // 32767 is the largest one that stays positive; 40000
                                            // would be stored as -25536.
                                            r.count = static_cast<std::int16_t>(count);
                                        });
}

bool cGameProcess::RequestCharacterDelete(PerSocketContext* connection, std::uint32_t memberIdx,
                                          std::uint32_t characterIdx, std::uint8_t requested)
{
    return Build<SQL_GAME_PROCESS_CHARACTER_DELETE>(*this, connection, [&](sCharacterDeleteRecord& r) {
                                             r.memberIdx = static_cast<std::int32_t>(memberIdx);
                                             // The character's index goes into the nested row; the
                                             // rest of that row is posted as zeros.
                                             r.row.characterIdx = static_cast<std::int32_t>(characterIdx);
                                             // Reduced to 0 or 1: a value such as 2 counts as not
                                             // requested.
                                             r.requested = requested == 1 ? 1 : 0;
                                         });
}

// Posts the option word of a character, after clearing one bit of it when asked. With clear at 0
// the word is posted as it stands and the caller's copy is not written.
bool cGameProcess::SaveItemPwdOption(PerSocketContext* connection, std::uint32_t characterIdx,
                                     std::uint32_t* itemPwdOption, std::uint8_t clear)
{
    // The word is read through the pointer below, so a null one ends here with a log line and
    // nothing posted.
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
        // Clears the bit of value 2 and keeps the others: 7 becomes 5, and 5 stays 5.
        option &= ~0x2u;
        // The caller's word is changed before the post, so it stays cleared even when this method
        // returns false.
        std::memcpy(itemPwdOption, &option, sizeof(option));
    }
    return Build<SQL_GAME_PROCESS_CHARACTER_ITEMPWD_OPTION>(*this, connection, [&](sItemPwdOptionRecord& r) {
                                           r = {static_cast<std::int32_t>(characterIdx), option, 0};
                                       });
}

bool cGameProcess::RequestInventoryDelete(PerSocketContext* connection, std::uint32_t key, std::uint32_t characterIdx,
                                          const TB_INVENTORY& item)
{
    return Build<SQL_GAME_PROCESS_INVENTORY_DELETE>(*this, connection, [&](sInventoryDeleteRecord& r) {
                                             // The item is copied whole into the record, and
                                             // PostRecord copies the record into the request
                                             // buffer, so the caller may change or drop its item
                                             // once this returns.
                                             r = {key, static_cast<std::int32_t>(characterIdx), item};
                                         });
}

bool cGameProcess::RequestInventorySwap(PerSocketContext* connection, std::uint32_t firstIdx, std::uint16_t firstSlot,
                                        std::uint32_t secondIdx, std::uint16_t secondSlot)
{
    // Both items and their slots travel in one record, so the exchange is a single request and not
    // two moves that could be answered separately.
    return Build<SQL_GAME_PROCESS_INVENTORY_SWAP>(*this, connection, [&](sInventorySwapRecord& r) {
                                           r.firstIdx = static_cast<std::int32_t>(firstIdx);
                                           r.firstSlot = static_cast<std::int16_t>(firstSlot);
                                           r.secondIdx = static_cast<std::int32_t>(secondIdx);
                                           r.secondSlot = static_cast<std::int16_t>(secondSlot);
                                       });
}

bool cGameProcess::RequestInventoryMove(PerSocketContext* connection, std::uint32_t inventoryIdx, std::uint16_t slot,
                                        std::uint8_t flag)
{
    return Build<SQL_GAME_PROCESS_INVENTORY_MOVE>(*this, connection, [&](sInventoryMoveRecord& r) {
                                           // Filled by position; the closing 0 is a preset and not
                                           // a value of the caller.
                                           r = {static_cast<std::int32_t>(inventoryIdx),
                                                static_cast<std::int16_t>(slot), flag, 0};
                                       });
}

namespace
{
// Takes the record type from the code, so codes with different records can share it as long as
// each record has guildIdx and characterIdx. Further fields are posted as zeros.
template <std::uint32_t Code>
bool GuildMember(cGameProcess& game, PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx)
{
    return Build<Code>(game, connection, [&](SQLRecord<Code>& r) {
        r.guildIdx = static_cast<std::int32_t>(guildIdx);
        r.characterIdx = static_cast<std::int32_t>(characterIdx);
    });
}
} // namespace

bool cGameProcess::RequestGuildDelete(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx)
{
    return GuildMember<SQL_GAME_PROCESS_GUILD_DELETE>(*this, connection, guildIdx, characterIdx);
}

bool cGameProcess::RequestBeginnerGuildDelete(PerSocketContext* connection, std::uint32_t guildIdx,
                                              std::uint32_t characterIdx)
{
    return GuildMember<SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE>(*this, connection, guildIdx,
                                           characterIdx);
}

namespace
{
// Used by the codes bound to sGuildUserPositionRecord: adding a member and giving a position.
// Another record type would not compile here.
template <std::uint32_t Code>
bool GuildPosition(cGameProcess& game, PerSocketContext* connection, std::uint32_t guildIdx,
                   std::uint32_t characterIdx, std::uint8_t position)
{
    return Build<Code>(game, connection, [&](sGuildUserPositionRecord& r) {
                                               r.guildIdx = static_cast<std::int32_t>(guildIdx);
                                               r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                               r.position = static_cast<std::int8_t>(position);
                                           });
}
} // namespace

bool cGameProcess::RequestGuilduserAdd(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx)
{
    // A new member is posted with position 0; RequestGuilduserGiveposition sends a chosen one with
    // the same record shape.
    return GuildPosition<SQL_GAME_PROCESS_GUILDUSER_ADD>(*this, connection, guildIdx, characterIdx, 0);
}

bool cGameProcess::RequestGuilduserGiveposition(PerSocketContext* connection, std::uint32_t guildIdx,
                                                std::uint32_t characterIdx, std::uint8_t position)
{
    return GuildPosition<SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION>(*this, connection, guildIdx, characterIdx, position);
}

bool cGameProcess::RequestGuilduserOut(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx)
{
    // Sends the same two indexes as RequestGuilduserCut; the request code is what tells the two
    // apart, both for the procedure and for the result function.
    return GuildMember<SQL_GAME_PROCESS_GUILDUSER_OUT>(*this, connection, guildIdx, characterIdx);
}

bool cGameProcess::RequestGuilduserCut(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx)
{
    return GuildMember<SQL_GAME_PROCESS_GUILDUSER_CUT>(*this, connection, guildIdx, characterIdx);
}

bool cGameProcess::RequestGuildmarkUpdate(PerSocketContext* connection, std::uint32_t guildIdx,
                                          const TIMESTAMP_STRUCT& date, const std::uint8_t* mark)
{
    return Build<SQL_GAME_PROCESS_GUILDMARK_UPDATE>(*this, connection, [&](sGuildMarkUpdateRecord& r) {
                                             r.guildIdx = static_cast<std::int32_t>(guildIdx);
                                             r.date = date;
                                             // The length is the slot's, not the caller's: mark
                                             // must not be null and must point to at least
                                             // sizeof(r.mark) readable bytes.
                                             std::memcpy(r.mark, mark, sizeof(r.mark));
                                         });
}

// Posts two things in one record: presets for the guild and the details of the character it is
// created with.
bool cGameProcess::RequestGuildCreateBeginner(PerSocketContext* connection, std::uint32_t characterIdx,
                                              std::uint32_t job, std::uint8_t level, const char16_t* name)
{
    constexpr std::uint32_t KIND_PRESET = 3;
    constexpr std::uint8_t BEGINNER_GUILD = 1;
    return Build<SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE>(*this, connection,
                                             [&](sGuildCreateBeginnerRecord& r) {
                                                 // Go by the fields here, not by the constant's name:
                                                 // the 3 is stored in masterIdx, and kind receives
                                                 // the 1 below. The other fields of r.guild stay
                                                 // zero.
                                                 r.guild.masterIdx = KIND_PRESET;
                                                 r.guild.kind = BEGINNER_GUILD;
                                                 r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                                 CopyWide(r, &sGuildCreateBeginnerRecord::name, name);
                                                 r.level = level;
                                                 r.job = job;
                                             });
}

bool cGameProcess::RequestBeginnerGuilduserAdd(PerSocketContext* connection, std::uint32_t guildIdx,
                                               std::uint32_t characterIdx, std::uint32_t job, std::uint8_t level,
                                               const char16_t* name)
{
    return Build<SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD>(*this, connection,
                                              [&](sBeginnerGuildUserAddRecord& r) {
                                                  r.guildIdx = static_cast<std::int32_t>(guildIdx);
                                                  r.characterIdx = static_cast<std::int32_t>(characterIdx);
                                                  CopyWide(r, &sBeginnerGuildUserAddRecord::name, name);
                                                  r.job = job;
                                                  r.level = level;
                                                  // The position is preset to 1 here, whereas
                                                  // RequestGuilduserAdd sends 0 for its guilds.
                                                  r.position = 1;
                                              });
}

namespace
{
// A list of cool times behind a 12-byte header; an empty one is not posted. The list is cut to what the request
// buffer holds.
template <std::uint32_t Code, class Entry>
bool CoolTimes(cGameProcess& game, std::uint32_t extra, PerSocketContext* connection, std::uint32_t characterIdx,
               const Entry* entries, std::uint32_t count)
{
    using Record = SQLRecord<Code>;
    // The whole entries that fit behind the header. For example, a buffer of 1012 bytes, a header
    // of 12 and entries of 10 would give 100; the division drops a part entry.
    constexpr std::uint32_t capacity = (SQL_REQUEST_BUFFER - sizeof(Record)) / sizeof(Entry);
    count = std::min(count, capacity);
    // Nothing to save counts as success, so a caller does not take an empty list for a failed
    // post. This also returns before a null entries pointer could be read.
    if (count == 0)
        return true;
    Record record{};
    record.characterIdx = static_cast<std::int32_t>(characterIdx);
    // The count is written after the cut, so it matches the entries that follow and not the number
    // the caller passed.
    record.count = static_cast<std::int32_t>(count);
    // PostRecord takes one block, so the header and the entries are laid end to end here. The
    // block may end with this function, because PostRecord copies it into the request buffer
    // before posting.
    std::vector<char> bytes(sizeof(Record) + sizeof(Entry) * count);
    std::memcpy(bytes.data(), &record, sizeof(record));
    std::memcpy(bytes.data() + sizeof(Record), entries, sizeof(Entry) * count);
    // The posted length is counted from the entries and `extra`, apart from the block's size.
    // PostRecord copies the smaller of the two, and bytes beyond the block stay zero in the
    // buffer.
    return game.PostRecord(connection, Code, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                           sizeof(Entry) * count + extra, 0);
}
} // namespace

bool cGameProcess::RequestCharacterSkillCooltime(PerSocketContext* connection, std::uint32_t characterIdx,
                                                 const SkillCoolTimeEntry* entries, std::uint32_t count)
{
    // The tutorial server does not save skill cool times. It returns true, so callers go on as if
    // the request had been posted.
    if (mServerType == _E_ST_ID_TUTORIAL_)
        return true;
    // With the 12-byte header an extra of 15 reaches 3 bytes past the last entry; those bytes are
    // zeros.
    return CoolTimes<SQL_GAME_PROCESS_CHARACTER_SKILL_COOLTIME>(*this, 15, connection, characterIdx, entries, count);
}

bool cGameProcess::RequestRecipeCooltime(PerSocketContext* connection, std::uint32_t characterIdx,
                                         const RecipeCoolTimeEntry* entries, std::uint32_t count)
{
    // Here the extra is the size of one entry, so the posted length equals count + 1 entries: a
    // list of 4 is posted with the length of 5. Unlike the skill cool times, these are posted on a
    // tutorial server too.
    return CoolTimes<SQL_GAME_PROCESS_RECIPE_COOLTIME>(*this, sizeof(RecipeCoolTimeEntry), connection, characterIdx,
                                                      entries, count);
}
