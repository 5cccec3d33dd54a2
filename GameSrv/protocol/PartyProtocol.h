#pragma once
// The party messages of the client protocol (NM_PARTY): every protocol number of the category, the 77-byte member
// record that the party list, the join notice and the mirroring messages share, the request and notice records,
// and the result codes. Shared by the server, its tests and the test-kit world client.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/InfluenceProtocol.h"

inline constexpr std::size_t PARTY_NAME_UNITS = 17; // 16 characters and the terminating zero
inline constexpr std::uint32_t MAX_PARTYUSER = 6;   // a normal party
inline constexpr std::uint32_t MAX_UNIONUSER = 18;  // a union: three groups of six
inline constexpr std::uint32_t PARTY_GROUP_SIZE = 6;

// The NM_PARTY protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_PARTY(X)                                                                                               \
    X(NM_PARTY_LIST, 0)                                                                                                \
    X(NM_PARTY_USER_ADD, 1)                                                                                            \
    X(NM_PARTY_ADD_REQ, 2)                                                                                             \
    X(NM_PARTY_ADD_RESULT, 3)                                                                                          \
    X(NM_PARTY_INVITED, 4)                                                                                             \
    X(NM_PARTY_REP_REQ, 5)                                                                                             \
    X(NM_PARTY_REP_RESULT, 6)                                                                                          \
    X(NM_PARTY_OUT_REQ, 7)                                                                                             \
    X(NM_PARTY_USER_OUT, 9)                                                                                            \
    X(NM_PARTY_DISSOLVED, 10)                                                                                          \
    X(NM_PARTY_LEADER_REQ, 11)                                                                                         \
    X(NM_PARTY_LEADER, 13)                                                                                             \
    X(NM_PARTY_ITEMRULE_REQ, 14)                                                                                       \
    X(NM_PARTY_ITEMRULE, 16)                                                                                           \
    X(NM_PARTY_THROW_REQ, 17)                                                                                          \
    X(NM_PARTY_USER_THROWN, 19)                                                                                        \
    X(NM_PARTY_REMOVED, 20)                                                                                            \
    X(NM_PARTY_MAPIN, 21)                                                                                              \
    X(NM_PARTY_JOB, 22)                                                                                                \
    X(NM_PARTY_VITALS, 23)                                                                                             \
    X(NM_PARTY_FAR, 24)                                                                                                \
    /* NM_PARTY 25: a party member took items from the ground (MsgPartyItemGet). */                                    \
    X(NM_PARTY_ITEM_GET, 25)                                                                                           \
    X(NM_PARTY_ROLL_REQ, 26)                                                                                           \
    X(NM_PARTY_ROLL_STARTED, 28)                                                                                       \
    X(NM_PARTY_ROLLREP_REQ, 29)                                                                                        \
    X(NM_PARTY_ROLLREP_RESULT, 30)                                                                                     \
    X(NM_PARTY_ROLL_RUNNING, 31)                                                                                       \
    X(NM_PARTY_ROLL_RESULT, 32)                                                                                        \
    X(NM_PARTY_MOVE_REQ, 33)                                                                                           \
    X(NM_PARTY_SLOT_MOVED, 35)                                                                                         \
    X(NM_PARTY_TYPE_REQ, 36)                                                                                           \
    X(NM_PARTY_TYPE_CHANGED, 38)                                                                                       \
    X(NM_PARTY_MATCH_LIST_REQ, 39)                                                                                     \
    X(NM_PARTY_MATCH_LIST, 40)                                                                                         \
    X(NM_PARTY_MATCH_SEARCH_REQ, 41)                                                                                   \
    X(NM_PARTY_MATCH_SEARCH, 42)                                                                                       \
    X(NM_PARTY_MATCH_JOIN_REQ, 43)                                                                                     \
    X(NM_PARTY_MATCH_JOIN_RESULT, 44)                                                                                  \
    X(NM_PARTY_MATCH_ASKED, 45)                                                                                        \
    X(NM_PARTY_MATCH_REP_REQ, 46)                                                                                      \
    X(NM_PARTY_MATCH_REP_RESULT, 47)                                                                                   \
    X(NM_PARTY_MATCH_ADD_REQ, 48)                                                                                      \
    X(NM_PARTY_MATCH_ADD_RESULT, 49)                                                                                   \
    X(NM_PARTY_MATCH_ENTRY, 50)                                                                                        \
    X(NM_PARTY_MATCH_DEL_REQ, 51)                                                                                      \
    X(NM_PARTY_MATCH_DEL_RESULT, 52)                                                                                   \
    X(NM_PARTY_MATCH_AUTO_DEL_RESULT, 53)                                                                              \
    X(NM_PARTY_MATCH_CLEARED, 54)
