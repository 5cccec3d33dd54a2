#pragma once
// A non-player character standing at a fixed place (object type 4): shopkeepers, quest givers, mail carriers.
// It has no behaviour of its own; players learn about it through category 5 messages.
#include <cstdint>

#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

struct NpcListRecord;


class cNpc : public cBaseObject, public tPooledObject<cNpc>
{
public:
    cNpc() : cBaseObject(eOBJECTTYPE_NPC) {}

    // False (logged) for an NPC number without a list record.
    bool Init(std::uint32_t id, std::uint32_t npcNumber, std::uint16_t map, float x, float y, float direction);
    std::int32_t GetClassIdx() override { return static_cast<std::int32_t>(mNpcNumber); }
    float GetDirection() override { return mDirection; }
    void WriteRecord(NpcWireRecord& out) const;
    const NpcListRecord* GetListRecord() const { return mListRecord; }

    void SendAppearTo(const cBaseObject& viewer, bool enteringWorld) override;
    void SendDisappearTo(const cBaseObject& viewer) override;

private:
    const NpcListRecord* mListRecord = nullptr;
    std::uint32_t mNpcNumber = 0;
    float mDirection = 0.0f;
};
