/*
 * Describes the bytes of each log record as macro lists that emit nothing until another macro's
 * name is passed in, which they then apply to each row. A kind row leads by token pasting to a
 * field list and a struct; LogFields.h expands the rows into visitors, argument tuples, per-kind
 * traits and a switch that turns a run-time number into a type. Row order is the wire order, so
 * inserting, resizing or moving a field shifts every later offset, and programs built with
 * different lists misread each other's records. A kind number used twice does not compile, because
 * its tLogKind specialisation would be defined twice.
 */
#pragma once
// Every log record kind, declared once: its number, its layout and what follows the fixed part, and per layout the
// fields in wire order with their role, type, slot size and how the collector stores them. The record structs
// (LogRecords.h), the writers of every program, the sample writer of tools/logwriter and the collector's procedure
// calls all expand these lists.
//
// A kind:  X(NAME, number, Layout, tail, Entry)
//   NAME    the eLOG_KIND_NAME constant; Layout names the fields list NYRA_LOG_FIELDS_Layout and the struct
//           LogLayoutRecord; tail is MESSAGE (a text to the end of the payload, no NUL), ENTRIES (`count` entries of
//           Entry, the fields list NYRA_LOG_ENTRY_Entry and the struct LogEntryEntry) or NONE.
// A field: F(ROLE, type, name, size, STORE), after the kind byte. The writers fill the roles TIME (the local time),
//   SERVICE (the writing program's service name), SERVER and CHANNEL (its numbers), HOST (its host name) and COUNT
//   (the entries that follow); VALUE and TEXT fields are the caller's, in list order. `size` is the element count
//   of an array or text slot, 1 for a single value. Comments inside the lists must be block comments.
// STORE is the field's parameter of the kind's stored procedure: AS_IS (its own type), INT (an integer's bits to the
//   signed parameter of its width, each element of an array), TIME_MS (a timestamp with its milliseconds),
//   AS_INTEGER (a byte to an INTEGER parameter), LOW_BYTE (an integer's low byte), LABEL(function) (the text the
//   collector's function gives for the code byte), SKIP (not a parameter) or UNSTORED (the kind is not stored).
//   The parameters follow the list, then the entry's fields, then the fields marked LATE(STORE), then the message,
//   and the HOST field last.

#define NYRA_LOG_KINDS(X)                                                                                              \
    X(SERVER, 0, Server, MESSAGE, None)                                                                                \
    X(MEMBER, 1, Member, MESSAGE, None)                                                                                \
    X(CHARACTER, 2, Character, MESSAGE, None)                                                                          \
    X(MONEY, 3, Money, MESSAGE, None)                                                                                  \
    X(INVENTORY, 4, Inventory, MESSAGE, None)                                                                          \
    X(CONCURRENT, 5, Concurrent, MESSAGE, None)                                                                        \
    X(DEPOSIT, 6, Money, MESSAGE, None) /* warehouse money */                                                          \
    X(QUEST, 7, Quest, MESSAGE, None)                                                                                  \
    X(GUILD, 8, Guild, MESSAGE, None)                                                                                  \
    X(DROPITEM, 9, DropItem, ENTRIES, DropItem)                                                                        \
    X(SKILL, 10, Skill, NONE, None)                                                                                    \
    X(ITEM_BILL, 11, ItemBill, NONE, None)                                                                             \
    X(INFCASH, 12, InfCash, ENTRIES, InfCash)                                                                          \
    X(RESERVED, 13, Reserved, NONE, None)                                                                              \
    X(POST, 14, Post, NONE, None)                                                                                      \
    X(LEVELUP, 15, LevelUp, NONE, None)                                                                                \
    X(MAKESKILL, 16, MakeSkill, NONE, None)                                                                            \
    X(PVP_DEATH, 17, PvPDeath, MESSAGE, None)                                                                          \
    X(PVP_POINT, 18, PvPPoint, MESSAGE, None)                                                                          \
    X(INVENTORY_SNAPSHOT, 19, InventorySnapshot, ENTRIES, InventorySnapshot)

// The layouts, each once (kind 6 shares kind 3's).
#define NYRA_LOG_LAYOUTS(L)                                                                                            \
    L(Server) L(Member) L(Character) L(Money) L(Inventory) L(Concurrent) L(Quest) L(Guild) L(DropItem) L(Skill)        \
        L(ItemBill) L(InfCash) L(Reserved) L(Post) L(LevelUp) L(MakeSkill) L(PvPDeath) L(PvPPoint)                     \
            L(InventorySnapshot)
