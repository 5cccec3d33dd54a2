#pragma once
// What the talk handlers share: the chat-block refusal, the bounded copy of a request's text into a relay and
// the relay's send.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/core/GameProcess.h"

// The text of a talk request: the bytes after its fixed record. Talk whose text holds 256 bytes or more (so whose
// payload exceeds its record and the text field) is ignored.
struct TalkText
{
    const char* bytes;
    std::uint32_t length;
};
inline bool TakeTalkText(const ClientRequest& request, std::uint32_t textOffset, TalkText& text)
{
    if (request.length - textOffset >= CHAT_TEXT_BYTES)
        return false;
    text = {request.payload + textOffset, request.length - textOffset};
    return true;
}

// Copies the text into a relay's zeroed 256-byte text field (its last unit stays zero); the relay's length.
template <class Relay>
std::uint32_t PutTalkText(Relay& relay, const TalkText& text)
{
    static_assert(sizeof(relay.text) == CHAT_TEXT_BYTES);
    std::memcpy(relay.text, text.bytes, std::min<std::size_t>(text.length, CHAT_TEXT_BYTES - 2));
    relay.text[CHAT_TEXT_UNITS - 1] = 0;
    return ChatLength(offsetof(Relay, text), relay.text);
}

// A blocked character's talk is answered with the block's end on `replyProtocol`; true when it was.
bool RefuseBlockedTalk(cGameProcess& game, cPlayer& player, std::uint8_t replyProtocol);

// Names compared ignoring the case of A to Z, up to 17 units.
bool SameCharacterName(const char16_t* a, const char16_t* b);