NYRA_PROTOCOL_ENUM(ePartyProtocol, NYRA_NM_PARTY);

// ePARTY_TYPE: a normal party keeps its members packed in slots 0 to count - 1; a union keeps each in its slot.
enum ePartyType : std::uint32_t
{
    ePARTY_TYPE_NORMAL = 0,
    ePARTY_TYPE_UNION = 1,
    ePARTY_TYPE_UNION_ONLYPVP = 2, // one side of a PvP match; never mirrored
};

// A character's part in an invitation.
enum ePartyState : std::uint8_t
{
    ePARTY_STATE_NONE = 0,
    ePARTY_STATE_MEMBER = 1,
    ePARTY_STATE_INVITING = 2,
    ePARTY_STATE_INVITED = 3,
};

// Answers to an invitation (NM_PARTY 5).
enum ePartyAnswer : std::uint8_t
{
    PARTY_ANSWER_ACCEPT = 0,
    PARTY_ANSWER_REFUSE = 1,
    PARTY_ANSWER_CANNOT = 2,
};

// The codes of NM_PARTY 3, the invitation's reply and later notices to the inviter.
enum ePartyInviteCode : std::uint32_t
{
    PARTY_INVITE_SENT = 0,
    PARTY_INVITE_CREATED = 1,
    PARTY_INVITE_BUSY = 2,
    PARTY_INVITE_HAS_PARTY = 3,
    PARTY_INVITE_INVITING = 4,
    PARTY_INVITE_EXPIRED = 5,
    PARTY_INVITE_FULL = 6,
    PARTY_INVITE_REFUSED = 7,
    PARTY_INVITE_NOT_LEADER = 8,
    PARTY_INVITE_NOT_IN_WORLD = 10,
    PARTY_INVITE_NO_PARTY = 11,
    PARTY_INVITE_REFUSES_ALL = 12,
    PARTY_INVITE_SELF = 13,
    PARTY_INVITE_CANNOT = 15,
    PARTY_INVITE_MATCH_ENTRY = 16,
    PARTY_INVITE_SERVER_KIND = 17,
    PARTY_INVITE_TARGET_SERVER = 18,
};

// The codes of the other replies.
enum ePartyCode : std::uint32_t
{
    PARTY_DONE = 0,
    PARTY_NOT_LEADER = 1,
    PARTY_REFUSED = 2,
    PARTY_NOT_FOUND = 3,
    PARTY_OUT_OF_RANGE = 4,
    PARTY_FULL = 5,
    PARTY_HAS_ENTRY = 6,      // a type change while on the party board
    PARTY_BAD_ENTRY = 7,      // a board entry's condition out of range
    PARTY_WRONG_TYPE = 8,
    PARTY_IN_PARTY = 12,      // a board application from a member of a party
    PARTY_WRONG_NAME = 13,    // a board application naming oneself or another leader
    PARTY_THEME_UNION = 9,
};
// The board's refusals of protocols 39, 41, 48 and 51 (besides PARTY_REFUSED, PARTY_NOT_FOUND).
inline constexpr std::uint32_t PARTY_MATCH_NOT_IN_WORLD = 3;
inline constexpr std::uint32_t PARTY_MATCH_BAD_FILTER = 4;
inline constexpr std::uint32_t PARTY_MATCH_NO_ENTRY = 4;
inline constexpr std::uint32_t PARTY_MATCH_NOT_LEADER = 5;
inline constexpr std::uint32_t PARTY_MATCH_ADD_SERVER = 4; // 48 on a PvP or tutorial server
inline constexpr std::uint32_t PARTY_MATCH_ADD_STATE = 5;  // 48 before the world, busy, inviting, not a party
// Reply 44 to an applicant whose application the leader refused (answer 1) or could not answer (answer 2).
inline constexpr std::uint32_t PARTY_MATCH_REFUSED = 6;
inline constexpr std::uint32_t PARTY_MATCH_CANNOT = 11;
// An application to a leader who has not entered the world yet.
inline constexpr std::uint32_t PARTY_MATCH_LEADER_AWAY = 8;
// The database's answer to a removal when it held not exactly one entry: a removal all the same.
inline constexpr std::uint32_t PARTY_MATCH_NOT_ONE = 7;
// Reply 6 after the invitee refused (answer 1) or could not answer (answer 2).
inline constexpr std::uint32_t PARTY_ANSWERED_REFUSE = 1;
inline constexpr std::uint32_t PARTY_ANSWERED_CANNOT = 5;

