#pragma once
// NM_NPC (category 5): every protocol number of the category, and the records of the NPCs of the map a character
// is on; the warehouse, the consignment agent, the guild storage and the event items keep theirs in the headers
// beside this one. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_NPC protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_NPC(X)                                                                                                 \
    X(NM_NPC_MODEL_LIST, 0) /* MsgModelListHead */                                                                     \
    X(NM_NPC_LIST, 1) /* MsgNpcListHead, count records: the NPCs of the map entered */                                 \
    X(NM_NPC_TALK_REQ, 2) /* MsgNpcTalkReq */                                                                          \
    X(NM_NPC_TALK_RESULT, 3) /* MsgNpcTalkResult */                                                                    \
    X(NM_NPC_TALK_NOTICE, 4) /* MsgNpcTalkNotice, to the others in sight */                                            \
    X(NM_NPC_ITEM_MOV2_INVENTORY_REQ, 5) /* u32 npc, u16 from, u16 to, u16 count (0: the whole stack) -> 6 */          \
    X(NM_NPC_ITEM_MOV2_INVENTORY_RESULT, 6) /* u32 0, u32 n, n records once stored; a refusal: u32 code */             \
    X(NM_NPC_ITEM_SELL_REQ, 7) /* MsgNpcItemSellReq */                                                                 \
    X(NM_NPC_ITEM_SELL_RESULT, 8) /* MsgNpcShopResult and the stored records, or MsgResult on a refusal */             \
    X(NM_NPC_ITEM_BUY_REQ, 9) /* MsgNpcItemBuyReq */                                                                   \
    X(NM_NPC_ITEM_BUY_RESULT, 10) /* as 8 */                                                                           \
    X(NM_NPC_DEPOSIT_REQ, 11) /* MsgNpcMoneyReq: purse to warehouse */                                                 \
    X(NM_NPC_DEPOSIT_RESULT, 12) /* MsgResult */                                                                       \
    X(NM_NPC_WITHDRAW_REQ, 13) /* MsgNpcMoneyReq: warehouse to purse */                                                \
    X(NM_NPC_WITHDRAW_RESULT, 14)                                                                                      \
    X(NM_NPC_QUEST_ADD_REQ, 15) /* MsgNpcQuestAddReq */                                                                \
    X(NM_NPC_QUEST_ADD_RESULT, 16) /* MsgNpcQuestAdded, or MsgResult with eQuestAddResult */                           \
    X(NM_NPC_QUEST_COMPLETE_REQ, 17) /* MsgNpcQuestCompleteReq */                                                      \
    X(NM_NPC_QUEST_COMPLETE_RESULT, 18) /* MsgNpcQuestCompleted, or MsgResult with eQuestCompleteResult */             \
    X(NM_NPC_QUEST_REWARD_REQ, 19) /* MsgNpcQuestRewardReq and its choices */                                          \
    X(NM_NPC_QUEST_REWARD_RESULT, 20) /* MsgResult with eQuestRewardResult */                                          \
    /* NM_NPC 21 guild creation and its reply 22. */                                                                   \
    X(NM_NPC_GUILD_CREATE_REQ, 21)                                                                                     \
    X(NM_NPC_GUILD_CREATE_RESULT, 22)                                                                                  \
    X(NM_NPC_THEME_JOIN_REQ, 31) /* u32 NPC id: a theme NPC's room entry -> NM_THEME 1 */                              \
    X(NM_NPC_THEME_JOIN_RESULT, 32) /* u32 code on a refusal */                                                        \
    X(NM_NPC_ITEM_AGENT_OPEN_REQ, 33) /* MsgItemAgentOpenReq */                                                        \
    X(NM_NPC_ITEM_AGENT_OPEN_RESULT, 34) /* MsgResult on a refusal; the list comes as 36 */                            \
    X(NM_NPC_ITEM_AGENT_PAGE_REQ, 35) /* MsgItemAgentPageReq */                                                        \
    X(NM_NPC_ITEM_AGENT_LIST, 36) /* MsgItemAgentOwnerList and its entries, or MsgResult on a refusal */               \
    X(NM_NPC_ITEM_AGENT_ADD_REQ, 39) /* MsgItemAgentAddReq */                                                          \
    X(NM_NPC_ITEM_AGENT_ADD_RESULT, 40) /* MsgItemAgentOwnerList and its entries, or MsgResult */                      \
    X(NM_NPC_ITEM_AGENT_DEL_REQ, 41) /* MsgItemAgentDelReq */                                                          \
    X(NM_NPC_ITEM_AGENT_DEL_RESULT, 42) /* MsgItemAgentDelResult and its entries, or MsgResult */                      \
    X(NM_NPC_ITEM_AGENT_GET_REQ, 43) /* MsgItemAgentGetReq */                                                          \
    X(NM_NPC_ITEM_AGENT_GET_RESULT, 44) /* MsgItemAgentMarketList and its entries, or MsgResult */                     \
    X(NM_NPC_ITEM_AGENT_TYPE_REQ, 46) /* MsgItemAgentTypeReq */                                                        \
    X(NM_NPC_ITEM_AGENT_ALL_REQ, 47) /* MsgItemAgentAllReq */                                                          \
    X(NM_NPC_ITEM_AGENT_MARKET, 48) /* MsgItemAgentMarketList and its entries, or MsgResult */                         \
    X(NM_NPC_CLOSE_REQ, 49) /* no body: the NPC window closes */                                                       \
    X(NM_NPC_CLOSE_NOTICE, 51) /* MsgNpcCloseNotice, to the others in sight */                                         \
    X(NM_NPC_TALK_END, 52) /* the talk with an NPC ends (no body) */                                                   \
    X(NM_NPC_APPEAR, 53) /* u32 count 1, one record */                                                                 \
    X(NM_NPC_DISAPPEAR, 54) /* u32 object id */                                                                        \
    X(NM_NPC_ENHANCED_CHANGE_REQ, 55) /* u32 NPC id, u16 item slot, u32 material item -> 56 */                       \
    X(NM_NPC_ENHANCED_CHANGE_RESULT, 56) /* u32 code; 0 with the wire record once stored */                            \
    X(NM_NPC_EVENT_ITEM_GIVE_REQ, 57) /* MsgNpcEventItemReq -> 58 once granted */                                      \
    X(NM_NPC_EVENT_ITEM_GIVE, 58) /* u32 the procedure's result word, or a refusal */                                  \
    X(NM_NPC_GUILD_SELECT_REQ, 59) /* MsgGuildSelectReq */                                                             \
    X(NM_NPC_GUILD_SELECT_RESULT, 60) /* MsgGuildSelectResult and n wire records, or MsgResult */                      \
    X(NM_NPC_GUILD_MOVE_REQ, 61) /* MsgGuildMoveReq */                                                                 \
    X(NM_NPC_GUILD_MOVE_RESULT, 62) /* MsgGuildMoveResult, or MsgResult */                                             \
    X(NM_NPC_GUILD_MOVE_NOTICE, 63) /* MsgGuildMoveNotice, to the other viewers */                                     \
    X(NM_NPC_GUILD_MOVE2_REQ, 64) /* MsgGuildMove2Req */                                                               \
    X(NM_NPC_GUILD_MOVE2_RESULT, 65) /* MsgGuildMove2Result, or MsgResult */                                           \
    X(NM_NPC_GUILD_MOVE2_NOTICE, 66) /* MsgGuildMove2Notice, to the other viewers */                                   \
    X(NM_NPC_GUILD_DEPOSIT_REQ, 67) /* MsgGuildMoneyReq */                                                             \
    X(NM_NPC_GUILD_DEPOSIT_RESULT, 68) /* MsgGuildMoneyResult, refusals too */                                         \
    X(NM_NPC_GUILD_WITHDRAW_REQ, 69) /* MsgGuildMoneyReq */                                                            \
    X(NM_NPC_GUILD_WITHDRAW_RESULT, 70)                                                                                \
    X(NM_NPC_GUILD_LOG_LIST, 71) /* u32 n, n GuildLogWire */                                                           \
    X(NM_NPC_GUILD_LOG_NOTICE, 72) /* MsgGuildLogNotice, to the viewers */
