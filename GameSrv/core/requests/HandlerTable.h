#pragma once
// The client-request handler table: one row per request {category, protocol, length, required session state,
// handler, layout}. The dispatcher checks the category's gates, then the row's state, then its length (and a
// declared variable tail), and only then calls the handler with the request's typed record; adding a request is
// one row and one handler. A handler answers with a HandlerOutcome: kept, closed, or refused with a typed code
// that the dispatcher answers with a result reply.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "GameSrv/protocol/ClientProtocol.h"

struct PerSocketContext;
struct clientInfo;
class cGameProcess;
class cPlayer;

// One buffered request in the handler's hands. The payload holds `length` bytes (at least the row's length),
// category byte first.
struct ClientRequest
{
    PerSocketContext* connection;
    clientInfo& client;
    cPlayer* player; // the client's character in the world, or null
    const char* payload;
    std::uint32_t length;
    std::uint8_t tos;
    std::uint64_t now; // the frame tick

    std::uint8_t Category() const { return static_cast<std::uint8_t>(payload[0]); }
    std::uint8_t Protocol() const { return static_cast<std::uint8_t>(payload[1]); }
    // The request's record; its size is the row's length, so it lies wholly inside the payload.
    template <class Record>
    const Record& As() const
    {
        static_assert(alignof(Record) == 1, "message records are packed");
        return *reinterpret_cast<const Record*>(payload);
    }
};

// What a handler's run comes to: the request kept (answered or not), the connection closed, or a refusal that
// the dispatcher answers with the row's result reply. A refusal code is always one of a category's refusal enums.
class HandlerOutcome
{
public:
    enum class Kind : std::uint8_t
    {
        Keep,
        Close,
        Refuse,
    };

    // True keeps the connection, false closes it.
    constexpr HandlerOutcome(bool keep) : mKind(keep ? Kind::Keep : Kind::Close) {}
    template <class Code>
        requires std::is_enum_v<Code>
    static constexpr HandlerOutcome Refuse(Code code)
    {
        static_assert(sizeof(Code) <= sizeof(std::uint32_t));
        return HandlerOutcome(static_cast<std::uint32_t>(code));
    }

    constexpr Kind GetKind() const { return mKind; }
    constexpr std::uint32_t Code() const { return mCode; }

private:
    explicit constexpr HandlerOutcome(std::uint32_t code) : mKind(Kind::Refuse), mCode(code) {}

    Kind mKind;
    std::uint32_t mCode = 0;
};

template <class Code>
    requires std::is_enum_v<Code>
constexpr HandlerOutcome Refuse(Code code)
{
    return HandlerOutcome::Refuse(code);
}

using ClientHandler = HandlerOutcome (*)(cGameProcess& game, const ClientRequest& request);

// A list that follows a request's record: the count field at `countOffset` (1, 2 or 4 bytes) and `elementSize`
// bytes per element, at most `maxCount`. A count above the maximum, or one that the payload does not hold, is
// ignored before the handler runs.
struct VariableTail
{
    std::uint16_t countOffset = 0;
    std::uint8_t countSize = 0; // 0: no tail
    std::uint16_t elementSize = 0;
    std::uint32_t maxCount = 0;
};

struct HandlerRow
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint16_t minLength;     // payload bytes the handler reads (exact length in an exact-length category)
    std::uint16_t recordSize;    // size of the handler's record, which the length must equal
    std::uint32_t requiredState; // CompleteData bits that must all be set, beyond the category's mask
    ClientHandler handler;
    const char* layout;               // the message's layout, one line
    std::uint8_t refusalProtocol = 0; // protocol of the result reply to a refusal; 0: the request's plus one
    VariableTail tail{};
};

// The record type of a typed handler `HandlerOutcome (cGameProcess&, const ClientRequest&, const Record&)`.
template <class>
struct HandlerRecord;
template <class Record>
struct HandlerRecord<HandlerOutcome (*)(cGameProcess&, const ClientRequest&, const Record&)>
{
    using Type = Record;
};

// The row of a typed handler: its length is its record's size, and the dispatcher hands it the record.
template <auto Handler>
constexpr HandlerRow MakeRow(std::uint8_t category, std::uint8_t protocol, std::uint32_t requiredState,
                             const char* layout, std::uint8_t refusalProtocol = 0, VariableTail tail = {})
{
    using Record = typename HandlerRecord<decltype(Handler)>::Type;
    static_assert(alignof(Record) == 1, "message records are packed");
    static_assert(sizeof(Record) <= 0xFFFF);
    constexpr auto size = static_cast<std::uint16_t>(sizeof(Record));
    constexpr ClientHandler thunk = [](cGameProcess& game, const ClientRequest& request) {
        return Handler(game, request, request.As<Record>());
    };
    return HandlerRow{category, protocol, size, size, requiredState, thunk, layout, refusalProtocol, tail};
}

// A tail whose count field (`countSize` bytes at `countOffset` of the record) counts `elementSize`-byte entries.
constexpr VariableTail Tail(std::size_t countOffset, std::size_t countSize, std::size_t elementSize,
                            std::uint32_t maxCount)
{
    return VariableTail{static_cast<std::uint16_t>(countOffset), static_cast<std::uint8_t>(countSize),
                        static_cast<std::uint16_t>(elementSize), maxCount};
}

