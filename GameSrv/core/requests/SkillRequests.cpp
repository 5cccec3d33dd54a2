// Learning a skill's step with skill points, ending one's own influence or aura, accepting a skill's revival
// (NM_SKILL), and a game master's grant of a skill (NM_CHEAT).
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/skill/SkillManager.h"

namespace
{
// NM_SKILL 84 learn: u32 skill, u8 step -> the save's answer NM_SKILL 85, or NM_SKILL 86 u32 code
HandlerOutcome SkillAdd(cGameProcess& game, const ClientRequest& request, const MsgSkillAdd& message)
{
    cSkillManager* skills = SKILLMANAGER;
    if (request.client.requestDb1.skill || !skills)
        return Refuse(eSkillLearnCode::BUSY);
    const std::uint32_t skillIdx = message.skillIdx;
    const std::uint8_t step = message.step;
    cPlayer& player = *request.player;
    std::uint16_t points = 0;
    if (!skills->NeedAddPlayerHaveSkill(skillIdx, step, points))
        return Refuse(eSkillLearnCode::NO_SKILL);
    if (player.Character().GetProgress().skillPoints < points)
        return Refuse(eSkillLearnCode::POINTS);
    const std::uint32_t characterIdx = player.GetCharacterIdx();
    if (const eSkillLearnCode code = skills->AddPlayerHaveSkill(characterIdx, skillIdx, step, 0);
        code != eSkillLearnCode::DONE)
        return Refuse(code);
    const bool paid = player.Experience().SkillPointMinus(points);
    if (!paid)
        cGameProcess::WriteLog("ERROR - NM_SKILL_ADD_REQ - cPlayer(=%d)::SkillPointMinus return value is false.",
                               characterIdx);
    const std::uint32_t left = player.Character().GetProgress().skillPoints;
    const bool posted =
        step == 0 ? game.RequestSkillInsert(request.connection, characterIdx, skillIdx, points, step, left)
                  : game.RequestSkillUpdate(request.connection, characterIdx, skillIdx, step, points, step, left);
    if (!posted)
    {
        // Nothing will confirm the learn: it is undone and the points come back.
        skills->RollBackPlayerHaveSkill(characterIdx, skillIdx);
        if (paid)
            player.Experience().AddSkillPoint(points);
        return Refuse(eSkillLearnCode::BUSY);
    }
    request.client.requestDb1.skill = 1;
    return true;
}

// NM_CHEAT 75 grant: u32 skill, u8 step, u8 mode -> the save's answer NM_CHEAT 76 u32 skill, u8 step, or 77 u32 code
HandlerOutcome SkillCheat(cGameProcess& game, const ClientRequest& request, const MsgCheatSkillReq& message)
{
    cSkillManager* skills = SKILLMANAGER;
    cPlayer& player = *request.player;
    if (request.client.requestDb1.skill || player.Save().IsSavePending() || !skills)
        return Refuse(eSkillCheatCode::BUSY);
    const std::uint32_t skillIdx = message.skillIdx;
    const std::uint8_t step = message.step;
    const std::uint32_t characterIdx = player.GetCharacterIdx();
    std::uint8_t heldLevel = 0;
    if (const eSkillCheatCode code = skills->AddPlayerHaveSkillByCheat(characterIdx, skillIdx, step, 0, heldLevel);
        code != eSkillCheatCode::DONE)
        return Refuse(code);
    const bool posted =
        message.mode == 0 ? game.RequestSkillCheatInsert(request.connection, characterIdx, skillIdx, step, heldLevel)
                          : game.RequestSkillCheatUpdate(request.connection, characterIdx, skillIdx, step, heldLevel);
    if (!posted)
    {
        // Nothing will confirm the grant: the skill is back as it was.
        skills->RollBackPlayerHaveSkillByCheat(characterIdx, skillIdx, heldLevel);
        return Refuse(eSkillCheatCode::BUSY);
    }
    request.client.requestDb1.skill = 1;
    return true;
}

// NM_SKILL 68 end influence: u32 unique -> no answer; NM_SKILL 70 to those in sight when it ends
HandlerOutcome InfluenceDelete(cGameProcess&, const ClientRequest& request, const MsgInfluenceUnique& message)
{
    if (cSkillManager* skills = SKILLMANAGER)
        skills->Influences().ClientDeleteInfluenceObject(request.player->GetObjectId(), message.uniqueIdx);
    return true;
}

// NM_SKILL 71 aura off: u32 unique, u32 skill -> no answer; NM_SKILL 70 to those in sight when it ends
HandlerOutcome AuraOff(cGameProcess&, const ClientRequest& request, const MsgAuraOff& message)
{
    cSkillManager* skills = SKILLMANAGER;
    if (!skills)
        return true;
    const std::uint32_t playerId = request.player->GetObjectId();
    // A stale or wrong unique index still ends the client's own aura of that skill.
    if (!skills->Influences().ClientAuraInfluenceOff(playerId, message.uniqueIdx, message.skillIdx))
        skills->Influences().AuraInfluenceOff(playerId, message.skillIdx);
    return true;
}

// NM_SKILL 81 accept a skill's revival: no body -> NM_PLAYER 36 (or 37), 38 to the others when revived
HandlerOutcome SkillRevival(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    request.player->Death().Resurrection(REVIVE_SKILL);
    return true;
}

constexpr HandlerRow SKILL_ROWS[] = {
    MakeRow<SkillAdd>(NM_SKILL, NM_SKILL_ADD_REQ, 0,
                      "NM_SKILL 84 learn: u32 skill, u8 step -> NM_SKILL 85 u32 skill, u8 level; or 86 u32 code",
                      NM_SKILL_ADD_FAIL),
    MakeRow<InfluenceDelete>(NM_SKILL, NM_SKILL_INFLUENCE_DELETE, 0,
                             "NM_SKILL 68 end an own influence: u32 unique -> NM_SKILL 70 u32 unique to those in "
                             "sight"),
    MakeRow<AuraOff>(NM_SKILL, NM_SKILL_AURA_OFF, 0,
                     "NM_SKILL 71 aura off: u32 unique, u32 skill -> NM_SKILL 70 u32 unique to those in sight"),
    MakeRow<SkillRevival>(NM_SKILL, NM_SKILL_REVIVAL, 0,
                          "NM_SKILL 81 accept a skill's revival -> NM_PLAYER 36 or 37 (guard used); 38 to the others"),
    MakeRow<SkillCheat>(NM_CHEAT, NM_CHEAT_SKILL, 0,
                        "NM_CHEAT 75 grant: u32 skill, u8 step, u8 mode -> NM_CHEAT 76 u32 skill, u8 step; or 77 u32 "
                        "code",
                        NM_CHEAT_SKILL_FAIL),
};
} // namespace

bool AddSkillHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(SKILL_ROWS, error);
}
