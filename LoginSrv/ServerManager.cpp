/*
 * Keeps the table of game servers and their channels, fed by status reports and by database
 * answers. A report from an unknown channel first becomes a claim, and the channel enters the
 * table only when ChannelRegistered brings a positive answer; later reports from the same origin
 * go straight to Report. UpdateProcess has to run regularly: it drops old claims, sends due lists,
 * and steps silent channels towards removal. Results leave through mEvents as database posts,
 * messages and log lines, while BuildServerList turns the table into the client's list.
 */
#include "LoginSrv/ServerManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/net/NetAddress.h"
#include "common/net/PacketPool.h"
#include "common/net/ServerMessages.h"

namespace
{
// An id holds the server in its upper 16 bits and the channel in its lower 16: 0x00030002 is
// channel 2 of server 3.
std::uint32_t ServerOf(std::uint32_t id) { return id >> 16; }
std::uint32_t ChannelOf(std::uint32_t id) { return id & 0xFFFF; }
} // namespace

// Servers count from 1 and slots from 0, so server 1 is mServers[0]; a number outside 1 to
// kMaxServers gives null, which callers must check.
const sServerRecord* cServerManager::Record(std::uint32_t id) const
{
    const std::uint32_t number = ServerOf(id);
    if (number < 1 || number > kMaxServers)
        return nullptr;
    return &mServers[number - 1];
}

sServerRecord* cServerManager::GetServer(std::uint32_t id) { return const_cast<sServerRecord*>(Record(id)); }

sServerRecord* cServerManager::GetServerByNumber(std::uint32_t server)
{
    return server >= 1 && server <= kMaxServers ? &mServers[server - 1] : nullptr;
}

const sChannel* cServerManager::FindChannel(std::uint32_t id) const
{
    const sServerRecord* record = Record(id);
    if (!record)
        return nullptr;
    for (const sChannel& channel : record->channels)
        if (channel.id == id)
            return &channel;
    return nullptr;
}

std::uint32_t cServerManager::PickChannel(std::uint32_t id) const
{
    const sServerRecord* record = Record(id);
    if (!record)
        return 0;
    // An instanced channel, or one no longer in the table, falls through to the scan. The scan can
    // take its first match as the newest because ChannelRegistered inserts at the front; 0 means
    // that no channel fits.
    if (!IsInstanceChannel(ChannelOf(id)) && FindChannel(id))
        return id;
    // The most recently added field channel: an instanced one takes no login, however recently it started.
    for (const sChannel& channel : record->channels)
        if (!IsInstanceChannel(ChannelOf(channel.id)))
            return channel.id;
    return 0;
}

void cServerManager::LoadServerList(const sServerListRow* rows, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const sServerListRow& row = rows[i];
        // The mask alone would let a row numbered 65537 (0x10001) pass as server 1, so the next
        // line checks the full number before anything is written.
        sServerRecord* record = GetServerByNumber(std::uint32_t(row.number) & 0xFFFF);
        if (!record || row.number < 1 || row.number > std::int32_t(kMaxServers))
            continue;
        record->number = std::uint32_t(row.number);
        // A name that fills all 50 units has no terminator; the search then stops at 50.
        const auto length = std::find(row.name, row.name + 50, u'\0') - row.name;
        record->name.assign(row.name, std::size_t(length));
        record->status = row.status;
        record->ageLimit = row.ageLimit;
    }
}

std::string cServerManager::StateWord(std::uint8_t state)
{
    char text[32];
    switch (state)
    {
    case CHANNEL_RUNABLE: return "_RUNABLE_";
    case CHANNEL_CLOSING: return "_CLOSING_";
    case CHANNEL_FIN_WAIT1: return "_FIN_WAIT1_";
    case CHANNEL_FIN_WAIT2: return "_FIN_WAIT2_";
    case CHANNEL_LAST_ACK: return "_LAST_ACK_";
    case CHANNEL_DELETE: return "_DELETE_";
    case CHANNEL_ERROR: return "_ERROR_";
    default:
        if (state >= CHANNEL_RUNNING_S1 && state <= CHANNEL_RUNNING_S4)
        {
            // The printed number is one less than the state: state 3 reads _RUNNING_S2_.
            std::snprintf(text, sizeof(text), "_RUNNING_S%d_", state - 1);
            return text;
        }
        return "_UNKNOWN_";
    }
}

std::string cServerManager::ChannelText(std::uint32_t id, const std::string& word)
{
    char text[64];
    std::snprintf(text, sizeof(text), "S(%02u)CH(%02u)=%s", ServerOf(id), ChannelOf(id), word.c_str());
    return text;
}

