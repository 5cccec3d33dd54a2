#pragma once
// A character's quests in the game database (0x20A8 to 0x20B2): taking, saving, giving up, completing and rewarding a
// quest, the loads of the held, ended and waiting quests, and the removal of a stale one. Each code's record is bound
// to it beside its catalogue declaration; shared by the catalogue, the quest requesters, their answers and the tests.
// The requests that move items or money run in one transaction, their item rows stored by GP_INVENTORY_UPDATE once the
// quest call has agreed (QuestWithItems).
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLProcedure.h"
#include "GameSrv/db/SQLQuestSteps.h"

// The quests a character holds at once.
inline constexpr std::uint32_t QUEST_SLOTS = 20;
// Item rows a quest request carries: at most every slot of the bag.
inline constexpr std::uint32_t QUEST_ITEM_ROWS = 125;
// Item rows a reward carries: its five items.
inline constexpr std::uint32_t QUEST_REWARD_ITEM_ROWS = 5;
// 0x20AA's posted length: the character, the row count and three bytes of the first row.
inline constexpr std::uint32_t QUEST_SELECT_LENGTH = 11;

#pragma pack(push, 1)

// A held quest as the game keeps it in its slot and as the database loads and saves it.
struct QuestProgressRow
{
    std::int32_t questKey; // the stored row; 0: an empty slot
    std::int32_t questIdx;
    std::int64_t progress;   // byte k counts duty k
    std::uint32_t startTick; // the game's own: when its time limit began counting
    std::int32_t timeValue;  // the time limit in milliseconds (when saved: what is left)
    std::int8_t state;       // 0 in progress, 2 completed and awaiting its reward
    std::int32_t saveResult; // 0x20AB: 0 saved, 1 no such quest in progress
};
static_assert(sizeof(QuestProgressRow) == 29);
static_assert(offsetof(QuestProgressRow, timeValue) == 20 && offsetof(QuestProgressRow, saveResult) == 25);

// 0x20A8 and 0x20A9 (taken by using an item, whose unit taken is the first item row): result 0 taken, 3 held already, 6
// twenty held, 10 the purse does not hold the cost; the new quest comes back in `quest`. Each item row carries the
// units it gains (or, the used item, loses) in its count and comes back as stored.
struct sQuestInsertRecord
{
    std::int32_t characterIdx;
    std::int32_t questIdx;
    std::int64_t progress;
    std::int8_t timeKind; // not 0: `timeLimit` counts
    std::uint8_t unused17[3];
    std::int32_t timeLimit; // milliseconds
    std::int32_t money;     // the cost taken from the purse: 0 or negative
    std::uint8_t unused28[16];
    std::int32_t tutorialStep; // the game's, stored by its own save
    std::int32_t result;
    QuestProgressRow quest;
    std::uint8_t unused81[3];
    std::uint32_t itemCount;
    TB_INVENTORY items[QUEST_ITEM_ROWS];
};
static_assert(offsetof(sQuestInsertRecord, result) == 48 && offsetof(sQuestInsertRecord, quest) == 52 &&
              offsetof(sQuestInsertRecord, items) == 88);

// 0x20AB: the quests in progress saved, one call per row (the requester sends at most QUEST_SLOTS).
struct sQuestUpdateRecord
{
    std::int32_t characterIdx;
    std::int32_t count;
    QuestProgressRow quests[QUEST_SLOTS];
};
static_assert(offsetof(sQuestUpdateRecord, quests) == 8);

// 0x20AC (given up) and 0x20AD (dropped by the server): result 0 given up, 1 no such quest. The item rows are the
// quest's items taken away, each with the units it loses (a negative count).
struct sQuestDeleteRecord
{
    std::int32_t questKey;
    std::int32_t slot; // the game's
    std::int32_t characterIdx;
    std::int32_t result;
    std::uint32_t itemCount;
    TB_INVENTORY items[QUEST_ITEM_ROWS];
};
static_assert(offsetof(sQuestDeleteRecord, items) == 20);

// 0x20AE: result 0 completed (`state` answered 2), 2 no such quest or one that ended otherwise, 7 completed already.
// The item rows are the items handed in, each with the units it loses.
struct sQuestCompleteRecord
{
    std::int32_t questKey;
    std::int32_t slot; // the game's
    std::int32_t characterIdx;
    std::uint8_t repeatable; // the game's
    std::int8_t state;       // answered: the quest's new state
    std::uint8_t unused14[2];
    std::int32_t result;
    std::uint8_t unused20[4];
    std::int64_t progress;     // the game's
    std::int32_t tutorialStep; // the game's, stored by its own save
    std::uint32_t itemCount;
    TB_INVENTORY items[QUEST_ITEM_ROWS];
};
static_assert(offsetof(sQuestCompleteRecord, result) == 16 && offsetof(sQuestCompleteRecord, tutorialStep) == 32 &&
              offsetof(sQuestCompleteRecord, items) == 40);

