#pragma once
// The world server's per-connection session: what the game knows of one client (database requests in flight,
// deferred requests, session and load bits, identity, ticks, shortcut bar). One record per connection record,
// zeroed at every accept, reached only through GetClientInfo and touched only under the game lock.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct PerSocketContext;

// Words read bit by bit (commonDb.characterSelect, request.gameIn, complete.member): a bit-field struct that is
// also one 32-bit word. Bit 0 is the first field.
template <class Bits>
constexpr std::uint32_t Word(const Bits& bits)
{
    static_assert(sizeof(Bits) == 4 && std::is_trivially_copyable_v<Bits>);
    return std::bit_cast<std::uint32_t>(bits);
}
template <class Bits>
constexpr void SetWord(Bits& bits, std::uint32_t word)
{
    bits = std::bit_cast<Bits>(word);
}

// Member-database and pre-game requests in flight; SendSQL ORs request flags (the eCommonDbFlag masks) in.
struct CommonDbBits
{
    std::uint32_t memberCheck : 1;     // 0x1003
    std::uint32_t characterList : 1;   // 0x202C
    std::uint32_t characterName : 1;   // 0x202D
    std::uint32_t characterInsert : 1; // 0x202E, 0x202F
    std::uint32_t characterDelete : 1; // 0x2030, 0x2031
    std::uint32_t characterSelect : 1; // 0x2034
    std::uint32_t characterUpdate : 1; // 0x2033
    std::uint32_t characterLogin : 1;
    std::uint32_t activeWeapon : 1; // 0x2038
    std::uint32_t shortcutUpdate : 1; // 0x20A7
    std::uint32_t tarotSpread : 1;
    std::uint32_t friendInsert : 1; // 0x2091
    std::uint32_t friendUpdate : 1; // 0x2092
    std::uint32_t friendDelete : 1; // 0x2093
    std::uint32_t tarotResult : 1;
    std::uint32_t gmEventInsert : 1;
    std::uint32_t gameToGame : 1; // 0x1007
    std::uint32_t gmEventUpdate : 1;
    std::uint32_t memberLogout : 1;    // 0x1004
    std::uint32_t itemAgent : 1;       // 0x2078, 0x207C to 0x207F
    std::uint32_t memberOut : 1;       // 0x1005
    std::uint32_t gmName : 1;          // 0x203F
    std::uint32_t themeUserCheck : 1;  // 0x2005
    std::uint32_t themeUserDelete : 1; // 0x2009
    std::uint32_t trial : 1;           // 0x100A, 0x100D, 0x100E, 0x100F
    std::uint32_t spare25 : 1;
    std::uint32_t gmThemeReset : 1; // 0x2044
    std::uint32_t spare27 : 1;
    std::uint32_t spare28 : 1;
    std::uint32_t itemPwd : 1; // 0x2045, 0x2046, 0x2048
    std::uint32_t spare30 : 1;
    std::uint32_t spare31 : 1;
};

// The same bits as request flags of SendSQL.
enum eCommonDbFlag : std::uint32_t
{
    COMMONDB_MEMBER_CHECK = 1u << 0,
    COMMONDB_CHARACTER_LIST = 1u << 1,
    COMMONDB_CHARACTER_NAME = 1u << 2,
    COMMONDB_CHARACTER_INSERT = 1u << 3,
    COMMONDB_CHARACTER_DELETE = 1u << 4,
    COMMONDB_CHARACTER_SELECT = 1u << 5,
    COMMONDB_CHARACTER_UPDATE = 1u << 6,
    COMMONDB_CHARACTER_LOGIN = 1u << 7,
    COMMONDB_ACTIVE_WEAPON = 1u << 8,
    COMMONDB_SHORTCUT_UPDATE = 1u << 9,
    COMMONDB_TAROT_SPREAD = 1u << 10,
    COMMONDB_FRIEND_INSERT = 1u << 11,
    COMMONDB_FRIEND_UPDATE = 1u << 12,
    COMMONDB_FRIEND_DELETE = 1u << 13,
    COMMONDB_TAROT_RESULT = 1u << 14,
    COMMONDB_GM_EVENT_INSERT = 1u << 15,
    COMMONDB_GAME_TO_GAME = 1u << 16,
    COMMONDB_GM_EVENT_UPDATE = 1u << 17,
    COMMONDB_MEMBER_LOGOUT = 1u << 18,
    COMMONDB_ITEM_AGENT = 1u << 19,
    COMMONDB_MEMBER_OUT = 1u << 20,
    COMMONDB_GM_NAME = 1u << 21,
    COMMONDB_THEME_USER_CHECK = 1u << 22,
    COMMONDB_THEME_USER_DELETE = 1u << 23,
    COMMONDB_TRIAL = 1u << 24,
    COMMONDB_GM_THEME_RESET = 1u << 26,
    COMMONDB_ITEM_PWD = 1u << 29,
};

