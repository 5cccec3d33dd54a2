#pragma once
// The bot's side of talk: the NM_CHAT and NM_NOTICE requests built from the server's own records, and the texts
// of the relays it receives.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/NoticeProtocol.h"
#include "tools/testkit/FrameClient.h"
#include "tools/worldclient/WorldClient.h"

namespace chat
{
// A request payload for cWorldClient::Send. Texts go without their terminating zero.
std::string AreaTalk(const std::u16string& text, std::uint32_t value = 0, std::uint16_t slot = NO_LINKED_SLOT,
                     std::uint32_t itemIdx = 0, std::uint8_t protocol = NM_CHAT_AREA_REQ);
std::string MapTalk(const std::u16string& text);
std::string PartyTalk(const std::u16string& text);
std::string GuildTalk(const std::u16string& text);
std::string Whisper(const std::u16string& target, const std::u16string& text, std::uint16_t slot = NO_LINKED_SLOT,
                    std::uint32_t itemIdx = 0);
std::string FriendInsert(const std::u16string& name);
std::string FriendDelete(std::uint32_t friendIdx);
std::string NoticeText(std::uint8_t protocol, const std::u16string& text);

// What a received talk relay says.
struct Line
{
    std::uint8_t protocol;
    std::u16string name;
    std::u16string text;
    std::uint32_t result; // NM_CHAT 9 only
};
// NM_CHAT 2, 5, 7, 9, 10, 37, 44 and 53, NM_NOTICE 1, 3, 5; none for any other message or a short one.
std::optional<Line> Read(const ReceivedFrame& frame);
// Reads until a message of that category and protocol comes, skipping other frames, for at most `limit` (and
// one read's timeout); none when none came.
std::optional<ReceivedFrame> AwaitFrame(cWorldClient& client, std::uint8_t category, std::uint8_t protocol,
                                        std::chrono::milliseconds limit = std::chrono::seconds(30));
// AwaitFrame for a talk line.
std::optional<Line> Await(cWorldClient& client, std::uint8_t category, std::uint8_t protocol,
                          std::chrono::milliseconds limit = std::chrono::seconds(30));
} // namespace chat
