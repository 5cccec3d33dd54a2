#pragma once
// A field server's view of the PvP event (bracket 0): which PvP server's event it follows, its status, and until when
// its invitation and its notice hold. A notice claims the entry for its PvP channel; that channel's statuses drive it;
// the team message or the end frees it. A claim whose notice time has passed is taken over by another channel's notice.
#include <cstdint>

// The PvP status as the field server keeps it: 2 the invitation is open, 3 registration closed, 0 and 5 ended.
struct PvPFieldEntry
{
    std::uint32_t originId = 0;
    std::uint32_t status = 0;
    std::uint64_t inviteDeadline = 0;
    std::uint16_t pvpChannel = 0; // 0: free
    std::uint64_t noticeDeadline = 0;
};

class cPvPField
{
public:
    // What the caller does after a status: invite the players of the bracket, or tell the ready list it closed.
    enum class StatusStep
    {
        NONE,
        INVITE,
        READY_CLOSED,
    };

    // Type 8: false (logged) when the entry belongs to another channel or the arena is unknown (`arenaMinutes` null);
    // else the entry is this channel's until the match can have ended, and the caller tells the players.
    bool Notice(std::uint32_t originId, std::uint8_t minutes, std::uint16_t pvpChannel, std::uint32_t bracket,
                const std::uint32_t* arenaMinutes, std::uint64_t now);
    // Type 7: acts only for the channel that claimed the entry (else logged).
    StatusStep Status(std::uint32_t originId, std::uint8_t status, std::uint16_t pvpChannel, std::uint32_t bracket,
                      std::uint64_t now);
    // Type 9: true, the entry freed, when it waited for the teams (status 3).
    bool Team();

    const PvPFieldEntry& Entry() const { return mEntry; }
    // Registration is open: the players may join and leave the ready list.
    bool IsRegistrationOpen() const { return mEntry.status == 2 && mEntry.pvpChannel != 0; }
    // The answer time left of the open invitation: 0 when none is open or its time has run out.
    std::uint32_t InvitationLeft(std::uint64_t now) const
    {
        return IsRegistrationOpen() && mEntry.inviteDeadline > now
                   ? static_cast<std::uint32_t>(mEntry.inviteDeadline - now)
                   : 0;
    }

private:
    PvPFieldEntry mEntry;
};
