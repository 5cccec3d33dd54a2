#pragma once
// Checks that every id one core table names exists in the table that defines it, so a world built from the
// content has no dangling monster, skill, influence, job or group.
#include "tools/tablecheck/TableList.h"

class cMonsterTable;
class cSkillScript;
class cStatusTable;

// Needs the tables loaded, the monster regeneration of zone 0 included; the count is the references checked.
TableResult CheckCoreReferences(const cStatusTable& status, const cMonsterTable& monsters, const cSkillScript& skills);
