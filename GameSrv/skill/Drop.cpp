/*
 * Settles what a monster's death yields and keeps the counters that report it. Drop takes a kill
 * through fixed stages: notice, money and experience, item rolls into mDropItemCntMap, choice of
 * receiver, placing on the ground. That map and mHeldBack are scratch members cleared around each
 * kill, so kills must be handled one after another on the game thread. Init has to load the drop
 * tables first, and after Release a call to Drop does nothing more. QuestDrop is a separate pass
 * that goes through each player's quest duties instead of a ground item.
 */
#include "GameSrv/skill/Drop.h"

#include <algorithm>
#include <cstdlib>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/data/AutoMessageScript.h"
#include "GameSrv/data/DropScript.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/QuestDuties.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/protocol/KillNoticeProtocol.h"
#include "GameSrv/skill/DropShares.h"
#include "GameSrv/skill/DropWorld.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/Item.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"
#include "common/GameThreadCheck.h"


namespace
{
// Item distribution rules of a party.
constexpr std::uint32_t RULE_ROUND_ROBIN = 1;
constexpr std::uint32_t RULE_RANDOM = 2;
constexpr std::uint32_t RULE_TOP_DAMAGE = 3;
// Rules 5 and 6 both name the leader and give the long party right. A rule value without a
// constant here leaves the ground item without a receiver.
constexpr std::uint32_t RULE_LEADER = 5;
constexpr std::uint32_t RULE_LEADER_LONG = 6;

// Handed to the party as a callback through which it asks where a member stands; a player who is
// not found gives no place.
std::optional<PartyPlace> LocatePlayer(std::uint32_t id)
{
    cPlayer* player = FindDropPlayer(id);
    if (!player)
        return std::nullopt;
    return PartyPlace{player->GetMapIndex(), player->GetX(), player->GetY()};
}
// The killed monster and its kind's record; null, logged with the caller's texts, when either is missing.
cMonster* FindKilledMonster(std::uint32_t monsterId, const char* noMonster, const char* noScript,
                            const cMonsterScript*& script)
{
    cObjectManager* objects = OBJECTMANAGER;
    cMonster* monster = objects ? objects->GetMonster(monsterId) : nullptr;
    if (!monster)
    {
        cServerLog::WriteLog(noMonster, monsterId);
        return nullptr;
    }
    // The record is found by the kind's index, not by the object id, so the two log texts print
    // different numbers.
    const auto monsterIdx = static_cast<std::uint32_t>(monster->GetClassIdx());
    script = MONSTERTABLE ? MONSTERTABLE->GetMonsterScript(monsterIdx) : nullptr;
    if (!script)
    {
        cServerLog::WriteLog(noScript, monsterIdx);
        return nullptr;
    }
    return monster;
}
} // namespace

cDrop::cDrop() = default;
cDrop::~cDrop() = default;

bool cDrop::Init()
{
    mDropScript = std::make_unique<DropScript>();
    if (!mDropScript->LoadDropScripts(false))
    {
        cServerLog::WriteLog("cDrop::Init() - DropScript::LoadDropScripts failed: %s",
                               mDropScript->GetLoadError().c_str());
        return false;
    }
    // Counters are created for the kinds in the monster table at this moment, so that table must
    // be loaded first.
    if (const cMonsterTable* monsters = MONSTERTABLE)
        for (const auto& [index, script] : monsters->GetMonsterScriptMap())
            mCounters.Create(index);
    cRandomTable* random = RANDOMTABLE;
    // Each item group gets its own starting place in the million table, so that the groups do not
    // walk it in step; without a table they start at 0.
    for (const auto& [group, list] : mDropScript->GetMonsterItemLists())
        mGroupCursors.emplace(group, random ? random->MillionIndex() : 0);
    mHundredCursor = random ? random->HundredIndex() : 0;
    return true;
}

void cDrop::Release()
{
    // The last report is sent even when it is empty, unlike the periodic one.
    const std::vector<LogDropItemEntry> entries = mCounters.FinalReport();
    if (cWorldServices* game = WorldServices())
        game->LogWriter().LogDropItemEvent(entries.data(), static_cast<std::uint32_t>(entries.size()));
    if (mDropScript)
        mDropScript->Release();
    // From here on Drop returns before counting a kill and DropExpIncrease gives 0.
    mDropScript.reset();
}

void cDrop::ProcessDrop(std::uint32_t, std::uint32_t accumTime)
{
    AssertGameThread();
    const std::vector<LogDropItemEntry> entries = mCounters.ReportPass(accumTime);
    if (entries.empty())
        return;
    if (cWorldServices* game = WorldServices())
        game->LogWriter().LogDropItemEvent(entries.data(), static_cast<std::uint32_t>(entries.size()));
}