#pragma pack(push, 1)
// sPartyUserInfo: a member as every server shows it, whichever channel the member is on.
struct PartyUserInfo
{
    std::uint32_t slot;
    std::uint32_t characterIdx;
    char16_t name[PARTY_NAME_UNITS];
    std::uint8_t level;
    std::uint16_t job;
    std::uint16_t map;     // the room's map while in an instanced room
    std::uint16_t realMap; // the character's real map while in an instanced room, else 0
    std::uint32_t channelNo;
    float x;
    float y;
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(PartyUserInfo) == 77 && offsetof(PartyUserInfo, channelNo) == 49);

// ---- Requests ----

// NM_PARTY 2 invitation: the kind asked for (a party type) and the invitee's name.
struct MsgPartyAddReq
{
    MsgHead head;
    std::uint8_t kind;
    char16_t name[PARTY_NAME_UNITS];
};
static_assert(sizeof(MsgPartyAddReq) == 37);

// NM_PARTY 5 answer, 14 item rule, 26 roll start carries nothing, 29 roll answer (1 rolls).
struct MsgPartyByteReq
{
    MsgHead head;
    std::uint8_t value;
};
static_assert(sizeof(MsgPartyByteReq) == 3);

// NM_PARTY 11 new leader, 17 member to expel.
struct MsgPartyMemberReq
{
    MsgHead head;
    std::uint32_t characterIdx;
};
static_assert(sizeof(MsgPartyMemberReq) == 6);

// ---- Notices ----

// NM_PARTY 0 the party list, followed by `count` member records.
struct MsgPartyListHead
{
    MsgHead head;
    std::uint32_t partyIdx;
    std::uint8_t type;
    std::uint32_t leader;
    std::uint8_t itemRule;
    std::uint8_t count;
};
static_assert(sizeof(MsgPartyListHead) == 13);

// NM_PARTY 1 a member joined.
struct MsgPartyUserAdd
{
    MsgHead head;
    PartyUserInfo member;
};
static_assert(sizeof(MsgPartyUserAdd) == 79);

// NM_PARTY 4 an invitation for this character.
struct MsgPartyInvited
{
    MsgHead head;
    std::uint8_t kind;
    char16_t inviter[PARTY_NAME_UNITS];
};
static_assert(sizeof(MsgPartyInvited) == 37);

// NM_PARTY 9 member left, 13 new leader, 19 member expelled.
using MsgPartyMember = MsgPartyMemberReq;

// NM_PARTY 16 the item rule, 24 (with the level) a member on another map.
struct MsgPartyItemRule
{
    MsgHead head;
    std::uint8_t rule;
};
static_assert(sizeof(MsgPartyItemRule) == 3);

// NM_PARTY 21 a member entered a map.
struct MsgPartyMapIn
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint16_t map;
    std::uint16_t realMap;
    std::uint32_t channelNo;
};
static_assert(sizeof(MsgPartyMapIn) == 14);

// NM_PARTY 22 a member changed job.
struct MsgPartyJob
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint16_t job;
};
static_assert(sizeof(MsgPartyJob) == 8);

// NM_PARTY 23 a member on the same map but out of sight: its vitals and place, then `count` entries of its
// influences, each with only the record's and the influence's index set.
struct MsgPartyVitalsHead
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint8_t level;
    std::uint32_t maxHp;
    std::uint32_t maxMp;
    std::uint32_t hp;
    std::uint32_t mp;
    float x;
    float y;
    std::uint16_t count;
};
static_assert(sizeof(MsgPartyVitalsHead) == 33 && sizeof(InfluenceListEntry) == 26);

// NM_PARTY 24 a member on another map, with its level.
struct MsgPartyFar
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint8_t level;
};
static_assert(sizeof(MsgPartyFar) == 7);

// NM_PARTY 31 a roll runs (at map entry): the milliseconds left.
struct MsgPartyRollRunning
{
    MsgHead head;
    std::uint32_t zero;
    std::uint32_t remaining;
};
static_assert(sizeof(MsgPartyRollRunning) == 10);

// NM_PARTY 30 the roll answer's reply.
struct MsgPartyRollReply
{
    MsgHead head;
    std::uint32_t zero;
    std::uint16_t roll;
};
static_assert(sizeof(MsgPartyRollReply) == 8);