// Lists the entry layouts apart from the record layouts, because LogFields.h generates one
// VisitLogFields overload per row here. A kind whose tail is ENTRIES needs its entry name in this
// list as well as its fixed part in NYRA_LOG_LAYOUTS; with the row left out, no overload exists
// for the entry struct and a call that visits it fails to compile. None has no row, although most
// kinds name it: LogFields.h writes its empty visitor by hand, so generic code can visit the entry
// of any kind without a special case. A name listed twice would define the same overload twice.
#define NYRA_LOG_ENTRIES(L) L(DropItem) L(InfCash) L(InventorySnapshot)

// A server text line.
#define NYRA_LOG_FIELDS_Server(F)                                                                                      \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(SERVICE, char, serviceName, LOG_SERVICE_NAME_SIZE, AS_IS)                                                        \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// A member event (login, logout).
#define NYRA_LOG_FIELDS_Member(F)                                                                                      \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(VALUE, std::uint8_t, audit, 1, LABEL(AuditLabel))                                                                \
    F(SERVICE, char, serviceName, LOG_SERVICE_NAME_SIZE, AS_IS)                                                        \
    F(VALUE, std::uint8_t, event, 1, LABEL(MemberEventLabel))                                                          \
    F(VALUE, std::uint32_t, memberIdx, 1, INT)                                                                         \
    F(TEXT, char, clientAddress, LOG_ADDRESS_SIZE, SKIP)                                                               \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// A character event.
#define NYRA_LOG_FIELDS_Character(F)                                                                                   \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(SERVICE, char, serviceName, LOG_SERVICE_NAME_SIZE, AS_IS)                                                        \
    F(VALUE, std::uint8_t, event, 1, LABEL(CharacterEventLabel))                                                       \
    F(VALUE, std::uint32_t, value1, 1, INT)                                                                            \
    F(SERVER, std::uint32_t, serverNo, 1, INT)                                                                         \
    F(VALUE, std::uint32_t, value2, 1, INT)                                                                            \
    F(VALUE, std::uint8_t, byte1, 1, AS_IS)                                                                            \
    F(VALUE, std::uint32_t, value3, 1, INT)                                                                            \
    F(VALUE, std::uint8_t, byte2, 1, AS_IS)                                                                            \
    F(VALUE, std::uint32_t, value4, 1, INT)                                                                            \
    F(VALUE, std::uint32_t, value5, 1, INT)                                                                            \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// Money, and warehouse money.
#define NYRA_LOG_FIELDS_Money(F)                                                                                       \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(SERVER, std::uint32_t, serverNo, 1, INT)                                                                         \
    F(VALUE, std::uint32_t, characterIdx, 1, INT)                                                                      \
    F(VALUE, std::uint32_t, value, 1, INT)                                                                             \
    F(VALUE, std::uint32_t, moneyAfter, 1, INT)                                                                        \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// An inventory item; the item fields are copied from the inventory record (their offset there in the name).
#define NYRA_LOG_FIELDS_Inventory(F)                                                                                   \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(SERVER, std::uint32_t, serverNo, 1, INT)                                                                         \
    F(VALUE, std::uint8_t, reason, 1, LABEL(InventoryReasonLabel))                                                     \
    F(VALUE, std::uint32_t, recordIdx, 1, INT)                                                                         \
    F(VALUE, std::uint32_t, value, 1, INT)                                                                             \
    F(VALUE, std::uint32_t, item8, 1, INT)                                                                             \
    F(VALUE, std::uint16_t, item12, 1, SKIP)                                                                           \
    F(VALUE, std::uint16_t, count, 1, INT) /* at 14 */                                                                 \
    F(VALUE, std::uint8_t, item16, 1, AS_IS)                                                                           \
    F(VALUE, std::uint32_t, item17, 1, LOW_BYTE)                                                                       \
    F(VALUE, std::uint8_t, seal, 1, SKIP) /* at 41 */                                                                  \
    F(VALUE, std::uint16_t, item42, 1, SKIP)                                                                           \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// Concurrent users (login server).
#define NYRA_LOG_FIELDS_Concurrent(F)                                                                                  \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(SERVER, std::uint32_t, serverNo, 1, INT)                                                                         \
    F(VALUE, std::uint32_t, minUsers, 1, INT)                                                                          \
    F(VALUE, std::uint32_t, maxUsers, 1, INT)                                                                          \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// The caller supplies event, value1 and value2 in that order, and the other fields come from the