std::uint32_t cDrop::ServerKind() const
{
    const cWorldServices* game = WorldServices();
    // Without the world services the server counts as a field server.
    return game ? game->GetServerType() : SERVER_KIND_FIELD;
}

bool cDrop::IsInDropRange(cBaseObject* a, cBaseObject* b)
{
    if (!a || !b || a->GetMapIndex() != b->GetMapIndex())
        return false;
    const float dx = a->GetX() - b->GetX();
    const float dy = a->GetY() - b->GetY();
    // Comparing squares spares the root, and the border counts as inside: 2400 and 3200 apart
    // gives 16,000,000, exactly 4000 squared.
    return dx * dx + dy * dy <= DROP_RANGE * DROP_RANGE;
}

float cDrop::DropExpIncrease(float value, std::uint8_t playerLevel, std::uint8_t monsterLevel) const
{
    // Negative when the monster is the weaker one: level 20 against a player of 25 gives -5. Drop
    // forms its difference the same way.
    const auto difference = static_cast<std::int8_t>(monsterLevel - playerLevel);
    const std::uint32_t kind = ServerKind();
    // Theme and wave servers read section 1 here, while the item factor in Drop takes section 1
    // for theme servers alone.
    const int section = kind == SERVER_KIND_THEME || kind == SERVER_KIND_WAVE ? 1 : 0;
    const float exp = (mDropScript ? mDropScript->GetDropExpIncrease(section, difference) : 0.0f) * value;
    if (exp < 0.0f)
    {
        cServerLog::WriteLog("cDrop::DropExpIncrease exp < 0.0f");
        return 0.0f;
    }
    return exp;
}

void cDrop::Drop(std::uint32_t monsterId, std::uint32_t ownerId, std::uint32_t partyIndex)
{
    AssertGameThread();
    const cMonsterScript* script = nullptr;
    cMonster* monster =
        FindKilledMonster(monsterId, "drop monster idx error[%d]", "drop monsterScript idx error[%d]", script);
    if (!monster || !mDropScript)
        return;
    const auto monsterIdx = static_cast<std::uint32_t>(monster->GetClassIdx());
    // Counted before the owner is looked up, so a kill whose owner is no longer found still enters
    // the counters.
    mCounters.CountKill(monsterIdx);
    mDropItemCntMap.clear();
    mHeldBack.clear();
    cPlayer* owner = FindDropPlayer(ownerId);
    if (!owner)
        return;

    cPartyPort* parties = PARTYPORT;
    cParty* party = parties ? parties->FindParty(partyIndex) : nullptr;
    // The owner's option alone decides; party members in range get the notice whatever their own
    // options say.
    if ((owner->Character().GetProgress().optionBits & OPTION_SOCIAL_NOTICE) != 0)
        DropTwitter(*monster, *owner, party);

    // The owner's level counts at any distance, the other members' only within range. With owner
    // 30, a near member of 42 and a monster of 40, the difference is -2, so the table factor
    // applies although the owner is below the monster.
    std::uint8_t highest = owner->GetLevel();
    if (party)
        for (std::uint32_t slot = 0, n = party->GetMemberCount(); slot < n; ++slot)
        {
            cPlayer* member = FindDropPlayer(party->GetSlot(slot));
            if (member && IsInDropRange(member, monster) && member->GetLevel() > highest)
                highest = member->GetLevel();
        }
    const auto difference = static_cast<std::int8_t>(monster->GetLevel() - highest);

    // Paid before the item stage, so money and experience do not depend on the rolls and are also
    // handled on a wave server, where no items are rolled.
    DropValue(*monster, *script);

    float factor = 1.0f;
    // Only a monster below the highest level is scaled; an equal or higher one keeps factor 1.
    if (difference < 0)
        factor = mDropScript->GetDropIncrease(ServerKind() == SERVER_KIND_THEME ? 1 : 0, difference);
    const std::uint32_t bonus = PlayerItemDropBonus(*owner);
    if (ServerKind() != SERVER_KIND_WAVE)
        RollMonsterItems(monsterIdx, monster->GetLevel(), factor, bonus);
    mCounters.CountHeldBack(monsterIdx, mHeldBack);
    // When nothing was rolled, mLastOutcome keeps the outcome of an earlier kill.
    if (!mDropItemCntMap.empty())
    {
        DropOutcome outcome;
        outcome.map = monster->GetMapIndex();
        outcome.x = monster->GetX();
        outcome.y = monster->GetY();
        outcome.partyIdx = party ? partyIndex : 0;
        ChooseReceiver(outcome, party, *monster, *owner);
        outcome.items = mDropItemCntMap;
        // Counted from the rolled amounts before placing, so the counters include what may not fit
        // into the ground item.
        for (const auto& [item, count] : outcome.items)
            if (count != 0)
                mCounters.CountDropped(monsterIdx, item, count);
        outcome.groundItem = PlaceDrop(outcome, *monster);
        mLastOutcome = std::move(outcome);
    }
    mDropItemCntMap.clear();
    mHeldBack.clear();
}

