// The make-skill and recipe answers: a make skill or recipes learned from an item, a make skill forgotten, the
// recipes' load at the selection, their cool times saved at logout, a game master's grant, and a crafting step's
// stacks. A learning
// request's answer frees the connection's make-skill request; a failed call is a failure, never a success.
#include "GameSrv/core/database/MakeSkillResults.h"

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/PlayerOf.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/db/MakeSkillRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/services/ClientInfo.h"

namespace
{
// Carries the database's answers on make skills and recipes to the Crafting() part of the player
// concerned. A handler finds him by the session's character index and leaves him out when he is
// gone. The learning, forgetting and grant answers first clear requestDb1.makeSkill, the mark of
// the pending request, and then pass on the outcome. At logout SaveRecipeCoolTimes posts the cool
// times still running, and RecipeCoolTimesSaved clears that step's mark when the answer arrives.
cPlayer* CrafterOf(const GameResult& r)
{
    return PlayerOf(r.session->characterIdx);
}

void MakeSkillInserted(const sMakeSkillInsertRecord& record, const GameResult& r)
{
    // Cleared before the player is looked up, so the session does not stay marked as busy when the
    // character has left.
    r.session->requestDb1.makeSkill = 0;
    if (cPlayer* player = CrafterOf(r))
        player->Crafting().MakeSkillInserted(record, r.context.requestResult == 0 && record.result == 0);
}

void RecipeInserted(const sRecipeInsertRecord& record, const GameResult& r)
{
    r.session->requestDb1.makeSkill = 0;
    if (cPlayer* player = CrafterOf(r))
        player->Crafting().RecipeInserted(record, r.context.requestResult == 0 && record.result == 0);
}

// Only the call's own result is judged here. The whole record goes to Crafting(), unlike the
// single insert, where record.result decides as well.
void RecipeListInserted(const sRecipeInsertListRecord& record, const GameResult& r)
{
    r.session->requestDb1.makeSkill = 0;
    if (cPlayer* player = CrafterOf(r))
        player->Crafting().RecipeListInserted(record, r.context.requestResult == 0);
}

void MakeSkillDeleted(const sMakeSkillDeleteRecord& record, const GameResult& r)
{
    r.session->requestDb1.makeSkill = 0;
    // Crafting() needs only the type of the forgotten skill; success takes both a call that ran
    // and a procedure that returned 0.
    if (cPlayer* player = CrafterOf(r))
        player->Crafting().MakeSkillDeleted(record.type, r.context.requestResult == 0 && record.result == 0);
}

void RecipesLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    const std::vector<MakeSkillRecipeRow> rows = LoadedRows<MakeSkillRecipeRow>(
        record, r.context, "SQL_GAME_PROCESS_MAKESKILL_SELECT", MAKESKILL_SELECT_MAX_ROWS);
    cPlayer* player = CrafterOf(r);
    if (player == nullptr)
        return;
    // After a failed call the rows must not reach Load, so a failed query is not taken for a
    // character without recipes.
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("SQL_GAME_PROCESS_MAKESKILL_SELECT pHero[%d]->InitMakeSkill( pMakeSkillSelect ) == "
                               "false",
                               player->GetObjectId());
        return;
    }
    player->Crafting().Load(rows);
}

void RecipeCoolTimesSaved(const sRecipeCoolTimeRecord& record, const GameResult& r)
{
    // The call's result is logged before the procedure's, which means nothing when the call itself
    // failed. With requestResult 0 and record.result 7 the line ends in DB[7].
    if (r.context.requestResult != 0 || record.result != 0)
        cGameProcess::WriteLog("SQL_GAME_PROCESS_RECIPE_COOLTIME - DB[%d]",
                               r.context.requestResult != 0 ? static_cast<std::int32_t>(r.context.requestResult)
                                                            : record.result);
    // Cleared after a failed save too, so that an error is logged but does not leave the step
    // marked as pending.
    r.session->complete.recipeCoolTime = 0;
}

void CheatMakeSkillStored(const sGMRecipeListRecord& record, const GameResult& r)
{
    r.session->requestDb1.makeSkill = 0;
    if (cPlayer* player = CrafterOf(r))
        player->Crafting().CheatMakeSkillStored(record, r.context.requestResult == 0 && record.result == 0);
}

// A crafting step is not a make-skill request, so requestDb1.makeSkill stays as it is.
// StepAnswered gets the record and whether the call ran.
void Mixed(const sItemMixRecord& record, const GameResult& r)
{
    if (cPlayer* player = CrafterOf(r))
        player->Crafting().StepAnswered(record, r.context.requestResult == 0);
}
} // namespace

bool SaveRecipeCoolTimes(cGameProcess& game, PerSocketContext* connection, cPlayer& player)
{
    const std::vector<RecipeCoolTimeEntry> entries = player.Crafting().CoolTimesLeft();
    // An empty list ends the test before anything is posted. The pointer leads into the local
    // vector and is valid only until this function returns.
    return !entries.empty() && game.RequestRecipeCooltime(connection, player.GetCharacterIdx(), entries.data(),
                                                          static_cast<std::uint32_t>(entries.size()));
}

// Binds each SQL code to the handler that reads its record type. A code and a handler of different
// records would misread the buffer.
GAME_RESULTS(gMakeSkillResults, ConnectionRequest<SQL_GAME_PROCESS_MAKESKILL_INSERT, MakeSkillInserted>(),
             LoadingRequest<SQL_GAME_PROCESS_MAKESKILL_SELECT, RecipesLoaded>(10),
             ConnectionRequest<SQL_GAME_PROCESS_MAKESKILL_DELETE, MakeSkillDeleted>(),
             ConnectionRequest<SQL_GAME_PROCESS_RECIPE_INSERT, RecipeInserted>(),
             ConnectionRequest<SQL_GAME_PROCESS_RECIPE_INSERT_LIST, RecipeListInserted>(),
             ConnectionRequest<SQL_GAME_PROCESS_RECIPE_COOLTIME, RecipeCoolTimesSaved>(),
             ConnectionRequest<SQL_GAME_PROCESS_GM_RECIPE_RECIPELIST_INSERT, CheatMakeSkillStored>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_MIX, Mixed>());
