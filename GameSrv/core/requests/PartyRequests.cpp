// The party requests of NM_PARTY: each hands its character and fields to the party manager and answers with the
// manager's code.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/pools/RandomTable.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/session/SessionHost.h"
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
};
} // namespace

bool AddPartyHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(PARTY_ROWS, error);
}
