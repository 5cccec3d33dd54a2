/*
 * Sets up an NPC from its number and place, and tells single players when it appears or
 * disappears. Init looks up the list record that WriteRecord later takes the number from, and
 * SendAppearTo sends what WriteRecord fills in.
 */
#include "GameSrv/world/Npc.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/NPCScript.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/services/ServerLog.h"

bool cNpc::Init(std::uint32_t id, std::uint32_t npcNumber, std::uint16_t map, float x, float y, float direction)
{
    SetObjectId(id);
    mNpcNumber = npcNumber;
    SetMapIndex(map);
    const cNPCScript* npcs = NPCSCRIPT;
    // The record is borrowed from the NPC table, not owned. Id, number and map are already set
    // when the lookup fails, so a refused NPC is only fit for deletion.
    mListRecord = npcs != nullptr ? npcs->GetNPCList(npcNumber) : nullptr;
    if (mListRecord == nullptr)
    {
        cServerLog::WriteLog("cNpc::Init GetNPCList( %d ) = NULL", npcNumber);
        return false;
    }
    SetPosition(x, y);
    mDirection = direction;
    return true;
}

void cNpc::WriteRecord(NpcWireRecord& out) const
{
    out = {GetObjectId(), mListRecord != nullptr ? mListRecord->mNumber : mNpcNumber, {0, 0}, GetX(), GetY(),
           mDirection};
}

void cNpc::SendAppearTo(const cBaseObject& viewer, bool)
{
    MsgNpcAppear message{{NM_NPC, NM_NPC_APPEAR}, 1, {}};
    WriteRecord(message.record);
    SendToPlayer(viewer, &message, sizeof(message));
}

void cNpc::SendDisappearTo(const cBaseObject& viewer)
{
    SendObjectOut(*this, NM_NPC, NM_NPC_DISAPPEAR, viewer);
}
