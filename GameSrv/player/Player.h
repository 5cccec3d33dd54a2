#pragma once
// A connected character in the world (object type 2), from the object manager's player pool.
// Not built yet: apart from its ids and its in-world flag, its operations do nothing so far.
#include <cstdint>

#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

class cPlayer : public cBaseObject, public tPooledObject<cPlayer>
{
public:
    cPlayer() : cBaseObject(eOBJECTTYPE_PLAYER) {}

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

private:
    std::uint32_t mMemberIdx = 0;
    bool mGameIn = false;
};
