/*
 * Sets up a totem from its trap record, then lets each Update either queue it for removal or run a
 * pulse when one is due. A pulse goes to PlayerAction, MonsterAction or TeamAction according to
 * side and owner type, and these pick candidates and pass them through the area test to the
 * skills' influence call. The sets of affected ids keep aura carriers from being served again
 * until RemoveAffected releases them. One of the two init methods must succeed before Update can
 * pulse, since without a trap record the totem is only queued for removal.
 */
#include "GameSrv/world/Totem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/TrapSkillScript.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// A pulse never comes sooner than this after the one before.
constexpr std::uint32_t ACTION_DELAY_LEAST_MS = 100;
// An influence duration with all bits set marks an influence without end, which makes the totem an
// aura.
constexpr std::uint32_t AURA_DURATION = 0xFFFFFFFFu;
} // namespace

// Both lookups must succeed before any member is written, so a failed call on a new totem leaves
// mTrap null.
bool cTotem::TakeTrap(std::uint32_t trapId, const char* caller)
{
    const TrapSkillRecord* trap = mWorld.Trap(trapId);
    if (trap == nullptr)
        return false;
    const std::optional<std::uint32_t> duration = mWorld.InfluenceDuration(trap->mInfluenceId);
    if (!duration)
    {
        cServerLog::WriteLog("%s mpInfScript[%d] != NULL", caller, trap->mInfluenceId);
        return false;
    }
    mTrap = trap;
    mAura = *duration == AURA_DURATION;
    return true;
}

// The walkable test comes last and needs the map and id set above it, so a false answer can leave
// the fields already filled in; the result decides whether the totem may be used.
bool cTotem::TotemInit(const ObjectKey& owner, std::uint32_t id, std::uint32_t trapId, std::uint32_t ownerParty,
                       float x, float y, std::uint32_t targetKind, std::uint32_t, std::uint32_t influenceValue,
                       float direction, std::uint8_t targetLimit)
{
    if (!TakeTrap(trapId, "cTotem::TotemInit"))
        return false;
    const cBaseObject* placer = mWorld.Find(owner);
    if (placer == nullptr)
        return false;
    SetMapIndex(placer->GetMapIndex());
    SetObjectId(id);
    SetPosition(x, y);
    mOwnerKey = owner;
    mOwnerParty = ownerParty;
    mTargetKind = targetKind;
    mDirection = direction;
    mSide = SIDE_OWNER;
    mInfluenceValue = influenceValue;
    const std::uint32_t clock = mWorld.Clock();
    // The first pulse waits a full action delay. With clock 5000, delay 1000 and lifetime 3000,
    // action times are 6000 and 7000; the one at 8000 never pulses, because the totem ends at 8000
    // and Update checks the end first.
    mNextActionTime = clock + mTrap->mActionDelay;
    mEndTime = clock + mTrap->mLifetime;
    // 255 is the highest value the 8-bit target count can hold, so Full stops a pulse before the
    // count could wrap.
    mTargetLimit = targetLimit == 0 ? 255 : targetLimit;
    return mWorld.IsWalkable(GetMapIndex(), x, y, GetObjectKey());
}

bool cTotem::PvPTotemInit(std::uint32_t team, std::uint32_t id, std::uint32_t trapId, std::uint16_t map, float x,
                          float y, std::uint32_t mode, std::uint32_t)
{
    if (!TakeTrap(trapId, "cTotem::PvPTotemInit"))
        return false;
    SetMapIndex(map);
    SetObjectId(id);
    SetPosition(x, y);
    // Read after SetObjectId, so that the key carries this totem's own id.
    mOwnerKey = GetObjectKey();
    mOwnerParty = 0;
    mTargetKind = mode;
    mDirection = 0.0f;
    mSide = static_cast<std::int32_t>(team);
    mInfluenceValue = 0;
    const std::uint32_t clock = mWorld.Clock();
    mNextActionTime = clock + mTrap->mActionDelay;
    // Without a match the fight length counts as 0, so the end equals the current clock and Ended
    // answers true at once.
    mEndTime = clock + mWorld.PvPFightMs(map).value_or(0);
    mTargetLimit = 255;
    return true;
}