NYRA_PROTOCOL_ENUM(eNpcProtocol, NYRA_NM_NPC);

// The talk types of an NPC request (the NPC function the player asks for; 1 to 17 besides these use their number).
enum eNpcTalkType : std::uint32_t
{
    eNPCTALK_OPEN = 0,
    NPCTALK_BUY = 1,
    NPCTALK_SELL = 2,
    NPCTALK_WAREHOUSE = 3,
    NPCTALK_QUEST_START = 4,
    NPCTALK_QUEST_END = 5,
    NPCTALK_GUILD_CREATE = 6, // needs the NPC's guild function (3)
    NPCTALK_TAROT = 8,        // needs the NPC's tarot function (5)
    NPCTALK_ITEM_AGENT = 9,
    NPCTALK_THEME = 10, // needs the NPC's theme function (7)
    NPCTALK_ENHANCE_RESET = 12, // needs the NPC's enhancement-reset function (12)
    NPCTALK_ENHANCED_CHANGE = 14, // needs the NPC's exchange function (13)
    eNPCTALK_MAIL = 11,
    NPCTALK_LAST = 17,
};
// The theme NPC's own refusals of a room entry (NM_NPC 32), besides the NPC check's answers.
enum class eNpcThemeJoinResult : std::uint32_t
{
    NoTheme = 4,   // the NPC is gone or names no theme channel
    PartyKind = 7, // a party of another kind than normal or union
};
// The NPC check's answers; each request turns them into its own refusal codes.
enum eNpcTalkResult : std::uint32_t
{
    NPCTALK_OK = 0,
    NPCTALK_FAR = 1,
    NPCTALK_BUSY = 2,
    NPCTALK_OTHER_NPC = 3,
    NPCTALK_NO_FUNC = 4,
    NPCTALK_ALREADY = 5,
    NPCTALK_ITEM_LOCKED = 6, // the item password is on and not unlocked
};

