// Object manager services for other subsystems: the model lists a client loads when it enters a map.
#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/core/ClientMessages.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/NPCScript.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
constexpr std::size_t MODEL_LIST_HEADER = 4; // category, protocol, u16 count
constexpr std::uint8_t MONSTER_CATEGORY = 4;

template <class Set>
std::vector<std::uint32_t> Models(const Set* set)
{
    return set != nullptr ? std::vector<std::uint32_t>(set->begin(), set->end()) : std::vector<std::uint32_t>();
}
} // namespace

void cObjectManager::SendMsgMonsterModelNumberToPlayer(std::uint32_t connectionKey, std::uint16_t map) const
{
    const cMonsterTable* monsters = MONSTERTABLE;
    SendModelList(connectionKey, MONSTER_CATEGORY, Models(monsters != nullptr ? monsters->GetMonsterModels(map) : nullptr),
                  "cObjectManager::SendMsgMonsterModelNumberToPlayer modelNumber[%d]==0");
}

void cObjectManager::SendMsgNpcModelNumberToPlayer(std::uint32_t connectionKey, std::uint16_t map) const
{
    const cNPCScript* npcs = NPCSCRIPT;
    SendModelList(connectionKey, NM_NPC, Models(npcs != nullptr ? npcs->GetMapNpcSet(map) : nullptr),
                  "cObjectManager::SendMsgNpcModelNumberToPlayer modelNumber[%d]==0");
}

// [category][0][u16 count][u32 model] x count; a list longer than one send buffer goes in several messages.
void cObjectManager::SendModelList(std::uint32_t connectionKey, std::uint8_t category,
                                   const std::vector<std::uint32_t>& models, const char* zeroLine) const
{
    if (std::find(models.begin(), models.end(), 0u) != models.end())
    {
        cGameProcess::WriteLog(zeroLine, 0);
        return;
    }
    constexpr std::size_t perMessage = (WORLD_MESSAGE_MAX - MODEL_LIST_HEADER) / sizeof(std::uint32_t);
    std::size_t first = 0;
    do
    {
        const auto count = static_cast<std::uint16_t>(std::min(perMessage, models.size() - first));
        std::vector<std::uint8_t> message(MODEL_LIST_HEADER + sizeof(std::uint32_t) * count);
        message[0] = category;
        message[1] = 0;
        std::memcpy(message.data() + 2, &count, sizeof(count));
        if (count > 0)
            std::memcpy(message.data() + MODEL_LIST_HEADER, models.data() + first, sizeof(std::uint32_t) * count);
        SendToConnection(connectionKey, message.data(), message.size());
        first += count;
    } while (first < models.size());
}
