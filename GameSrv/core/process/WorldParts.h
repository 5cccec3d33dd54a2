#pragma once
// The real parts of Worldhost: UDP sender and receiver, the two database pools, the billing client, the game
// process and the console trace, made and started with the process object's settings on its parts list, which
// owns them.
#include <memory>

#include "GameSrv/core/process/GameSrvParts.h"

std::unique_ptr<cGameSrvParts> MakeWorldParts();