#pragma pack(push, 1)
// One NPC as the client sees it.
struct NpcWireRecord
{
    std::uint32_t objectId;
    std::uint32_t npcNumber;
    std::uint8_t reserved[2];
    float x;
    float y;
    float direction;
};
static_assert(sizeof(NpcWireRecord) == 22);

// NM_NPC 1: the NPCs of the map entered, then count records.
struct MsgNpcListHead
{
    MsgHead head;
    std::uint32_t count;
};
static_assert(sizeof(MsgNpcListHead) == 6);

// NM_NPC 53: one NPC comes into sight.
struct MsgNpcAppear
{
    MsgHead head;
    std::uint32_t count; // always 1
    NpcWireRecord record;
};
static_assert(sizeof(MsgNpcAppear) == 28);

// NM_NPC 2: talk to an NPC (its object id).
struct MsgNpcTalkReq
{
    MsgHead head;
    std::uint32_t npcId;
};
static_assert(sizeof(MsgNpcTalkReq) == 6);
// NM_NPC 31 (NM_NPC_THEME_JOIN_REQ) carries the same NPC id.
using MsgNpcThemeJoinReq = MsgNpcTalkReq;

// NM_NPC 3: the NPC check's value, the NPC and where the character stands.
struct MsgNpcTalkResult
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t npcId;
    float x;
    float y;
};
static_assert(sizeof(MsgNpcTalkResult) == 18);

// NM_NPC 4: a character in sight talks to an NPC (the first word is always 0).
struct MsgNpcTalkNotice
{
    MsgHead head;
    std::uint32_t zero;
    std::uint32_t objectId;
    float x;
    float y;
};
static_assert(sizeof(MsgNpcTalkNotice) == 18);

// NM_NPC 51: a character in sight closed its NPC window (the first word is always 0).
struct MsgNpcCloseNotice
{
    MsgHead head;
    std::uint32_t zero;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgNpcCloseNotice) == 10);

// NM_NPC 11 deposit, 13 withdraw: the warehouse keeper (any value at a summoned warehouse) and the amount.
struct MsgNpcMoneyReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint32_t amount;
};
static_assert(sizeof(MsgNpcMoneyReq) == 10);

// NM_NPC 7: sell units of a bag stack to the NPC.
struct MsgNpcItemSellReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint16_t slot;
    std::uint16_t count;
};
static_assert(sizeof(MsgNpcItemSellReq) == 10);

// NM_NPC 9: buy units of an item from a tab of the NPC's store.
struct MsgNpcItemBuyReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint32_t itemId;
    std::uint32_t tab;
    std::uint16_t count;
};
static_assert(sizeof(MsgNpcItemBuyReq) == 16);

// NM_NPC 8 and 10 once stored: result 0, then `count` ItemWireRecords, the records the shop changed as stored
// (count 0: gone).
struct MsgNpcShopResult
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t count;
};
static_assert(sizeof(MsgNpcShopResult) == 7);
#pragma pack(pop)
