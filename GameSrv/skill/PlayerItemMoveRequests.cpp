// A player's skills that move or mount him by a bag item: a map change to the place the item's skill names, a paid
// move to a point he chose, and mounting a vehicle.
// Checked with the item of the request's slot, the use set up to act when it applies (neither pays here), answered
// and shown to the others in sight.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/player/MapChangeItems.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/PlayerSkillObject.h"
#include "GameSrv/skill/PlayerSkillRequests.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestFacts.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/influence/InfluenceFields.h"

namespace
{
// The item kinds handed to CheckMapChangeItem: the plain map change asks for the first and the
// paid move for the second. Mounting uses another item check and neither value.
constexpr std::uint8_t NORMAL_ITEM = 0;
constexpr std::uint8_t CASH_ITEM = 1;

// The two message numbers of one kind of move: `reply` goes to the caster whether he is accepted
// or refused, `broadcast` to the others only once the use has started.
struct Protocols
{
    std::uint8_t reply;
    std::uint8_t broadcast;
};

// One reply layout serves all three moves, told apart by `protocol`. The MP fields are filled only
// on success and are 0 in a refusal, as is the unique index the callers pass then.
void Answer(cSkillUseWorld& world, cPlayer& player, const MsgSkillItemMoveRequest& request, std::uint8_t protocol,
            std::uint32_t code, std::uint32_t uniqueIdx)
{
    const bool done = code == SKILL_REQ_OK;
    const MsgSkillRequestReply reply{{NM_SKILL, protocol},
                                     code,
                                     request.skillIdx,
                                     uniqueIdx,
                                     request.clientTag,
                                     done ? player.GetMP() : 0,
                                     done ? player.GetMaxMP() : 0};
    world.SendToPlayer(player.GetObjectId(), &reply, sizeof(reply));
}

// Null when the script is not loaded or has no such skill. The handlers pass that null on to their
// checks, so it must end in a refusal there.
const sPlayerSkill* Row(std::uint32_t skillIdx)
{
    const cSkillScript* script = SKILLSCRIPT;
    return script ? script->GetPlayerSkill(skillIdx) : nullptr;
}

// The common caster facts for step 0 at his present place, with two more the item moves are
// checked against: whether he rejects requests and whether an automatic trial is on.
SkillRequestCaster Caster(cSkillManager& skills, cPlayer& player, const sPlayerSkill* skill, std::uint32_t skillIdx)
{
    SkillRequestCaster caster =
        SkillCasterFacts(skills, player, player.GetX(), player.GetY(), skill, 0, skillIdx, false);
    caster.requestRejection = player.States().IsRequestRejection();
    caster.trialPending = player.Trial().IsAutoTrial();
    return caster;
}

// A map change asks of the map-change item of the slot (`kind` normal or cash).
SkillItemMoveQueries MapChangeItemQuery(cPlayer& player, const MsgSkillItemMoveRequest& request, std::uint8_t kind)
{
    SkillItemMoveQueries ask;
    const std::uint16_t slot = request.slot;
    const std::uint32_t skillIdx = request.skillIdx;
    // The slot, kind and skill index are captured by value because the query is returned and
    // outlives this function's locals. The player is held by reference and must outlive the query.
    ask.item = [&player, slot, kind, skillIdx](std::uint32_t needItem) {
        return CheckMapChangeItem(player, slot, static_cast<std::int32_t>(needItem), kind, skillIdx);
    };
    return ask;
}

// A paid move asks of the cash item of the slot and of the ground at its point.
SkillItemMoveQueries PaidMoveQueries(cPlayer& player, const MsgSkillItemMoveRequest& request)
{
    SkillItemMoveQueries ask = MapChangeItemQuery(player, request, CASH_ITEM);
    // With no AI manager there is no ground to ask about, and the point counts as walkable.
    ask.walkable = [&player](std::uint16_t map, float x, float y) {
        cAIManager* ai = AIMANAGER;
        return ai == nullptr || ai->IsPossible(map, x, y, player.GetObjectKey());
    };
    return ask;
}

// The accepted use: the attack state, the use registered, the answer, and the others shown the request's target
// at the caster's own place.
void Start(cSkillUses& uses, cPlayer& player, const MsgSkillItemMoveRequest& request, cPlayerSkillObject& use,
           Protocols protocols, const char* ridingFormat)
{
    EnterSkillAttack(player, ridingFormat, request.skillIdx, 0);
    uses.AddPlayerSkillObject(player.GetObjectId(), &use);
    cSkillUseWorld& world = uses.World();
    Answer(world, player, request, protocols.reply, SKILL_REQ_OK, use.GetUniqueIdx());
    // The caster's position fills both the place of use and the aimed point, so the message does
    // not reveal where a paid move leads. His MP is sent as it stands, since nothing was paid.
    const MsgSkillObjectUsed used{{NM_SKILL, protocols.broadcast}, request.skillIdx, 0, use.GetUniqueIdx(),
                                  player.GetObjectKey(), player.GetX(), player.GetY(), request.target,
                                  player.GetX(), player.GetY(), player.GetMP(), player.GetMaxMP()};
    world.SendAround(player, &used, sizeof(used), false);
}

// What one kind of item move names besides its checks: its protocols and its log texts.
struct ItemMoveKind
{
    // Both texts are used after the checks: `setupFailure` is logged as plain text, while
    // `ridingFormat` is a format that must take two integers, the skill index and the step.
    Protocols protocols;
    const char* setupFailure;
    const char* ridingFormat;
};

// The verdict's refusal, or the use set up (`setUp` on the new use with its unique index and the first step's cast
// time), registered, answered and shown.
template <class SetUp>
void Accept(cSkillManager& skills, cPlayer& player, const MsgSkillItemMoveRequest& request, const sPlayerSkill* skill,
            const SkillRequestVerdict& verdict, const ItemMoveKind& kind, const SetUp& setUp)
{
    cSkillUses& uses = skills.Uses();
    // This must come first: the skill may be null, and only an accepted verdict allows reading its
    // first step below.
    if (verdict.code != SKILL_REQ_OK)
    {
        Answer(uses.World(), player, request, kind.protocols.reply, verdict.code, 0);
        return;
    }
    auto* use = new cPlayerSkillObject(uses);
    if (!setUp(*use, uses.GenerateIdx(), SkillStepCastTime(skill->mSteps[0])))
    {
        // The failed use was never registered, so this is the last place that can let go of it.
        // The caster still gets an answer, with the setup code and no unique index.
        use->Release();
        cServerLog::WriteLog("%s", kind.setupFailure);
        Answer(uses.World(), player, request, kind.protocols.reply, SKILL_REQ_SETUP, 0);
        return;
    }
    Start(uses, player, request, *use, kind.protocols, kind.ridingFormat);
}
} // namespace

