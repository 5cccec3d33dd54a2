#pragma once
// A connected character in the world (object type 2), from the object manager's player pool.
// Not built yet: apart from its ids, its in-world flag and what the staged save reads and sets (state, stop
// sub-state, request-rejection kind, snapshot time), its operations do nothing so far.
#include <cstdint>
#include <vector>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

struct PerSocketContext;

// Object states of a player.
enum eObjectState : std::uint8_t
{
    eOBJECT_STATE_IDLE = 1,
    eOBJECT_STATE_ATTACK = 2,
    eOBJECT_STATE_DIE = 3,
    eOBJECT_STATE_STOP = 4,
    ePLAYER_STATE_GATHERING = 8,
};
// The stop sub-state of a character whose game is finishing (saved and leaving).
inline constexpr std::uint8_t STOP_STATE_FINISH = 9;
// The request-rejection kind of a character waiting for its logout.
inline constexpr std::uint32_t REJECTION_LOGOUT = 1;
inline constexpr std::uint32_t PLAYER_INVENTORY_SLOTS = 608;

class cPlayer : public cBaseObject, public tPooledObject<cPlayer>
{
public:
    cPlayer() : cBaseObject(eOBJECTTYPE_PLAYER) {}

    std::uint32_t GetCharacterIdx() const { return GetObjectId(); }
    std::uint8_t GetState() const { return mState; }
    std::uint8_t GetStopState() const { return mStopState; }
    std::uint32_t GetRequestRejection() const { return mRejection; }
    // The change is refused when the state machine does not allow it; `force` skips the checks.
    bool ChangeState(std::uint8_t state, std::uint8_t force = 0);
    void SetStopState(std::uint8_t stopState) { mStopState = stopState; }
    // In the stop state with the finishing sub-state and the logout rejection.
    bool IsGameFinish() const;
    // Refuses further requests of that kind (1 logout wait, 2 duel, 5 party invitation, 6 guild, 7 theme entry).
    void StartRequestRejection(std::uint32_t kind) { mRejection = kind; }
    // Forces the finishing state at shutdown.
    void ShutdownChangeState();
    // The time (calendar seconds) of the last inventory snapshot, and its store.
    std::int64_t GetSnapshotTime() const { return mSnapshotTime; }
    void SetSavePosition(std::int64_t time) { mSnapshotTime = time; }
    // Inventory requests in flight; the save waits for them.
    std::uint32_t GetInventoryRequests() const { return mInventoryRequests; }
    // The inventory records by slot.
    const TB_INVENTORY* GetInventory() const { return mInventory; }

    // Records the use time of time-based cash items and gives the bill records back; false always.
    bool ReleaseItemBill();
    // A duel request is pending on either side.
    bool HasDuelRequest() const;
    // Cancels a pending duel request on both sides.
    void CancelDuelRequest();
    // Either of the two influence-save flags is set.
    bool IsInfluenceSaving() const;
    // End the activities of stop sub-states 1-2, 3-4, 6 and 7 and put the player in the finishing stop state.
    void EndStopState12(bool shutdown);
    void EndStopState34(bool shutdown);
    void EnterBusyState(bool shutdown);
    void EndStopState7(bool shutdown);
    // An anti-macro trial is running on the player.
    bool IsTrialRunning() const;
    // Refuses or ends a running anti-macro trial.
    void TrialReject(std::uint8_t value);
    // Revive a dead player: on a field server, on a field-PvP map, in a death match, in the tutorial, in a wave.
    void Resurrection(std::uint8_t kind);
    void PVPMapResurrection();
    void PvPResurrection(std::uint8_t kind);
    void TutorialResurrection(PerSocketContext* connection);
    void WaveResurrection(std::uint8_t kind);
    // Back to the position kept before a PvP room or theme room.
    void RestoreReturnPosition();
    // Posts the character's update with the reason.
    void CharacterUpdate(std::uint8_t save, std::uint8_t reason);
    // The weapon set in use.
    std::uint8_t GetActiveWeapon() const;
    // Posts the progress of the active quests.
    void SaveQuestUpdate(PerSocketContext* connection);
    // Posts the fortune data.
    void FortuneUpdate(PerSocketContext* connection);
    // Tell online friends and the other world servers (1 in, 0 out).
    void SendFriendLogin(std::uint8_t in);
    void SendFriendStateToServers(std::uint8_t in);

    // Queues the internet-cafe influences: the second list for a cafe member (`cafe` 1), the first otherwise.
    void SetPcBangSkill(const char* pcCode, std::uint8_t cafe);
    // Ends the cafe influences after a game-end notice with this result.
    void EndPcBangSkill(std::uint32_t result);
    // Removes whichever cafe influences are on.
    void ResetPcBangSkill();
    // Requests the internet-cafe items for the character.
    void PcItemGive();

