#pragma once
// What the party end-to-end tests read from a bot: the code of the next result reply of a protocol, and the members
// of the next party list.
#include <cstring>
#include <optional>
#include <vector>

#include "GameSrv/protocol/PartyProtocol.h"
#include "tools/worldclient/TalkKit.h"

namespace partykit
{
inline std::optional<std::uint32_t> Code(cWorldClient& client, std::uint8_t protocol)
{
    const auto frame = chat::AwaitFrame(client, NM_PARTY, protocol);
    if (!frame || frame->payload.size() != sizeof(MsgResult))
        return std::nullopt;
    MsgResult result;
    std::memcpy(&result, frame->payload.data(), sizeof(result));
    const std::uint32_t code = result.result;
    return code;
}

inline std::vector<std::uint32_t> Members(cWorldClient& client)
{
    const auto frame = chat::AwaitFrame(client, NM_PARTY, NM_PARTY_LIST);
    std::vector<std::uint32_t> members;
    if (!frame || frame->payload.size() < sizeof(MsgPartyListHead))
        return members;
    MsgPartyListHead head;
    std::memcpy(&head, frame->payload.data(), sizeof(head));
    for (std::uint8_t i = 0; i < head.count; ++i)
    {
        const std::size_t at = sizeof(head) + i * sizeof(PartyUserInfo);
        if (at + sizeof(PartyUserInfo) > frame->payload.size())
            break;
        PartyUserInfo record;
        std::memcpy(&record, frame->payload.data() + at, sizeof(record));
        const std::uint32_t member = record.characterIdx;
        members.push_back(member);
    }
    return members;
}
} // namespace partykit
