// The talk senders of the game process: whispers, world talk, friend news and notices to the other channels.
#include <algorithm>
#include <cstring>

#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/NoticeProtocol.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/link/GameSender.h"

namespace
{
// Copies a text up to its first zero, at most `units`; the units copied.
std::size_t CopyText(char16_t* to, const char16_t* from, std::size_t units)
{
    // A null text counts as empty: nothing is copied and 0 comes back, so the target keeps what it
    // held, which is zeros in the bodies filled below.
    const std::size_t n = from != nullptr ? WideTextUnits(from, static_cast<std::uint32_t>(units)) : 0;
    if (n != 0)
        std::memcpy(to, from, n * sizeof(char16_t));
    return n;
}
} // namespace

// Builds the relay body from zeros, fills the fixed fields, and sends just the used part of the
// text. Without a link sender nothing is built and the whisper counts as not queued.
bool cWorldLink::SendWhisper(std::uint32_t senderIdx, std::uint16_t senderJob, const char16_t* senderName,
                               const char16_t* target, const char16_t* text, const ItemWireRecord& item)
{
    cGameSender* sender = LinkSender();
    if (sender == nullptr)
        return false;
    MsgWhisperRelay body{};
    body.head = {NM_CHAT, NM_CHAT_WHISPER_RELAY};
    body.item = item;
    body.senderIdx = senderIdx;
    body.senderJob = senderJob;
    // The copy writes no ending zero itself; the zeroed body supplies it, and the limit of one
    // unit less than the name size leaves room for it.
    CopyText(body.senderName, senderName, CHAT_NAME_UNITS - 1);
    CopyText(body.target, target, CHAT_NAME_UNITS - 1);
    const std::size_t units = CopyText(body.text, text, CHAT_TEXT_UNITS - 1);
    // The message ends with the last copied unit and carries no ending zero, so the text's size
    // follows from the length: 5 units add 10 bytes to the text's offset, an empty text adds none.
    const auto length = static_cast<std::uint32_t>(offsetof(MsgWhisperRelay, text) + 2 * units);
    return sender->SendWhisper(mGame.GetOriginId(), &body, length);
}

// Goes out through the same sender call as the whisper itself, so the protocol in the head is what
// tells the two bodies apart.
bool cWorldLink::SendWhisperResult(std::uint32_t result, std::uint32_t senderIdx, const char16_t* targetName,
                                     std::uint16_t targetJob, const char16_t* text, const ItemWireRecord& item)
{
    cGameSender* sender = LinkSender();
    if (sender == nullptr)
        return false;
    MsgWhisperRelayResult body{};
    body.head = {NM_CHAT, NM_CHAT_WHISPER_RELAY_RESULT};
    body.item = item;
    body.result = result;
    body.senderIdx = senderIdx;
    body.targetJob = targetJob;
    CopyText(body.targetName, targetName, CHAT_NAME_UNITS - 1);
    const std::size_t units = CopyText(body.text, text, CHAT_TEXT_UNITS - 1);
    const auto length = static_cast<std::uint32_t>(offsetof(MsgWhisperRelayResult, text) + 2 * units);
    return sender->SendWhisper(mGame.GetOriginId(), &body, length);
}

bool cWorldLink::SendWorldChat(const void* body, std::uint32_t length)
{
    return SendThrough<&cGameSender::SendWorldChat>(LinkSender(), mGame.GetOriginId(), body, length);
}

bool cWorldLink::SendFriendStatus(const void* body, std::uint32_t length)
{
    return SendThrough<&cGameSender::SendFriendStatus>(LinkSender(), mGame.GetOriginId(), body, length);
}

bool cWorldLink::SendGuildSync(const void* body, std::uint32_t length)
{
    return SendThrough<&cGameSender::SendGuildSync>(LinkSender(), mGame.GetOriginId(), body, length);
}

bool cWorldLink::SendLogRecord(const void* record, std::uint32_t length)
{
    cGameSender* sender = LinkSender();
    // Unlike the other senders here, this one passes no origin id with the record.
    return sender != nullptr && sender->SendLogRecord(record, length);
}

bool cWorldLink::SendNoticeText(const char16_t* text, std::size_t units)
{
    cGameSender* sender = LinkSender();
    // The cap comes before the product and the narrowing cast, so a huge count cannot overflow:
    // 200 units become 127, or 254 bytes. The text is not searched for a zero, so `units` must not
    // exceed what the caller's buffer holds.
    const std::size_t bytes = std::min(units, NOTICE_TEXT_UNITS) * sizeof(char16_t);
    return sender != nullptr && sender->SendNoticeText(mGame.GetOriginId(), text, static_cast<std::uint32_t>(bytes));
}

bool cWorldLink::SendNoticeValue(std::uint16_t value)
{
    return SendThrough<&cGameSender::SendNoticeValue>(LinkSender(), mGame.GetOriginId(), value);
}
