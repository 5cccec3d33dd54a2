/*
 * Lets world code work on a player it knows only as a cBaseObject, without the cPlayer definition.
 * The class adds no fields: what a call reads or changes lies in the object passed in or behind
 * the global managers.
 */
#pragma once
// The player floor's answers to what the world's objects ask of a player (world/PlayerPort.h). The game process
// builds one, which installs it.
#include "GameSrv/world/PlayerPort.h"

class cPlayerWorldPort final : public cPlayerPort
{
public:
    // The returned handle owns the pool and brings its own deleter, so it can be dropped where
    // cPlayer is unknown.
    PlayerPool NewPlayerPool(std::uint32_t initial, std::uint32_t grow) override;
    cBaseObject* NewPlayer() override;
    // False means the player refused its start values and must not be used as a ready character.
    bool InitPlayer(cBaseObject& player, std::uint32_t memberIdx, std::uint32_t characterIdx, std::uint32_t purse,
                    std::uint32_t warehouseMoney, const char* accountName, const char16_t* name) override;
    void UpdatePlayer(cBaseObject& player, std::uint32_t elapsed, std::uint32_t clock) override;
    bool IsGameIn(const cBaseObject& player) const override;
    bool IsPvPFree(const cBaseObject& player) const override;
    std::uint32_t PvPRegistration(const cBaseObject& player) const override;
    void SetPvPRegistration(cBaseObject& player, std::uint32_t mark) override;
    std::uint32_t PvPTeam(const cBaseObject& player) const override;
    void SetPvPTeam(cBaseObject& player, std::uint32_t team) override;
    bool IsPortalFree(const cBaseObject& player) const override;
    void SettleAt(cBaseObject& player, float x, float y) override;
    std::uint8_t State(const cBaseObject& player) const override;
    std::uint32_t PartyIdx(const cBaseObject& player) const override;
    float StatusAttribute(const cBaseObject& player, std::uint32_t attribute) const override;
    float StatusPlus(const cBaseObject& player, std::uint32_t index) const override;
    float StatusPer(const cBaseObject& player, std::uint32_t index) const override;
    void AddThreatMonster(cBaseObject& player, std::uint32_t monsterId) override;
    void RemoveThreatMonster(cBaseObject& player, std::uint32_t monsterId) override;
    std::uint32_t MonsterLoad(const cBaseObject& player) const override;
    void SetMonsterLoad(cBaseObject& player, std::uint32_t load) override;
    std::uint8_t TakeSurroundSlot(cBaseObject& player, std::uint8_t current) override;
    void ReleaseSurroundSlot(cBaseObject& player, std::uint8_t place) override;
    void DeleteDieInfluences(cBaseObject& player, std::uint32_t kind) override;
    bool CanAttackPlayer(cBaseObject& player, std::uint32_t targetIdx) override;
    void ItemPickEnd(cBaseObject& player) override;
    bool EndGathering(cBaseObject& player, const cGathering& point, bool won) override;
    // May change the quests of several players, not just the killer's, when the killer is in a
    // party.
    void CreditKill(cBaseObject& killer, const cBaseObject& monster, std::uint32_t monsterIdx) override;
    void FileLoginLimit(const cBaseObject& player) override;
    // EnterGrid and LeaveGrid belong together: the first marks the player as in game and announces
    // it, the second undoes its ties. Both, like SendAppearToEach, accept any object and return
    // false untouched when it is not a player.
    bool EnterGrid(cBaseObject& object, const cGridManager& grid) override;
    bool LeaveGrid(cBaseObject& object) override;
    bool SendAppearToEach(cBaseObject& object, std::span<const cBaseObject* const> viewers,
                          bool enteringWorld) override;
};