// 0x20AF: a completed quest rewarded; a call that fails names no such completed quest. `validUntil` (all zero: none) is
// when the quest may be taken again. The item rows are the reward's items, each with the units it gains; behind the
// record come the default skills of the reward's job (none without a job), `skillCount` of them.
struct sQuestRewardRecord
{
    std::int32_t questKey;
    std::int32_t slot; // the game's
    std::int32_t characterIdx;
    TIMESTAMP_STRUCT validUntil;
    std::uint32_t buffCount;  // the game's: the reward buffs chosen
    std::uint32_t buffs[3];   // the game's
    std::int32_t money;       // 0 or more, to the purse
    std::int32_t job;         // 0: the job stays
    std::int32_t jobTreeSize; // the game's
    std::uint8_t classGroup;  // the game's
    std::uint8_t unused57[3];
    std::uint32_t skillPoints;
    std::uint8_t unused64[4];
    std::int32_t title; // 0: none
    std::uint32_t itemCount;
    TB_INVENTORY items[QUEST_REWARD_ITEM_ROWS];
    std::uint8_t skillCount;
    std::uint8_t unused317[3];
};
static_assert(sizeof(sQuestRewardRecord) == 320);
static_assert(offsetof(sQuestRewardRecord, money) == 44 && offsetof(sQuestRewardRecord, skillPoints) == 60 &&
              offsetof(sQuestRewardRecord, items) == 76 && offsetof(sQuestRewardRecord, skillCount) == 316);
struct QuestSkillRow
{
    std::int32_t skillIdx;
};

// The rows of 0x20B0 (the quests ended) and 0x20B1 (the quests that may not be taken again before their time), behind
// the load record.
struct QuestEndRow
{
    std::int32_t questIdx;
};
struct QuestValidRow
{
    std::int32_t questIdx;
    TIMESTAMP_STRUCT validUntil;
};
static_assert(sizeof(QuestValidRow) == 20);

// 0x20B2: one stale quest row of the character removed (its quest is gone from the quest table or no longer valid); a
// call that fails found no such row.
struct sQuestRemoveRecord
{
    std::int32_t questKey;
    std::int32_t characterIdx;
};
static_assert(sizeof(sQuestRemoveRecord) == 8);

#pragma pack(pop)

// The catalogue's declarations.
inline SQLRequest QuestInsertRequest(std::uint32_t code)
{
    using R = sQuestInsertRecord;
    return {code,
            "GP_QUEST_INSERT",
            SQL_FIELDS(SQL_IN(R, characterIdx), SQL_IN(R, questIdx), SQL_IN(R, progress), SQL_IN(R, timeKind),
                       SQL_IN(R, timeLimit), SQL_IN(R, money), SQL_OUT(R, result)),
            SQL_TRANSACTION,
            {},
            SQL_FIELDS(SQL_COL(R, quest.questKey), SQL_COL(R, quest.questIdx), SQL_COL(R, quest.progress),
                       SQL_COL(R, quest.timeValue)),
            QuestWithItems<R, QuestAgreed<R>>};
}
SQL_RECORD(SQL_GAME_PROCESS_QUEST_INSERT, sQuestInsertRecord);
SQL_RECORD(SQL_GAME_PROCESS_QUEST_INSERTBYITEM, sQuestInsertRecord);
inline const SQLDeclaration SQL_GAME_PROCESS_QUEST_INSERT_DECLARATION{
    QuestInsertRequest(SQL_GAME_PROCESS_QUEST_INSERT)};
inline const SQLDeclaration SQL_GAME_PROCESS_QUEST_INSERTBYITEM_DECLARATION{
    QuestInsertRequest(SQL_GAME_PROCESS_QUEST_INSERTBYITEM)};

SQL_RECORD_LENGTH(SQL_GAME_PROCESS_QUEST_SELECT, sCharacterLoadRecord, QUEST_SELECT_LENGTH);
inline const SQLDeclaration SQL_GAME_PROCESS_QUEST_SELECT_DECLARATION{SQLRequest{
    SQL_GAME_PROCESS_QUEST_SELECT, "GP_QUEST_SELECT", SQL_FIELDS(SQL_IN(sCharacterLoadRecord, characterIdx)), 0,
    SQL_ROWS(sCharacterLoadRecord, count, sizeof(sCharacterLoadRecord), QuestProgressRow,
             SQL_FIELDS(SQL_COL(QuestProgressRow, questKey), SQL_COL(QuestProgressRow, questIdx),
                        SQL_COL(QuestProgressRow, progress), SQL_COL(QuestProgressRow, timeValue),
                        SQL_COL(QuestProgressRow, state)))}};

SQL_PROCEDURE(SQL_GAME_PROCESS_QUEST_UPDATE, sQuestUpdateRecord, "GP_QUEST_UPDATE",
              SQL_FIELDS(SQL_IN(QuestProgressRow, questKey).FromEntry(), SQL_IN(sQuestUpdateRecord, characterIdx),
                         SQL_IN(QuestProgressRow, progress).FromEntry(),
                         SQL_IN(QuestProgressRow, timeValue).FromEntry(),
                         SQL_OUT(QuestProgressRow, saveResult).FromEntry()),
              0, {}, {}, nullptr, {},
              SQLEntrySet{offsetof(sQuestUpdateRecord, count), SQL_FIELD_I32, offsetof(sQuestUpdateRecord, quests),
                          sizeof(QuestProgressRow)});