void cDrop::ChooseReceiver(DropOutcome& outcome, cParty* party, cMonster& monster, cPlayer& owner)
{
    // Without a party the member list stays empty, so PlaceDrop adds no party rights.
    if (!party)
    {
        outcome.receiver = owner.GetObjectId();
        return;
    }
    const std::uint32_t rule = party->GetItemRule();
    switch (rule)
    {
    case RULE_ROUND_ROBIN:
        outcome.receiver = party->ChooseItemReceiver(outcome.map, outcome.x, outcome.y, LocatePlayer);
        break;
    case RULE_RANDOM:
        outcome.receiver = party->ChooseRandomItemReceiver(outcome.map, outcome.x, outcome.y, LocatePlayer,
                                                           [](std::uint32_t n) { return std::rand() % n; });
        break;
    case RULE_TOP_DAMAGE:
    {
        // A slot stays without a value when its member is not found or out of range, which is not
        // the same as damage 0. A negative answer from TopDamageSlot falls back to the owner.
        std::vector<std::optional<std::uint32_t>> damageBySlot(party->GetMemberCount());
        for (std::uint32_t slot = 0; slot < damageBySlot.size(); ++slot)
        {
            cPlayer* member = FindDropPlayer(party->GetSlot(slot));
            if (member && IsInDropRange(member, &monster))
                damageBySlot[slot] = monster.Targets().GetTakeDamage(member->GetObjectId());
        }
        const int top = TopDamageSlot(damageBySlot);
        outcome.receiver = top < 0 ? owner.GetObjectId() : party->GetSlot(static_cast<std::uint32_t>(top));
        break;
    }
    case RULE_LEADER:
    case RULE_LEADER_LONG:
        // The party keeps no designated receiver apart from its leader.
        outcome.receiver = party->GetLeader();
        break;
    // The receiver stays 0: the ground item gets no single owner, only the rights of the members
    // collected below.
    default:
        break;
    }
    outcome.longPartyRight = rule == RULE_LEADER || rule == RULE_LEADER_LONG;
    // Slots without a member in range are skipped, and the walk ends early once as many members
    // are listed as the party counts.
    for (std::uint32_t slot = 0; slot < DROP_PARTY_SLOTS && outcome.members.size() < party->GetCount(); ++slot)
    {
        cPlayer* member = FindDropPlayer(party->GetSlot(slot));
        if (member && IsInDropRange(member, &monster))
            outcome.members.push_back(member->GetObjectId());
    }
}

std::uint32_t cDrop::PlaceDrop(const DropOutcome& outcome, cMonster& monster)
{
    cObjectManager* objects = OBJECTMANAGER;
    cItemManager* items = ITEMMANAGER;
    if (!objects || !items)
        return 0;
    // The callback tells the item manager whether a candidate id is already taken by an item.
    const std::uint32_t id = items->GenerateItemObjectIdx([objects](std::uint32_t candidate) {
        return objects->GetItem(candidate) != nullptr;
    });
    cItem* item = objects->AddItem(id, &monster, 0);
    if (!item)
    {
        objects->RemoveItem(id);
        return 0;
    }
    // A player's object id is his character index, which the loot rights name.
    if (outcome.receiver != 0)
        item->SetOwner(outcome.receiver);
    for (const std::uint32_t member : outcome.members)
        item->AddPartyOwner(member, outcome.longPartyRight ? 1 : 0);
    bool filled = false;
    for (const auto& [itemIdx, count] : outcome.items)
    {
        if (count == 0)
        {
            cServerLog::WriteLog("cDrop::Drop (*begin).mSecond(%d,%d) == 0", itemIdx, 0);
            continue;
        }
        // A stack is cut to the item's limit: the rest goes into further entries while the item has room.
        std::uint32_t pushed = 0;
        // If an entry holds 100, a count of 250 goes in as 100, 100 and 50. One offer is capped at
        // 65,535 because a part is 16 bits wide, so a count of 70,000 needs at least two passes.
        while (pushed < count)
        {
            const auto part = static_cast<std::uint16_t>(std::min<std::uint32_t>(count - pushed, 0xFFFF));
            const std::uint16_t stored = item->AddContent(itemIdx, part);
            // Storing 0 must end the loop, since pushed would no longer grow. The rest of this
            // item is not placed, but the next item is still tried.
            if (stored == 0)
            {
                cServerLog::WriteLog("cDrop::Drop item(%d,%d)->PushItem cnt == 0", itemIdx, count);
                break;
            }
            pushed += stored;
            filled = true;
        }
    }
    // An item object that received no contents is removed again, and 0 tells Drop that nothing was
    // placed.
    if (!filled)
    {
        objects->RemoveItem(id);
        return 0;
    }
    // The spot is settled before the grid gets the item, so the grid is given its final position.
    // The outcome itself keeps the place of death.
    PlaceOnWalkableSpot(*item, outcome);
    if (cGridManager* grid = GRIDMANAGER)
        grid->AddItem(item);
    return id;
}