// writer. On the wire event is a single byte; it becomes text on the way to the database, so a new
// event code also needs a text in QuestEventLabel. The kind has a MESSAGE tail, which lies after
// hostName in the payload but before it among the parameters: time, serverNo, the event's text,
// value1, value2, the message, hostName. Both values have the same type, so swapping their rows
// still compiles and silently exchanges the stored numbers.
#define NYRA_LOG_FIELDS_Quest(F)                                                                                       \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(SERVER, std::uint32_t, serverNo, 1, INT)                                                                         \
    F(VALUE, std::uint8_t, event, 1, LABEL(QuestEventLabel))                                                           \
    F(VALUE, std::uint32_t, value1, 1, INT)                                                                            \
    F(VALUE, std::uint32_t, value2, 1, INT)                                                                            \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// Holds the same field types as the Quest layout in another order: there the single byte comes
// straight after serverNo, here it follows the two 32-bit values. Both fixed parts are therefore
// equally long, and a record's length cannot tell the two apart; only the kind byte does, 7 for a
// quest and 8 for a guild. Read with the wrong layout, the byte and both values would be cut at
// the wrong places. byte1 is stored as the number it is, with no label function, so its codes
// appear in the database as sent. The parameters run time, serverNo, value1, value2, byte1,
// message, hostName.
#define NYRA_LOG_FIELDS_Guild(F)                                                                                       \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(SERVER, std::uint32_t, serverNo, 1, INT)                                                                         \
    F(VALUE, std::uint32_t, value1, 1, INT)                                                                            \
    F(VALUE, std::uint32_t, value2, 1, INT)                                                                            \
    F(VALUE, std::uint8_t, byte1, 1, AS_IS)                                                                            \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// Item drop counters, no timestamp.
#define NYRA_LOG_FIELDS_DropItem(F)                                                                                    \
    F(SERVER, std::uint32_t, serverNo, 1, LATE(INT))                                                                   \
    F(CHANNEL, std::uint32_t, channelNo, 1, LATE(INT))                                                                 \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)                                                                 \
    F(COUNT, std::int32_t, count, 1, SKIP)
// One entry takes 21 bytes when packed, five 32-bit values and a byte, so a count of 3 in the
// fixed part means 63 bytes after it, and a count of 0 means none. With no padding, the second
// entry starts at an odd distance from the first, which is why fields are copied by value and not
// read through a pointer of their type. In the fixed part serverNo and channelNo are marked LATE
// and count is skipped, so the procedure's parameters begin with this entry: dropKey, value1,
// value2, itemIndex, itemCount, list, then serverNo, channelNo and hostName.
#define NYRA_LOG_ENTRY_DropItem(F)                                                                                     \
    F(VALUE, std::uint32_t, dropKey, 1, INT)                                                                           \
    F(VALUE, std::uint32_t, value1, 1, INT)                                                                            \
    F(VALUE, std::uint32_t, value2, 1, INT)                                                                            \
    F(VALUE, std::uint32_t, itemIndex, 1, INT)                                                                         \
    F(VALUE, std::uint32_t, itemCount, 1, INT)                                                                         \
    F(VALUE, std::uint8_t, list, 1, AS_IS)

// The wire order and the parameter order differ here. serverNo comes second in the record, but
// LATE moves it behind the caller's fields, so the procedure receives time, characterIdx, event,
// skill, value, serverNo, hostName. Moving the row to match the procedure would change the offset
// of each field from serverNo to value, and dropping LATE would shift the parameters by one place,
// so neither can be changed alone. The event byte is passed as a number without a label. The value
// field is one byte wide and holds 0 to 255. The tail is NONE, so the payload ends with hostName.
#define NYRA_LOG_FIELDS_Skill(F)                                                                                       \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(SERVER, std::uint32_t, serverNo, 1, LATE(INT))                                                                   \
    F(VALUE, std::uint32_t, characterIdx, 1, INT)                                                                      \
    F(VALUE, std::uint8_t, event, 1, AS_IS)                                                                            \
    F(VALUE, std::uint32_t, skill, 1, INT)                                                                             \
    F(VALUE, std::uint8_t, value, 1, AS_IS)                                                                            \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// A bought-item bill.
#define NYRA_LOG_FIELDS_ItemBill(F)                                                                                    \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(SERVER, std::uint32_t, serverNo, 1, INT)                                                                         \
    F(VALUE, std::uint32_t, value1, 1, INT)                                                                            \
    F(VALUE, std::uint32_t, value2, 1, INT)                                                                            \
    F(VALUE, std::uint32_t, value3, 1, INT)                                                                            \
    F(VALUE, std::uint32_t, value4, 1, INT)                                                                            \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// Saved paid influences, no timestamp of its own. An entry is copied from one 72-byte paid-influence save record
