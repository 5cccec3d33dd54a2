// NM_MAKESKILL 2, 4, 6, 8 and 14: learning a make skill or recipes from an item, forgetting a make skill, and
// starting and cancelling crafting; NM_CHEAT 107, a game master's make-skill experience and recipes. The learning and forgetting requests share the connection's make-skill request
// in flight; their database answers reply (player/PlayerCrafting.h).
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/MakeSkillProtocol.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// 2 learn a make skill: u16 bag slot -> the answer's 3, or 3 [u32 code]
HandlerOutcome MakeSkillInsert(cGameProcess&, const ClientRequest& request, const MsgMakeSkillBagSlot& message)
{
    if (request.client.requestDb1.makeSkill)
        return Refuse(eMakeSkillLearn::Busy);
    if (const eMakeSkillLearn code = request.player->Crafting().MakeSkillInsert(message.slot);
        code != eMakeSkillLearn::Done)
        return Refuse(code);
    request.client.requestDb1.makeSkill = 1;
    return true;
}

// 4 learn recipes: u16 bag slot -> the answer's 5, or 5 [u32 code]
HandlerOutcome RecipeInsert(cGameProcess&, const ClientRequest& request, const MsgMakeSkillBagSlot& message)
{
    if (request.client.requestDb1.makeSkill)
        return Refuse(eRecipeLearn::Busy);
    if (const eRecipeLearn code = request.player->Crafting().AddRecipe(message.slot); code != eRecipeLearn::Done)
        return Refuse(code);
    request.client.requestDb1.makeSkill = 1;
    return true;
}

// 6 forget: u8 type -> the answer's 7, or 7 [u32 code]
HandlerOutcome MakeSkillDelete(cGameProcess&, const ClientRequest& request, const MsgMakeSkillType& message)
{
    if (request.client.requestDb1.makeSkill)
        return Refuse(eMakeSkillForget::Busy);
    if (const eMakeSkillForget code = request.player->Crafting().MakeSkillDelete(message.type);
        code != eMakeSkillForget::Done)
        return Refuse(code);
    request.client.requestDb1.makeSkill = 1;
    return true;
}

// 8 start crafting: u8 type, u32 recipe, u16 runs -> 9 [u32 code]; on 0 also 10 to the others around
HandlerOutcome ItemMixStart(cGameProcess&, const ClientRequest& request, const MsgItemMixReq& message)
{
    if (message.runs < 1)
        return Refuse(eItemMixStart::NoRuns);
    cPlayer& player = *request.player;
    if (const eItemMixStart code = player.Crafting().Start(message.type, message.recipe, message.runs);
        code != eItemMixStart::Done)
        return Refuse(code);
    const MsgResult started{{NM_MAKESKILL, NM_MAKESKILL_MIX_RESULT}, 0};
    SendToPlayer(player, &started, sizeof(started));
    const MsgMakeSkillObject notice{{NM_MAKESKILL, NM_MAKESKILL_MIX_STARTED}, player.GetObjectId()};
    SendToPlayersAround(player, true, &notice, sizeof(notice));
    return true;
}

// 14 cancel crafting: no body -> 15 [u32 1 while a step waits], 16 to the others around
HandlerOutcome ItemMixCancel(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    request.player->Crafting().Cancel();
    return true;
}

// NM_CHEAT 107 a game master's make skill: u8 type, u16 experience -> the answer's 108, or 108 [u32 code]
HandlerOutcome CheatMakeSkill(cGameProcess&, const ClientRequest& request, const MsgCheatMakeSkillReq& message)
{
    if (request.client.requestDb1.makeSkill)
        return Refuse(eCheatMakeSkill::Refused);
    if (const eCheatMakeSkill code = request.player->Crafting().CheatMakeSkill(message.type, message.exp);
        code != eCheatMakeSkill::Done)
        return Refuse(code);
    request.client.requestDb1.makeSkill = 1;
    return true;
}

constexpr HandlerRow MAKESKILL_ROWS[] = {
    MakeRow<MakeSkillInsert>(NM_MAKESKILL, NM_MAKESKILL_INSERT_REQ, 0,
                             "NM_MAKESKILL 2 learn a make skill: u16 bag slot -> 3 u32 0, u8 type, u8 level and "
                             "NM_ITEM 90; or 3 u32 code"),
    MakeRow<RecipeInsert>(NM_MAKESKILL, NM_MAKESKILL_RECIPE_REQ, 0,
                          "NM_MAKESKILL 4 learn recipes: u16 bag slot -> 5 u32 0, u16 n, n {u32 recipe, u8 type} "
                          "and NM_ITEM 91; or 5 u32 code"),
    MakeRow<MakeSkillDelete>(NM_MAKESKILL, NM_MAKESKILL_DELETE_REQ, 0,
                             "NM_MAKESKILL 6 forget: u8 type -> 7 u32 1, u8 type; or 7 u32 code"),
    MakeRow<ItemMixStart>(NM_MAKESKILL, NM_MAKESKILL_MIX_REQ, 0,
                          "NM_MAKESKILL 8 craft: u8 type, u32 recipe, u16 runs -> 9 u32 code, 10 to the others"),
    MakeRow<ItemMixCancel>(NM_MAKESKILL, NM_MAKESKILL_MIX_CANCEL_REQ, 0,
                           "NM_MAKESKILL 14 cancel crafting: no body -> 15 u32 waiting, 16 to the others"),
    MakeRow<CheatMakeSkill>(NM_CHEAT, NM_CHEAT_MAKESKILL, 0,
                            "NM_CHEAT 107 make skill: u32, u8 type, u16 experience -> 108 u32 0, u8 type, u32 "
                            "experience, u8 level, u16 n, n u32 recipes; or 108 u32 code"),
};
} // namespace

bool AddMakeSkillHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(MAKESKILL_ROWS, error);
}