void cDrop::PlaceOnWalkableSpot(cItem& item, const DropOutcome& outcome)
{
    cAIManager* ai = AIMANAGER;
    // Without the AI manager nothing can be tested, and the item stays where it is.
    if (!ai || ai->IsPossible(outcome.map, outcome.x, outcome.y, item.GetObjectKey()))
        return;
    // Where the monster died is no place for it: the receiver's spot, else the first member's that is.
    std::vector<std::uint32_t> candidates;
    if (outcome.receiver != 0)
        candidates.push_back(outcome.receiver);
    candidates.insert(candidates.end(), outcome.members.begin(), outcome.members.end());
    // The receiver can come up twice when he is also a member, which only repeats a failed test.
    // When no candidate's spot is walkable, the item is not moved.
    for (const std::uint32_t candidate : candidates)
    {
        const cPlayer* player = FindDropPlayer(candidate);
        if (player && ai->IsPossible(player->GetMapIndex(), player->GetX(), player->GetY(), item.GetObjectKey()))
        {
            item.MoveBeforePlacing(player->GetMapIndex(), player->GetX(), player->GetY());
            return;
        }
    }
}

void cDrop::DropTwitter(cMonster& monster, cPlayer& owner, cParty* party)
{
    const auto monsterIdx = static_cast<std::uint32_t>(monster.GetClassIdx());
    const cAutoMessageScript* messages = AUTOMESSAGESCRIPT;
    if (!messages || !messages->IsRegistered(monsterIdx))
        return;
    const MsgKillNotice notice{{NM_SOCIAL_NOTICE, NM_SOCIAL_NOTICE_KILL}, monsterIdx};
    if (!party)
    {
        SendToConnection(owner.GetConnectionKey(), &notice, sizeof(notice));
        return;
    }
    // Members are told only within range of the monster; the owner without a party is told above
    // without a distance test.
    party->ForEachMember([&](std::uint32_t, std::uint32_t characterIdx) {
        cPlayer* member = FindDropPlayer(characterIdx);
        if (member && IsInDropRange(member, &monster))
            SendToConnection(member->GetConnectionKey(), &notice, sizeof(notice));
    });
}

void cDrop::QuestDrop(std::uint32_t monsterId, std::uint32_t ownerId, std::uint32_t partyIndex)
{
    AssertGameThread();
    const cMonsterScript* script = nullptr;
    cMonster* monster =
        FindKilledMonster(monsterId, "QuestDrop monster idx error[%d]", "QuestDrop monsterScript idx error[%d]", script);
    if (!monster)
        return;
    cPartyPort* parties = PARTYPORT;
    // In a party each member in range is handled separately, and an owner out of range gets
    // nothing. An index that leads to no party falls back to the owner, whose distance is not
    // checked.
    if (cParty* party = parties ? parties->FindParty(partyIndex) : nullptr)
    {
        for (std::uint32_t slot = 0, n = party->GetMemberCount(); slot < n; ++slot)
        {
            cPlayer* member = FindDropPlayer(party->GetSlot(slot));
            if (member && IsInDropRange(member, monster))
                DropQType(*monster, *member);
        }
    }
    else if (cPlayer* owner = FindDropPlayer(ownerId))
        DropQType(*monster, *owner);
}

void cDrop::DropQType(cMonster& monster, cPlayer& player)
{
    const auto monsterIdx = static_cast<std::uint32_t>(monster.GetClassIdx());
    // The callbacks refer to locals of this call, so the source must not be kept beyond it.
    const QuestDropSource source{
        [&](std::uint32_t questIdx) {
            return mDropScript ? mDropScript->GetMonsterQuestDrop(monsterIdx, questIdx) : nullptr;
        },
        [&](std::uint32_t rate) {
            cRandomTable* random = RANDOMTABLE;
            // Rate 30 succeeds on a draw of 29.0, as 30 >= 30, and fails on 29.5, as 30 < 30.5.
            // Without the random table the draw counts as 0, so a rate of 1 or more succeeds.
            return static_cast<double>(rate) >= (random ? random->NextHundred(mHundredCursor) : 0.0) + 1.0;
        },
        "DropQType questDefine[%d] == NULL", "Drop::DropQType ItemGetQuest[%d] ERROR"};
    cGamePort posts = cGamePort::ForMember(WorldServices(), player.GetConnectionKey());
    cQuestDuties(player).TakeQuestDrops(source, posts);
}
