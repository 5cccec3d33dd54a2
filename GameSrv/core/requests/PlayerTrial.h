#pragma once
// The anti-macro trial between players: one accuses another of playing by macro, the accused is shown a picture
// code from the member database and has a few tries and a little time to answer it. The requests and the member
// database's answers of the trial; its messages are PlayerProtocol.h's.
#include <cstdint>
#include <string>

#include "GameSrv/protocol/PlayerProtocol.h"

struct PerSocketContext;
struct PerIoContext;
struct clientInfo;
class cGameProcess;

// The NM_PLAYER rows 115, 118 and 121.
class cHandlerTable;
[[nodiscard]] bool AddTrialHandlers(cHandlerTable& table, std::string& error);
