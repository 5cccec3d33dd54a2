#pragma once
// The client-request handler table: one row per request {category, protocol, minimum payload length, required
// session state, handler, layout}. The dispatcher checks the category's gates, then the row's state, then its
// length, and only then calls the handler; adding a request is one row and one handler. A handler refuses by
// throwing an int code, which the dispatcher answers with a result reply.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "GameSrv/core/ClientMessages.h"

struct PerSocketContext;
struct clientInfo;
class cGameProcess;
class cPlayer;

// One buffered request in the handler's hands. The payload holds `length` bytes (at least the row's minimum),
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
    // The request's record; its size is the row's minimum length, so it lies wholly inside the payload.
    template <class Record>
    const Record& As() const
    {
        static_assert(alignof(Record) == 1, "message records are packed");
        return *reinterpret_cast<const Record*>(payload);
    }
};

// False closes the connection.
using ClientHandler = bool (*)(cGameProcess& game, const ClientRequest& request);

struct HandlerRow
{
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint16_t minLength;     // payload bytes the handler reads (exact length in an exact-length category)
    std::uint32_t requiredState; // CompleteData bits that must all be set, beyond the category's mask
    ClientHandler handler;
    const char* layout;               // the message's layout, one line
    std::uint8_t refusalProtocol = 0; // protocol of the result reply to a refusal; 0: the request's plus one
};

// A row whose length is its request record's size.
template <class Record>
constexpr HandlerRow MakeRow(std::uint8_t category, std::uint8_t protocol, std::uint32_t requiredState,
                             ClientHandler handler, const char* layout, std::uint8_t refusalProtocol = 0)
{
    static_assert(sizeof(Record) <= 0xFFFF);
    return HandlerRow{category, protocol, static_cast<std::uint16_t>(sizeof(Record)), requiredState, handler, layout,
                      refusalProtocol};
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

    // False (nothing changed) when the category does not exist, the protocol is at or above its bound, or the
    // place is taken.
    bool Add(const HandlerRow& row);
    // All or nothing; the first row refused is named in `error`.
    bool Add(std::span<const HandlerRow> rows, std::string& error);
    const HandlerRow* Find(std::uint8_t category, std::uint8_t protocol) const;
    std::uint32_t Count() const { return mCount; }

private:
    std::array<HandlerRow, CATEGORY_LIMIT * 256> mRows{};
    std::uint32_t mCount = 0;
};

// Every request row of the world server, each category's rows added by its owner.
void AddCoreHandlers(cHandlerTable& table);
// NM_HELMDESK: the console's ping and server information (HelmdeskRequests.cpp).
void AddHelmdeskHandlers(cHandlerTable& table);
// NM_CHAT talk, whispers and friends, NM_NOTICE game-master notices (Chat*.cpp, NoticeRequests.cpp).
void AddChatHandlers(cHandlerTable& table);
void AddWhisperHandlers(cHandlerTable& table);
void AddFriendHandlers(cHandlerTable& table);
void AddNoticeHandlers(cHandlerTable& table);
// NM_CHAT 11 to 21: the mailbox.
void AddMailHandlers(cHandlerTable& table);
// NM_USER: the character screen's requests (PreGameRequests.cpp).
void AddPreGameHandlers(cHandlerTable& table);
// NM_PLAYER: the posture requests of a character in the world (PlayerRequests.cpp).
void AddPlayerHandlers(cHandlerTable& table);
// NM_PLAYER 8: the portal's map change (PlayerMapChangePass.cpp).
void AddMapChangeHandlers(cHandlerTable& table);
// NM_PLAYEREXT: channels, item password, appearance, game shop and targeting in the world (PlayerExtRequests.cpp).
void AddPlayerExtHandlers(cHandlerTable& table);
// NM_PLAYEREXT 7 to 13: the item password (ItemPasswordRequests.cpp); 29 and 31: the game shop (GameShop.cpp).
void AddItemPasswordHandlers(cHandlerTable& table);
void AddGameShopHandlers(cHandlerTable& table);
