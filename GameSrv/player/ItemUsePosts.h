#pragma once
// The requests an item's use posts; each answers false when it did not go.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/player/PlayerTypes.h"

class cItemUsePosts
{
public:
    virtual ~cItemUsePosts() = default;
    // One unit of the record taken: the record as it is after.
    virtual bool Use(const TB_INVENTORY& used) = 0;
    virtual bool InvenSize(const sCharacterInvenSizeRecord& sizes) = 0;
    // A summoning item's unit taken: the record as it is after; its answer opens the service.
    virtual bool Summon(eSummonedService service, const TB_INVENTORY& used) = 0;
    // A lasting summoning item opens the service at once: its list asked for (the warehouse needs none).
    virtual bool OpenService(eSummonedService service) = 0;
    // A change of the outlook, the face or the hair (by the record's kind) with the item's unit taken.
    virtual bool ChangeLooks(const sCharacterOutlookRecord& record) = 0;
};

// The item request bit of a use in flight (a summoning item's too).
inline constexpr std::uint32_t INVENTORY_PENDING_USE = 1u << 2;