// (the source offset in the comment).
#define NYRA_LOG_FIELDS_InfCash(F)                                                                                     \
    F(SERVER, std::uint32_t, serverNo, 1, INT)                                                                         \
    F(VALUE, std::uint32_t, characterIdx, 1, INT)                                                                      \
    F(VALUE, std::uint8_t, action, 1, LABEL(InfCashActionLabel))                                                       \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)                                                                 \
    F(COUNT, std::int32_t, count, 1, SKIP)
// The number in each name is the field's offset in this packed entry, not in the source: value21
// ends at 25, where the 16-byte time starts, and value41 follows. The two drift apart because the
// source byte at 12 is widened to four bytes, making the entry 75 bytes against the source's 72.
// That byte is also written after the value from 13, so a straight block copy of the record would
// be wrong. The time has the role VALUE, not TIME, since it is copied from the save record and is
// not the moment of writing. value00 travels but is not stored.
#define NYRA_LOG_ENTRY_InfCash(F)                                                                                      \
    F(VALUE, std::uint32_t, value00, 1, SKIP) /* from 0 */                                                             \
    F(VALUE, std::uint32_t, value04, 1, INT) /* from 4 */                                                              \
    F(VALUE, std::uint32_t, value08, 1, INT) /* from 8 */                                                              \
    F(VALUE, std::uint32_t, value12, 1, INT) /* from 13 */                                                             \
    F(VALUE, std::uint32_t, value16, 1, INT) /* the byte at 12, widened */                                             \
    F(VALUE, std::uint8_t, byte20, 1, AS_IS) /* from 17 */                                                             \
    F(VALUE, std::uint32_t, value21, 1, INT) /* from 18 */                                                             \
    F(VALUE, LogTimestamp, time, 1, TIME_MS) /* from 22 */                                                             \
    F(VALUE, std::uint32_t, value41, 1, INT) /* from 38 */                                                             \
    F(VALUE, std::uint32_t, value45, 1, INT) /* from 42 */                                                             \
    F(VALUE, std::uint32_t, value49, 1, INT) /* from 46 */                                                             \
    F(VALUE, std::uint32_t, value53, 1, INT) /* from 50 */                                                             \
    F(VALUE, std::uint8_t, byte57, 1, AS_INTEGER) /* from 54 */                                                        \
    F(VALUE, std::uint8_t, byte58, 1, AS_IS) /* from 55 */                                                             \
    F(VALUE, std::uint32_t, value59, 1, INT) /* from 56 */                                                             \
    F(VALUE, std::uint32_t, value63, 1, INT) /* from 60 */                                                             \
    F(VALUE, std::uint32_t, value67, 1, INT) /* from 64 */                                                             \
    F(VALUE, std::uint8_t, byte71, 1, AS_IS) /* from 68 */                                                             \
    F(VALUE, std::uint16_t, value72, 1, INT) /* from 69 */                                                             \
    F(VALUE, std::uint8_t, byte74, 1, AS_IS) /* from 71 */

// The event is 16 bits wide here, against 8 in the Quest layout, so value1 and the fields after it
// lie one byte further on, and the code is stored as a number, not as a label. INT hands its bits
// to a signed parameter of the same width: an event of 40000 arrives as 40000 - 65536 = -25536,
// and a value1 of 4294967295 arrives as -1. Codes up to 32767 keep their face value, and a query
// on larger ones must allow for the sign. No message or entries follow, so the parameters are
// time, serverNo, event, value1, value2, hostName.
#define NYRA_LOG_FIELDS_Reserved(F)                                                                                    \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(SERVER, std::uint32_t, serverNo, 1, INT)                                                                         \
    F(VALUE, std::uint16_t, event, 1, INT)                                                                             \
    F(VALUE, std::uint32_t, value1, 1, INT)                                                                            \
    F(VALUE, std::uint32_t, value2, 1, INT)                                                                            \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// Mail.
#define NYRA_LOG_FIELDS_Post(F)                                                                                        \
    F(TIME, LogTimestamp, time, 1, TIME_MS)                                                                            \
    F(SERVER, std::uint32_t, serverNo, 1, INT)                                                                         \
    F(VALUE, std::uint32_t, value, 6, INT)                                                                             \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, AS_IS)

