// How a monster's life ends: quiet deaths and lethal hits, the death summons a boss waits for, the loot hand-off
// with its receiver, the end of the fight state and the regeneration queue; and the trial monster's hit counter.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/pools/SummonPatternPool.h"
#include "GameSrv/data/ModeAgent.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/DropPort.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"
#include "GameSrv/world/ServerKinds.h"
#include "GameSrv/world/ThemeRoomPort.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Objective monsters of the PvP matches live on this channel; their deaths report to the match, not to loot.
constexpr std::uint32_t PVP_OBJECTIVE_CHANNEL = 101;
// Below this share of the maximum HP the first attacker gives the loot up to the top damage dealer. Compared in
// double, a fifth of the HP exactly counts as below (0.2 as a float is slightly above a fifth).
constexpr float LOOT_KEEP_SHARE = 0.2f;
// The hit on a trial monster that files the hitter's login limit (and starts his count again).
constexpr std::uint32_t TRIAL_HITS_LIMIT = 5;
// A death summon is scattered around the boss.
constexpr std::uint8_t DEATH_SUMMON_SCATTER = 1;

struct ThemeReward
{
    std::uint32_t monsterIdx;
    std::uint16_t code;
};
constexpr ThemeReward THEME_REWARDS[] = {
    {10006, 200}, {10013, 201}, {10018, 202}, {10022, 203}, {15006, 2200}, {15013, 2201},
};

cBaseObject* RegisteredPlayer(std::uint32_t id)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetObject(eOBJECTTYPE_PLAYER, id) : nullptr;
}

std::uint32_t PartyOf(const cBaseObject* player)
{
    const cPlayerPort* players = PLAYERPORT;
    return player != nullptr && players != nullptr ? players->PartyIdx(*player) : 0;
}
} // namespace

std::uint16_t ThemeRewardCode(std::uint32_t monsterIdx)
{
    for (const ThemeReward& reward : THEME_REWARDS)
        if (reward.monsterIdx == monsterIdx)
            return reward.code;
    return 0;
}

void cMonster::SetFirstAttacker(std::uint32_t playerId)
{
    if (mTargets.mFirstAttacker != 0)
        return;
    mTargets.mFirstAttacker = playerId;
    mKiller = playerId;
}

bool cMonster::SetDie()
{
    mQuietDeath = 1;
    SetAction(&mActionDie);
    LeaveCombat();
    const MsgMonsterId message{{NM_MONSTER, NM_MONSTER_DIE}, GetObjectId()};
    SendAroundExcept(&message, sizeof(message));
    return true;
}

void cMonster::KilledBy(ObjectKey attacker, std::uint8_t deathKind)
{
    if (IsPlayerType(attacker.type))
        mKiller = attacker.id;
    mHP = 0;
    SetAction(&mActionDie);
    // The room's doors open in the death's order before the end of combat finds them open already.
    if (cThemeRoomPort* rooms = THEMEROOMPORT; rooms != nullptr && mModes.mpModeAgent != nullptr)
        rooms->MonsterDied(GetMapIndex(), *mModes.mpModeAgent);
    LeaveCombat();
    mDeathKind = deathKind;
}

void cMonster::SummonDeathMonsters()
{
    if (mModes.mpModeAgent == nullptr || mModes.mpModeAgent->GetDeathMonsterList().empty())
        return;
    mDeathMonster = 1;
    cAIManager* ai = AIMANAGER;
    if (ai == nullptr)
        return;
    // A record is (monster index, count, minimum distance, maximum distance).
    for (const auto& record : mModes.mpModeAgent->GetDeathMonsterList())
        ai->BossSummonMonRegen(this, GetMapIndex(), GetX(), GetY(), record->mValue3, record->mValue4,
                               record->mValue2, record->mValue1, DEATH_SUMMON_SCATTER);
}

void cMonster::Drop()
{
    if (GetServerChannel() != PVP_OBJECTIVE_CHANNEL && mQuietDeath == 0 && mTrial == 0)
    {
        // The kill counts for the first attacker's quests while he is in the monster's sight, dead or alive.
        cPlayerPort* players = PLAYERPORT;
        if (cBaseObject* first = FindPlayerAround(mTargets.mFirstAttacker, 0); first != nullptr && players != nullptr)
            players->CreditKill(*first, *this, static_cast<std::uint32_t>(GetClassIdx()));
        const std::uint32_t receiver = LootReceiver();
        std::uint32_t party = mTargets.mFirstAttackerParty;
        if (receiver != mTargets.mFirstAttacker)
        {
            party = PartyOf(RegisteredPlayer(receiver));
        }
        if (cDropPort* drop = DROPPORT)
        {
            drop->Drop(GetObjectId(), receiver, party);
            drop->QuestDrop(GetObjectId(), receiver, party);
        }
        LogThemeReward(receiver);
    }
    ClearCombatData(1);
    cAIManager* ai = AIMANAGER;
    if (mpRegenInfo != nullptr && mRuntimeSpawned == 0 && ai != nullptr)
        ai->InsertReadyMonster(GetObjectId(), mpRegenInfo->mEntryKey, mpRegenInfo->mGroupKey);
}

