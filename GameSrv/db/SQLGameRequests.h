#pragma once
// The declaration lists that make up the game catalogue, one per group of requests.
#include <vector>

#include "common/db/SQLCatalogue.h"

// 0x2001 to 0x2014: channel start and stop, theme and wave rooms.
std::vector<SQLRequest> RoomRequests();
// 0x2015 to 0x202B: the item tables; and the event and drop-limit tables the start reads.
std::vector<SQLRequest> ItemRequests();
// 0x202C to 0x203C: the character screen, the selection and the block check.
std::vector<SQLRequest> CharacterRequests();
// 0x2035 to 0x204E: the character's single-value writes and the game masters' look-ups by name.
std::vector<SQLRequest> CharacterValueRequests();
// 0x203B, 0x203D to 0x203F, 0x2042, 0x2044, 0x204B, 0x204C: the resets and changes of looks by item and the
// game masters' character commands.
std::vector<SQLRequest> CharacterResetRequests();
// 0x2050, 0x2052, 0x2053, 0x2069, 0x20A6 and 0x20A7: the inventory loads of the selection, a refused row's
// deletion and the shortcut bar's save.
std::vector<SQLRequest> InventoryRequests();
// 0x2090 to 0x2093 and 0x20EC: the friend list and the whisper target.
std::vector<SQLRequest> TalkRequests();
// 0x2045 to 0x2049 and 0x204D: the item password and the game shop's login.
std::vector<SQLRequest> ItemPasswordRequests();
// 0x20B5 to 0x20CA: the guilds' load, creation and dissolution, members, grades and saves.
std::vector<SQLRequest> GuildRequests();
// 0x20E2 and 0x20E4 to 0x20EB: the party's index and the party board.
std::vector<SQLRequest> PartyRequests();
// 0x206C, 0x206D, 0x2075 and 0x20A2: the NPC shop's sale and purchase, the exchange between two characters and the
// stall purchase, each one transaction with the purses' changes.
std::vector<SQLRequest> TradeRequests();
// 0x209A to 0x209D: the learned skills' load, a learned skill or step, and the cool times saved at logout.
std::vector<SQLRequest> SkillRequests();
// 0x20A0 and 0x20A1: a character's saved influences, read at the selection and written at saves.
std::vector<SQLRequest> InfluenceRequests();
// 0x2087 to 0x208C: the mailbox; a written mail and a download each one transaction with the purse's change.
std::vector<SQLRequest> PostRequests();
// 0x20DC: the force points' save.
std::vector<SQLRequest> ExperienceRequests();
// 0x2077 to 0x207B, 0x207E and 0x207F: the consignment agent; consigning and buying each one transaction with the
// purse's change.
std::vector<SQLRequest> ConsignRequests();
// 0x2070, 0x2071 and 0x2073: items taken into the bag from the ground, a quest or a party member.
std::vector<SQLRequest> ItemGetRequests();
// 0x2084 to 0x2086: the items the database grants into the cash box (internet-cafe gift, NPC event, hourly).
std::vector<SQLRequest> ItemGrantRequests();
// 0x2074: bag units consumed by a skill's cost.
std::vector<SQLRequest> ItemConsumeRequests();
