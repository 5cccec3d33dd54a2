#pragma once
// The entries of the level-up mail: by the level reached (the items of level 10 by the base job), and a job change.
#include <cstdint>

#include "GameSrv/db/EventPostRecords.h"

// Fills the record's entries and count for its level and job; `levelUp` false posts only the job change. A level
// without a row of its own posts nothing, its job change with it. The number of entries.
std::uint32_t FillLevelUpMail(sEventLevelUpPostRecord& record, bool levelUp, std::uint32_t jobChange);
