#pragma once
// NM_ITEM (category 6): every protocol number of the category, and the bag's records (the moves in it, the cash
// box, the skill and theme resets by item). The exchange, the stall, the ground items and the other item features
// keep their records in the headers beside this one. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"

// The NM_ITEM protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_ITEM(X)                                                                                                \
    X(NM_ITEM_INVENTORY, 0)                                                                                            \
    X(NM_ITEM_COOLTIME, 1) /* the cool times running at the world entry */                                             \
    X(NM_ITEM_MOVE_REQ, 2) /* move, exchange or merge: u16 from, u16 to -> 3 */                                        \
    X(NM_ITEM_MOVE_RESULT, 3) /* u32 code */                                                                           \
    X(NM_ITEM_MERGE_RESULT, 4) /* u32 0 once the merge is stored */                                                    \
    X(NM_ITEM_DIVIDE_REQ, 5) /* split a stack: u16 from, u16 to, u16 count -> 6 */                                     \
    X(NM_ITEM_DIVIDE_RESULT, 6) /* u32 0, u32 2, the two stacks; a refusal: u32 code */                                \
    X(NM_ITEM_USE_REQ, 7) /* u32 target kind (1 self, 2 player, 3 monster), u32 target id, u16 slot -> 8 */            \
    X(NM_ITEM_USE_RESULT, 8) /* u32 code, 0 once the unit is used */                                                   \
    X(NM_ITEM_REMOVE_REQ, 9) /* destroy: u16 slot -> 10 */                                                             \
    X(NM_ITEM_REMOVE_RESULT, 10) /* u32 code, 0 once the item is gone */                                               \
    X(NM_ITEM_WEAPON_REQ, 11) /* switch the active weapon pair: no body -> 12 */                                       \
    X(NM_ITEM_WEAPON_RESULT, 12) /* u32 0, u32 the active pair */                                                      \
    X(NM_ITEM_ENHANCE_REQ, 13) /* u16 item slot, u16 material slot, u16 protection slot (0 none) -> 14 */           \
    X(NM_ITEM_ENHANCE_RESULT, 14) /* u32 code, 0 once the wait began */                                               \
    X(NM_ITEM_ENHANCE_STARTED, 15) /* u32 object id, to the others in sight */                                        \
    X(NM_ITEM_ENHANCE_DONE, 16) /* u32 0, u32 n, n wire records once stored; a failure: u32 code */                   \
    X(NM_ITEM_ENHANCE_OUTCOME, 17) /* u32 outcome, u32 object id, to the others in sight */                           \
    X(NM_ITEM_ENHANCE_CANCEL_REQ, 18) /* no body -> 19 */                                                             \
    X(NM_ITEM_ENHANCE_CANCELLED, 19) /* u32 1 while a stored outcome is still to come, else 0 */                      \
    X(NM_ITEM_ENHANCE_ENDED, 20) /* u32 object id, to the others in sight */                                          \
    X(NM_ITEM_ENHANCE_STOPPED, 21) /* no body: stopped by a blow, to him and those in sight */                        \
    X(NM_ITEM_PUT_CARD_REQ, 22) /* MsgPutCardReq (ItemCardProtocol.h) -> 23 */                                         \
    X(NM_ITEM_PUT_CARD_RESULT, 23) /* MsgCardRecords and n wire records once stored; a refusal: u32 code */            \
    X(NM_ITEM_CHANGE_REQ, 24) /* u16 bag slot -> 25 */                                                                 \
    X(NM_ITEM_CHANGE_RESULT, 25) /* u32 0, u32 n, n wire records once stored; a refusal: u32 code */                   \
    X(NM_ITEM_EXCHANGE_ASK_REQ, 26) /* u8 object type (2), u32 object id -> 27 */                                      \
    X(NM_ITEM_EXCHANGE_ASK, 27) /* u32 code; to the asked character: u32 6, u32 the asker's id */                      \
    X(NM_ITEM_EXCHANGE_ANSWER_REQ, 28) /* u8 answer: 0 accept, 1 refuse, 2 no answer -> 29 */                          \
    X(NM_ITEM_EXCHANGE_ANSWER_RESULT, 29)                                                                              \
    X(NM_ITEM_EXCHANGE_ANSWERED, 30) /* to the asker: u32 0 accepted, 2 refused, 10 no answer, other: failed */        \
    X(NM_ITEM_EXCHANGE_ADD_REQ, 31) /* u8 kind (0 item, 1 money), u16 bag slot or u32 money -> 32 */                   \
    X(NM_ITEM_EXCHANGE_ADD_RESULT, 32)                                                                                 \
    X(NM_ITEM_EXCHANGE_ADDED, 33) /* to the partner: u8 kind, the item's wire record or a u32 sum */                   \
    X(NM_ITEM_EXCHANGE_REMOVE_REQ, 34) /* u16 bag slot -> 35 */                                                        \
    X(NM_ITEM_EXCHANGE_REMOVE_RESULT, 35)                                                                              \
    X(NM_ITEM_EXCHANGE_REMOVED, 36) /* to the partner: the item's wire record */                                       \
    X(NM_ITEM_EXCHANGE_LOCK_REQ, 37) /* no body -> 38; the partner gets 38 with 2 */                                   \
    X(NM_ITEM_EXCHANGE_LOCK_RESULT, 38)                                                                                \
    X(NM_ITEM_EXCHANGE_UNLOCK_REQ, 39) /* no body -> 40; the partner gets 40 with 2 */                                 \
    X(NM_ITEM_EXCHANGE_UNLOCK_RESULT, 40)                                                                              \
    X(NM_ITEM_EXCHANGE_CANCEL_REQ, 41) /* no body -> 42; the partner gets 42 with 2 */                                 \
    X(NM_ITEM_EXCHANGE_CANCEL_RESULT, 42)                                                                              \
    X(NM_ITEM_EXCHANGE_CONFIRM_REQ, 43) /* no body -> 44 (3: waiting for the partner); both get 44 once stored */      \
    X(NM_ITEM_EXCHANGE_DONE, 44) /* u32 0, u32 n, n received wire records */                                           \
    X(NM_ITEM_STALL_OPEN_REQ, 45) /* title -> 46; the others around get 47 */                                          \
    X(NM_ITEM_STALL_OPEN_RESULT, 46) /* u32 code */                                                                    \
    X(NM_ITEM_STALL_TITLE, 47)                                                                                         \
    X(NM_ITEM_STALL_CLOSE_REQ, 48) /* no body -> 49; the others around get 50 */                                       \
    X(NM_ITEM_STALL_CLOSE_RESULT, 49) /* u32 code */                                                                   \
    X(NM_ITEM_STALL_CLOSED, 50) /* u32 owner id */                                                                     \
    X(NM_ITEM_STALL_TITLE_REQ, 51) /* title -> 52; the others around get 53 */                                         \
    X(NM_ITEM_STALL_TITLE_RESULT, 52)                                                                                  \
    X(NM_ITEM_STALL_TITLE_CHANGED, 53) /* u32 owner id, the title */                                                   \
    X(NM_ITEM_STALL_ADD_REQ, 54) /* u16 bag slot, u32 unit price -> 55; visitors get 56 */                             \
    X(NM_ITEM_STALL_ADD_RESULT, 55)                                                                                    \
    X(NM_ITEM_STALL_ON_SALE, 56) /* to visitors: an entry put on sale or changed */                                    \
    X(NM_ITEM_STALL_DEL_REQ, 57) /* u16 bag slot -> 58; visitors get 59 */                                             \
    X(NM_ITEM_STALL_DEL_RESULT, 58)                                                                                    \
    X(NM_ITEM_STALL_OFF_SALE, 59) /* to visitors: an entry taken off or sold out */                                    \
    X(NM_ITEM_STALL_HOLD_REQ, 60) /* u16 bag slot -> 61; visitors get 62 */                                            \
    X(NM_ITEM_STALL_HOLD_RESULT, 61)                                                                                   \
    X(NM_ITEM_STALL_ON_HOLD, 62)                                                                                       \
    X(NM_ITEM_STALL_SOLD, 63) /* to the seller after a sale */                                                         \
    X(NM_ITEM_STALL_VISIT_REQ, 64) /* u8 object type, u32 owner id -> 65 */                                            \
    X(NM_ITEM_STALL_CONTENTS, 65) /* u32 0, title, u8 n, n entries */                                                  \
    X(NM_ITEM_STALL_LEAVE_REQ, 66) /* no body -> 67 */                                                                 \
    X(NM_ITEM_STALL_LEAVE_RESULT, 67) /* u32 code; 2 when the owner closed the stall */                                \
    X(NM_ITEM_STALL_BUY_REQ, 68) /* u16 seller's bag slot, u16 count -> 69 once stored */                              \
    X(NM_ITEM_STALL_BUY_RESULT, 69)                                                                                    \
    X(NM_ITEM_GROUND_APPEAR, 70) /* MsgItemAppear, placed, to those around it */                                       \
    X(NM_ITEM_GROUND_REMOVE, 71) /* u32 item id, removed, to those around it */                                        \
    X(NM_ITEM_PICK_REQ, 72) /* MsgItemPickReq -> 73 */                                                                 \
    X(NM_ITEM_PICK_RESULT, 73) /* MsgItemPickStarted and its contents; a refusal: u32 code */                          \
    X(NM_ITEM_PICK_SHOWN, 74) /* u32 the picker's id, to the others in sight */                                        \
    X(NM_ITEM_PICK_CONFIRM_REQ, 75) /* no body -> 76 */                                                                \
    X(NM_ITEM_PICK_END, 76) /* u32 0 when the pick ended; a refusal: u32 1 */                                          \
    X(NM_ITEM_PICK_END_SHOWN, 77) /* u32 the picker's id, to the others in sight */                                    \
    X(NM_ITEM_GET_REQ, 78) /* MsgItemGetReq -> 79 */                                                                   \
    X(NM_ITEM_GET_RESULT, 79) /* MsgItemGetResult and its records; a refusal: u32 code */                              \
    X(NM_ITEM_PICK_LEFT, 80) /* MsgItemPickLeft and the contents still on the ground */                                \
    X(NM_ITEM_GATHERED, 81) /* MsgItemGathered and the gathered loot, picked at once */                                \
    X(NM_ITEM_GROUND_SIGHT, 82) /* MsgItemAppear, come into sight */                                                   \
    X(NM_ITEM_GROUND_OUT, 83) /* u32 item id, gone out of sight */                                                     \
    X(NM_ITEM_USED, 84) /* a bag record a consumption took units from, as it stands after it */                        \
    X(NM_ITEM_QUEST_GAIN, 85) /* MsgItemQuestRecords: the records a quest gave, as stored */                           \
    X(NM_ITEM_QUEST_TAKE, 86) /* MsgItemQuestRecords: the records a quest took from, as stored (count 0: gone) */      \
    X(NM_ITEM_QUEST_GOT, 87) /* MsgItemGetResult and the quest items' records as stored */                             \
    X(NM_ITEM_COLLECT_REQ, 88) /* u16 bag slot, u16 album slot -> 89 */                                                \
    X(NM_ITEM_COLLECT_RESULT, 89) /* MsgItemRecords: the bag record (count 0 when all moved), the album record */      \
    X(NM_ITEM_MAKESKILL_BOOK, 90) /* MsgItemUsed: the book a make skill was learned from, as stored */              \
    X(NM_ITEM_RECIPE_ITEM, 91) /* MsgItemUsed: the item recipes were learned from, as stored */                       \
    X(NM_ITEM_MIXED, 92) /* MsgItemMixed and the records a crafting step changed, as stored */                       \
    X(NM_ITEM_SKILL_RESET, 93)                                                                                         \
    X(NM_ITEM_SEAL_OPEN_REQ, 94) /* MsgItemSealOpenReq (ItemSealProtocol.h): u16 bag slot -> 95 */                     \
    X(NM_ITEM_SEAL_OPEN_RESULT, 95) /* MsgItemSealOpenResult once stored, then 99 for a timed item */                  \
    X(NM_ITEM_CASH_REQ, 96) /* open the cash box: no body -> 97 */                                                     \
    X(NM_ITEM_CASH, 97) /* u32 0, u32 n, n cash-box entries */                                                         \
    X(NM_ITEM_BILL_LIST, 98) /* the running bills at the world entry */                                                \
    X(NM_ITEM_BILL, 99) /* one bill of a cash-box item */                                                              \
    X(NM_ITEM_BILL_END, 100) /* u32 the bill that ended */                                                             \
    X(NM_ITEM_THEME_RESET, 102)                                                                                        \
    X(NM_ITEM_GIVE_REQ, 103) /* MsgItemGiveReq -> 80, then 104 once stored; a refusal: 104 with the code */            \
    X(NM_ITEM_GIVE_RESULT, 104) /* u32 code, 0 once the receiver's stacks are stored */                                \
    X(NM_ITEM_RECEIVED, 105) /* MsgItemReceived and its records, to the receiver */                                    \
    X(NM_ITEM_SUMMON_WAREHOUSE_REQ, 106) /* u16 slot -> 107 */                                                         \
    X(NM_ITEM_SUMMON_WAREHOUSE, 107) /* u32 code; 0 and 2 carry the item's wire record */                              \
    X(NM_ITEM_SUMMON_WAREHOUSE_SEEN, 108) /* to the others in sight: u32 the character's object id */                  \
    X(NM_ITEM_COLLECT_CHANGE_REQ, 111) /* i8 page -> 112 */                                                            \
    X(NM_ITEM_COLLECT_CHANGE_RESULT, 112) /* u32 0 once posted, then MsgItemRecords: the reward, then the cards */
