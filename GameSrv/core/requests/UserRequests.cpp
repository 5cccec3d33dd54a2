// The pre-game requests of NM_USER that the per-connection pass performs: channel list, character list and the
// client's readiness to enter the world. Each sets its deferred-request bit; the pass answers when it is due.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/PlayerTrial.h"

namespace
{
constexpr std::uint64_t LIST_DELAY_MS = 500;

// NM_USER 12 channel list: no body -> NM_USER 13 from the pass
HandlerOutcome UserChannelList(cGameProcess&, const ClientRequest& request, const MsgUserPlain&)
{
    clientInfo& client = request.client;
    if (client.complete.character || client.request.channelList)
        return true;
    client.request.channelList = 1;
    client.channelListTick = request.now + LIST_DELAY_MS;
    return true;
}

// NM_USER 14 character list: no body -> NM_USER 15 from the database result
HandlerOutcome UserCharacterList(cGameProcess&, const ClientRequest& request, const MsgUserPlain&)
{
    clientInfo& client = request.client;
    if (client.complete.character || client.request.characterList || client.commonDb.characterList)
        return true;
    client.request.characterList = 1;
    client.characterListTick = request.now + LIST_DELAY_MS;
    return true;
}

// NM_USER 25 ready to enter the world: no body -> NM_USER 26 from the pass
HandlerOutcome UserGameIn(cGameProcess&, const ClientRequest& request, const MsgUserPlain&)
{
    request.client.request.gameIn = 1;
    return true;
}

constexpr HandlerRow USER_ROWS[] = {
    MakeRow<UserChannelList>(NM_USER, NM_USER_CHANNEL_LIST_REQ, COMPLETE_MEMBER,
                             "NM_USER 12 channel list: no body -> NM_USER 13"),
    MakeRow<UserCharacterList>(NM_USER, NM_USER_CHARACTER_LIST_REQ, COMPLETE_MEMBER,
                               "NM_USER 14 character list: no body -> NM_USER 15"),
    MakeRow<UserGameIn>(NM_USER, NM_USER_GAMEIN_REQ, COMPLETE_MEMBER | COMPLETE_CHARACTER,
                        "NM_USER 25 ready to enter the world: no body -> NM_USER 26"),
};
} // namespace

// NM_NPC 59 to 69: the guild storage (GuildStorageRequests.cpp).
bool AddGuildStorageHandlers(cHandlerTable& table, std::string& error);
// NM_CHEAT 78: the game master's influences (InfluenceRequests.cpp).
bool AddInfluenceHandlers(cHandlerTable& table, std::string& error);
// NM_SKILL 51 and 102: the caster's own cancel of its cast or channel (SkillUseRequests.cpp).
bool AddSkillUseHandlers(cHandlerTable& table, std::string& error);
// NM_ITEM 72 to 78 and 103: picking up ground items (ItemPickRequests.cpp).
bool AddItemPickHandlers(cHandlerTable& table, std::string& error);
// NM_NPC 57: an NPC's event items granted by the database (ItemGrantRequests.cpp).
bool AddItemGrantHandlers(cHandlerTable& table, std::string& error);
// NM_ITEMEXT 15: an item sealed with seal papers opened (ItemExtRequests.cpp).
bool AddItemExtHandlers(cHandlerTable& table, std::string& error);
// NM_SKILL 7, 24, 30, 38 and 45: the attacks of a player in a monster's form (MonsterFormRequests.cpp).
bool AddMonsterFormHandlers(cHandlerTable& table, std::string& error);
// NM_GATHERING 2 and 5: gathering at gathering points (GatheringRequests.cpp).
bool AddGatheringHandlers(cHandlerTable& table, std::string& error);
// NM_PVP 2 and 4: the PvP event's ready list on a field server (PvPRequests.cpp).
bool AddPvPHandlers(cHandlerTable& table, std::string& error);
// NM_ITEM 13 and 18, NM_PLAYEREXT 16, NM_NPC 55, NM_CHEAT 70: item enhancement (ItemEnhanceRequests.cpp).
bool AddItemEnhanceHandlers(cHandlerTable& table, std::string& error);
// NM_DUEL 0, 2 and 6: duels between two players (DuelRequests.cpp).
bool AddDuelHandlers(cHandlerTable& table, std::string& error);
// NM_MAKESKILL 2, 4, 6, 8 and 14: make skills, recipes and crafting (MakeSkillRequests.cpp).
bool AddMakeSkillHandlers(cHandlerTable& table, std::string& error);
// NM_NPC 15, 17, 19 and NM_QUEST 2, 4, 6: the quests (QuestRequests.cpp).
bool AddQuestHandlers(cHandlerTable& table, std::string& error);
// NM_CHEAT: the game masters' commands (Cheat*Requests.cpp).
bool AddCheatHandlers(cHandlerTable& table, std::string& error);
// NM_NPC 31, NM_THEME 2 and 6, NM_TUTORIAL 3: the theme rooms and the tutorial (ThemeRequests.cpp).
bool AddThemeHandlers(cHandlerTable& table, std::string& error);
// NM_TELEPORTPORTAL 2: the portals inside an instance (PortalRequests.cpp).
bool AddPortalHandlers(cHandlerTable& table, std::string& error);
// NM_TAROT: the reader's stall, the NPC's and the self reading (TarotRequests.cpp).
bool AddTarotHandlers(cHandlerTable& table, std::string& error);

bool AddCoreHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(USER_ROWS, error)
           && AddHelmdeskHandlers(table, error)
           && AddChatHandlers(table, error)
           && AddPreGameHandlers(table, error)
           && AddPlayerHandlers(table, error)
           && AddMapChangeHandlers(table, error)
           && AddPlayerExtHandlers(table, error)
           && AddTrialHandlers(table, error)
           && AddPartyHandlers(table, error)
           && AddItemHandlers(table, error)
           && AddNpcHandlers(table, error)
           && AddGuildHandlers(table, error)
           && AddStallHandlers(table, error)
           && AddExchangeHandlers(table, error)
           && AddGuildStorageHandlers(table, error)
           && AddSkillHandlers(table, error)
           && AddConsignHandlers(table, error)
           && AddInfluenceHandlers(table, error)
           && AddSkillUseHandlers(table, error)
           && AddItemPickHandlers(table, error)
           && AddItemGrantHandlers(table, error)
           && AddItemExtHandlers(table, error)
           && AddMonsterFormHandlers(table, error)
           && AddGatheringHandlers(table, error)
           && AddPvPHandlers(table, error)
           && AddItemEnhanceHandlers(table, error)
           && AddDuelHandlers(table, error)
           && AddMakeSkillHandlers(table, error)
           && AddQuestHandlers(table, error)
           && AddCheatHandlers(table, error)
           && AddThemeHandlers(table, error)
           && AddPortalHandlers(table, error)
           && AddTarotHandlers(table, error);
}