// The character's world-entry loads in flight (posted by the character select).
struct GameInDbBits
{
    std::uint32_t inventory : 1;         // 0x2050
    std::uint32_t inventoryCooltime : 1; // 0x2053
    std::uint32_t itemBill : 1;          // 0x2069
    std::uint32_t skill : 1;
    std::uint32_t influence : 1;
    std::uint32_t shortcut : 1;
    std::uint32_t quest : 1;
    std::uint32_t questEndList : 1;
    std::uint32_t questValidList : 1;
    std::uint32_t title : 1;
    std::uint32_t makeSkill : 1;
    std::uint32_t fortune : 1;
    std::uint32_t themeUser : 1;   // 0x2007
    std::uint32_t memberTrial : 1; // 0x100C
    std::uint32_t itemPwd : 1;     // 0x2049
    std::uint32_t gameShop : 1;    // 0x204D
    std::uint32_t spare : 16;
};

// Skill, make-skill and recipe requests in flight.
struct RequestDb1Bits
{
    std::uint32_t skill : 1;
    std::uint32_t makeSkill : 1;
    std::uint32_t spare : 30;
};

// Quest requests in flight.
struct RequestDb2Bits
{
    std::uint32_t insert : 1;
    std::uint32_t reward : 1;
    std::uint32_t complete : 1;
    std::uint32_t deleteQuest : 1;
    std::uint32_t deleteAuto : 1;
    std::uint32_t spare : 27;
};

// Guild requests in flight.
struct RequestDb3Bits
{
    std::uint32_t create : 1;
    std::uint32_t userAdd : 1;
    std::uint32_t deleteGuild : 1;
    std::uint32_t userOut : 1;
    std::uint32_t userCut : 1;
    std::uint32_t markUpdate : 1;
    std::uint32_t givePosition : 1;
    std::uint32_t spare : 25;
};

// Deferred requests, performed and cleared by the per-connection pass.
struct RequestBits
{
    std::uint32_t channelList : 1;
    std::uint32_t characterList : 1;
    std::uint32_t characterSelect : 1;
    std::uint32_t calcAbility : 1;
    std::uint32_t option : 1;
    std::uint32_t gameIn : 1;
    std::uint32_t gameOut : 1;
    std::uint32_t inventory : 1;
    std::uint32_t inventoryCooltime : 1;
    std::uint32_t shortcut : 1;
    std::uint32_t quest : 1;
    std::uint32_t title : 1;
    std::uint32_t gameToGame : 1;
    std::uint32_t mapChange : 1;
    std::uint32_t returnChannel : 1;
    std::uint32_t mapChange2 : 1; // the second map-change bit; either one asks for it
    std::uint32_t spare : 16;
};

// Session and load bits; the dispatcher's category masks test the first four.
struct CompleteBits
{
    std::uint32_t member : 1;
    std::uint32_t character : 1;
    std::uint32_t gameIn : 1;
    std::uint32_t inventory : 1;
    std::uint32_t inventoryCooltime : 1;
    std::uint32_t characterUpdate : 1;
    std::uint32_t characterActiveWeapon : 1;
    std::uint32_t option : 1;
    std::uint32_t influenceRelease : 1;
    std::uint32_t skillRelease : 1;
    std::uint32_t skillInfluenceUpdate : 1;
    std::uint32_t skillCoolTime : 1;
    std::uint32_t spare12 : 1;
    std::uint32_t shortcut : 1;
    std::uint32_t spare14 : 1;
    std::uint32_t quest : 1;
    std::uint32_t pvpJoin : 1;
    std::uint32_t title : 1;
    std::uint32_t fortuneData : 1;
    std::uint32_t recipeCoolTime : 1;
    std::uint32_t themeUser : 1;
    std::uint32_t gameToGame : 1;
    std::uint32_t firstEntry : 1;
    std::uint32_t billing : 1;
    std::uint32_t spare : 8;
};

