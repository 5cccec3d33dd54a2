// A player's non-stop skill: checked, paid and its cool time started, then its influence laid at once on the
// caster, the objects of an area around him or his target, or his party group, up to the most targets. The caster
// hears of each object, each affected player of himself, and the others in sight that the skill was used.
#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/PlayerSkillRequests.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestFacts.h"
#include "GameSrv/skill/SkillTargetSearch.h"
#include "GameSrv/skill/SkillUseCosts.h"
#include "GameSrv/social/Party.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/world/GridManager.h"

namespace
{
constexpr std::uint32_t COND_EXTRA_TARGETS = 19;

// The objects affected so far, with whether each refused the influence, and who else hears of the use.
class cNonStop
{
public:
    cNonStop(cSkillManager& skills, cPlayer& caster, const sPlayerSkill& skill, const sSkillStep& step)
        : mSkills(skills), mWorld(skills.Uses().World()), mCaster(caster), mSkill(skill), mStep(step),
          mMost(SkillMaxTargets(SkillStepMaxTarget(step),
                                static_cast<std::int32_t>(caster.GetConditionState(COND_EXTRA_TARGETS))))
    {
        mWorld.PlayersAround(caster, mRecipients);
    }

    bool Full() const { return mEntries.size() >= mMost; }

    void Affect(cBaseObject& object)
    {
        const bool added = mSkills.Influences().AddInfluence(mCaster.GetObjectKey(), object.GetObjectKey(),
                                                             mStep.mInfluenceIdx, mSkill.mSkillIdx, 1);
        mEntries.push_back({object.GetObjectKey(), static_cast<std::uint8_t>(added ? 0 : 1)});
    }

    // The players (hostile: those who may attack the caster) and, when hostile, the monsters in the area.
    void AffectArea(cBaseObject& centre, bool hostile)
    {
        // A rectangle is centred on the centre.
        SkillArea area;
        area.x = centre.GetX();
        area.y = centre.GetY();
        area.z = centre.GetHeight();
        area.centreRadius = centre.GetObjectRadius();
        area.facing = mCaster.GetDirection();
        area.range = SkillStepAreaRange(mStep);
        area.length = SkillStepAreaLength(mStep);
        const auto inArea = [&area](cBaseObject& object) {
            return InSkillArea(area, object.GetX(), object.GetY(), object.GetHeight(), object.GetObjectRadius());
        };
        std::vector<std::uint32_t> ids;
        mWorld.PlayersAround(centre, ids);
        for (const std::uint32_t id : ids)
        {
            if (Full())
                return;
            auto* player = dynamic_cast<cPlayer*>(mWorld.Find({eOBJECTTYPE_PLAYER, id}));
            if (!player || player->GetStateDie())
                continue;
            mRecipients.push_back(id);
            if ((!hostile || player->CanAttackPlayer(mCaster.GetObjectId())) && inArea(*player))
                Affect(*player);
        }
        if (!hostile || Full())
            return;
        ids.clear();
        if (const cGridManager* grid = GRIDMANAGER)
            grid->GetAroundMonsterList(&centre, ids);
        for (const std::uint32_t id : ids)
        {
            if (Full())
                return;
            cBaseObject* monster = mWorld.Find({eOBJECTTYPE_MONSTER, id});
            if (monster && !monster->GetStateDie() && inArea(*monster))
                Affect(*monster);
        }
    }

    // The other members of the caster's group within reach of him; no party affects nobody.
    void AffectParty()
    {
        const cPartyManager* parties = PARTYMANAGER;
        const cParty* party = parties ? parties->FindParty(mCaster.GetPartyIdx()) : nullptr;
        const int group = party ? party->GetGroupIndex(mCaster.GetObjectId()) : -1;
        if (group < 0)
            return;
        for (std::uint32_t slot = 0; slot < MAX_PARTYUSER && !Full(); ++slot)
        {
            const std::uint32_t id = party->GetSlot(static_cast<std::uint32_t>(group) * MAX_PARTYUSER + slot);
            cBaseObject* member = id != 0 && id != mCaster.GetObjectId()
                                      ? mWorld.Find({eOBJECTTYPE_PLAYER, id})
                                      : nullptr;
            if (!member)
                continue;
            const float reach = GetContactDistance(&mCaster, member, SkillStepAreaRange(mStep));
            const float dx = member->GetX() - mCaster.GetX();
            const float dy = member->GetY() - mCaster.GetY();
            if (dx * dx + dy * dy > reach * reach)
                continue;
            Affect(*member);
            mWorld.PlayersAround(mCaster, mRecipients);
        }
    }

