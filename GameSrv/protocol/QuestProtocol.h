#pragma once
// NM_QUEST (category 12) and the quest records of NM_NPC 15 to 20 and NM_ITEM 85 and 86: a character's quest list,
// the quests the NPCs of his map offer, taking, giving up, completing and rewarding a quest. Shared by the server,
// its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_QUEST protocol numbers, each once and in order: the enum and its check that no two rows share a number are
// made from this list (comments inside it must be block comments).
#define NYRA_NM_QUEST(X)                                                                                               \
    X(NM_QUEST_LIST, 0) /* MsgQuestListHead and count QuestListEntry */                                                \
    X(NM_QUEST_PROGRESS, 1) /* the duties' progress */                                                                 \
    X(NM_QUEST_DEL_REQ, 2) /* MsgQuestDelReq -> 3 */                                                                   \
    X(NM_QUEST_DEL_RESULT, 3) /* MsgResult with eQuestDeleteResult */                                                  \
    X(NM_QUEST_DELAUTO_REQ, 4) /* MsgQuestDelReq -> 5 */                                                               \
    X(NM_QUEST_DELAUTO_RESULT, 5) /* MsgResult with eQuestDeleteResult */                                              \
    X(NM_QUEST_BYITEM_REQ, 6) /* MsgQuestByItemReq -> 7 */                                                             \
    X(NM_QUEST_BYITEM_RESULT, 7) /* MsgNpcQuestAdded, or MsgResult with eQuestAddResult */                             \
    X(NM_QUEST_NPC_LIST, 8) /* MsgQuestOfferHead and count u32 quests: offered by the NPCs of the map */               \
    X(NM_QUEST_EVENT_LIST, 9) /* the same: event quests offered on the map */                                          \
    X(NM_QUEST_NPC_LOW_LIST, 10) /* the same: offered, but the character is slightly below their level */              \
    X(NM_QUEST_EVENT_LOW_LIST, 11) /* the same for event quests */
NYRA_PROTOCOL_ENUM(eQuestProtocol, NYRA_NM_QUEST);

// The refusals of taking a quest (NM_NPC 16, NM_QUEST 7); the acceptance check's own codes (30 to 46) pass through.
enum class eQuestAddResult : std::uint32_t
{
    Done = 0,
    Refused = 1,    // an unknown quest or NPC, a post that did not go
    Pending = 2,
    Held = 3,       // the quest or one of its group is held
    Ended = 4,      // not repeatable and ended
    Full = 6,       // twenty quests are held
    NoRoom = 7,     // the start items do not fit
    NotOffered = 8, // the NPC does not offer it, or the NPC check refused
    CoolDown = 9,
    NoMoney = 10,
    BadItem = 12,   // the start item: dead, a bad slot, not a quest item, or no room
    OverLimit = 15,
    Sealed = 16,
};

// The refusals of giving a quest up (NM_QUEST 3 and 5).
enum class eQuestDeleteResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    Pending = 2,
    NotHeld = 3,
};

// The refusals of a completion (NM_NPC 18).
enum class eQuestCompleteResult : std::uint32_t
{
    Done = 0,
    Pending = 1,
    NotHeld = 2,      // also: an unknown quest, a post that did not go
    NotComplete = 3,  // the duties are not done
    MissingItems = 4, // the items to hand in are not held
    TimeOver = 6,
    Completed = 7,    // completed already
    NpcRefused = 7,
};

// The refusals of a reward (NM_NPC 20).
enum class eQuestRewardResult : std::uint32_t
{
    Done = 0,
    Pending = 1,
    Refused = 2,      // not held, an unknown quest, three or more choices, a post that did not go
    NoRoom = 3,
    OverLimit = 4,
    PurseFull = 5,
    BadChoices = 6,   // not as many choices as the quest asks for
    NpcRefused = 7,
    NotCompleted = 8,
};

// A reward choice's kind.
enum eQuestChoiceKind : std::uint32_t
{
    QUEST_CHOICE_ITEM = 0,
    QUEST_CHOICE_BUFF = 1,
};

// The choices a reward request may carry: the count is checked against the frame's length.
inline constexpr std::uint32_t QUEST_REWARD_CHOICES_MOST = 8;

#pragma pack(push, 1)
// NM_QUEST 0: the quest list, `count` entries.
struct MsgQuestListHead
{
    MsgHead head;
    std::uint8_t count;
};
static_assert(sizeof(MsgQuestListHead) == 3);
struct QuestListEntry
{
    std::uint32_t slot;
    std::uint32_t questIdx;
    std::uint64_t progress;
    std::uint8_t state;
    std::uint32_t remainingMs; // a timed quest's time left; 0 for an untimed one
};
static_assert(sizeof(QuestListEntry) == 21);

// NM_QUEST 8 to 11: `count` u32 quest indexes follow.
struct MsgQuestOfferHead
{
    MsgHead head;
    std::uint16_t count;
};
static_assert(sizeof(MsgQuestOfferHead) == 4);

// NM_QUEST 2 and 4.
struct MsgQuestDelReq
{
    MsgHead head;
    std::uint32_t slot;
    std::uint32_t questIdx;
};
static_assert(sizeof(MsgQuestDelReq) == 10);

// NM_QUEST 6: the bag slot of the item that starts the quest.
struct MsgQuestByItemReq
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgQuestByItemReq) == 4);

// NM_NPC 15.
struct MsgNpcQuestAddReq
{
    MsgHead head;
    std::uint32_t questIdx;
    std::uint32_t npcId;
};
static_assert(sizeof(MsgNpcQuestAddReq) == 10);

// NM_NPC 16 and NM_QUEST 7: the quest taken and its slot.
struct MsgNpcQuestAdded
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t slot;
    std::uint32_t questIdx;
    std::uint64_t progress;
    std::uint8_t state;
    std::uint32_t timeLimitMs;
};
static_assert(sizeof(MsgNpcQuestAdded) == 27);

// NM_NPC 17.
struct MsgNpcQuestCompleteReq
{
    MsgHead head;
    std::uint32_t slot;
    std::uint32_t questIdx;
    std::uint32_t npcId;
};
static_assert(sizeof(MsgNpcQuestCompleteReq) == 14);

// NM_NPC 18: the quest's new state.
struct MsgNpcQuestCompleted
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t slot;
    std::uint8_t state;
};
static_assert(sizeof(MsgNpcQuestCompleted) == 11);

// NM_NPC 19: `choices` QuestRewardChoice follow.
struct MsgNpcQuestRewardReq
{
    MsgHead head;
    std::uint32_t slot;
    std::uint32_t questIdx;
    std::uint32_t npcId;
    std::uint32_t choices;
};
static_assert(sizeof(MsgNpcQuestRewardReq) == 18);
struct QuestRewardChoice
{
    std::uint32_t kind; // eQuestChoiceKind
    std::uint32_t value;
};
static_assert(sizeof(QuestRewardChoice) == 8);

// NM_ITEM 85 and 86: `count` wire records follow.
struct MsgItemQuestRecords
{
    MsgHead head;
    std::uint8_t count;
};
static_assert(sizeof(MsgItemQuestRecords) == 3);
#pragma pack(pop)