// CompleteData masks of the dispatcher's state gates.
enum eCompleteFlag : std::uint32_t
{
    COMPLETE_MEMBER = 1u << 0,
    COMPLETE_CHARACTER = 1u << 1,
    COMPLETE_GAMEIN = 1u << 2,
    COMPLETE_INVENTORY = 1u << 3,
    COMPLETE_QUEST = 1u << 15,
    COMPLETE_IN_WORLD = COMPLETE_MEMBER | COMPLETE_CHARACTER | COMPLETE_GAMEIN, // 0x7
    COMPLETE_WITH_INVENTORY = COMPLETE_IN_WORLD | COMPLETE_INVENTORY,          // 0xF
};

inline constexpr std::size_t SESSION_ID_LENGTH = 32;
inline constexpr std::size_t SHORTCUT_BLOCK_SIZE = 500;

// Kept only in memory, so not packed: its bit words are read in place.
struct clientInfo
{
    CommonDbBits commonDb;
    GameInDbBits gameInDb;
    std::uint8_t statusPending; // the character's state is sent once every world-entry load is in
    std::uint8_t gameInCounted; // counts in the world-entry limit
    std::uint8_t saveCounted;   // holds one of the save places
    RequestDb1Bits requestDb1;
    RequestDb2Bits requestDb2;
    RequestDb3Bits requestDb3;
    RequestBits request;   // RequestData
    CompleteBits complete; // CompleteData
    // Due times on the 64-bit clock.
    std::uint64_t loginUpdateTick;
    std::uint64_t characterTtlTick;
    std::uint64_t channelListTick;
    std::uint64_t characterListTick;
    std::uint64_t friendSelectTick;
    std::uint64_t questSaveTick;
    std::uint64_t cashInventoryTick;
    // From here through cheatYN the record survives a return to the character list or a server move.
    char sessionId[SESSION_ID_LENGTH + 1]; // 32 upper-case hexadecimal digits and a NUL
    char pcCode[3];                        // the internet-cafe code the billing results store after sessionId
    std::uint32_t memberIdx;
    std::uint32_t loginIdx;
    std::int32_t lastChannel; // the member's normal channel on this server
    std::uint32_t characterIdx;
    std::uint8_t slevel; // 1: game master
    std::uint32_t pc;    // internet-cafe member
    std::uint32_t gotoCID; // pending server move: server << 16 | channel
    std::uint8_t cheatYN;
    std::int16_t themeRoomIdx;
    std::int8_t themeMode;
    std::uint32_t saveDelayTick; // game time up to which the save of a closed connection waits
    std::uint8_t shortcutBlock[SHORTCUT_BLOCK_SIZE];
    std::uint32_t playerOption; // the NM_PLAYER 56 value
    std::uint64_t releaseBy;    // game time up to which a closed connection's record waits for its last write
    std::uint64_t gameToGameAt; // game time from which the pending server move may start (the drawn PvP players')
    // The connection record's identity when this session began; a database result whose context names another
    // identity belongs to a connection that is gone.
    std::uint64_t generation;

    // Clears everything but the kept span (sessionId through cheatYN) and the identity: the client is back at the
    // character list, or its character has left for another server.
    void ResetKeepingSession()
    {
        const std::size_t keepFrom = offsetof(clientInfo, sessionId);
        const std::size_t keepTo = offsetof(clientInfo, themeRoomIdx);
        const std::size_t identityAt = offsetof(clientInfo, generation);
        std::memset(this, 0, keepFrom);
        std::memset(reinterpret_cast<char*>(this) + keepTo, 0, identityAt - keepTo);
    }
};
// Frames are buffered behind this many bytes of a connection's receive block, the room the client record takes in
// the client's own reckoning of the frame room.
inline constexpr std::uint32_t CLIENT_INFO_SIZE = 652;
static_assert(std::is_trivially_copyable_v<clientInfo>);

// The session of a connection record of the game process (kept in the game process's session table by the
// record's index); the caller holds the game lock.
clientInfo& GetClientInfo(const PerSocketContext* connection);
