#pragma once
// What the agent's tests share: a console client that speaks the agent's commands, and a log collector stand-in
// that gathers the agent's text log records.
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/net/HelmdeskMessages.h"
#include "common/log/LogRecords.h"
#include "tools/testkit/DatagramPeer.h"
#include "tools/testkit/FrameClient.h"

struct sListedServer
{
    std::string name;
    std::string address;
    std::uint8_t state;
};

// A console of the agent: plain category 14 frames out, TOS 6 replies in.
class cAgentConsole : public cFrameClient
{
public:
    using cFrameClient::cFrameClient;

    bool Command(std::uint8_t protocol, const std::string& name = {})
    {
        std::string payload{char(kCategoryHelmdesk), char(protocol)};
        if (!name.empty())
            payload += name + '\0';
        return SendFrame(kTosConsole, payload);
    }

    // The next reply, which must be a server list; nothing when it is not (or malformed).
    std::optional<std::vector<sListedServer>> ReadList(std::uint16_t* tlen = nullptr)
    {
        const auto frame = ReadFrame();
        if (!frame || frame->header.tos != kTosReply || frame->header.verHlen != 0x81 ||
            frame->payload.size() < sizeof(sAgentServerListHead))
            return std::nullopt;
        sAgentServerListHead head;
        std::memcpy(&head, frame->payload.data(), sizeof(head));
        if (head.root.category != kCategoryHelmdesk || head.root.protocol != NM_HELMDESK_SERVER_LIST ||
            frame->payload.size() != sizeof(head) + head.count * sizeof(sAgentServerListEntry))
            return std::nullopt;
        if (tlen)
            *tlen = frame->header.tlen;
        std::vector<sListedServer> servers;
        for (std::size_t i = 0; i < head.count; ++i)
        {
            sAgentServerListEntry entry;
            std::memcpy(&entry, frame->payload.data() + sizeof(head) + i * sizeof(entry), sizeof(entry));
            servers.push_back({entry.serviceName, entry.address, entry.state});
        }
        return servers;
    }

    // The next reply, which must be a state reply; nothing when it is not.
    std::optional<sServiceStateReply> ReadState()
    {
        const auto frame = ReadFrame();
        sServiceStateReply reply;
        if (!frame || frame->header.tos != kTosReply || frame->header.tlen != 8 + sizeof(reply))
            return std::nullopt;
        std::memcpy(&reply, frame->payload.data(), sizeof(reply));
        if (reply.root.category != kCategoryHelmdesk || reply.root.protocol != NM_HELMDESK_SERVICE_STATE)
            return std::nullopt;
        return reply;
    }

    std::optional<std::uint32_t> QueryState(const std::string& name)
    {
        if (!Command(NM_HELMDESK_SERVICE_STATE_REQ, name))
            return std::nullopt;
        const auto reply = ReadState();
        if (!reply || name != reply->serviceName)
            return std::nullopt;
        return std::uint32_t{reply->state}; // a copy: the record is packed
    }
};

// Receives the agent's log datagrams on 127.0.0.1 and keeps every text in arrival order.
class cLogCollector
{
public:
    cLogCollector() { mPeer.Open("127.0.0.1", 0); }

    std::uint16_t Port() const { return mPeer.LocalEndpoint().port(); }

    // Waits (bounded) until `count` texts containing `part` have arrived.
    bool WaitFor(const std::string& part, std::size_t count = 1, std::chrono::seconds limit = std::chrono::seconds(40))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Matching(part).size() < count)
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            Take(200);
        }
        return true;
    }

    bool Has(const std::string& part) const { return !Matching(part).empty(); }

    // The texts that contain `part`, in arrival order.
    std::vector<std::string> Matching(const std::string& part) const
    {
        std::vector<std::string> out;
        for (const std::string& text : mTexts)
            if (text.find(part) != std::string::npos)
                out.push_back(text);
        return out;
    }

    const std::vector<std::string>& Texts() const { return mTexts; }
    const std::vector<std::string>& ServiceNames() const { return mServiceNames; }

private:
    void Take(std::uint32_t timeoutMs)
    {
        const auto datagram = mPeer.Receive(timeoutMs);
        if (!datagram)
            return;
        const UdpPacketHeader header = datagram->Header();
        const std::string payload = datagram->Payload();
        if (header.tos != 9 || header.tlen != datagram->bytes.size() || payload.size() < sizeof(LogServerRecord) ||
            payload[0] != eLOG_KIND_SERVER)
        {
            mTexts.push_back("<malformed log datagram>");
            return;
        }
        LogServerRecord record;
        std::memcpy(&record, payload.data(), sizeof(record));
        mServiceNames.push_back(record.serviceName);
        mTexts.push_back(payload.substr(sizeof(record)));
    }

    cDatagramPeer mPeer;
    std::vector<std::string> mTexts;
    std::vector<std::string> mServiceNames;
};
