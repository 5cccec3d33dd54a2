// Whispers: to a character on this channel at once, to one on another channel through the database's look-up and
// the inter-server whisper, whose answer comes back to the whisperer's channel.
#include <algorithm>

#include "GameSrv/core/requests/ChatTalk.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// A player of this server who is in the grid, or none.
cPlayer* PlayerInGrid(std::uint32_t characterIdx)
{
    if (GRIDMANAGER == nullptr)
        return nullptr;
    // The grid returns the base type, so the object's kind is checked before the cast down to a
    // player.
    cBaseObject* object = GRIDMANAGER->GetPlayer(characterIdx);
    return object != nullptr && object->GetObjectType() == eOBJECTTYPE_PLAYER ? static_cast<cPlayer*>(object)
                                                                               : nullptr;
}

// A body of another channel, copied into its zeroed record as far as it reaches; its names and text end in zero.
template <class Body>
Body ReadBody(const char* body, std::uint32_t length)
{
    // A short body leaves the rest of the record zero and a long one is cut at the record's size,
    // so an older or longer sender cannot disturb the fields behind it.
    Body record{};
    std::memcpy(&record, body, std::min<std::size_t>(length, sizeof(record)));
    record.text[CHAT_TEXT_UNITS - 1] = 0;
    return record;
}

// NM_CHAT 10 to the recipient and NM_CHAT 9 (delivered) to the whisperer here, or the answer to his channel.
void Deliver(cGameProcess& game, cPlayer& target, const ItemWireRecord& item, std::uint16_t senderJob,
             const char16_t* senderName, const char16_t* text)
{
    // Sends only the recipient's packet; the whisperer's answer is sent by the callers. The relay
    // starts zeroed, so whatever is not filled in goes out as zero.
    MsgChatItem relay{};
    relay.head = {NM_CHAT, NM_CHAT_WHISPER};
    relay.item = item;
    relay.job = senderJob;
    std::memcpy(relay.name, senderName, sizeof(relay.name));
    relay.name[CHAT_NAME_UNITS - 1] = 0;
    // Copies one unit less than the field holds, which leaves the zero at its end in place.
    std::memcpy(relay.text, text, sizeof(relay.text) - 2);
    game.Sessions().SendData(target.GetConnectionKey(), &relay, ChatLength(offsetof(MsgChatItem, text), relay.text));
}

// NM_CHAT 8 whisper: u16 slot (0xFFFF none), u32 item index, 17 x u16 recipient, text -> NM_CHAT 9 (1 when blocked)
HandlerOutcome WhisperRequest(cGameProcess& game, const ClientRequest& request, const MsgChatWhisperReq& head)
{
    cPlayer& player = *request.player;
    if (RefuseBlockedTalk(game, player, NM_CHAT_BLOCKED) ||
        request.length > sizeof(MsgChatWhisperReq) + CHAT_TEXT_BYTES)
        return true;
    char16_t target[CHAT_NAME_UNITS] = {};
    std::memcpy(target, head.target, sizeof(target));
    target[CHAT_NAME_UNITS - 1] = 0;
    const std::uint32_t textBytes = request.length - sizeof(MsgChatWhisperReq);
    // Without a linked item the text must have 1 to 255 bytes; with one it may be empty. Slot
    // 0xFFFF and no text is dropped, while slot 3 and no text goes on.
    if (target[0] == 0 || (head.slot == NO_LINKED_SLOT && (textBytes < 1 || textBytes > 255)) ||
        SameCharacterName(target, player.Talk().GetName()))
        return true;
    char16_t text[CHAT_TEXT_UNITS] = {};
    // Stops two bytes before the end of the zeroed array, so that the text stays terminated at
    // full length.
    std::memcpy(text, request.payload + sizeof(MsgChatWhisperReq),
                std::min<std::size_t>(textBytes, CHAT_TEXT_BYTES - 2));
    cPlayer* recipient = OBJECTMANAGER != nullptr ? OBJECTMANAGER->GetPlayerByName(target) : nullptr;
    if (recipient == nullptr)
    {
        clientInfo& client = request.client;
        // One look-up at a time for each connection: a whisper to another channel is dropped while
        // an earlier one is still being looked up. Text and slot travel with the request, so
        // nothing has to be remembered here until the answer.
        if (!client.commonDb.characterLogin)
            client.commonDb.characterLogin = game.RequestCharacterLogin(request.connection, target, text, head.slot);
        return true;
    }
    const std::uint32_t memberIdx = player.GetConnectionKey();
    // A character who is known by name but not in the grid is reported in the same way as one who
    // does not exist.
    if (PlayerInGrid(recipient->GetCharacterIdx()) == nullptr)
        return game.SendWhisperAnswer(memberIdx, WHISPER_ABSENT, nullptr, 0, nullptr, nullptr), true;
    if ((recipient->Looks().GetClientOptions() & OPTION_REFUSE_WHISPER) != 0)
    {
        // The refusal names the recipient and his job, but does not repeat the text.
        game.SendWhisperAnswer(memberIdx, WHISPER_REFUSED, nullptr, TalkJob(*recipient),
                               recipient->Talk().GetName(), nullptr);
        return true;
    }
    // Looked up once and used for both packets, so that whisperer and recipient see the same item.
    const ItemWireRecord item = player.Chat().LinkedItem(head.slot, head.itemIdx);
    Deliver(game, *recipient, item, TalkJob(player), player.Talk().GetName(), text);
    game.SendWhisperAnswer(memberIdx, WHISPER_DELIVERED, &item, TalkJob(*recipient),
                           recipient->Talk().GetName(), text);
    return true;
}
} // namespace