bool cTotem::Ended(std::uint32_t clock)
{
    if (mEndTime <= clock)
        return true;
    // A match's totem owns itself: only its end time ends it.
    if (!mTrap->mOwnerBound || mSide != SIDE_OWNER)
        return false;
    cBaseObject* owner = mWorld.Find(mOwnerKey);
    if (owner == nullptr || owner->GetStateDie())
        return true;
    // A leash of 0 sets no limit on the owner's distance.
    if (mTrap->mLeashRange == 0)
        return false;
    const float dx = owner->GetX() - GetX();
    const float dy = owner->GetY() - GetY();
    const float leash = mTrap->mLeashRange;
    // Squares are compared to spare the root, and height is left out. With a leash of 10, an owner
    // 6 and 8 away gives 100 > 100, which is false, so the totem stays.
    return dx * dx + dy * dy > leash * leash;
}

void cTotem::Update(std::uint32_t, std::uint32_t clock)
{
    if (mTrap == nullptr || Ended(clock))
    {
        // Removal is only queued, so the object still exists while this frame step runs.
        mWorld.QueueRemove(GetObjectId());
        return;
    }
    if (mNextActionTime >= clock)
        return;
    // The delay is added to the planned time, not to the clock, so pulses keep their rhythm and a
    // late totem catches up by one pulse per update. A delay of 50 still moves 6000 to 6100; a
    // delay of 0 without the floor would pulse at every update.
    mNextActionTime += std::max(mTrap->mActionDelay, ACTION_DELAY_LEAST_MS);
    // The target limit holds per pulse, so the count starts again here.
    mTargetCount = 0;
    if (mSide != SIDE_OWNER)
        return TeamAction();
    // A totem not bound to its owner can outlive him; it then stands until its end time but gives
    // nothing.
    cBaseObject* owner = mWorld.Find(mOwnerKey);
    if (owner == nullptr)
        return;
    if (IsPlayerType(mOwnerKey.type))
        PlayerAction(*owner);
    else if (mOwnerKey.type == eOBJECTTYPE_MONSTER)
        MonsterAction(*owner);
}

bool cTotem::IsInArea(cBaseObject& target)
{
    if (mTrap == nullptr)
        return false;
    const float dx = target.GetX() - GetX();
    const float dy = target.GetY() - GetY();
    // Width 0 selects the round area, where height counts too; the rectangle below ignores height.
    if (mTrap->mAreaWidth == 0)
    {
        if (mTrap->mAreaLength == 0)
            return true;
        const float dz = target.GetHeight() - GetHeight();
        const float length = mTrap->mAreaLength;
        return dx * dx + dy * dy + dz * dz <= length * length;
    }
    // The offset is turned into the totem's own axes. At direction 0, along is dy and across is
    // dx, so width 4 and length 10 accept up to 2 in y and 5 in x on either side.
    const float along = dx * std::sin(mDirection) + dy * std::cos(mDirection);
    const float across = dx * std::cos(mDirection) - dy * std::sin(mDirection);
    return 2.0f * std::fabs(along) <= mTrap->mAreaWidth && 2.0f * std::fabs(across) <= mTrap->mAreaLength;
}

bool cTotem::CopyAuraInfluence(cBaseObject& target, InfluenceApplyEntry* entry)
{
    if (mTrap == nullptr)
        return false;
    // An aura needs a length even though IsInArea reads 0 as everywhere.
    if (mTrap->mAreaLength == 0)
    {
        cServerLog::WriteLog("cSkillManager::CopyAuraInfluence auraRange == 0.0f");
        return false;
    }
    if (!IsInArea(target))
        return false;
    // Only a player's totem hands its value on with an aura; a monster's or a match's totem gives
    // 0.
    const std::uint32_t value = IsPlayerType(mOwnerKey.type) ? mInfluenceValue : 0;
    if (!mWorld.AddTotemInfluence(mOwnerKey, target.GetObjectKey(), mTrap->mInfluenceId, value, GetObjectId(),
                                  mTrap->mLifetime, entry))
        return false;
    if (IsPlayerType(target.GetObjectType()))
        mAffectedPlayers.insert(target.GetObjectId());
    else
    {
        // The monster takes the aura as an attack of the owner.
        if (mOwnerKey.type != eOBJECTTYPE_MONSTER)
            target.AddTakeDamage(mOwnerKey, 0, 0, eTAKEDAMAGE_HIT);
        // Recorded only after the influence was accepted, so a refused target is tried again at
        // the next pulse.
        mAffectedMonsters.insert(target.GetObjectId());
    }
    return true;
}