// Sorts a report by its status, its id and then its origin. The origin that holds a channel may
// update or remove it without asking the database; another origin can only claim a channel that is
// absent or silent, and anything else is refused.
void cServerManager::ChannelStatus(std::uint32_t id, std::uint8_t status, const sockaddr_in& from,
                                   std::uint64_t now)
{
    const bool running = status >= CHANNEL_RUNABLE && status <= CHANNEL_RUNNING_S4;
    const bool leaving = status == CHANNEL_CLOSING || status == CHANNEL_ERROR;
    // The waiting states and CHANNEL_DELETE are set by UpdateProcess alone, so a report that
    // carries one is refused here.
    if (!running && !leaving)
        return Refused("cLoginProcess::ChannelStatus:" + ChannelText(id, "_UNKNOWN_"), now);
    sServerRecord* record = GetServer(id);
    const std::uint32_t channel = ChannelOf(id);
    if (!record || ((channel < 1 || channel > kMaxChannelNumber) && !IsInstanceChannel(channel)))
        return Refused("cLoginProcess::ChannelStatus:" + ChannelText(id, "_CRITICAL_ERROR_"), now);
    const std::uint64_t origin = OriginKey(from);
    auto it = std::find_if(record->channels.begin(), record->channels.end(),
                           [id](const sChannel& c) { return c.id == id; });
    if (it != record->channels.end() && it->origin == origin)
    {
        if (running)
            return Report(*record, *it, status, now);
        RemoveChannel(id);
        mEvents.LogLine("cLoginProcess::ChannelStatus:" + ChannelText(id, StateWord(status)));
        return;
    }
    // A process that was killed sends nothing more: a silent channel may be claimed by the one started after it.
    const bool silent = it != record->channels.end() && it->state >= CHANNEL_FIN_WAIT1 && it->state <= CHANNEL_LAST_ACK;
    // A silent channel keeps its entry and its old origin while the claim waits, so its first
    // process can still report and bring it back.
    if (running && (it == record->channels.end() || silent))
        return Claim(*record, id, status, origin, now);
    if (leaving && it == record->channels.end())
    {
        // A claim's own process stops before the database answered.
        const auto claim = std::find_if(record->claims.begin(), record->claims.end(),
                                        [&](const sChannelClaim& c) { return c.id == id && c.origin == origin; });
        if (claim != record->claims.end())
        {
            record->claims.erase(claim);
            return;
        }
    }
    Refused("cLoginProcess::ChannelStatus:" + ChannelText(id, StateWord(status)) + " from " + FormatAddress(from) +
                " refused: " +
                (it == record->channels.end() ? std::string("the channel is not in the table")
                                              : "the channel reports from " + FormatAddress(OriginAddress(it->origin))),
            now);
}

// Takes over a status from the channel's accepted origin. With written set, the database already
// holds the status and no update is posted.
void cServerManager::Report(sServerRecord& record, sChannel& channel, std::uint8_t status, std::uint64_t now,
                            bool written)
{
    const bool changed = channel.state != status;
    if (changed)
    {
        channel.state = status;
        if (!written)
            mEvents.PostChannelUpdate(ServerOf(channel.id), ChannelOf(channel.id), status);
    }
    // An unchanged status moves the deadline too; these repeats are what keep UpdateProcess from
    // treating the channel as silent.
    channel.deadline = now + STEP_MS;
    // CHANNEL_RUNABLE only marks the list, so several such reports between two UpdateProcess
    // passes cost one full list; other statuses are sent at once.
    if (status == CHANNEL_RUNABLE)
        record.listDue = true;
    else
        mEvents.SendServerStatus(channel.id, status);
    if (changed)
        mEvents.LogLine("cLoginProcess::ChannelStatus:" + ChannelText(channel.id, StateWord(status)));
}

// Holds one claim per channel id, and the first origin keeps it until the answer comes or it
// expires. Further reports from that origin change only the latest state: they post no second
// update and do not extend the expiry.
void cServerManager::Claim(sServerRecord& record, std::uint32_t id, std::uint8_t status, std::uint64_t origin,
                           std::uint64_t now)
{
    const auto claim =
        std::find_if(record.claims.begin(), record.claims.end(), [id](const sChannelClaim& c) { return c.id == id; });
    if (claim == record.claims.end())
    {
        record.claims.push_back({id, origin, status, status, now + STEP_MS});
        // The update changes only a channel that registered and has not stopped; its answer says which it was.
        mEvents.PostChannelUpdate(ServerOf(id), ChannelOf(id), status);
    }
    else if (claim->origin == origin)
        claim->state = status;
    else
        Refused("cLoginProcess::ChannelStatus:" + ChannelText(id, StateWord(status)) + " from " +
                    FormatAddress(OriginAddress(origin)) + " refused: another claim of the channel is being checked",
                now);
}

