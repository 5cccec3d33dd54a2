// NM_SKILL requests of a player in a monster's form: its attacks on an object and on a ground point, instant or
// cast, and its non-stop attack.
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/requests/SkillRows.h"
#include "GameSrv/protocol/MonsterFormProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/skill/MonsterFormRequests.h"

namespace
{
// Binds five NM_SKILL protocols to three request handlers. The two attack handlers are each listed
// twice, and the template number tells the rows apart: 0 for the instant attack, 1 for the cast
// one, so the number and the protocol must change together. The non-stop attack has a single row
// and takes no number. Each result goes out under the request's protocol plus one, as 7 -> 8 or 45
// -> 46. The notice to the others usually follows directly, but for 45 it is 48, not 47.
constexpr HandlerRow MONSTER_FORM_ROWS[] = {
    SkillRow<PlayerMonSkillRequest, 0>(NM_SKILL_FORM_ATTACK_REQ,
                                       "NM_SKILL 7 form attack: u32 attack, u8 -, u32 tag, 5-byte target, f32 x, y "
                                       "-> NM_SKILL 8 u32 result, attack, use, tag, mana, maximum; 9 to the others"),
    SkillRow<PlayerMonSkillRequest, 1>(NM_SKILL_FORM_CAST_REQ,
                                       "NM_SKILL 30 form attack cast: u32 attack, u8 -, u32 tag, 5-byte target, f32 "
                                       "x, y -> NM_SKILL 31 u32 result, attack, use, tag, mana, maximum; 32 to the "
                                       "others"),
    SkillRow<PlayerMonPosSkillRequest, 0>(NM_SKILL_FORM_POINT_REQ,
                                          "NM_SKILL 38 form ground attack: u32 attack, u8 -, u32 tag, f32 point x, "
                                          "y, f32 x, y -> NM_SKILL 39 u32 result, attack, use, tag, mana, maximum; "
                                          "40 to the others"),
    SkillRow<PlayerMonPosSkillRequest, 1>(NM_SKILL_FORM_POINT_CAST_REQ,
                                          "NM_SKILL 45 form ground attack cast: u32 attack, u8 -, u32 tag, f32 point "
                                          "x, y, f32 x, y -> NM_SKILL 46 u32 result, attack, use, tag, mana, "
                                          "maximum; 48 to the others"),
    SkillRow<PlayerMonNonStopSkillRequest>(NM_SKILL_FORM_NONSTOP_REQ,
                                           "NM_SKILL 24 form non-stop: u32 attack, u8 -, u32 tag, 5-byte target, f32 "
                                           "x, y -> NM_SKILL 25 u32 result, attack, tag, mana, maximum, u8 n, n x "
                                           "(5-byte key, u8 refused); 26, 27"),
};
} // namespace

// Returns what the table's Add reports and hands `error` on to it untouched. The rows sit in the
// unnamed namespace, so other source files can reach them only through this function.
bool AddMonsterFormHandlers(cHandlerTable& table, std::string& error)
{
    // The array goes in whole, without a count, so a new row needs no change here.
    return table.Add(MONSTER_FORM_ROWS, error);
}