// Once erased, the carrier can take the aura again at a later pulse if he is still in reach.
void cTotem::RemoveAffected(std::uint8_t type, std::uint32_t id)
{
    if (IsPlayerType(type))
        mAffectedPlayers.erase(id);
    else if (type == eOBJECTTYPE_MONSTER)
        mAffectedMonsters.erase(id);
}

bool cTotem::IsAffected(const cBaseObject& object) const
{
    const std::uint32_t id = object.GetObjectId();
    if (IsPlayerType(object.GetObjectType()))
        return mAffectedPlayers.contains(id);
    return object.GetObjectType() == eOBJECTTYPE_MONSTER && mAffectedMonsters.contains(id);
}

bool cTotem::Apply(cBaseObject& target, cBaseObject& owner, InfluenceApplyEntry* entry)
{
    if (mAura)
        return CopyAuraInfluence(target, entry);
    if (!IsInArea(target))
        return false;
    // A monster's totem hands its value on to the monster alone.
    const std::uint32_t value = IsPlayerType(mOwnerKey.type) || &target == &owner ? mInfluenceValue : 0;
    // Totem id 0 ties the influence to no totem, and the target is not recorded as affected, which
    // is why it is given anew at each pulse. A target in the area counts whatever the call
    // answers.
    mWorld.AddTotemInfluence(mOwnerKey, target.GetObjectKey(), mTrap->mInfluenceId, value, 0, mTrap->mLifetime,
                             entry);
    return true;
}

// The answer means "go on", not "applied": a target outside the area returns true and leaves the
// count alone, while with a limit of 3 the third success returns false and the callers stop.
bool cTotem::Offer(cBaseObject& target, cBaseObject& owner, InfluenceApplyEntry* entry)
{
    if (Full())
        return false;
    if (Apply(target, owner, entry))
        ++mTargetCount;
    return !Full();
}

void cTotem::PlayerAction(cBaseObject& owner)
{
    // The owner is left out because the step below already serves him for the kinds that include
    // him.
    const auto eligible = [&](cBaseObject& object) {
        return &object != &owner && !object.GetStateDie() && !IsAffected(object);
    };
    if ((mTargetKind == TARGET_OWNER || mTargetKind == TARGET_FRIENDS || mTargetKind == TARGET_PARTY) &&
        !IsAffected(owner) && !Offer(owner, owner))
        return;
    switch (mTargetKind)
    {
    case TARGET_HOSTILE:
        // Monsters come first, so with a low limit they can use up the pulse before any player is
        // reached.
        for (cBaseObject* monster : mWorld.MonstersAround(*this))
            if (eligible(*monster) && !Offer(*monster, owner))
                return;
        for (cBaseObject* player : mWorld.PlayersAround(*this, true))
            if (eligible(*player) && mWorld.IsEnemy(owner, *player) && !Offer(*player, owner))
                return;
        break;
    case TARGET_FRIENDS:
        for (cBaseObject* player : mWorld.PlayersAround(*this, true))
            if (eligible(*player) && !mWorld.IsEnemy(owner, *player) && !Offer(*player, owner))
                return;
        break;
    case TARGET_PARTY:
    {
        const float length = mTrap->mAreaLength;
        for (cBaseObject* member : mWorld.PartyMembers(mOwnerParty, owner))
        {
            const float dx = member->GetX() - GetX();
            const float dy = member->GetY() - GetY();
            // Party members do not come from the sight window, so a flat circle of the trap's
            // length narrows them first; Offer still applies the area test, so a rectangle must
            // contain them as well.
            if (eligible(*member) && dx * dx + dy * dy <= length * length && !Offer(*member, owner))
                return;
        }
        break;
    }
    default:
        // Dead allies (kind 5) are not reached yet: which players the kind is meant for is not fixed.
        break;
    }
}

