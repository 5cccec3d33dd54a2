#pragma once
// A monster (object type 3). Its initialisation, per-frame update, AI, combat, death and messages are not built
// yet: it takes its place from its regeneration entry, updates to nothing and is released at once after death.
#include <cstdint>

#include "GameSrv/core/ClientMessages.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

inline constexpr std::uint8_t NM_MONSTER_HP = 3;
inline constexpr std::uint32_t MONSTER_ACTION_DIE = 8;

#pragma pack(push, 1)
// NM_MONSTER 3: a monster's hit points as the players around it see them.
struct MsgMonsterHP
{
    MsgHead head;
    std::uint32_t monsterId;
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint8_t flag;
};
#pragma pack(pop)
static_assert(sizeof(MsgMonsterHP) == 15);

class cMonster : public cBaseObject, public tPooledObject<cMonster>
{
public:
    cMonster() : cBaseObject(eOBJECTTYPE_MONSTER) {}

    // Map 0 takes the map of the regeneration entry.
    virtual bool Init(std::uint32_t id, std::uint32_t monsterIdx, std::uint32_t regenId, std::uint16_t map,
                      std::uint8_t zone);
    // The AI event of this frame.
    virtual std::uint32_t Update(std::uint32_t elapsed, std::uint32_t clock);
    // Called while dead in the death registry: true once it may be released; the monster then is back in the
    // monster registry, off the grid and queued for removal.
    virtual bool ReleaseCheck();
    std::int32_t GetClassIdx() override { return static_cast<std::int32_t>(mMonsterIdx); }

    // Death by command. Not built yet: each does nothing so far.
    // Marks the death as quiet: the monster gives no loot.
    virtual void SetQuietDeath();
    // Makes the action of this type current (8: Die).
    virtual bool ChangeState(std::uint32_t actionType);
    // Makes the player the first attacker and the killer, unless the monster has a first attacker already.
    virtual void SetFirstAttacker(std::uint32_t playerId);
    // Quiet death: the Die action and the death message to the players around.
    virtual bool SetDie();
    // True while the Die action is current.
    bool GetStateDie() override;

private:
    std::uint32_t mMonsterIdx = 0;
};