// Takes the database's answer to a claim's update. An answer that finds no claim, for instance
// because it has expired, changes nothing.
void cServerManager::ChannelRegistered(std::uint32_t id, bool registered, std::uint64_t now)
{
    sServerRecord* record = GetServer(id);
    if (!record)
        return;
    const auto claim =
        std::find_if(record->claims.begin(), record->claims.end(), [id](const sChannelClaim& c) { return c.id == id; });
    if (claim == record->claims.end())
        return;
    // Copied because the erase ends the life of the claim that the iterator points to.
    const sChannelClaim taken = *claim;
    record->claims.erase(claim);
    if (!registered)
        return Refused("cLoginProcess::ChannelStatus:" + ChannelText(id, StateWord(taken.state)) + " from " +
                           FormatAddress(OriginAddress(taken.origin)) + " refused: the channel is not registered",
                       now);
    auto it = std::find_if(record->channels.begin(), record->channels.end(),
                           [id](const sChannel& c) { return c.id == id; });
    if (it == record->channels.end())
    {
        // Put at the front for PickChannel. CHANNEL_REMOVED differs from a running status, so
        // Report sees a change and logs it.
        record->channels.insert(record->channels.begin(), sChannel{id, CHANNEL_REMOVED, 0, 0});
        it = record->channels.begin();
        ++mChannelsInUse;
    }
    // The claim's update wrote the state it was made with; a state reported after it is written as any other.
    it->origin = taken.origin;
    // If the claim was posted with state 2 and 3 was reported meanwhile, the channel is set to 2,
    // and Report then sees the change to 3 and posts it. If both are equal, Report is told that
    // the database is up to date.
    if (taken.posted != taken.state)
        it->state = taken.posted;
    Report(*record, *it, taken.state, now, taken.posted == taken.state);
}

void cServerManager::Refused(const std::string& text, std::uint64_t now)
{
    // Lines held back here are counted, and UpdateProcess writes their number as one line.
    if (mRefusedLines.Allow(now))
        mEvents.LogLine(text);
}

void cServerManager::RemoveChannel(std::uint32_t id)
{
    sServerRecord* record = GetServer(id);
    if (!record)
        return;
    auto it = std::find_if(record->channels.begin(), record->channels.end(),
                           [id](const sChannel& c) { return c.id == id; });
    if (it == record->channels.end())
        return;
    mEvents.PostServerDown(ServerOf(id), ChannelOf(id));
    // Ends the life of the channel and of iterators to it, so callers must copy what they still
    // need; the id is passed by value and stays usable.
    record->channels.erase(it);
    --mChannelsInUse;
    mEvents.SendServerStatus(id, CHANNEL_REMOVED);
}

// Steps each channel whose deadline has passed: running, _FIN_WAIT1_, _FIN_WAIT2_, _LAST_ACK_,
// _DELETE_. Every step sets a new deadline, so a channel is removed no sooner than four times
// STEP_MS after its last report. A report from its origin before that returns it to a running
// state.
void cServerManager::UpdateProcess(std::uint64_t now)
{
    if (const cLineRateLimit::sHeldBack held = mRefusedLines.TakeHeldBack(now); held.lines)
        mEvents.LogLine("cLoginProcess::ChannelStatus: " + std::to_string(held.lines) +
                        " more channel statuses refused, not written one by one");
    for (sServerRecord& record : mServers)
    {
        // A claim whose answer never came (the update could not be posted or the database is away) is dropped: the
        // world server reports again.
        std::erase_if(record.claims, [now](const sChannelClaim& claim) { return claim.expires < now; });
        if (record.listDue)
        {
            std::vector<std::pair<std::uint32_t, std::uint8_t>> list;
            for (const sChannel& channel : record.channels)
                list.emplace_back(channel.id, channel.state);
            mEvents.SendServerStatusList(list);
            record.listDue = false;
        }
        bool anyRunning = false;
        // Walk a copy of the ids: a channel that reaches _DELETE_ leaves the list during the walk.
        std::vector<std::uint32_t> ids;
        for (const sChannel& channel : record.channels)
            ids.push_back(channel.id);
        for (const std::uint32_t id : ids)
        {
            auto it = std::find_if(record.channels.begin(), record.channels.end(),
                                   [id](const sChannel& c) { return c.id == id; });
            if (it == record.channels.end())
                continue;
            if (it->deadline >= now)
            {
                // Only the numbered running states count; a server whose channels are all just
                // _RUNABLE_ gets load 0.
                anyRunning = anyRunning || (it->state >= CHANNEL_RUNNING_S1 && it->state <= CHANNEL_RUNNING_S4);
                continue;
            }
            // Messages go out on reaching _FIN_WAIT2_ and _DELETE_, not on the steps between, so a
            // short silence raises none; MAX_SMS caps them per server.
            bool sms = true;
            bool remove = false;
            switch (it->state)
            {
            case CHANNEL_RUNABLE:
            case 2:
            case 3:
            case 4:
            case CHANNEL_RUNNING_S4:
                it->state = CHANNEL_FIN_WAIT1;
                sms = false;
                break;
            case CHANNEL_FIN_WAIT1: it->state = CHANNEL_FIN_WAIT2; break;
            case CHANNEL_FIN_WAIT2:
                it->state = CHANNEL_LAST_ACK;
                sms = false;
                break;
            case CHANNEL_LAST_ACK:
                it->state = CHANNEL_DELETE;
                remove = true;
                break;
            default: break; // stays as it is, reported as _UNKNOWN_
            }
            // State and text are taken before RemoveChannel, which invalidates the iterator.
            const std::uint8_t state = it->state;
            const bool known = state >= CHANNEL_FIN_WAIT1 && state <= CHANNEL_DELETE;
            const std::string text = ChannelText(id, known ? StateWord(state) : "_UNKNOWN_");
            it->deadline = now + STEP_MS;
            if (known)
                mEvents.SendServerStatus(id, state);
            // Comes after the send above, so the receivers get CHANNEL_DELETE first and
            // CHANNEL_REMOVED second.
            if (remove)
                RemoveChannel(id);
            mEvents.LogLine("cServerManager::UpdateProcess:" + text);
            if (sms && record.smsCount < MAX_SMS)
            {
                mEvents.PostSms(text);
                ++record.smsCount;
            }
        }
        // Replaces the status that LoadServerList took from the database row.
        record.status = LoadByte(anyRunning, record.users);
    }
}