void cTotem::MonsterAction(cBaseObject& owner)
{
    if ((mTargetKind == TARGET_OWNER || mTargetKind == TARGET_FRIENDS || mTargetKind == TARGET_PARTY) &&
        !IsAffected(owner) && !Offer(owner, owner))
        return;
    if (mTargetKind == TARGET_FRIENDS)
    {
        for (cBaseObject* monster : mWorld.MonstersAround(*this))
            if (monster != &owner && !monster->GetStateDie() && !IsAffected(*monster) && !Offer(*monster, owner))
                return;
        return;
    }
    if (mTargetKind != TARGET_HOSTILE)
        return;
    // One message tells those around of every influence the pulse gave the players.
    std::vector<InfluenceApplyEntry> entries;
    // Hidden players are left out here, unlike in the pulses of player and match totems.
    for (cBaseObject* player : mWorld.PlayersAround(*this, false))
    {
        if (Full())
            break;
        if (player->GetStateDie() || IsAffected(*player))
            continue;
        InfluenceApplyEntry entry{};
        if (!Apply(*player, owner, &entry))
            continue;
        ++mTargetCount;
        // A uniqueIdx of 0 means the entry was not filled, so there is nothing to announce, though
        // the target has counted.
        if (entry.uniqueIdx != 0)
            entries.push_back(entry);
    }
    if (!entries.empty() && !SendApplied(entries))
        cServerLog::WriteLog("cTotem::MonsterSelectTarget pInfMsg->mTargetCnt(%d) > 50, pInfMsg->GetMsgLength(%d) > "
                             "14000",
                             static_cast<int>(entries.size()), static_cast<int>(AppliedLength(entries.size())));
}

void cTotem::TeamAction()
{
    if (mTargetKind != PVP_OTHER_TEAM && mTargetKind != PVP_OWN_TEAM)
        return;
    // Side 0 with own team gives 0 and with other team 1; side 1 with own team gives 1 and with
    // other team 0. A player without a team answers 2 and so never matches.
    const std::uint32_t targeted = (mSide == 0) == (mTargetKind == PVP_OWN_TEAM) ? 0 : 1;
    if (!mWorld.PvPFightMs(GetMapIndex()))
        return;
    std::vector<InfluenceApplyEntry> entries;
    for (cBaseObject* player : mWorld.PlayersAround(*this, true))
    {
        if (Full())
            break;
        if (player->GetStateDie() || IsAffected(*player) || mWorld.PvPTeam(*player) != targeted)
            continue;
        InfluenceApplyEntry entry{};
        // Called directly rather than through Apply, so each player reached is recorded as
        // affected whatever the influence's duration.
        if (!CopyAuraInfluence(*player, &entry))
            continue;
        ++mTargetCount;
        if (entry.uniqueIdx != 0)
            entries.push_back(entry);
    }
    if (!entries.empty() && !SendApplied(entries))
        cServerLog::WriteLog("cTotem::PvPAddInf[%d,%d] pInfMsg->mTargetCnt(%d) > 50, pInfMsg->GetMsgLength(%d) > 14000",
                             mSide, static_cast<int>(mTargetKind), static_cast<int>(entries.size()),
                             static_cast<int>(AppliedLength(entries.size())));
}

std::uint32_t cTotem::AppliedLength(std::size_t entries)
{
    // Two entries make 4 + 2 x 36 = 76 bytes.
    return static_cast<std::uint32_t>(sizeof(MsgInfluenceApplyListHead) + entries * sizeof(InfluenceApplyEntry));
}

bool cTotem::SendApplied(const std::vector<InfluenceApplyEntry>& entries)
{
    if (entries.size() > MESSAGE_ENTRIES_MOST)
        return false;
    std::vector<std::uint8_t> message(AppliedLength(entries.size()));
    const MsgInfluenceApplyListHead head{{NM_SKILL, NM_SKILL_INFLUENCE_ADD_LIST},
                                        static_cast<std::uint16_t>(entries.size())};
    // The head and then the entries are copied as raw bytes without a gap, so their layout is the
    // message format.
    std::memcpy(message.data(), &head, sizeof head);
    std::memcpy(message.data() + sizeof head, entries.data(), entries.size() * sizeof(InfluenceApplyEntry));
    mWorld.SendAround(*this, message.data(), static_cast<std::uint32_t>(message.size()));
    return true;
}

void cTotem::BuildAppear(std::uint8_t protocol, MsgTotemAppear& out) const
{
    // A totem without a trap record reports trap id 0.
    out = {{NM_TOTEM, protocol}, GetObjectId(), GetX(), GetY(), mDirection, mTrap != nullptr ? mTrap->mId : 0};
}

void cTotem::SendAppearTo(const cBaseObject& viewer, bool)
{
    MsgTotemAppear message;
    BuildAppear(NM_TOTEM_APPEAR, message);
    SendToPlayer(viewer, &message, sizeof message);
}

void cTotem::SendDisappearTo(const cBaseObject& viewer)
{
    SendObjectOut(*this, NM_TOTEM, NM_TOTEM_REMOVE, viewer);
}
