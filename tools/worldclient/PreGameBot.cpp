/*
 * Takes one account over a client connection through the member check, the character list or a
 * creation and the server move, then asks to be let into the world and watches for a character to
 * appear there. Each step sends a request and reads frames until its answer comes. ReadMessage
 * hands the server messages it passes over to mEntry, so records that arrive ahead of an awaited
 * answer stay available afterwards. Enter comes first, since it opens the connection the other
 * steps use. A step that fails gives false or an empty optional, while a refusal code from the
 * server comes back as a value in Create.
 */
#include "tools/worldclient/PreGameBot.h"

#include <cstring>
#include <utility>

#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/UserProtocol.h"

namespace
{
// NM_SKILL 1: u8 count, then the entries the frame really holds.
std::vector<InfluenceListEntry> InfluenceList(const ReceivedFrame& frame)
{
    // A short frame still gives the entries before the break: a count of 3 with bytes for two
    // yields two. The recipe, title and character parsers below reject such a frame instead.
    std::vector<InfluenceListEntry> entries;
    const auto count = RecordAt<std::uint8_t>(frame, sizeof(MsgHead));
    for (std::size_t i = 0; count && i < *count; ++i)
    {
        // The 1 skips the count byte, so entry 2 starts two entry sizes after it.
        const auto entry = RecordAt<InfluenceListEntry>(frame, sizeof(MsgHead) + 1 + i * sizeof(InfluenceListEntry));
        if (!entry)
            break;
        entries.push_back(*entry);
    }
    return entries;
}

// The frame's record kept when it is of that category and protocol and whole.
template <class Record>
void KeepRecord(const ReceivedFrame& frame, const MsgHead& head, std::uint8_t category, std::uint8_t protocol,
                std::optional<Record>& kept)
{
    // A record cut short leaves the earlier one in place; a later whole one replaces it.
    if (head.category == category && head.protocol == protocol)
        if (const auto record = RecordAt<Record>(frame))
            kept = record;
}
} // namespace

void sEntryRecords::Keep(const ReceivedFrame& frame)
{
    const auto head = RecordAt<MsgHead>(frame);
    if (!head)
        return;
    KeepRecord(frame, *head, NM_USER, NM_USER_CHARACTER_INFO, character);
    KeepRecord(frame, *head, NM_PLAYER, NM_PLAYER_DETAIL, detail);
    KeepRecord(frame, *head, NM_PLAYER, NM_PLAYER_MONEY, money);
    KeepRecord(frame, *head, NM_PLAYER, NM_PLAYER_WAREHOUSE_MONEY, warehouseMoney);
    KeepRecord(frame, *head, NM_PLAYER, NM_PLAYER_LABEL_RESULT, fortune);
    // This list is replaced even by an empty one, whereas titles and recipes keep their former
    // list when the new one does not parse.
    if (head->category == NM_SKILL && head->protocol == NM_SKILL_INFLUENCE_LIST)
        influences = InfluenceList(frame);
    if (head->category == NM_PLAYER && head->protocol == NM_PLAYER_TITLE_LIST)
        if (auto list = ParseTitleList(frame))
            titles = std::move(list);
    // The protocol number is also the index into recipes, so the bound keeps the category's higher
    // protocols from being stored there.
    if (head->category == NM_MAKESKILL && head->protocol <= NM_MAKESKILL_RECIPES2)
        if (auto list = ParseRecipeList(frame))
            recipes[head->protocol] = std::move(list);
}

// All or nothing: a count of 5 with four whole entries gives nullopt, while a count of 0 gives an
// empty list, which is a valid answer.
std::optional<std::vector<RecipeListEntry>> ParseRecipeList(const ReceivedFrame& frame)
{
    const auto head = RecordAt<MsgRecipeList>(frame);
    if (!head)
        return std::nullopt;
    std::vector<RecipeListEntry> recipes;
    for (std::uint16_t i = 0; i < head->count; ++i)
    {
        const auto entry = RecordAt<RecipeListEntry>(frame, sizeof(MsgRecipeList) + i * sizeof(RecipeListEntry));
        if (!entry)
            return std::nullopt;
        recipes.push_back(*entry);
    }
    return recipes;
}