    // Each affected player but the caster hears of himself, the others left hear that it was used, the caster
    // last gets the list.
    void Tell(const MsgSkillObjectRequest& request)
    {
        std::ranges::sort(mRecipients);
        mRecipients.erase(std::unique(mRecipients.begin(), mRecipients.end()), mRecipients.end());
        const std::uint32_t casterId = mCaster.GetObjectId();
        const auto forget = [this](std::uint32_t id) { std::erase(mRecipients, id); };
        forget(casterId);
        for (const SkillNonStopEntry& entry : mEntries)
        {
            const ObjectKey key = entry.key;
            if (!IsPlayerType(key.type) || !mWorld.Find(key))
                continue;
            forget(key.id);
            if (key.id == casterId)
                continue;
            const MsgSkillNonStopNotice notice{{NM_SKILL, NM_SKILL_NONSTOP_NOTICE}, request.skillIdx, 0,
                                               mCaster.GetObjectKey(), mCaster.GetMP(), mCaster.GetMaxMP(), key,
                                               entry.refused};
            mWorld.SendToPlayer(key.id, &notice, sizeof(notice));
        }
        const MsgSkillNonStopUsed used{{NM_SKILL, NM_SKILL_NONSTOP_USED}, request.skillIdx, 0,
                                       mCaster.GetObjectKey(), mCaster.GetMP(), mCaster.GetMaxMP()};
        for (const std::uint32_t id : mRecipients)
            mWorld.SendToPlayer(id, &used, sizeof(used));

        const MsgSkillNonStopReply head{{NM_SKILL, NM_SKILL_NONSTOP_ACK}, SKILL_REQ_OK, request.skillIdx,
                                        request.clientTag, mCaster.GetMP(), mCaster.GetMaxMP(),
                                        static_cast<std::uint8_t>(mEntries.size())};
        std::vector<std::uint8_t> bytes(sizeof(head) + mEntries.size() * sizeof(SkillNonStopEntry));
        std::memcpy(bytes.data(), &head, sizeof(head));
        if (!mEntries.empty())
            std::memcpy(bytes.data() + sizeof(head), mEntries.data(), mEntries.size() * sizeof(SkillNonStopEntry));
        mWorld.SendToPlayer(casterId, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }

private:
    cSkillManager& mSkills;
    cSkillUseWorld& mWorld;
    cPlayer& mCaster;
    const sPlayerSkill& mSkill;
    const sSkillStep& mStep;
    const std::uint32_t mMost;
    std::vector<SkillNonStopEntry> mEntries;
    std::vector<std::uint32_t> mRecipients;
};

void Refuse(cSkillUseWorld& world, cPlayer& player, const MsgSkillObjectRequest& request, std::uint32_t code)
{
    MsgSkillNonStopRefusal refusal{};
    refusal.head = {NM_SKILL, NM_SKILL_NONSTOP_ACK};
    refusal.result = code;
    refusal.skillIdx = request.skillIdx;
    refusal.clientTag = request.clientTag;
    world.SendToPlayer(player.GetObjectId(), &refusal, sizeof(refusal));
}
} // namespace

void PlayerNonStopSkillRequest(cSkillManager& skills, cPlayer& player, const MsgSkillObjectRequest& request)
{
    cSkillUseWorld& world = skills.Uses().World();
    const cSkillScript* script = SKILLSCRIPT;
    const sPlayerSkill* skill = script ? script->GetPlayerSkill(request.skillIdx) : nullptr;
    cBaseObject* target = world.Find(SkillRequestKey(request.target));
    const SkillRequestCaster caster =
        SkillCasterFacts(skills, player, request.x, request.y, skill, request.step, request.skillIdx, false);
    const SkillRequestVerdict verdict =
        CheckNonStop(request.skillIdx, skill, request.step, caster, SkillTargetFacts(player, target, skill));
    ApplySkillVerdictChanges(player, verdict, target);
    cBaseObject& centre = verdict.onCaster || !target ? static_cast<cBaseObject&>(player) : *target;
    if (verdict.code != SKILL_REQ_OK)
    {
        if (verdict.code == SKILL_REQ_POSITION)
            player.Movement().SaveLastPosition();
        if (verdict.code == SKILL_REQ_POSITION || verdict.code == SKILL_REQ_REACH)
            SendSkillWhere(world, player, &centre);
        Refuse(world, player, request, verdict.code);
        return;
    }

    const sSkillStep& step = skill->mSteps[request.step];
    PaySkillUse(player, *skill, step, false);
    skills.UpdateSkillCoolTime(player.GetObjectKey(), request.skillIdx, caster.learnedStep, 1.0f);

    cNonStop use(skills, player, *skill, step);
    const std::uint32_t apply = SkillApplyValueType(*skill);
    if (SkillBoundType(*skill) == 0 || SkillAppliesToCaster(apply))
        use.Affect(player);
    else if (apply == 3)
        use.AffectArea(centre, false);
    else if (apply == 2 || apply == 1003 || apply == 1004)
        use.AffectArea(centre, true);
    else if (apply == 4 || apply == 1005 || apply == 1006)
        use.AffectParty();
    use.Tell(request);
}
