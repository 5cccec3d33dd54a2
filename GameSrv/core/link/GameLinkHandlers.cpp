// Handlers of the server messages whose subsystems (relayed chat and notices, PvP coordination, party and guild
// mirroring, shared world state) take them over; until then a message that reaches them changes nothing.
#include "GameSrv/core/GameProcess.h"

// Type 3: 5 notice text, 256-byte field.
void cGameProcess::NoticeText(std::uint32_t, const void*) {}

// Type 4: 5 u16 value.
void cGameProcess::NoticeValue(std::uint32_t, std::uint16_t) {}

// Type 5: 5 a world-chat client message.
void cGameProcess::WorldChat(std::uint32_t, const char*, std::uint32_t) {}

// Type 6: 5 a whisper request or answer client message.
void cGameProcess::Whisper(std::uint32_t, const char*, std::uint32_t) {}

// Type 7: 5 u8 status, 6 u16 PvP channel, 8 u32 level bracket.
void cGameProcess::PVPStatus(std::uint32_t, std::uint8_t, std::uint16_t, std::uint32_t) {}

// Type 8: 5 u8 minutes, 6 u8 PvP channel, 7 u32 level bracket.
void cGameProcess::PVPNotice(std::uint32_t, std::uint8_t, std::uint8_t, std::uint32_t) {}

// Type 9: 5 u32 count, 9 u32 level bracket, 13 count x {u16 home channel, u32 character, u8 key, u8 selected}.
void cGameProcess::PVPTeam(const sPvPTeamHead&, const sPvPTeamEntry*, std::uint32_t) {}

// Type 10: 5 u32 character index, 9 u16 PvP channel.
void cGameProcess::PVPListAdd(const sPvPListAddMsg&) {}

// Type 11: 5 a friend-state client message.
void cGameProcess::FriendStatus(std::uint32_t, const char*, std::uint32_t) {}

// Type 12: 5 a guild mirroring message.
void cGameProcess::GuildSync(std::uint32_t, const char*, std::uint32_t) {}

// Type 15: 5 u32 character index.
void cGameProcess::PostArrival(const sCharacterMsg&) {}

// Type 16: 5 a party mirroring body.
void cGameProcess::PartySync(const char*, std::uint32_t) {}

// Type 17: 5 character name, 39 43-byte item.
void cGameProcess::EnhanceNotice(const sItemNoticeMsg&) {}

// Type 18: 5 u32 character index, 9 u32 seconds.
void cGameProcess::CharacterBlock(const sCharacterBlockMsg&) {}

// Type 19: 5 character name, 39 43-byte item.
void cGameProcess::ItemGetNotice(const sItemNoticeMsg&) {}


// Type 22: 5 u32 character index.
void cGameProcess::GMKick(const sCharacterMsg&) {}

// Type 24: 5 u32 drop-limit index, 9 and 25 timestamps.
void cGameProcess::DropLimit(const sDropLimitMsg&) {}