std::optional<std::vector<std::uint32_t>> ParseTitleList(const ReceivedFrame& frame)
{
    const auto count = RecordAt<std::uint32_t>(frame, sizeof(MsgHead));
    // The count comes straight from the frame as 32 bits, so it is bounded before it drives the
    // loop.
    if (!count || *count > TITLE_LIST_MOST)
        return std::nullopt;
    std::vector<std::uint32_t> titles;
    for (std::uint32_t i = 0; i < *count; ++i)
    {
        const auto title = RecordAt<std::uint32_t>(frame, sizeof(MsgHead) + 4 + 4 * i);
        if (!title)
            return std::nullopt;
        titles.push_back(*title);
    }
    return titles;
}

// A nonzero result and a truncated list both give nullopt; an account without characters gives an
// empty vector, so callers must tell the two apart.
std::optional<std::vector<MsgCharacterListEntry>> ParseCharacterList(const ReceivedFrame& frame)
{
    const auto head = RecordAt<MsgCharacterListHead>(frame);
    if (!head || head->result != 0)
        return std::nullopt;
    std::vector<MsgCharacterListEntry> entries;
    for (std::uint8_t i = 0; i < head->count; ++i)
    {
        const auto entry = RecordAt<MsgCharacterListEntry>(frame, sizeof(*head) + i * sizeof(MsgCharacterListEntry));
        if (!entry)
            return std::nullopt;
        entries.push_back(*entry);
    }
    return entries;
}

MsgCharacterInsertReq CharacterInsertRequest(const std::u16string& name, std::uint8_t classGroup, std::uint16_t job)
{
    MsgCharacterInsertReq request{{NM_USER, NM_USER_CHARACTER_INSERT_REQ}, {}, classGroup, 0, job, 1, 1, 1, 0};
    // The buffer starts zeroed and at most CHARACTER_NAME_UNITS - 1 units are copied, because copy
    // writes no terminator. A longer name is cut, and the last unit stays zero.
    char16_t units[CHARACTER_NAME_UNITS] = {};
    name.copy(units, CHARACTER_NAME_UNITS - 1);
    std::memcpy(request.name, units, sizeof(units));
    return request;
}

cPreGameBot::cPreGameBot(const ScrambleTable& table, std::uint32_t loginIdx, std::uint32_t memberIdx,
                         std::uint32_t timeoutMs)
    : mClient(table, timeoutMs), mLoginIdx(loginIdx), mMemberIdx(memberIdx)
{
}

// Gives nullopt both when the deadline passes and when the read fails. Without a deadline, only
// the client's own read can end the wait.
std::optional<ReceivedFrame> cPreGameBot::ReadMessage(std::uint8_t category, std::uint8_t protocol,
                                                      std::optional<std::chrono::steady_clock::time_point> until)
{
    for (;;)
    {
        if (until)
        {
            // Rounded up so that a remaining 0.4 ms waits 1 ms instead of ending early. The test
            // for zero or less comes before the cast, which would turn a negative rest into a huge
            // wait.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || mClient.Frames().WaitAvailable(static_cast<std::uint32_t>(left.count())) == 0)
                return std::nullopt;
        }
        auto frame = mClient.Read();
        if (!frame)
            return frame;
        // The size test is what allows head to be dereferenced below without a check.
        if (frame->header.tos != TOS_SERVER_MESSAGE || frame->payload.size() < sizeof(MsgHead))
            continue;
        const auto head = RecordAt<MsgHead>(*frame);
        if (head->category == category && head->protocol == protocol)
            return frame;
        // Only messages passed over get here; the awaited one goes to the caller and is not kept.
        mEntry.Keep(*frame);
    }
}

