#pragma once
// The eight data-manager slots of the table upload, in their order; each empty until LoadData creates it.
#include <memory>

#include "GameSrv/data/RandomTable.h"
#include "GameSrv/data/DropScript.h"
#include "GameSrv/data/GuildScript.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/data/TitleScript.h"

struct GameUploadData
{
    std::unique_ptr<cRandomTable> randomTable;
    std::unique_ptr<cSkillScript> skillScript;
    std::unique_ptr<cQuestManager> questManager;
    std::unique_ptr<cQuestScript> questScript;
    std::unique_ptr<cTitleScript> titleScript;
    std::unique_ptr<cStatusTable> statusTable;
    std::unique_ptr<DropScript> dropScript;
    std::unique_ptr<cGuildScript> guildScript;
};