// The first attacker keeps the loot from a fifth of the HP on; below, the first record (newest first) with the
// most damage above his takes it.
std::uint32_t cMonster::LootReceiver()
{
    std::uint32_t receiver = mTargets.mFirstAttacker;
    std::uint32_t best = mTargets.GetTakeDamage(mTargets.mFirstAttacker);
    if (static_cast<double>(best) >= static_cast<double>(GetMaxHP()) * static_cast<double>(LOOT_KEEP_SHARE))
        return receiver;
    for (const PerNode* node = mTargets.mTakeDamageMap.head; node != nullptr; node = node->next)
    {
        const auto* record = static_cast<const TakeDamageRecord*>(node);
        if (record->damage > best)
        {
            best = record->damage;
            receiver = record->key;
        }
    }
    return receiver;
}

// A theme room's boss kill is logged for the receiver, or for every registered member of his party.
void cMonster::LogThemeReward(std::uint32_t receiver)
{
    const std::uint16_t code = mpMonsterInfo != nullptr ? ThemeRewardCode(mpMonsterInfo->mMonsterIdx) : 0;
    cWorldServices* game = WorldServices();
    const cBaseObject* player = RegisteredPlayer(receiver);
    if (code == 0 || GetServerKind() != SERVER_KIND_THEME || mRuntimeSpawned != 0 || player == nullptr ||
        game == nullptr)
        return;
    const auto log = [&](const cBaseObject& member) {
        game->LogWriter().LogReservedEvent(code, member.GetObjectId(), member.GetConnectionKey());
    };
    const cPartyPort* parties = PARTYPORT;
    const cParty* party = parties != nullptr ? parties->FindParty(PartyOf(player)) : nullptr;
    if (party == nullptr)
        return log(*player);
    party->ForEachMember([&](std::uint32_t, std::uint32_t memberIdx) {
        if (const cBaseObject* member = RegisteredPlayer(memberIdx))
            log(*member);
    });
}

void cMonster::ClearCombatData(std::uint8_t flag)
{
    cObjectManager* objects = OBJECTMANAGER;
    if (flag == 1 && mSummoned == 1 && objects != nullptr)
        for (cMonster* summoner : {objects->GetMonster(mSummoner), objects->GetDeathMonster(mSummoner)})
            if (summoner != nullptr)
                summoner->RemoveSummonMonster(GetObjectId(), GetX(), GetY());
    SetTarget(0, 0);
    mTargets.ClearTakeDamage();
    DeleteAllInfluence(0);
    ClearModeState();
    if (cSummonPatternPool* patterns = SUMMONPATTERNPOOL)
        while (mModes.mSummonPatternList.head != nullptr)
            patterns->Remove(mModes.mSummonPatternList,
                             static_cast<SummonPatternRecord*>(mModes.mSummonPatternList.head));
}

// What the modes of a fight leave on the monster: immunities, generation timers, summon sets and the gathering
// points it spawned.
void cMonster::ClearModeState()
{
    ClearImmuneMaps();
    mModes.mGenerationTimers.clear();
    mPlacementTimers.clear();
    mCallTimers.clear();
    mSummonListSet.clear();
    cObjectManager* objects = OBJECTMANAGER;
    for (std::uint32_t id : mSpawnedGatherings)
        if (cGathering* gathering = objects != nullptr ? objects->GetGathering(id) : nullptr)
            gathering->GatheringDie(0);
    mSpawnedGatherings.clear();
}

void cMonster::AddSummonMonster(std::uint32_t monsterId)
{
    std::uint32_t key = DEATH_SUMMON_KEY;
    if (mDeathMonster != 1)
    {
        if (mModes.mpCurrentMode == nullptr)
            return;
        key = static_cast<std::uint32_t>(mModes.mpCurrentMode->mModeId);
    }
    if (!mSummonListSet[key].insert(monsterId).second)
        cServerLog::WriteLog("cMonster::AddSummonMonster[%d] mDeathMonster mSummonListSet.Insert( %d, %d ) == false",
                               static_cast<int>(GetObjectId()), static_cast<int>(monsterId), static_cast<int>(key));
}

void cMonster::RemoveSummonMonster(std::uint32_t monsterId, float x, float y)
{
    std::uint32_t key = DEATH_SUMMON_KEY;
    if (mDeathMonster == 1)
        // The boss drops its loot where its last death summon died.
        SetPosition(x, y);
    else if (mModes.mpCurrentMode != nullptr)
        key = static_cast<std::uint32_t>(mModes.mpCurrentMode->mModeId);
    else
        return;
    if (auto summons = mSummonListSet.find(key); summons != mSummonListSet.end())
        summons->second.erase(monsterId);
}

void cMonster::CountTrialHit(ObjectKey attacker)
{
    // The key is packed: its id is copied out before anything takes it by reference.
    const std::uint32_t playerId = attacker.id;
    const cBaseObject* player = attacker.type == eOBJECTTYPE_PLAYER && mTrial == 1 ? RegisteredPlayer(playerId) : nullptr;
    cPlayerPort* players = PLAYERPORT;
    if (player == nullptr || players == nullptr)
        return;
    const MsgHead notice{NM_CHAT, NM_CHAT_TRIAL_NOTICE};
    SendToConnection(player->GetConnectionKey(), &notice, sizeof(notice));
    auto hits = mTrialHits.try_emplace(playerId, 0).first;
    if (++hits->second < TRIAL_HITS_LIMIT)
        return;
    players->FileLoginLimit(*player);
    mTrialHits.erase(hits);
}

std::uint32_t cMonster::GetServerKind() const
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetServerType() : 0;
}

std::uint32_t cMonster::GetServerChannel() const
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetChannelNo() : 0;
}