// NM_PARTY 32 the roll result, followed by `count` entries of those that rolled.
struct MsgPartyRollResultHead
{
    MsgHead head;
    std::uint16_t voters;
    std::uint16_t passed;
    std::uint16_t count;
};
static_assert(sizeof(MsgPartyRollResultHead) == 8);
struct PartyRollEntry
{
    char16_t name[PARTY_NAME_UNITS];
    std::uint16_t roll;
};
static_assert(sizeof(PartyRollEntry) == 36);
// NM_PARTY 33 slot move (union): from and to.
struct MsgPartyMoveReq
{
    MsgHead head;
    std::uint8_t from;
    std::uint8_t to;
};
static_assert(sizeof(MsgPartyMoveReq) == 4);

// NM_PARTY 38 the party type changed: the occupied slots' characters in slot order follow.
struct MsgPartyTypeChangedHead
{
    MsgHead head;
    std::uint32_t zero;
    std::uint8_t count;
    std::uint8_t type;
};
static_assert(sizeof(MsgPartyTypeChangedHead) == 8);

// ---- The party board ----

inline constexpr std::size_t PARTY_TITLE_UNITS = 26; // 25 characters and the terminating zero

// A board entry's conditions: the level range, two condition bytes, the map and the purpose mask.
struct PartyMatchFilter
{
    std::uint16_t levelMin;
    std::uint16_t levelMax;
    std::uint8_t cond1;
    std::uint16_t map;
    std::uint8_t cond2;
    std::uint16_t flags;
};
static_assert(sizeof(PartyMatchFilter) == 10);

// NM_PARTY 39 one page of the board.
struct MsgPartyMatchListReq
{
    MsgHead head;
    std::uint32_t page;
};
static_assert(sizeof(MsgPartyMatchListReq) == 6);

// NM_PARTY 41 the board by filter; a byte of search value may follow.
struct MsgPartyMatchSearchReq
{
    MsgHead head;
    std::uint32_t page;
    PartyMatchFilter filter;
};
static_assert(sizeof(MsgPartyMatchSearchReq) == 16);

// NM_PARTY 43 an application to the leader of a party on the board.
struct MsgPartyMatchJoinReq
{
    MsgHead head;
    std::uint32_t partyIdx;
    char16_t leader[PARTY_NAME_UNITS];
};
static_assert(sizeof(MsgPartyMatchJoinReq) == 40);

// NM_PARTY 48 a board entry.
struct MsgPartyMatchAddReq
{
    MsgHead head;
    char16_t title[PARTY_TITLE_UNITS];
    PartyMatchFilter filter;
};
static_assert(sizeof(MsgPartyMatchAddReq) == 64);

// NM_PARTY 45 an application for this leader: the applicant's name.
struct MsgPartyMatchAsked
{
    MsgHead head;
    char16_t name[PARTY_NAME_UNITS];
};
static_assert(sizeof(MsgPartyMatchAsked) == 36);

// NM_PARTY 50 the character's board entry.
struct MsgPartyMatchEntry
{
    MsgHead head;
    char16_t title[PARTY_TITLE_UNITS];
    PartyMatchFilter filter;
    std::uint16_t zero;
};
static_assert(sizeof(MsgPartyMatchEntry) == 66);

// One member of a board entry as the list shows it.
struct PartyMatchMember
{
    char16_t name[PARTY_NAME_UNITS];
    std::uint8_t level;
    std::uint16_t job;
    std::uint16_t map;
    std::uint32_t channelNo;
};
static_assert(sizeof(PartyMatchMember) == 43);

// A board entry of NM_PARTY 40 and 42, also the game database's row: the database fills all but the member count,
// the leader's name beside it and the members beyond the first, which the server fills from its party copy.
struct PartyMatchRow
{
    char16_t title[PARTY_TITLE_UNITS];
    std::int16_t levelMin;
    std::int16_t levelMax;
    std::int8_t cond1;
    std::int16_t map;
    std::int8_t cond2;
    std::int32_t partyIdx;
    std::int32_t leaderIdx;
    std::uint16_t memberCount;
    char16_t leaderName[PARTY_NAME_UNITS];
    std::int16_t flags;
    std::uint8_t unused106[2];
    PartyMatchMember members[MAX_PARTYUSER];
};
static_assert(sizeof(PartyMatchRow) == 366 && offsetof(PartyMatchRow, members) == 108);

// NM_PARTY 40 and 42: the page's rows follow.
struct MsgPartyMatchListHead
{
    MsgHead head;
    std::uint16_t zero1;
    std::uint16_t zero2;
    std::uint32_t total;
    std::uint32_t position;
    std::uint16_t count;
};
static_assert(sizeof(MsgPartyMatchListHead) == 16);
#pragma pack(pop)