// Level-up (the host slot is one byte wider here).
#define NYRA_LOG_FIELDS_LevelUp(F)                                                                                     \
    F(TIME, LogTimestamp, time, 1, UNSTORED)                                                                           \
    F(VALUE, std::uint32_t, characterIdx, 1, UNSTORED)                                                                 \
    F(SERVER, std::uint32_t, serverNo, 1, UNSTORED)                                                                    \
    F(VALUE, std::uint32_t, value, 1, UNSTORED)                                                                        \
    F(VALUE, std::uint8_t, byte1, 1, UNSTORED)                                                                         \
    F(TEXT, char, clientAddress, LOG_ADDRESS_SIZE, UNSTORED)                                                           \
    F(HOST, char, hostName, LOG_LEVELUP_HOST_NAME_SIZE, UNSTORED)

// Make skills and recipes.
#define NYRA_LOG_FIELDS_MakeSkill(F)                                                                                   \
    F(TIME, LogTimestamp, time, 1, UNSTORED)                                                                           \
    F(SERVER, std::uint32_t, serverNo, 1, UNSTORED)                                                                    \
    F(VALUE, std::uint32_t, characterIdx, 1, UNSTORED)                                                                 \
    F(VALUE, std::uint32_t, value, 4, UNSTORED)                                                                        \
    F(TEXT, char, eventText, LOG_EVENT_TEXT_SIZE, UNSTORED)                                                            \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, UNSTORED)

// Field PvP death.
#define NYRA_LOG_FIELDS_PvPDeath(F)                                                                                    \
    F(TIME, LogTimestamp, time, 1, UNSTORED)                                                                           \
    F(SERVER, std::uint32_t, serverNo, 1, UNSTORED)                                                                    \
    F(VALUE, std::uint32_t, value1, 1, UNSTORED)                                                                       \
    F(VALUE, std::uint32_t, value2, 1, UNSTORED)                                                                       \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, UNSTORED)

// PvP points.
#define NYRA_LOG_FIELDS_PvPPoint(F)                                                                                    \
    F(TIME, LogTimestamp, time, 1, UNSTORED)                                                                           \
    F(SERVER, std::uint32_t, serverNo, 1, UNSTORED)                                                                    \
    F(VALUE, std::uint32_t, characterIdx, 1, UNSTORED)                                                                 \
    F(VALUE, std::uint32_t, value, 1, UNSTORED)                                                                        \
    F(VALUE, std::uint32_t, pointsAfter, 1, UNSTORED)                                                                  \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, UNSTORED)

// The inventory snapshot at save, one entry per occupied inventory record (the item's offset there in the name).
#define NYRA_LOG_FIELDS_InventorySnapshot(F)                                                                           \
    F(TIME, LogTimestamp, time, 1, UNSTORED)                                                                           \
    F(SERVER, std::uint32_t, serverNo, 1, UNSTORED)                                                                    \
    F(VALUE, std::uint32_t, characterIdx, 1, UNSTORED)                                                                 \
    F(HOST, char, hostName, LOG_HOST_NAME_SIZE, UNSTORED)                                                              \
    F(COUNT, std::uint32_t, count, 1, UNSTORED)
// The number in a name is the offset in the inventory record, not in this entry. Two runs of that
// record are packed together: bytes 8 to 20 go to 4 to 16 here, and bytes 41 to 43 go to 17 to 19.
// So item17 sits at 13, seal at 17 and item42 at 18, and an entry is 20 bytes long; three occupied
// records give 60 bytes. The count here is a field of the item with the role VALUE, while the
// count of the fixed part has the role COUNT and gives the number of entries. The writer fills
// that one, the caller this one.
#define NYRA_LOG_ENTRY_InventorySnapshot(F)                                                                            \
    F(VALUE, std::uint32_t, recordIdx, 1, UNSTORED) /* at 0 */                                                         \
    F(VALUE, std::uint32_t, item8, 1, UNSTORED)                                                                        \
    F(VALUE, std::uint16_t, item12, 1, UNSTORED)                                                                       \
    F(VALUE, std::uint16_t, count, 1, UNSTORED) /* at 14 */                                                            \
    F(VALUE, std::uint8_t, item16, 1, UNSTORED)                                                                        \
    F(VALUE, std::uint32_t, item17, 1, UNSTORED)                                                                       \
    F(VALUE, std::uint8_t, seal, 1, UNSTORED) /* at 41 */                                                              \
    F(VALUE, std::uint16_t, item42, 1, UNSTORED)