// Gives 0 with no running channel, 2 up to 1499 users, 3 from 1500 to 2299 and 4 from 2300.
std::uint8_t cServerManager::LoadByte(bool anyRunning, std::uint32_t users)
{
    if (!anyRunning)
        return 0;
    if (users < 1500)
        return 2;
    return users < 2300 ? 3 : 4;
}

void cServerManager::ConcurrentUsers()
{
    for (sServerRecord& record : mServers)
    {
        if (record.channels.empty())
            continue;
        record.maxUsers = std::max(record.maxUsers, record.users);
        record.minUsers = std::min(record.minUsers, record.users);
        char text[96];
        std::snprintf(text, sizeof(text), "User(=%u)/Channel(=%zu)/Status(%u)", record.users, record.channels.size(),
                      record.status);
        // Taken from the slot, so it is right even for a server whose database row has not been
        // loaded.
        const std::uint32_t number = std::uint32_t(&record - mServers.data()) + 1;
        mEvents.LogConcurrentUsers(number, record.minUsers, record.maxUsers, text);
        // Both extremes restart at the current count, so the next line compares two samples: 100
        // users now and 140 at the next call give 100 and 140.
        record.minUsers = record.maxUsers = record.users;
        mEvents.PostConcurrentUser(number);
    }
}

// Only stores the count; UpdateProcess and ConcurrentUsers read it on their next run. An unknown
// server is ignored.
void cServerManager::SetUsers(std::uint32_t server, std::uint32_t users)
{
    if (sServerRecord* record = GetServerByNumber(server & 0xFFFF))
        record->users = users;
}

// Lists servers that have both a loaded row and at least one channel. The payload is the head
// followed directly by the entries, and the head's count must match them.
std::vector<std::uint8_t> cServerManager::BuildServerList(std::uint32_t lastServer) const
{
    std::vector<sServerListEntry> entries;
    for (const sServerRecord& record : mServers)
    {
        if (record.number == 0 || record.channels.empty())
            continue;
        // Zeroed first, so a name shorter than 50 units is padded with zeros.
        sServerListEntry entry{};
        entry.server = record.number;
        std::copy_n(record.name.begin(), std::min<std::size_t>(record.name.size(), 50), entry.name);
        entry.status = record.status;
        entry.ageLimit = record.ageLimit;
        entries.push_back(entry);
    }
    const sServerListHead head{{kCategoryUser, NM_USER_SERVER_LIST}, lastServer, std::uint32_t(entries.size())};
    std::vector<std::uint8_t> payload(sizeof(head) + entries.size() * sizeof(sServerListEntry));
    std::memcpy(payload.data(), &head, sizeof(head));
    if (!entries.empty())
        std::memcpy(payload.data() + sizeof(head), entries.data(), entries.size() * sizeof(sServerListEntry));
    return payload;
}
