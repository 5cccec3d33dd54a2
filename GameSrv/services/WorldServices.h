#pragma once
// What the world's, the players', the skills' and the social features' code asks of the running server, without
// reaching the game process that implements it: the server's identity and kind, its clocks, the sends to the
// clients and to the other servers, the log writer, and the typed posts to the databases. The game process installs
// itself as the one object (WorldServices()); there is none before it is constructed or after it is gone.
#include <cstdint>

#include "GameSrv/db/SQLRecordOf.h"
#include "GameSrv/services/GameLogWriter.h"
#include "GameSrv/services/LinkSends.h"
#include "GameSrv/services/SessionSends.h"
#include "common/SingleInstance.h"

struct PerSocketContext;
struct sCharacterUpdateRecord;

// Server kinds, chosen from the channel number.
enum eServerType : std::uint32_t
{
    _E_ST_ID_FIELD_ = 0,    // any other channel
    _E_ST_ID_PVP_ = 1,      // 101 to 102
    _E_ST_ID_THEME_ = 2,    // 200 to 203
    _E_ST_ID_TUTORIAL_ = 3, // 501
    _E_ST_ID_WAVE_ = 4,     // 701, refused
};

// How long after its drop an item goes away, stops being its owner's alone, and stops being its party's.
inline constexpr std::uint32_t ITEM_DELETE_MS = 90000;
inline constexpr std::uint32_t ITEM_OWNER_MS = 30000;
inline constexpr std::uint32_t ITEM_PARTY_MS = 60000;

// The target of a typed post that goes to whatever connection serves the member.
struct ForMember
{
    std::uint32_t memberIdx;
};

class cWorldServices : public cSingleInstance<cWorldServices>
{
public:
    virtual ~cWorldServices() = default;

    // The server's identity: its kind (eServerType), numbers, the instanced channel it serves, and its origin id in
    // the inter-server messages (server number << 16 | channel number).
    virtual std::uint32_t GetServerType() const = 0;
    virtual std::uint32_t GetServerNo() const = 0;
    virtual std::uint32_t GetChannelNo() const = 0;
    virtual std::uint32_t GetInstanceChannel() const = 0;
    virtual std::uint32_t GetOriginId() const = 0;
    // The clocks: the 32-bit sum of frame times, the 64-bit game clock (ms) and the world's unwrapped sum.
    virtual std::uint32_t GetAccumTime() const = 0;
    virtual std::uint64_t GetClock() const = 0;
    virtual std::uint64_t GetWorldClock() const = 0;
    // The due times of an item dropped now (ITEM_DELETE_MS, ITEM_OWNER_MS, ITEM_PARTY_MS after it).
    virtual std::uint32_t GetItemDeleteTime() const = 0;
    virtual std::uint32_t GetItemOwnerTime() const = 0;
    virtual std::uint32_t GetItemPartyTime() const = 0;
    // The anti-macro trial's picture number.
    virtual std::uint32_t GetCaptchaOffset() const = 0;

    virtual cSessionSends& Sessions() = 0;
    virtual cLinkSends& LinkSends() = 0;
    virtual cGameLogWriter& LogWriter() = 0;

    // The typed posts: the record bound to the code (SQL_RECORD beside the record) goes to the code's pool with the
    // code's length. For a connection (its commonDb gets `flags` when posted; a null connection posts for none), for
    // the connection that serves a member index (false, nothing posted, when none does), or for the server.
    template <std::uint32_t Code>
    bool Post(PerSocketContext* connection, const SQLRecord<Code>& record, std::uint32_t flags = 0)
    {
        return PostRecord(connection, Code, &record, sizeof(record), SQLRecordOf<Code>::length, flags);
    }
    template <std::uint32_t Code>
    bool Post(ForMember member, const SQLRecord<Code>& record, std::uint32_t flags = 0)
    {
        PerSocketContext* connection = MemberConnection(member.memberIdx);
        return connection && Post<Code>(connection, record, flags);
    }
    template <std::uint32_t Code>
    bool Post(const SQLRecord<Code>& record)
    {
        return Post<Code>(static_cast<PerSocketContext*>(nullptr), record);
    }
    // The same through the start-request path (which tests record), for a connection or for none.
    template <std::uint32_t Code>
    bool PostRequest(PerSocketContext* connection, const SQLRecord<Code>& record, std::uint32_t flags = 0)
    {
        return PostPadded(connection, Code, &record, sizeof(record), SQLRecordOf<Code>::length, flags);
    }
    // The posts' bodies: `size` bytes of the record, zeros up to `length`.
    virtual bool PostRecord(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t size,
                            std::uint32_t length, std::uint32_t flags) = 0;
    virtual bool PostPadded(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t size,
                            std::uint32_t length, std::uint32_t flags) = 0;
    // The connection that serves a member index now; null when none does.
    virtual PerSocketContext* MemberConnection(std::uint32_t memberIdx) = 0;
    // The member's connection record whether or not its socket is still open; null when it has none.
    virtual PerSocketContext* FindConnection(std::uint32_t memberIdx) = 0;
    // The member back to the channel he came from; the character update (0x2033) for his connection, a forced one
    // marking commonDb until its result.
    virtual bool RequestReturnChannel(std::uint32_t memberIdx) = 0;
    virtual bool RequestCharacterUpdate(std::uint32_t memberIdx, const sCharacterUpdateRecord& record,
                                        bool forced) = 0;
};

inline cWorldServices* WorldServices()
{
    return cWorldServices::GetInstance();
}