inline SQLRequest QuestDeleteRequest(std::uint32_t code)
{
    using R = sQuestDeleteRecord;
    return {code,
            "GP_QUEST_DELETE",
            SQL_FIELDS(SQL_IN(R, questKey), SQL_IN(R, characterIdx), SQL_OUT(R, result)),
            SQL_TRANSACTION,
            {},
            {},
            QuestWithItems<R, QuestAgreed<R>>};
}
SQL_RECORD(SQL_GAME_PROCESS_QUEST_DELETE, sQuestDeleteRecord);
SQL_RECORD(SQL_GAME_PROCESS_QUEST_DELETEAUTO, sQuestDeleteRecord);
inline const SQLDeclaration SQL_GAME_PROCESS_QUEST_DELETE_DECLARATION{
    QuestDeleteRequest(SQL_GAME_PROCESS_QUEST_DELETE)};
inline const SQLDeclaration SQL_GAME_PROCESS_QUEST_DELETEAUTO_DECLARATION{
    QuestDeleteRequest(SQL_GAME_PROCESS_QUEST_DELETEAUTO)};

SQL_PROCEDURE(SQL_GAME_PROCESS_QUEST_COMPLETE, sQuestCompleteRecord, "GP_QUEST_COMPLETE",
              SQL_FIELDS(SQL_IN(sQuestCompleteRecord, questKey), SQL_IN(sQuestCompleteRecord, characterIdx),
                         SQL_OUT(sQuestCompleteRecord, result)),
              SQL_TRANSACTION, {},
              SQL_FIELDS(SQL_COL(sQuestCompleteRecord, questKey), SQL_COL(sQuestCompleteRecord, state)),
              (QuestWithItems<sQuestCompleteRecord, QuestAgreed<sQuestCompleteRecord>>));

SQL_PROCEDURE(SQL_GAME_PROCESS_QUEST_REWARD, sQuestRewardRecord, "GP_QUEST_REWARD",
              SQL_FIELDS(SQL_IN(sQuestRewardRecord, questKey), SQL_IN(sQuestRewardRecord, characterIdx),
                         SQL_IN(sQuestRewardRecord, validUntil).NullIfZeroTime(), SQL_IN(sQuestRewardRecord, money),
                         SQL_IN(sQuestRewardRecord, job), SQL_IN(sQuestRewardRecord, title),
                         SQL_IN(sQuestRewardRecord, skillPoints)),
              SQL_TRANSACTION,
              SQL_ROWS(sQuestRewardRecord, skillCount, sizeof(sQuestRewardRecord), QuestSkillRow,
                       SQL_FIELDS(SQL_COL(QuestSkillRow, skillIdx))),
              {}, (QuestWithItems<sQuestRewardRecord, QuestCalled<sQuestRewardRecord>>));

SQL_RECORD(SQL_GAME_PROCESS_QUEST_ENDLISTSELECT, sCharacterLoadRecord);
inline const SQLDeclaration SQL_GAME_PROCESS_QUEST_ENDLISTSELECT_DECLARATION{
    SQLRequest{SQL_GAME_PROCESS_QUEST_ENDLISTSELECT, "GP_QUEST_ENDLISTSELECT",
               SQL_FIELDS(SQL_IN(sCharacterLoadRecord, characterIdx)), 0,
               SQL_ROWS(sCharacterLoadRecord, count, sizeof(sCharacterLoadRecord), QuestEndRow,
                        SQL_FIELDS(SQL_COL(QuestEndRow, questIdx)))}};

SQL_RECORD(SQL_GAME_PROCESS_QUEST_VALIDLISTSELECT, sCharacterLoadRecord);
inline const SQLDeclaration SQL_GAME_PROCESS_QUEST_VALIDLISTSELECT_DECLARATION{
    SQLRequest{SQL_GAME_PROCESS_QUEST_VALIDLISTSELECT, "GP_QUESTVALID_LISTSELECT",
               SQL_FIELDS(SQL_IN(sCharacterLoadRecord, characterIdx)), 0,
               SQL_ROWS(sCharacterLoadRecord, count, sizeof(sCharacterLoadRecord), QuestValidRow,
                        SQL_FIELDS(SQL_COL(QuestValidRow, questIdx), SQL_COL(QuestValidRow, validUntil)))}};

SQL_PROCEDURE(SQL_GAME_PROCESS_QUEST_REMOVE, sQuestRemoveRecord, "GP_QUEST_REMOVE",
              SQL_FIELDS(SQL_IN(sQuestRemoveRecord, questKey), SQL_IN(sQuestRemoveRecord, characterIdx)));
