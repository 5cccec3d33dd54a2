/*
 * Lays one influence at once on the caster, an area or a party group, and then tells everyone
 * concerned. The constructor gathers the players around the caster, and Affect adds an entry for
 * each object tried. Tell turns both lists into messages and so has to be called once, after all
 * the affecting. An object tried but refused keeps its entry, marked as refused.
 */
#include "GameSrv/skill/NonStopUse.h"

#include <algorithm>
#include <cstring>

#include "GameSrv/player/Player.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestChecks.h"
#include "GameSrv/skill/SkillTargetSearch.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"

// The first recipients are those around the caster now; duplicates added later do no harm, as Tell
// removes them.
cNonStopUse::cNonStopUse(cSkillManager& skills, cPlayer& caster, std::uint32_t influenceIdx, std::uint32_t value,
                         std::uint32_t most)
    : mSkills(skills), mWorld(skills.Uses().World()), mCaster(caster), mInfluenceIdx(influenceIdx), mValue(value),
      mMost(most)
{
    mWorld.PlayersAround(caster, mRecipients);
}

// Adds an entry whether or not the influence took hold: 0 means it was added, 1 that it was
// refused.
void cNonStopUse::Affect(cBaseObject& object)
{
    const bool added =
        mSkills.Influences().AddInfluence(mCaster.GetObjectKey(), object.GetObjectKey(), mInfluenceIdx, mValue, 1);
    mEntries.push_back({object.GetObjectKey(), static_cast<std::uint8_t>(added ? 0 : 1)});
}

// Players come first and monsters second, so when the maximum is small the players use it up
// before any monster is tried.
void cNonStopUse::AffectArea(cBaseObject& centre, bool hostile, float range, float length)
{
    SkillArea area;
    area.x = centre.GetX();
    area.y = centre.GetY();
    area.z = centre.GetHeight();
    area.centreRadius = centre.GetObjectRadius();
    // The facing is the caster's even when the area is centred on another object.
    area.facing = mCaster.GetDirection();
    area.range = range;
    area.length = length;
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
        // A living player near the centre is told of the use even if he is outside the area or not
        // a valid target.
        mRecipients.push_back(id);
        if ((!hostile || player->Attack().CanAttackPlayer(mCaster.GetObjectId())) && inArea(*player))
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

// Affects the caster's own group only, and not the caster, whose id is passed over.
void cNonStopUse::AffectParty(float range)
{
    const cPartyPort* parties = PARTYPORT;
    const cParty* party = parties ? parties->FindParty(mCaster.GetPartyIdx()) : nullptr;
    const int group = party ? party->GetGroupIndex(mCaster.GetObjectId()) : -1;
    if (group < 0)
        return;
    for (std::uint32_t slot = 0; slot < MAX_PARTYUSER && !Full(); ++slot)
    {
        // Groups lie one after another in the party's slots: group 1, slot 3 is MAX_PARTYUSER + 3.
        // An id of 0 is an empty slot.
        const std::uint32_t id = party->GetSlot(static_cast<std::uint32_t>(group) * MAX_PARTYUSER + slot);
        cBaseObject* member =
            id != 0 && id != mCaster.GetObjectId() ? mWorld.Find({eOBJECTTYPE_PLAYER, id}) : nullptr;
        if (!member)
            continue;
        const float reach = GetContactDistance(&mCaster, member, range);
        const float dx = member->GetX() - mCaster.GetX();
        const float dy = member->GetY() - mCaster.GetY();
        // Comparing squares avoids a root: offsets of 3 and 4 give 25, which a reach of 5 still
        // covers.
        if (dx * dx + dy * dy > reach * reach)
            continue;
        Affect(*member);
        mWorld.PlayersAround(mCaster, mRecipients);
    }
}

// Each player gets one kind of message: the caster the reply with all entries, an affected player
// a notice of his own entry, the remaining recipients the short one.
void cNonStopUse::Tell(Protocols protocols, std::uint32_t clientTag)
{
    // Sorting must come first, as std::unique drops only neighbouring equals: 7, 3, 7 becomes 3,
    // 7, 7 and then 3, 7.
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
        // The caster may be among his own targets; he gets no notice, since the reply lists his
        // entry.
        if (key.id == casterId)
            continue;
        const MsgSkillNonStopNotice notice{{NM_SKILL, protocols.notice}, mValue, 0, mCaster.GetObjectKey(),
                                           mCaster.GetMP(), mCaster.GetMaxMP(), key, entry.refused};
        mWorld.SendToPlayer(key.id, &notice, sizeof(notice));
    }
    const MsgSkillNonStopUsed used{{NM_SKILL, protocols.used}, mValue, 0, mCaster.GetObjectKey(), mCaster.GetMP(),
                                   mCaster.GetMaxMP()};
    for (const std::uint32_t id : mRecipients)
        mWorld.SendToPlayer(id, &used, sizeof(used));

    const MsgSkillNonStopReply head{{NM_SKILL, protocols.ack}, SKILL_REQ_OK, mValue, clientTag,
                                    mCaster.GetMP(), mCaster.GetMaxMP(), static_cast<std::uint8_t>(mEntries.size())};
    std::vector<std::uint8_t> bytes(sizeof(head) + mEntries.size() * sizeof(SkillNonStopEntry));
    std::memcpy(bytes.data(), &head, sizeof(head));
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!mEntries.empty())
        std::memcpy(bytes.data() + sizeof(head), mEntries.data(), mEntries.size() * sizeof(SkillNonStopEntry));
    mWorld.SendToPlayer(casterId, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// The message is zeroed first, so the fields not set here go out as zero.
void RefuseNonStop(cSkillUseWorld& world, cPlayer& player, std::uint8_t ack, std::uint32_t value,
                   std::uint32_t clientTag, std::uint32_t code)
{
    MsgSkillNonStopRefusal refusal{};
    refusal.head = {NM_SKILL, ack};
    refusal.result = code;
    refusal.skillIdx = value;
    refusal.clientTag = clientTag;
    world.SendToPlayer(player.GetObjectId(), &refusal, sizeof(refusal));
}