    // Registry and world entry and exit.
    // Resets the object for the character: the member index is its connection key, the character index its id.
    virtual bool Init(std::uint32_t memberIdx, std::uint32_t characterIdx, std::uint32_t value1,
                      std::uint32_t value2, const char* address);
    // The per-frame update.
    virtual void Update(std::uint32_t elapsed, std::uint32_t clock);
    std::uint32_t GetConnectionKey() const override { return mMemberIdx; }
    bool IsGameIn() const { return mGameIn; }
    // Resets movement, timers and state flags at world entry and marks the player in the world.
    void InitGameIn();
    // Marks the player out of the world (he left the grid).
    void ClearGameIn() { mGameIn = false; }
    // Sends the item-bill (cash item expiry) list.
    void SendItemBill();
    // Starts the processing of the player's influences.
    void InfluenceProcessStart();
    // Recomputes the points spent per skill tree.
    void CalcUsedSkillPoint();
    // Sends the remaining and spent skill points.
    void SendSkillPoint();
    // The tutorial step; below 0 when none.
    std::int32_t GetTutorialStep() const;
    // Stores the tutorial step on the tutorial server kind and sends it when asked.
    void SetTutorialStep(std::int32_t step, std::uint8_t send);
    // Sends the 13-character text slot when it is not empty.
    void SendTextRecord();
    // Sends the quest list.
    void SendNewQuestList();
    // Sends a transformed player's monster-attack cool times.
    void SendMonsterAttackCoolTime();
    // True on a field server when the player's map is a field-PvP map.
    bool IsFieldPVPMap() const;
    // Drops the player from the field-PvP lists of the players linked with him.
    void ClearFieldPvPLinks();
    // Cancels a running item exchange.
    void CancelItemExchange(std::uint8_t notifySelf);
    // True while a request (party invitation, duel, exchange) is pending.
    bool IsRequest() const;
    // Cancels the pending request.
    void CancelRequest();
    // Posts the save of the item-bill list.
    void ItemBillUpdate();
    // Has every monster that keeps the player in its take-damage list forget him.
    void ReleaseMonsterThreat();

    // Messages to every player.
    // Sends the time-event quest list.
    virtual void SendEventQuestList(std::uint8_t flag);
    // Adds or changes a game-master event.
    virtual void UpdateGMEvent(std::uint32_t value1, std::uint32_t value2, std::uint32_t value3, std::uint32_t value4,
                               std::uint32_t value5, std::uint32_t value6);
    // Removes a game-master event.
    virtual void DelGMEvent(std::uint32_t value1, std::uint32_t value2);

    // ---- What the monsters keep on the player: the monsters holding a threat record of him, his monster load
    // (the surround weights of the monsters targeting him) and his nine surround places ----
    std::uint32_t GetMonsterLoad() const { return mMonsterLoad; }
    void SetMonsterLoad(std::uint32_t load) { mMonsterLoad = load; }
    // The monster's place when it holds one, else the first free of the nine (taken); 9 when all are held.
    std::uint8_t GetSurroundSlot(std::uint8_t current)
    {
        if (current < SURROUND_PLACES && (mSurroundTaken & (1u << current)) != 0)
            return current;
        for (std::uint8_t slot = 0; slot < SURROUND_PLACES; ++slot)
            if ((mSurroundTaken & (1u << slot)) == 0)
            {
                mSurroundTaken |= 1u << slot;
                return slot;
            }
        return SURROUND_PLACES;
    }
    void ReleaseSurroundSlot(std::uint8_t slot)
    {
        if (slot < SURROUND_PLACES)
            mSurroundTaken &= ~(1u << slot);
    }
    void AddThreatMonster(std::uint32_t monsterId) { mThreatMonsters.push_back(monsterId); }
    void RemoveThreatMonster(std::uint32_t monsterId) { std::erase(mThreatMonsters, monsterId); }
    const std::vector<std::uint32_t>& GetThreatMonsters() const { return mThreatMonsters; }
    // Status values (flat and percent) by status index; the status calculation is not built yet: 0 so far.
    virtual float GetStatusPlus(std::uint32_t) const { return 0.0f; }
    virtual float GetStatusPer(std::uint32_t) const { return 0.0f; }
    // The party the player belongs to, 0 for none; not built yet: 0 so far.
    virtual std::uint32_t GetPartyIdx() const { return 0; }
    // Whether the player hides (a monster finds him only when it sees hidden players). Not built yet: never.
    bool IsHidden() const { return false; }

private:
    static constexpr std::uint8_t SURROUND_PLACES = 9;
    std::uint32_t mMonsterLoad = 0;
    std::uint32_t mSurroundTaken = 0;
    std::vector<std::uint32_t> mThreatMonsters;
    std::uint8_t mState = eOBJECT_STATE_IDLE;
    std::uint8_t mStopState = 0;
    std::uint32_t mRejection = 0;
    std::int64_t mSnapshotTime = 0;
    std::uint32_t mInventoryRequests = 0;
    TB_INVENTORY mInventory[PLAYER_INVENTORY_SLOTS] = {};
    std::uint32_t mMemberIdx = 0;
    bool mGameIn = false;
};