// The null arguments are optional parts: each stays zero in the answer. Callers that report an
// absent character therefore pass the result alone.
bool cGameProcess::SendWhisperAnswer(std::uint32_t memberIdx, std::uint32_t result, const ItemWireRecord* item,
                                     std::uint16_t targetJob, const char16_t* targetName, const char16_t* text)
{
    MsgWhisperResult answer{};
    answer.head = {NM_CHAT, NM_CHAT_WHISPER_RESULT};
    answer.result = result;
    if (item != nullptr)
        answer.item = *item;
    answer.job = targetJob;
    if (targetName != nullptr)
        std::memcpy(answer.name, targetName, sizeof(answer.name) - 2);
    if (text != nullptr)
        std::memcpy(answer.text, text, sizeof(answer.text) - 2);
    // The length is worked out from where the text begins and from the text itself, so the unused
    // rest of the array need not be sent.
    return Sessions().SendData(memberIdx, &answer, ChatLength(offsetof(MsgWhisperResult, text), answer.text));
}

// Type 6: 5 a whisper (protocol 45) or its answer (46), client-shaped.
void cWorldLink::Whisper(std::uint32_t, const char* body, std::uint32_t length)
{
    // The protocol is read from the second byte, so at least a head must be there.
    if (length < sizeof(MsgHead))
        return;
    AssertGameThread();
    if (body[1] == static_cast<char>(NM_CHAT_WHISPER_RELAY))
    {
        const auto whisper = ReadBody<MsgWhisperRelay>(body, length);
        char16_t target[CHAT_NAME_UNITS] = {};
        // The array starts zeroed and the copy leaves its last unit alone, so the name is
        // terminated whatever the other server sent.
        std::memcpy(target, whisper.target, sizeof(target) - 2);
        cPlayer* named = OBJECTMANAGER != nullptr ? OBJECTMANAGER->GetPlayerByName(target) : nullptr;
        // Being registered under the name is not enough; he must also stand in the grid here.
        // Otherwise this server stays silent and sends no answer.
        cPlayer* recipient = named != nullptr ? PlayerInGrid(named->GetCharacterIdx()) : nullptr;
        if (recipient == nullptr)
            return; // another channel may hold him
        const cPlayerTalk& talk = recipient->Talk();
        if ((recipient->Looks().GetClientOptions() & OPTION_REFUSE_WHISPER) != 0)
        {
            // The answer is addressed by the whisperer's index, which his own channel uses to find
            // him again. Text and item stay empty in a refusal.
            SendWhisperResult(WHISPER_REFUSED, whisper.senderIdx, talk.GetName(), TalkJob(*recipient), nullptr,
                              ItemWireRecord{});
            return;
        }
        SendWhisperResult(WHISPER_DELIVERED, whisper.senderIdx, talk.GetName(), TalkJob(*recipient), whisper.text,
                          whisper.item);
        char16_t senderName[CHAT_NAME_UNITS] = {};
        std::memcpy(senderName, whisper.senderName, sizeof(senderName) - 2);
        Deliver(mGame, *recipient, whisper.item, whisper.senderJob, senderName, whisper.text);
    }
    else if (body[1] == static_cast<char>(NM_CHAT_WHISPER_RELAY_RESULT))
    {
        const auto answer = ReadBody<MsgWhisperRelayResult>(body, length);
        // The whisperer may have left his channel in the meantime, and then the answer is dropped.
        cPlayer* sender = PlayerInGrid(answer.senderIdx);
        if (sender == nullptr)
            return;
        // For anything but a delivery only the result code is passed on; name, item and text are
        // left empty.
        if (answer.result != WHISPER_DELIVERED)
        {
            mGame.SendWhisperAnswer(sender->GetConnectionKey(), answer.result, nullptr, 0, nullptr, nullptr);
            return;
        }
        char16_t targetName[CHAT_NAME_UNITS] = {};
        std::memcpy(targetName, answer.targetName, sizeof(targetName) - 2);
        mGame.SendWhisperAnswer(sender->GetConnectionKey(), WHISPER_DELIVERED, &answer.item, answer.targetJob,
                                targetName, answer.text);
    }
}