std::optional<std::int32_t> cPreGameBot::ReadResult(std::uint8_t protocol)
{
    const auto frame = ReadMessage(NM_USER, protocol);
    if (!frame)
        return std::nullopt;
    const auto reply = RecordAt<MsgResult>(*frame);
    if (!reply)
        return std::nullopt;
    return static_cast<std::int32_t>(reply->result);
}

bool cPreGameBot::Enter(const std::string& host, std::uint16_t port, const std::string& from)
{
    mError.clear();
    if (!mClient.Connect(host, port, from))
        return false;
    const MsgMemberCheckReq check{{NM_USER, NM_USER_MEMBER_CHECK_REQ}, mLoginIdx, mMemberIdx};
    if (!mClient.Send(check))
        return false;
    const auto result = ReadResult(NM_USER_MEMBER_CHECK);
    if (!result || *result != 0)
    {
        // Without an answer, the frame layer says why: the connection closed, the wait ran out, or a frame's number.
        mError = result ? "member check refused: " + std::to_string(*result)
                        : "no member check answer (" + mClient.Frames().LastError() + ")";
        return false;
    }
    return true;
}

std::optional<std::vector<MsgCharacterListEntry>> cPreGameBot::List()
{
    const MsgUserPlain request{NM_USER, NM_USER_CHARACTER_LIST_REQ};
    if (!mClient.Send(request))
        return std::nullopt;
    const auto frame = ReadMessage(NM_USER, NM_USER_CHARACTER_LIST);
    return frame ? ParseCharacterList(*frame) : std::nullopt;
}

std::optional<std::int32_t> cPreGameBot::Create(const std::u16string& name, std::uint8_t classGroup,
                                                std::uint16_t job)
{
    const MsgCharacterInsertReq request = CharacterInsertRequest(name, classGroup, job);
    if (!mClient.Send(request))
        return std::nullopt;
    return ReadResult(NM_USER_CHARACTER_INSERT);
}

std::optional<MsgServerMove> cPreGameBot::Choose(std::uint32_t channel, std::uint32_t characterIdx, bool tutorial)
{
    const MsgGameStartReq request{{NM_USER, NM_USER_GAME_START_REQ}, 0, channel, characterIdx,
                                  static_cast<std::uint8_t>(tutorial ? 1 : 0)};
    if (!mClient.Send(request))
        return std::nullopt;
    // Reads the client directly, since ReadMessage skips any frame that is not a server message
    // and would lose the move. Messages passed over here do not reach mEntry.
    for (;;)
    {
        const auto frame = mClient.Read();
        if (!frame)
            return std::nullopt;
        if (frame->header.tos == TOS_SERVER_MOVE)
            return RecordAt<MsgServerMove>(*frame);
    }
}

std::optional<MsgGameIn> cPreGameBot::GameIn(std::uint32_t attempts, std::chrono::milliseconds retry)
{
    const MsgUserPlain request{NM_USER, NM_USER_GAMEIN_REQ};
    for (std::uint32_t i = 0; i < attempts; ++i)
    {
        if (!mClient.Send(request))
            return std::nullopt;
        // A request sent before the character is loaded is ignored, so it goes again after a while without the
        // answer; the while is counted in time, not in silence, as other frames may keep coming meanwhile.
        if (auto frame = ReadMessage(NM_USER, NM_USER_GAMEIN, std::chrono::steady_clock::now() + retry))
            return RecordAt<MsgGameIn>(*frame);
        // An empty read may mean the time ran out or the connection failed, so another request
        // follows only if the keep-alive succeeds.
        if (!mClient.KeepAlive())
            return std::nullopt;
    }
    return std::nullopt;
}

// Entries of other characters are read and dropped, and each one starts a new wait, so the total
// time has no limit of its own.
bool cPreGameBot::SeesEntering(std::uint32_t characterIdx)
{
    for (;;)
    {
        const auto frame = ReadMessage(NM_PLAYER, NM_PLAYER_GAMEIN);
        if (!frame)
            return false;
        const auto info = RecordAt<MsgPlayerInfo>(*frame);
        if (info && info->character.characterIdx == characterIdx)
            return true;
    }
}