NYRA_PROTOCOL_ENUM(eItemProtocol, NYRA_NM_ITEM);

// Answers of the bag's requests (NM_ITEM 3, 6, 10): done, refused, another item request still pending, a merge under
// way (3, answered again by NM_ITEM 4), the item password not opened (destroy), the tarot busy (album moves).
enum class eItemMoveResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    Pending = 2,
    Merging = 3,
    Locked = 3,
    OverLimit = 5, // out of the cash box past the item's possession limit
    TarotBusy = 6,
};

// Refusals of the cash box (NM_ITEM 97): another item request pending or the load not posted, the item password
// not opened.
enum class eCashBoxResult : std::uint32_t
{
    Refused = 1,
    Locked = 4,
};

// Result codes of the theme reset by item (NM_ITEM 102).
enum class eThemeResetResult : std::uint32_t
{
    Refused = 3,
    NoneLeft = 5,
};

#pragma pack(push, 1)
// NM_ITEM 0: the bag when the character enters the world; `count` wire records follow, slots 0 to 357 in order.
struct MsgInventory
{
    MsgHead head;
    std::uint32_t activeWeapon; // 1: slots 13 and 14 are the active weapon pair, 0: 15 and 16
    std::uint32_t count;
};
static_assert(sizeof(MsgInventory) == 10);

