// The party requests of NM_PARTY: each hands its character and fields to the party manager and answers with the
// manager's code.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PartyProtocol.h"
#include "GameSrv/social/PartyManager.h"

namespace
{
std::uint32_t Self(const ClientRequest& request)
{
    return request.player->GetCharacterIdx();
}

// The result reply of the request's protocol plus one.
HandlerOutcome Answer(cGameProcess& game, const ClientRequest& request, std::uint32_t code)
{
    game.Sessions().SendResult(request.connection, NM_PARTY, request.Protocol() + 1, code);
    return true;
}

// The manager's code for the request as the result reply; nothing while the server holds no party manager.
template <class Operation>
HandlerOutcome Ask(cGameProcess& game, const ClientRequest& request, Operation operation)
{
    if (PARTYMANAGER == nullptr)
        return true;
    return Answer(game, request, operation(*PARTYMANAGER, Self(request)));
}

// NM_PARTY 2 invitation: u8 kind, 17 x u16 name -> NM_PARTY 3
HandlerOutcome PartyAdd(cGameProcess& game, const ClientRequest& request, const MsgPartyAddReq& body)
{
    const std::u16string name = PartyName(body.name);
    return Ask(game, request, [&](cPartyManager& parties, std::uint32_t self) {
        return parties.Invite(self, body.kind, name);
    });
}

// NM_PARTY 5 answer: u8 answer -> NM_PARTY 6 on a refusal only
HandlerOutcome PartyRep(cGameProcess& game, const ClientRequest& request, const MsgPartyByteReq& body)
{
    const std::uint32_t code = PARTYMANAGER != nullptr ? PARTYMANAGER->Answer(Self(request), body.value) : 0;
    if (code == 0)
        return true;
    return Answer(game, request, code);
}

// NM_PARTY 7 leave: no body -> NM_PARTY 8
HandlerOutcome PartyOut(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    return Ask(game, request, [](cPartyManager& parties, std::uint32_t self) { return parties.Leave(self); });
}

// NM_PARTY 11 new leader: u32 character -> NM_PARTY 12
HandlerOutcome PartyLeader(cGameProcess& game, const ClientRequest& request, const MsgPartyMemberReq& body)
{
    return Ask(game, request, [&](cPartyManager& parties, std::uint32_t self) {
        return parties.ChangeLeader(self, body.characterIdx);
    });
}

// NM_PARTY 14 item rule: i8 rule -> NM_PARTY 15
HandlerOutcome PartyItemRule(cGameProcess& game, const ClientRequest& request, const MsgPartyByteReq& body)
{
    return Ask(game, request, [&](cPartyManager& parties, std::uint32_t self) {
        return parties.SetItemRule(self, static_cast<std::int8_t>(body.value));
    });
}

// NM_PARTY 17 expel: u32 character -> NM_PARTY 18
HandlerOutcome PartyThrow(cGameProcess& game, const ClientRequest& request, const MsgPartyMemberReq& body)
{
    return Ask(game, request, [&](cPartyManager& parties, std::uint32_t self) {
        return parties.Throw(self, body.characterIdx);
    });
}

// NM_PARTY 26 dice roll: no body -> NM_PARTY 27
HandlerOutcome PartyRoll(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    return Ask(game, request, [](cPartyManager& parties, std::uint32_t self) { return parties.StartRoll(self); });
}

// NM_PARTY 29 roll answer: u8 1 rolls, else passes -> NM_PARTY 30 {u32 0, u16 roll} or a code
HandlerOutcome PartyRollRep(cGameProcess& game, const ClientRequest& request, const MsgPartyByteReq& body)
{
    const auto roll = body.value == 1 && RANDOMTABLE != nullptr
                          ? static_cast<std::uint16_t>(RANDOMTABLE->Next() * 100.0 + 1.0)
                          : std::uint16_t{0};
    if (PARTYMANAGER == nullptr)
        return true;
    const std::uint32_t code = PARTYMANAGER->SetRoll(Self(request), roll);
    if (code != 0)
        return Answer(game, request, code);
    const MsgPartyRollReply reply{{NM_PARTY, NM_PARTY_ROLLREP_RESULT}, 0, roll};
    game.Sessions().SendData(request.player->GetConnectionKey(), &reply, sizeof(reply));
    return true;
}

// A refusal as the result reply; nothing when the request went on (its answer comes later).
template <class Operation>
HandlerOutcome AskRefusal(cGameProcess& game, const ClientRequest& request, Operation operation)
{
    if (PARTYMANAGER == nullptr)
        return true;
    const std::uint32_t code = operation(*PARTYMANAGER, Self(request));
    return code == 0 ? HandlerOutcome(true) : Answer(game, request, code);
}

// NM_PARTY 33 slot move: u8 from, u8 to -> NM_PARTY 34
HandlerOutcome PartyMove(cGameProcess& game, const ClientRequest& request, const MsgPartyMoveReq& body)
{
    return Ask(game, request, [&](cPartyManager& parties, std::uint32_t self) {
        return parties.MoveUser(self, body.from, body.to);
    });
}

// NM_PARTY 36 party type: u8 type -> NM_PARTY 37 on a refusal (NM_PARTY 38 to the members on success)
HandlerOutcome PartyType(cGameProcess& game, const ClientRequest& request, const MsgPartyByteReq& body)
{
    return AskRefusal(game, request, [&](cPartyManager& parties, std::uint32_t self) {
        return parties.ChangePartyType(self, body.value);
    });
}

// NM_PARTY 39 board page: u32 page -> NM_PARTY 40 (a refusal: its code)
HandlerOutcome PartyMatchList(cGameProcess& game, const ClientRequest& request, const MsgPartyMatchListReq& body)
{
    return AskRefusal(game, request, [&](cPartyManager& parties, std::uint32_t self) {
        return parties.MatchList(self, body.page);
    });
}

// NM_PARTY 41 board search: u32 page, the filter, [u8 value] -> NM_PARTY 42 (a refusal: its code)
HandlerOutcome PartyMatchSearch(cGameProcess& game, const ClientRequest& request, const MsgPartyMatchSearchReq& body)
{
    const std::uint8_t extra = request.length > sizeof(body) ? static_cast<std::uint8_t>(request.payload[sizeof(body)])
                                                             : std::uint8_t{0};
    return AskRefusal(game, request, [&](cPartyManager& parties, std::uint32_t self) {
        return parties.MatchSearch(self, body.page, body.filter, extra);
    });
}

// NM_PARTY 43 board application: u32 party, 17 x u16 leader -> NM_PARTY 44
HandlerOutcome PartyMatchJoin(cGameProcess& game, const ClientRequest& request, const MsgPartyMatchJoinReq& body)
{
    const std::u16string leader = PartyName(body.leader);
    return Ask(game, request, [&](cPartyManager& parties, std::uint32_t self) {
        return parties.MatchApply(self, body.partyIdx, leader);
    });
}

// NM_PARTY 46 the leader's answer: u8 answer -> NM_PARTY 47 on a refusal
HandlerOutcome PartyMatchRep(cGameProcess& game, const ClientRequest& request, const MsgPartyByteReq& body)
{
    return AskRefusal(game, request, [&](cPartyManager& parties, std::uint32_t self) {
        return parties.MatchAnswer(self, body.value);
    });
}

// NM_PARTY 48 board entry: 26 x u16 title, the filter -> NM_PARTY 49 (from the database, or a refusal)
HandlerOutcome PartyMatchAdd(cGameProcess& game, const ClientRequest& request, const MsgPartyMatchAddReq& body)
{
    // The title is 25 characters at most, whatever the message holds beyond them.
    char16_t units[PARTY_TITLE_UNITS] = {};
    std::memcpy(units, body.title, sizeof(units) - sizeof(char16_t));
    const std::u16string title = units;
    return AskRefusal(game, request, [&](cPartyManager& parties, std::uint32_t self) {
        return parties.MatchAdd(self, title, body.filter);
    });
}

// NM_PARTY 51 board removal: no body -> NM_PARTY 52 (from the database, or a refusal)
HandlerOutcome PartyMatchDel(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    return AskRefusal(game, request,
                      [](cPartyManager& parties, std::uint32_t self) { return parties.MatchDelete(self); });
}

constexpr HandlerRow PARTY_ROWS[] = {
    MakeRow<PartyAdd>(NM_PARTY, NM_PARTY_ADD_REQ, 0, "NM_PARTY 2 invitation: u8 kind, 17 x u16 name -> NM_PARTY 3"),
    MakeRow<PartyRep>(NM_PARTY, NM_PARTY_REP_REQ, 0, "NM_PARTY 5 answer: u8 answer -> NM_PARTY 6 on a refusal"),
    MakeRow<PartyOut>(NM_PARTY, NM_PARTY_OUT_REQ, 0, "NM_PARTY 7 leave: no body -> NM_PARTY 8"),
    MakeRow<PartyLeader>(NM_PARTY, NM_PARTY_LEADER_REQ, 0, "NM_PARTY 11 new leader: u32 character -> NM_PARTY 12"),
    MakeRow<PartyItemRule>(NM_PARTY, NM_PARTY_ITEMRULE_REQ, 0, "NM_PARTY 14 item rule: i8 rule -> NM_PARTY 15"),
    MakeRow<PartyThrow>(NM_PARTY, NM_PARTY_THROW_REQ, 0, "NM_PARTY 17 expel: u32 character -> NM_PARTY 18"),
    MakeRow<PartyRoll>(NM_PARTY, NM_PARTY_ROLL_REQ, 0, "NM_PARTY 26 dice roll: no body -> NM_PARTY 27"),
    MakeRow<PartyRollRep>(NM_PARTY, NM_PARTY_ROLLREP_REQ, 0,
                          "NM_PARTY 29 roll answer: u8 1 rolls -> NM_PARTY 30 {u32 0, u16 roll}"),
    MakeRow<PartyMove>(NM_PARTY, NM_PARTY_MOVE_REQ, 0, "NM_PARTY 33 slot move: u8 from, u8 to -> NM_PARTY 34"),
    MakeRow<PartyType>(NM_PARTY, NM_PARTY_TYPE_REQ, 0, "NM_PARTY 36 party type: u8 type -> NM_PARTY 37 on a refusal"),
    MakeRow<PartyMatchList>(NM_PARTY, NM_PARTY_MATCH_LIST_REQ, 0, "NM_PARTY 39 board page: u32 page -> NM_PARTY 40"),
    MakeRow<PartyMatchSearch>(NM_PARTY, NM_PARTY_MATCH_SEARCH_REQ, 0,
                              "NM_PARTY 41 board search: u32 page, u16 u16 u8 u16 u8 u16 filter -> NM_PARTY 42"),
    MakeRow<PartyMatchJoin>(NM_PARTY, NM_PARTY_MATCH_JOIN_REQ, 0,
                            "NM_PARTY 43 board application: u32 party, 17 x u16 leader -> NM_PARTY 44"),
    MakeRow<PartyMatchRep>(NM_PARTY, NM_PARTY_MATCH_REP_REQ, 0,
                           "NM_PARTY 46 application answer: u8 answer -> NM_PARTY 47 on a refusal"),
    MakeRow<PartyMatchAdd>(NM_PARTY, NM_PARTY_MATCH_ADD_REQ, 0,
                           "NM_PARTY 48 board entry: 26 x u16 title, u16 u16 u8 u16 u8 u16 filter -> NM_PARTY 49"),
    MakeRow<PartyMatchDel>(NM_PARTY, NM_PARTY_MATCH_DEL_REQ, 0, "NM_PARTY 51 board removal: no body -> NM_PARTY 52"),
};
} // namespace

bool AddPartyHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(PARTY_ROWS, error);
}
