#pragma once
// A character's skill experience (SXP): gains alone and as a party share, and the SXP levels against the SXP table,
// each granting two skill points. Nothing is gained while a skill reset is under way. The SXP bonus of the item
// abilities is not built: the bonus flag only chooses the party share's notice.
#include <cstdint>

class cPlayer;

// A solo gain (a kill, a quest reward, an influence); NM_PLAYER 40. A gain whose levels pass the table's last
// record is dropped whole.
void AddSxp(cPlayer& player, std::uint32_t amount, bool withBonus);
// A party kill's share, total = own share + party share; with the bonus and an own share NM_PLAYER 42, else 40.
void AddPartySxp(cPlayer& player, std::uint32_t total, bool withBonus, std::uint32_t ownShare,
                 std::uint32_t partyShare);
// Raises the SXP level, two skill points a level (held at 65,535), with the save and NM_PLAYER 45 and 46; false,
// nothing changed, past the table's highest level.
bool SxpLevelUp(cPlayer& player, std::uint8_t levels, std::uint32_t rest, bool byCommand);
