/*
 * Builds talk requests as raw payload bytes and turns received relays back into readable lines.
 * Each builder fills a protocol record, copies it byte for byte and, where the request carries
 * text, appends the UTF-16 units behind it; the caller hands the result to cWorldClient::Send. On
 * the way in, Await takes a frame from AwaitFrame and gives it to Read, which picks the record
 * type by protocol and leaves the splitting into name and text to Named. Nothing is kept between
 * calls.
 */
#include "tools/worldclient/TalkKit.h"

#include <algorithm>
#include <cstring>

namespace chat
{
namespace
{
// The record's memory layout is what goes on the wire, so it must be trivially copyable. The
// explicit length keeps zero bytes inside the record.
template <class Record>
std::string Bytes(const Record& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// Two bytes per unit in the host's byte order: a text of 5 units adds 10 bytes, an empty one adds
// none.
std::string Units(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

template <std::size_t N>
void PutName(char16_t (&field)[N], const std::u16string& name)
{
    // Clearing first leaves no stray bytes behind a short name, and copying at most N - 1 units
    // keeps the last one zero: in a field of 4, "abcdef" becomes "abc" and a zero.
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, name.data(), std::min(name.size(), N - 1) * sizeof(char16_t));
}

// A payload shorter than the record leaves the remaining fields zero, and bytes beyond the record
// are ignored. A caller to whom a missing field matters has to check the size itself.
template <class Relay>
Relay Record(const ReceivedFrame& frame)
{
    Relay relay{};
    std::memcpy(&relay, frame.payload.data(), std::min(frame.payload.size(), sizeof(relay)));
    return relay;
}

// Works for relay records that have a `name` slot and a trailing `text`. The caller must have
// checked that the message head is there, since the protocol byte is read directly.
template <class Relay>
Line Named(const ReceivedFrame& frame, std::uint32_t result = 0)
{
    const Relay relay = Record<Relay>(frame);
    Line line{static_cast<std::uint8_t>(frame.payload[1]), {}, {}, result};
    char16_t name[CHAT_NAME_UNITS];
    std::memcpy(name, static_cast<const void*>(relay.name), sizeof(name)); // the packed slot may lie unaligned
    // The search stops at the slot's end, so a name that fills every unit without a zero is taken
    // whole.
    line.name.assign(name, std::find(name, name + CHAT_NAME_UNITS, u'\0'));
    const std::size_t at = offsetof(Relay, text);
    // The comparison keeps the unsigned subtraction from wrapping when the payload ends before the
    // text; the text is then empty. An odd last byte is dropped: 11 bytes give 5 units.
    const std::size_t bytes = frame.payload.size() > at ? frame.payload.size() - at : 0;
    line.text.resize(bytes / sizeof(char16_t));
    std::memcpy(line.text.data(), frame.payload.data() + at, line.text.size() * sizeof(char16_t));
    return line;
}
} // namespace

std::string AreaTalk(const std::u16string& text, std::uint32_t value, std::uint16_t slot, std::uint32_t itemIdx,
                     std::uint8_t protocol)
{
    return Bytes(MsgChatAreaReq{{NM_CHAT, protocol}, value, slot, itemIdx}) + Units(text);
}

std::string MapTalk(const std::u16string& text)
{
    return Bytes(MsgChatMapReq{NM_CHAT, NM_CHAT_MAP_REQ}) + Units(text);
}

std::string PartyTalk(const std::u16string& text)
{
    return Bytes(MsgChatItemReq{{NM_CHAT, NM_CHAT_PARTY_REQ}, NO_LINKED_SLOT, 0}) + Units(text);
}

std::string GuildTalk(const std::u16string& text)
{
    return Bytes(MsgChatItemReq{{NM_CHAT, NM_CHAT_GUILD_REQ}, NO_LINKED_SLOT, 0}) + Units(text);
}

std::string Whisper(const std::u16string& target, const std::u16string& text, std::uint16_t slot,
                    std::uint32_t itemIdx)
{
    MsgChatWhisperReq request{{NM_CHAT, NM_CHAT_WHISPER_REQ}, slot, itemIdx, {}};
    // A target longer than the slot is cut, not refused.
    PutName(request.target, target);
    return Bytes(request) + Units(text);
}

std::string FriendInsert(const std::u16string& name)
{
    MsgFriendInsertReq request{{NM_CHAT, NM_CHAT_FRIEND_INSERT_REQ}, {}};
    PutName(request.name, name);
    return Bytes(request);
}

std::string FriendDelete(std::uint32_t friendIdx)
{
    return Bytes(MsgFriendKeyReq{{NM_CHAT, NM_CHAT_FRIEND_DELETE_REQ}, friendIdx});
}

std::string NoticeText(std::uint8_t protocol, const std::u16string& text)
{
    return Bytes(MsgNoticeTextReq{NM_NOTICE, protocol}) + Units(text);
}

std::optional<Line> Read(const ReceivedFrame& frame)
{
    if (frame.payload.size() < sizeof(MsgHead))
        return std::nullopt;
    const auto category = static_cast<std::uint8_t>(frame.payload[0]);
    const auto protocol = static_cast<std::uint8_t>(frame.payload[1]);
    // These notices carry no name: their text begins right after the head, so Named does not apply
    // and the name stays empty.
    if (category == NM_NOTICE && (protocol == NM_NOTICE_ALL_TEXT || protocol == NM_NOTICE_SERVER_TEXT ||
                                  protocol == NM_NOTICE_MAP_TEXT))
    {
        Line line{protocol, {}, {}, 0};
        line.text.resize((frame.payload.size() - sizeof(MsgHead)) / sizeof(char16_t));
        std::memcpy(line.text.data(), frame.payload.data() + sizeof(MsgHead), line.text.size() * sizeof(char16_t));
        return line;
    }
    if (category != NM_CHAT)
        return std::nullopt;
    switch (protocol)
    {
    case NM_CHAT_AREA:
    case NM_CHAT_PVP: return Named<MsgChatArea>(frame);
    case NM_CHAT_PARTY: return Named<MsgChatParty>(frame);
    case NM_CHAT_MAP: return Named<MsgChatMap>(frame);
    case NM_CHAT_MAP_ITEM:
    case NM_CHAT_GUILD:
    case NM_CHAT_WHISPER: return Named<MsgChatItem>(frame);
    case NM_CHAT_WHISPER_RESULT:
        // Record would turn a missing result into 0, so the frame must reach at least to where the
        // text begins. The text itself may be empty.
        if (frame.payload.size() < offsetof(MsgWhisperResult, text))
            return std::nullopt;
        return Named<MsgWhisperResult>(frame, Record<MsgWhisperResult>(frame).result);
    case NM_CHAT_WORLD: return Named<MsgChatWorld>(frame);
    default: return std::nullopt;
    }
}

// Frames that do not match are read and dropped, so a caller that needs them must not wait here.
// The clock is checked only after a read, which means even a limit of 0 reads once. A failed read
// ends the wait early.
std::optional<ReceivedFrame> AwaitFrame(cWorldClient& client, std::uint8_t category, std::uint8_t protocol,
                                        std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    do
    {
        auto frame = client.Read();
        if (!frame)
            return std::nullopt;
        if (frame->header.tos == TOS_SERVER_MESSAGE && frame->payload.size() >= sizeof(MsgHead) &&
            static_cast<std::uint8_t>(frame->payload[0]) == category &&
            static_cast<std::uint8_t>(frame->payload[1]) == protocol)
            return frame;
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

std::optional<Line> Await(cWorldClient& client, std::uint8_t category, std::uint8_t protocol,
                          std::chrono::milliseconds limit)
{
    const auto frame = AwaitFrame(client, category, protocol, limit);
    // Only the first matching frame is tried: if Read cannot make a line of it, the result is
    // empty and the wait does not go on.
    return frame ? Read(*frame) : std::nullopt;
}
} // namespace chat