// NM_ITEM 97: the cash box, `count` entries follow (NM_ITEM 99 then shows the bill of each open billed item).
struct MsgItemCash
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count;
};
static_assert(sizeof(MsgItemCash) == 10);

// NM_ITEM 97: one item of the cash box.
struct ItemCashEntry
{
    std::int32_t idx;
    std::int32_t itemId;
    std::uint16_t slot;
    std::uint16_t count;
    std::int8_t seal;
    std::uint8_t reserved[2];
    std::int8_t origin;
};
static_assert(sizeof(ItemCashEntry) == 16);

// NM_ITEM 2: move the item in `from` to `to` (an exchange when `to` holds an item, a merge of the same stack).
struct MsgItemMoveReq
{
    MsgHead head;
    std::uint16_t from;
    std::uint16_t to;
};
static_assert(sizeof(MsgItemMoveReq) == 6);

// NM_ITEM 5: split `count` units of the stack in `from` into the empty slot `to`.
struct MsgItemDivideReq
{
    MsgHead head;
    std::uint16_t from;
    std::uint16_t to;
    std::uint16_t count;
};
static_assert(sizeof(MsgItemDivideReq) == 8);

// NM_ITEM 6: the split stored: the two stacks as the database answered them.
struct MsgItemDivided
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count; // 2
    ItemWireRecord items[2];
};
static_assert(sizeof(MsgItemDivided) == 96);

// NM_ITEM 9: destroy the item in `slot`.
struct MsgItemRemoveReq
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgItemRemoveReq) == 4);

// NM_ITEM 93: the used item's record after a skill reset.
struct MsgItemRecord
{
    MsgHead head;
    ItemWireRecord item;
};
static_assert(sizeof(MsgItemRecord) == 45);

// NM_ITEM 102: the theme reset done, with the used item and the new theme.
struct MsgThemeResetDone
{
    MsgHead head;
    std::uint32_t result;
    ItemWireRecord item;
    std::uint16_t themeHigh;
    std::uint8_t themeLow;
};
static_assert(sizeof(MsgThemeResetDone) == 52);
#pragma pack(pop)