// Second half of a whisper to another channel: the database has answered whether the name exists,
// and the text that travelled with the request is now sent on.
void cGameProcess::WhisperTargetChecked(PerSocketContext* connection, const sCharacterLoginRecord& answer,
                                        const PerIoContext& context)
{
    cPlayer* sender =
        OBJECTMANAGER != nullptr ? OBJECTMANAGER->GetPlayer(Sessions().Session(connection).characterIdx) : nullptr;
    // When the whisperer is gone there is nobody to answer, and a failed request is dropped
    // without a message.
    if (sender == nullptr || context.requestResult != 0)
        return;
    // Copied because the answer is const and both of its strings get a forced zero at the end
    // before they are passed on.
    sCharacterLoginRecord record = answer;
    // An index below 1 means that no character has this name, so the other channels need not be
    // asked.
    if (record.characterIdx < 1)
    {
        SendWhisperAnswer(sender->GetConnectionKey(), WHISPER_ABSENT, nullptr, 0, nullptr, nullptr);
        return;
    }
    record.name[std::size(record.name) - 1] = 0;
    record.whisper[std::size(record.whisper) - 1] = 0;
    // The linked item is looked up only now, from the slot carried by the request, so it reflects
    // what the slot holds when the answer arrives.
    mLink->SendWhisper(sender->GetCharacterIdx(), TalkJob(*sender), sender->Talk().GetName(), record.name,
                record.whisper, sender->Chat().LinkedItem(record.linkedSlot, 0));
}

bool AddWhisperHandlers(cHandlerTable& table, std::string& error)
{
    constexpr HandlerRow rows[] = {MakeRow<WhisperRequest>(
        NM_CHAT, NM_CHAT_WHISPER_REQ, 0, "NM_CHAT 8 whisper: u16 slot, u32 item, 17 x u16 name, text -> NM_CHAT 9")};
    return table.Add(rows, error);
}

namespace
{
// Shares its name with the cGameProcess method and only unpacks the result for it; the table below
// needs a free function.
void WhisperTargetChecked(const sCharacterLoginRecord& record, const GameResult& r)
{
    r.game.WhisperTargetChecked(r.connection, record, r.context);
}
} // namespace

// Marked with the flag for the character look-up, which WhisperRequest tests as characterLogin
// before it starts another one.
GAME_RESULTS(gChatWhisperResults,
             MarkedRequest<SQL_GAME_PROCESS_CHARACTER_LOGIN, WhisperTargetChecked>(COMMONDB_CHARACTER_LOGIN));
