// A player's blink: checked, its landing point chosen along the line to the requested point, the use set up to move
// him there, paid at once, answered with the landing point and shown to the others in sight.
#include <cmath>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/BlinkLanding.h"
#include "GameSrv/skill/PlayerSkillObject.h"
#include "GameSrv/skill/PlayerSkillRequests.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestFacts.h"
#include "GameSrv/skill/SkillUseCosts.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Sends the caster his result. Only an accepted blink reports his MP; a refusal carries 0 for both
// MP fields, so they mean nothing unless the code is SKILL_REQ_OK.
void Answer(cSkillUseWorld& world, cPlayer& player, const MsgSkillBlinkRequest& request, std::uint32_t code,
            std::uint32_t uniqueIdx, float x, float y)
{
    const bool done = code == SKILL_REQ_OK;
    const MsgSkillBlinkReply reply{{{NM_SKILL, NM_SKILL_BLINK_ACK},
                                    code,
                                    request.skillIdx,
                                    uniqueIdx,
                                    request.clientTag,
                                    done ? player.GetMP() : 0,
                                    done ? player.GetMaxMP() : 0},
                                   x,
                                   y};
    world.SendToPlayer(player.GetObjectId(), &reply, sizeof(reply));
}

// The landing point: a point the client cannot name (not a number) leaves the caster where he stands.
BlinkPoint Landing(cPlayer& player, const MsgSkillBlinkRequest& request, float targetDist)
{
    const BlinkPoint from{player.GetX(), player.GetY()};
    const float x = request.x;
    const float y = request.y;
    if (!std::isfinite(x) || !std::isfinite(y))
        return from;
    // The callback tests the straight way from the caster's place to a candidate point, and a
    // CheckMove result of 0 counts as free. It holds references to locals, so it may only be used
    // during this call.
    return BlinkLandingPoint(from, {x, y}, targetDist, [&player, &from](const BlinkPoint& to) {
        return player.Movement().CheckMove(from.x, from.y, to.x, to.y) == 0;
    });
}
} // namespace

// Every refusal leaves before the attack state, the registration and the payment, so a failed
// request costs the caster nothing and the others in sight are not told.
void BlinkSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillBlinkRequest& request)
{
    cSkillUses& uses = skills.Uses();
    cSkillUseWorld& world = uses.World();
    player.Movement().SaveLastPosition();
    const cSkillScript* script = SKILLSCRIPT;
    const sPlayerSkill* skill = script ? script->GetPlayerSkill(request.skillIdx) : nullptr;
    const SkillRequestCaster caster =
        SkillCasterFacts(skills, player, player.GetX(), player.GetY(), skill, 0, request.skillIdx, false);
    // The skill is null when the script or its row is missing. CheckBlink has to refuse that case,
    // because the code after the check dereferences the skill and reads its first step.
    const std::uint32_t code = CheckBlink(skill, request.skillIdx, caster).code;
    if (code != SKILL_REQ_OK)
    {
        Answer(world, player, request, code, 0, player.GetX(), player.GetY());
        return;
    }
    const sSkillStep& step = skill->mSteps[0];
    const BlinkPoint landing = Landing(player, request, SkillStepTargetDist(step));
    auto* use = new cPlayerSkillObject(uses);
    if (!use->InitPlayerBlink(*skill, uses.GenerateIdx(), player, landing.x, landing.y, skills.Dramas(),
                              skills.GameClock()))
    {
        // The use is not registered yet, so nothing else will let go of it and it must be released
        // here.
        use->Release();
        cServerLog::WriteLog("cSkillManager::BlinkSkillRequest new SkillObject");
        Answer(world, player, request, SKILL_REQ_SETUP, 0, player.GetX(), player.GetY());
        return;
    }
    EnterSkillAttack(player, "BlinkSkillRequest VehicleAttack[%d,%d]", request.skillIdx, 0);
    uses.AddPlayerSkillObject(player.GetObjectId(), use);
    // Paid before the answer and the notice are built, since both read the player's MP and must
    // show what is left after the cost.
    PaySkillUse(player, *skill, step, false);
    Answer(world, player, request, SKILL_REQ_OK, use->GetUniqueIdx(), landing.x, landing.y);
    // Carries the same landing point and unique index as the caster's answer, so he and the
    // onlookers see one and the same use end at one place.
    const MsgSkillBlinkUsed used{{NM_SKILL, NM_SKILL_BLINK_USED},
                                 request.skillIdx,
                                 0,
                                 use->GetUniqueIdx(),
                                 player.GetObjectKey(),
                                 landing.x,
                                 landing.y,
                                 player.GetMP(),
                                 player.GetMaxMP()};
    world.SendAround(player, &used, sizeof(used), false);
}
