#pragma once
// Duels between two players of this server (DuelManager.cpp): the challenge and its checks, the answer, the running
// duels by index with their pool, the final hit that leaves the loser standing, giving up and leaving. Nothing of a
// duel is saved or mirrored.
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/protocol/DuelProtocol.h"
#include "GameSrv/social/DuelObject.h"
#include "GameSrv/world/DuelPort.h"
#include "GameSrv/world/IdAllocator.h"
#include "common/SingleInstance.h"

class cPlayer;

inline constexpr float DUEL_CHALLENGE_REACH = 1'000.0f;

class cDuelManager : public cSingleInstance<cDuelManager>, public cDuelPort
{
public:
    using cSingleInstance<cDuelManager>::GetInstance;
    cDuelManager() = default;
    virtual ~cDuelManager();

    // The pool's first block of duel objects.
    bool Init();
    // Every duel and the pool go.
    void Release();
    // One world step: the ended duels deleted, then every duel stepped.
    void Process(std::uint64_t now);

    // ---- the challenge ----
    // Whether the challenger may challenge the target: 0, or the refusal.
    eDuelRequestResult CanRequestDuel(std::uint32_t challengerIdx, std::uint32_t targetIdx) const;
    bool CheckDuelCondition(cPlayer* challenger, cPlayer* target) const;
    // The challenge made: the target is asked (NM_DUEL 1) and holds it (rejection kind 2), the two are partners.
    eDuelRequestResult DuelRequest(cPlayer& challenger, std::uint32_t targetIdx);
    void DuelAnswer(std::uint8_t answer, cPlayer& player);
    void DuelAnswer(std::uint8_t answer, std::uint32_t characterIdx) override;
    bool CreateDuel(cPlayer* challenger, cPlayer* challenged);

    // ---- the fight ----
    bool IsDuelFighting(std::uint32_t duelIdx, std::uint32_t characterIdx, std::uint32_t otherIdx) const override;
    bool DuelLastAttack(const ObjectKey& attacker, const ObjectKey& target, std::uint32_t damage,
                        std::uint32_t& dealt) override;
    void GiveUp(std::uint32_t duelIdx, std::uint32_t characterIdx);
    void CancelDuel(std::uint32_t challenger, std::uint32_t challenged, std::uint32_t duelIdx,
                    std::uint8_t leaverAsked) override;

    cDuelObject* FindDuel(std::uint32_t duelIdx) const;
    std::size_t DuelCount() const { return mDuelMap.size(); }
    // The duel is ended: deleted at the start of the next step, its index given back.
    void DeleteDuel(std::uint32_t duelIdx);

    // The game clock a new duel's countdown starts from.
    static std::uint64_t Now();

private:
    cDuelObject* TakeObject();
    void GiveBack(cDuelObject* duel);
    void Grow(std::size_t count);

    // The pool: objects made in blocks, never freed while the manager lives.
    std::deque<cDuelObject> mStore;
    std::vector<cDuelObject*> mFree;
    cIdAllocator mIds;
    std::unordered_map<std::uint32_t, cDuelObject*> mDuelMap;
    std::vector<std::uint32_t> mDelDuel;
};

#define DUELMANAGER cDuelManager::GetInstance()
