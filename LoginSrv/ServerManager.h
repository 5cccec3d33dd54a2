#pragma once
// The login server's live table of game servers and their channels. Server definitions come from the member
// database at start-up; channels come and go with the world servers' status datagrams, and a channel that goes
// silent is taken down in four 60,000 ms steps. A channel's states come only from the process it is held for (the
// source endpoint of the status that brought it in), and a status brings a channel in only once the member database
// says that channel registered at its start. All access happens under the login server's lock; time comes in as an
// argument (TickMs of the caller), so the table is driven by an injected clock in tests.
#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/LoginMessages.h"
#include "common/LineRateLimit.h"

// What the table asks of its neighbours: database jobs, server messages to the world servers and log records.
class iServerEvents
{
public:
    virtual ~iServerEvents() = default;
    virtual void PostChannelUpdate(std::uint32_t server, std::uint32_t channel, std::uint8_t status) = 0;
    virtual void PostServerDown(std::uint32_t server, std::uint32_t channel) = 0;
    virtual void PostSms(const std::string& text) = 0;
    virtual void PostConcurrentUser(std::uint32_t server) = 0;
    virtual void SendServerStatus(std::uint32_t channelId, std::uint8_t state) = 0;
    virtual void SendServerStatusList(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& channels) = 0;
    virtual void LogLine(const std::string& text) = 0;
    virtual void LogConcurrentUsers(std::uint32_t server, std::uint32_t minimum, std::uint32_t maximum,
                                    const std::string& text) = 0;
};

struct sChannel
{
    std::uint32_t id = 0; // server << 16 | channel
    std::uint8_t state = 0;
    std::uint64_t deadline = 0;
    std::uint64_t origin = 0; // the source endpoint its states come from (OriginKey)
};

// A status for a channel the table does not hold, or from a new process of a silent one: it waits for the member
// database's answer to its GP_CHANNEL_UPDATE, which says whether the channel registered at its start.
struct sChannelClaim
{
    std::uint32_t id = 0;
    std::uint64_t origin = 0;
    std::uint8_t posted = 0; // the state the update wrote
    std::uint8_t state = 0;  // the latest state reported meanwhile
    std::uint64_t expires = 0;
};

struct sServerRecord
{
    std::uint32_t number = 0; // 0 while the member database has not defined the server
    std::u16string name;
    std::uint8_t status = 0; // load byte
    std::uint8_t ageLimit = 0;
    std::uint32_t users = 0;
    std::uint32_t minUsers = 0;
    std::uint32_t maxUsers = 0;
    std::vector<sChannel> channels; // most recently added first; channel numbers 1 to 42 and the instanced ones
    std::uint32_t smsCount = 0;
    bool listDue = false; // a channel reported status 1: the list goes out with the next sweep
    std::vector<sChannelClaim> claims; // at most one per channel id
};

class cServerManager
{
public:
    static constexpr std::uint64_t STEP_MS = 60'000;
    static constexpr std::uint32_t MAX_SMS = 32;

    explicit cServerManager(iServerEvents& events) : mEvents(events) {}

    // The record of server number id >> 16 when it is 1 to 22; the low 16 bits are ignored.
    sServerRecord* GetServer(std::uint32_t id);
    // Server number S itself (not shifted), checked before it is shifted into an id.
    sServerRecord* GetServerByNumber(std::uint32_t server);
    const sChannel* FindChannel(std::uint32_t id) const;
    // The channel itself when it is a field channel in the table, else the server's most recently added field
    // channel, else 0. The instanced channels take no login: their players come by their features' server moves.
    std::uint32_t PickChannel(std::uint32_t id) const;

    // Fills the definitions from GP_SERVER_LIST rows; rows numbered outside 1 to 22 are skipped.
    void LoadServerList(const sServerListRow* rows, std::uint32_t count);
    // A world server's status datagram (type 2) from the source endpoint `from`. A channel number outside 1 to 42
    // that is no instanced channel is refused like an unknown server; a state outside 1 to 6 and 11, or one from another endpoint than the
    // channel's, is dropped with a line (a few a minute, then a count). A channel the table does not hold is
    // claimed: GP_CHANNEL_UPDATE is posted, and ChannelRegistered brings it in. A silent channel (states 7 to 9)
    // can be claimed by another endpoint: a world server started again after it was killed.
    void ChannelStatus(std::uint32_t id, std::uint8_t status, const sockaddr_in& from, std::uint64_t now);
    // The member database's answer to a claim: whether the channel registered at its start and has not stopped.
    void ChannelRegistered(std::uint32_t id, bool registered, std::uint64_t now);
    void RemoveChannel(std::uint32_t id);
    // The sweep: the channel lists that status 1 reports asked for go out (one per server, however many
    // reports came); silent channels step on; then every server's load byte is recomputed.
    void UpdateProcess(std::uint64_t now);
    // The concurrent-user pass: one record and one GP_CONCURRENT_USER per server with channels.
    void ConcurrentUsers();
    void SetUsers(std::uint32_t server, std::uint32_t users);

    // NM_USER 6 payload for a client whose last or chosen server is lastServer.
    std::vector<std::uint8_t> BuildServerList(std::uint32_t lastServer) const;

    std::uint32_t ChannelsInUse() const { return mChannelsInUse; }
    static std::uint8_t LoadByte(bool anyRunning, std::uint32_t users);
    static std::string StateWord(std::uint8_t state);

private:
    const sServerRecord* Record(std::uint32_t id) const;
    static std::string ChannelText(std::uint32_t id, const std::string& word);
    // A state of the channel's own process; `written`: the member database has it already.
    void Report(sServerRecord& record, sChannel& channel, std::uint8_t status, std::uint64_t now,
                bool written = false);
    void Claim(sServerRecord& record, std::uint32_t id, std::uint8_t status, std::uint64_t origin, std::uint64_t now);
    // A line about a status that was not taken, within the bound.
    void Refused(const std::string& text, std::uint64_t now);

    iServerEvents& mEvents;
    cLineRateLimit mRefusedLines{10, 60'000};
    std::array<sServerRecord, kMaxServers> mServers{};
    std::uint32_t mChannelsInUse = 0;
};
