#pragma once
// The party mirroring bodies: server message 16 carries one after its origin id. Each body starts with its kind;
// names are 17 UTF-16 units, member records the 77-byte party member record.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/PartyProtocol.h"

enum ePartySyncKind : std::uint32_t
{
    PSP_SYN_PARTY = 0,
    PSP_INVITE = 1,
    PSP_INVITE_RESULT = 2,
    PSP_NEW_PARTY = 3,
    PSP_DEL_PARTY = 4,
    PSP_CHAT = 5,
    PSP_ADD_USER = 6,
    PSP_OUT_USER = 7,
    PSP_THROW_USER = 8,
    PSP_LEADER = 9,
    PSP_ITEMRULE = 10,
    PSP_REFRESH = 11,
    PSP_MAPIN = 12,
    PSP_MOVE_SERVER = 13,
    PSP_ROLL = 14,
    PSP_ROLL_ANSWER = 15,
    PSP_MATCH_ENTRY = 16,
    PSP_MATCH_DELETE = 17,
    PSP_MATCH_INVITE = 18,
    PSP_REP_PARTYIN = 19,
    PSP_MOVE_USER = 20,
    PSP_CHANGE_TYPE = 21,
};

#pragma pack(push, 1)
struct PartySyncHead
{
    std::uint32_t kind;
    std::uint32_t partyIdx; // the inviter's character index in PSP_INVITE_RESULT, the destination in 13
};
static_assert(sizeof(PartySyncHead) == 8);

// 0: the whole party, its scanned slots' records in slot order.
struct PartySyncParty
{
    PartySyncHead head;
    std::uint8_t type;
    std::uint32_t leader;
    PartyUserInfo records[MAX_UNIONUSER];
};
static_assert(sizeof(PartySyncParty) == 1399);

// 1: an invitation to a character on another channel.
struct PartySyncInvite
{
    PartySyncHead head;
    std::uint8_t kind;
    PartyUserInfo inviter;
    char16_t name[PARTY_NAME_UNITS];
};
static_assert(sizeof(PartySyncInvite) == 120);

// 2: the invitation's answer, to the inviter's channel (head.partyIdx: the inviter).
struct PartySyncInviteResult
{
    PartySyncHead head;
    char16_t name[PARTY_NAME_UNITS];
    std::uint32_t result;
    std::uint8_t answer;
};
static_assert(sizeof(PartySyncInviteResult) == 47);

// 3: a party made of two.
struct PartySyncNewParty
{
    PartySyncHead head;
    std::uint8_t type;
    PartyUserInfo leader;
    PartyUserInfo member;
};
static_assert(sizeof(PartySyncNewParty) == 163);

// 4 dissolved and 14 roll started: the head alone.

// 5: party talk.
struct PartySyncChat
{
    PartySyncHead head;
    ItemWireRecord item;
    std::uint32_t sender;
    std::uint16_t job;
    char16_t name[PARTY_NAME_UNITS];
    char16_t text[128];
};
static_assert(sizeof(PartySyncChat) == 347);

// 6 joined, 11 refreshed, 12 entered a map: one member's record.
struct PartySyncRecord
{
    PartySyncHead head;
    PartyUserInfo record;
};
static_assert(sizeof(PartySyncRecord) == 85);

// 7 left (with the leader after it), 8 expelled (by the leader), 13 moving (head.partyIdx: the destination
// server id, then the party and the character).
struct PartySyncMember
{
    PartySyncHead head;
    std::uint32_t value;
    std::uint32_t characterIdx;
};
static_assert(sizeof(PartySyncMember) == 16);

// 9 new leader.
struct PartySyncLeader
{
    PartySyncHead head;
    std::uint32_t leader;
};
static_assert(sizeof(PartySyncLeader) == 12);

// 10 item rule.
struct PartySyncItemRule
{
    PartySyncHead head;
    std::uint8_t rule;
};
static_assert(sizeof(PartySyncItemRule) == 9);

// 15 a roll answer.
struct PartySyncRollAnswer
{
    PartySyncHead head;
    std::uint32_t characterIdx;
    std::uint16_t roll;
};
static_assert(sizeof(PartySyncRollAnswer) == 14);

// 16: the party's board entry, for its members on every channel (17, its removal, is the head alone).
struct PartySyncMatchEntry
{
    PartySyncHead head;
    std::uint32_t matchIdx;
    char16_t title[PARTY_TITLE_UNITS];
    PartyMatchFilter filter;
};
static_assert(sizeof(PartySyncMatchEntry) == 74);

// 18: a board application to a leader on another channel.
struct PartySyncMatchInvite
{
    PartySyncHead head;
    char16_t leader[PARTY_NAME_UNITS];
    PartyUserInfo applicant;
};
static_assert(sizeof(PartySyncMatchInvite) == 119);

// 19: the application's answer, to the applicant's channel.
struct PartySyncMatchResult
{
    PartySyncHead head;
    std::uint32_t applicant;
    char16_t leader[PARTY_NAME_UNITS];
    std::uint32_t result;
    std::uint8_t answer;
};
static_assert(sizeof(PartySyncMatchResult) == 51);

// 20: two union slots exchanged.
struct PartySyncMoveUser
{
    PartySyncHead head;
    std::uint8_t from;
    std::uint8_t to;
};
static_assert(sizeof(PartySyncMoveUser) == 10);

// 21: the party type changed, with the members' order (at most six valid).
struct PartySyncChangeType
{
    PartySyncHead head;
    std::uint8_t type;
    std::uint8_t count;
    std::uint32_t order[MAX_PARTYUSER];
};
static_assert(sizeof(PartySyncChangeType) == 34);
#pragma pack(pop)