// What every request of a category shares.
struct CategoryRule
{
    const char* name;    // NM_PLAYER, as the log lines print it
    std::uint32_t mask;  // CompleteData bits that must all be set
    std::uint8_t bound;  // first protocol that closes the connection
    bool stateGate;      // the mask is tested (WRONG line, ignored)
    bool gameMaster;     // slevel must be 1, else the connection closes
    bool needsPlayer;    // PLAYER IS NULL line, ignored
    bool exactLength;    // a payload of another length than the row's closes without a line
    bool consoleOnly;    // TOS 10 frames only, and no session underway
    bool questList;      // complete.quest must be set after the player check, else close
};

// The rule of a category, or null for a category that does not exist.
const CategoryRule* FindCategoryRule(std::uint8_t category);

class cHandlerTable
{
public:
    cHandlerTable();

    // Why the row cannot be added, empty when it can: an unknown category, a protocol at or above the
    // category's bound, no handler, a length unlike the record's size, a malformed tail, a taken slot.
    std::string Refusal(const HandlerRow& row) const;
    // False (nothing changed) when the row is refused.
    [[nodiscard]] bool Add(const HandlerRow& row);
    // All or nothing; the first row refused is named in `error` with its reason.
    [[nodiscard]] bool Add(std::span<const HandlerRow> rows, std::string& error);
    const HandlerRow* Find(std::uint8_t category, std::uint8_t protocol) const;
    std::uint32_t Count() const { return mCount; }
    // Every row, in category and protocol order.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (const HandlerRow& row : mRows)
            if (row.handler)
                visit(row);
    }

private:
    std::array<HandlerRow, CATEGORY_LIMIT * 256> mRows{};
    std::uint32_t mCount = 0;
};

// Every request row of the world server, each category's rows added by its owner; false names the refused row.
[[nodiscard]] bool AddCoreHandlers(cHandlerTable& table, std::string& error);
// NM_HELMDESK: the console's ping and server information (HelmdeskRequests.cpp).
[[nodiscard]] bool AddHelmdeskHandlers(cHandlerTable& table, std::string& error);
// NM_CHAT talk, whispers and friends, NM_NOTICE game-master notices (Chat*.cpp, NoticeRequests.cpp).
[[nodiscard]] bool AddChatHandlers(cHandlerTable& table, std::string& error);
[[nodiscard]] bool AddWhisperHandlers(cHandlerTable& table, std::string& error);
[[nodiscard]] bool AddFriendHandlers(cHandlerTable& table, std::string& error);
[[nodiscard]] bool AddNoticeHandlers(cHandlerTable& table, std::string& error);
// NM_CHAT 11 to 21: the mailbox.
[[nodiscard]] bool AddMailHandlers(cHandlerTable& table, std::string& error);
// NM_USER: the character screen's requests (PreGameRequests.cpp).
[[nodiscard]] bool AddPreGameHandlers(cHandlerTable& table, std::string& error);
// NM_GUILD membership and NM_NPC 21 guild creation (GuildRequests.cpp).
[[nodiscard]] bool AddGuildHandlers(cHandlerTable& table, std::string& error);
// NM_GUILD features: the day check, guild skills, settings, marks and unions (GuildFeatureRequests.cpp).
[[nodiscard]] bool AddGuildFeatureHandlers(cHandlerTable& table, std::string& error);
// NM_PARTY: invitations, leaving, the leader, the item rule and the dice (PartyRequests.cpp).
[[nodiscard]] bool AddPartyHandlers(cHandlerTable& table, std::string& error);
// NM_ITEM 2, 5, 9, 11: moves, splits, destruction and the weapon pair of the character's own items (ItemRequests.cpp).
[[nodiscard]] bool AddItemHandlers(cHandlerTable& table, std::string& error);
// NM_ITEM 7: item use (ItemUseRequests.cpp).
[[nodiscard]] bool AddItemUseHandlers(cHandlerTable& table, std::string& error);
// NM_PLAYER: the posture requests of a character in the world (PlayerRequests.cpp).
[[nodiscard]] bool AddPlayerHandlers(cHandlerTable& table, std::string& error);
// NM_PLAYER 8: the portal's map change (PlayerMapChangePass.cpp).
[[nodiscard]] bool AddMapChangeHandlers(cHandlerTable& table, std::string& error);
// NM_PLAYEREXT: channels, item password, appearance, game shop and targeting in the world (PlayerExtRequests.cpp).
[[nodiscard]] bool AddPlayerExtHandlers(cHandlerTable& table, std::string& error);
// NM_PLAYEREXT 7 to 13: the item password (ItemPasswordRequests.cpp); 29 and 31: the game shop (GameShop.cpp).
[[nodiscard]] bool AddItemPasswordHandlers(cHandlerTable& table, std::string& error);
[[nodiscard]] bool AddGameShopHandlers(cHandlerTable& table, std::string& error);
// NM_SKILL 84: learning a skill's step (SkillRequests.cpp).
[[nodiscard]] bool AddSkillHandlers(cHandlerTable& table, std::string& error);
// NM_NPC 2 and 49: the NPC window; 7 and 9: the shop; 11 and 13: the warehouse money (NpcRequests.cpp).
[[nodiscard]] bool AddNpcHandlers(cHandlerTable& table, std::string& error);
// NM_ITEM 45 to 68: the stall, its visitors and purchases (StallRequests.cpp).
[[nodiscard]] bool AddStallHandlers(cHandlerTable& table, std::string& error);
// NM_ITEM 26 to 43: the item exchange between two characters (ExchangeRequests.cpp).
[[nodiscard]] bool AddExchangeHandlers(cHandlerTable& table, std::string& error);
// NM_NPC 33 to 47: the consignment agent (ConsignRequests.cpp).
[[nodiscard]] bool AddConsignHandlers(cHandlerTable& table, std::string& error);