// Runs in three stages: gather the row and the queries, let CheckMapChangeSkill judge them, and
// leave the rest to Accept. The last position is saved first, so that happens for refused requests
// as well.
void MapChangeSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillItemMoveRequest& request)
{
    constexpr ItemMoveKind kind{{NM_SKILL_MAP_CHANGE_ACK, NM_SKILL_MAP_CHANGE_USED},
                                "cSkillManager::MapChangeSkillRequest new SkillObject",
                                "MapChangeSkillRequest VehicleAttack[%d,%d]"};
    player.Movement().SaveLastPosition();
    const sPlayerSkill* skill = Row(request.skillIdx);
    SkillItemMoveQueries ask = MapChangeItemQuery(player, request, NORMAL_ITEM);
    // Added to the item query so that the check can also ask whether the player may go to the
    // position the skill names.
    ask.mayMoveTo = [&player](std::uint32_t position) { return player.MapChange().IsItemMapChange(position); };
    const SkillRequestVerdict verdict =
        CheckMapChangeSkill(request.skillIdx, skill, Caster(skills, player, skill, request.skillIdx), ask);
    Accept(skills, player, request, skill, verdict, kind,
           [&](cPlayerSkillObject& use, std::uint32_t uniqueIdx, std::uint32_t castTime) {
               // Gets the item the check settled on, not the request's slot, so the use acts with
               // the item that was judged.
               return use.InitPlayerMapchange(*skill, uniqueIdx, player, verdict.item, castTime, skills.Dramas(),
                                              skills.GameClock());
           });
}

void CashMapChangeSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillItemMoveRequest& request)
{
    constexpr ItemMoveKind kind{{NM_SKILL_PAID_MOVE_ACK, NM_SKILL_PAID_MOVE_USED},
                                "cSkillManager::CashMapChangeSkillRequest new SkillObject",
                                "cSkillManager::CashMapChangeSkillRequest VehicleAttack[%d,%d]"};
    player.Movement().SaveLastPosition();
    const sPlayerSkill* skill = Row(request.skillIdx);
    const cWorldServices* game = WorldServices();
    // The chosen point is copied once, and both the check and the use read this copy, so the
    // player is sent to the very point that was checked. Without world services the server counts
    // as a field server.
    const SkillPaidMove move{request.map, request.mapX, request.mapY,
                             game ? game->GetServerType() : static_cast<std::uint32_t>(_E_ST_ID_FIELD_)};
    const SkillRequestVerdict verdict =
        CheckPaidMapChangeSkill(request.skillIdx, skill, Caster(skills, player, skill, request.skillIdx), move,
                                PaidMoveQueries(player, request));
    Accept(skills, player, request, skill, verdict, kind,
           [&](cPlayerSkillObject& use, std::uint32_t uniqueIdx, std::uint32_t castTime) {
               return use.InitPlayerCashMapchange(*skill, uniqueIdx, player, castTime, move.map, move.x, move.y,
                                                  verdict.item, skills.Dramas(), skills.GameClock());
           });
}

void VehicleSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillItemMoveRequest& request)
{
    constexpr ItemMoveKind kind{{NM_SKILL_VEHICLE_ACK, NM_SKILL_VEHICLE_USED},
                                "cSkillManager::VehicleSkillRequest new SkillObject",
                                "VehicleSkillRequest VehicleAttack[%d,%d]"};
    player.Movement().SaveLastPosition();
    const sPlayerSkill* skill = Row(request.skillIdx);
    // Only the item and influence queries are filled, as mounting has no destination to ask about.
    SkillItemMoveQueries ask;
    const std::uint16_t slot = request.slot;
    const std::uint32_t skillIdx = request.skillIdx;
    ask.item = [&player, slot, skillIdx](std::uint32_t needItem) {
        return IsItemUseMapChange(player, slot, static_cast<std::int32_t>(needItem), skillIdx);
    };
    // Tells whether an influence carries the vehicle code. A missing script or an unknown
    // influence answers false, so neither can pass for a vehicle.
    ask.vehicleInfluence = [](std::uint32_t influenceIdx) {
        const cSkillScript* script = SKILLSCRIPT;
        const sInfluenceInfo* influence = script ? script->GetInfluenceInfo(influenceIdx) : nullptr;
        return influence != nullptr && InfluenceHasCode(*influence, VEHICLE_INFLUENCE_CODE);
    };
    const SkillRequestVerdict verdict =
        CheckVehicleSkill(request.skillIdx, skill, Caster(skills, player, skill, request.skillIdx), ask);
    Accept(skills, player, request, skill, verdict, kind,
           [&](cPlayerSkillObject& use, std::uint32_t uniqueIdx, std::uint32_t castTime) {
               // Dereferencing the skill is sound here because Accept calls this only after an
               // accepted verdict. The item goes along because the use acts with it later, when it
               // applies.
               return use.InitPlayerVehicle(*skill, uniqueIdx, player, verdict.item, castTime, skills.Dramas(),
                                            skills.GameClock());
           });
}
