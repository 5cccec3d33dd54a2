// The receiving side of party mirroring: one message of another channel of this server number applied to this
// server's copy of the party, its members here and the pending invitations.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/social/PartyManager.h"
#include "common/net/ServerMessages.h"

namespace
{
// Reads the body in place as one of the packed sync structs. A body shorter than the struct gives
// null, which callers treat as nothing to apply; a longer one passes and its tail is ignored.
template <class Body>
const Body* Take(const char* body, std::uint32_t length)
{
    return length >= sizeof(Body) ? reinterpret_cast<const Body*>(body) : nullptr;
}
} // namespace

// Dispatches in two stages. The first switch takes the kinds that can run without a copy of the
// party, or whose head names something other than a party; the second needs the copy to exist.
// Changes are applied and told to the members here but not mirrored again, so channels do not echo
// each other; the one Mirror call below is the refusal of an invitation.
void cPartyManager::ApplySync(std::uint32_t originId, std::uint32_t ownId, const char* body, std::uint32_t length)
{
    // With own id 0x20001, a message from 0x20003 passes, while 0x30001 (another server number)
    // and 0x20001 (this channel itself) are dropped. At least the four bytes of the kind must be
    // there.
    if (mHost == nullptr || ServerOfId(originId) != ServerOfId(ownId) || originId == ownId ||
        length < sizeof(std::uint32_t))
        return;
    const std::uint64_t now = mHost->Now();
    PartySyncHead head{};
    // A body of only four bytes still gives its kind, and partyIdx stays 0 from the initialiser.
    std::memcpy(&head, body, std::min<std::size_t>(length, sizeof(head)));
    // PSP_INVITE_RESULT and PSP_MOVE_SERVER carry an inviter or a destination server in this
    // field, so their cases must not use `party`.
    cParty* party = FindParty(head.partyIdx);
    // Skips empty slots and characters connected here, so that a mirrored record does not
    // overwrite the data of a member this server holds live.
    const auto storeRemote = [&](cParty& copy, const PartyUserInfo& record) {
        if (record.characterIdx != 0 && !IsLocal(record.characterIdx))
            copy.SetUserDataRecord(record, now);
    };
    switch (head.kind)
    {
    case PSP_SYN_PARTY:
        if (const auto* sync = Take<PartySyncParty>(body, length))
        {
            // Creation is skipped for a party already held: the message then only updates remote
            // records and the leader.
            if (party == nullptr && sync->type == ePARTY_TYPE_NORMAL)
            {
                party = AddParty(head.partyIdx, ePARTY_TYPE_NORMAL, sync->records[0].characterIdx,
                                 sync->records[1].characterIdx);
                // A normal party is filled without gaps: the first two records went to AddParty,
                // and the first empty one ends the loop. With records 0 to 2 filled and 3 empty,
                // one more user is added.
                for (std::uint32_t i = 2; party != nullptr && i < MAX_PARTYUSER && sync->records[i].characterIdx;
                     ++i)
                    party->AddUser(sync->records[i].characterIdx);
            }
            else if (party == nullptr)
            {
                // Other types can have gaps between members, so the party starts empty and each
                // member goes to the slot its record names. A slot number of 18 or more falls back
                // to the record's place in the array.
                party = AddParty(head.partyIdx, sync->type, 0, 0);
                for (std::uint32_t slot = 0; party != nullptr && slot < MAX_UNIONUSER; ++slot)
                    if (sync->records[slot].characterIdx != 0)
                        party->SetSlot(sync->records[slot].slot < MAX_UNIONUSER ? sync->records[slot].slot : slot,
                                       sync->records[slot].characterIdx);
            }
            if (party == nullptr)
                return;
            for (const PartyUserInfo& record : sync->records)
                storeRemote(*party, record);
            // Records come in slot order, so the first need not be the leader, and the branch for
            // other types created the party with leader 0.
            party->SetLeader(sync->leader);
        }
        return;
    case PSP_INVITE:
        if (const auto* invite = Take<PartySyncInvite>(body, length))
        {
            const std::uint32_t target = mHost->FindByName(PartyName(invite->name));
            // The invited character is not on this channel, so nothing is answered from here.
            if (target == 0)
                return;
            PartyCandidate candidate{};
            mHost->Describe(target, nullptr, &candidate);
            // The first test that fails decides the code: a busy character that already has a
            // party is reported as having a party.
            std::uint32_t code = PARTY_INVITE_SENT;
            if (PartyOf(target) != 0 || StateOf(target) == ePARTY_STATE_MEMBER)
                code = PARTY_INVITE_HAS_PARTY;
            else if (candidate.busy || StateOf(target) != ePARTY_STATE_NONE)
                code = PARTY_INVITE_BUSY;
            else if (!candidate.inWorld)
                code = PARTY_INVITE_NOT_IN_WORLD;
            else if (candidate.refusesInvites)
                code = PARTY_INVITE_REFUSES_ALL;
            else if ((invite->kind == ePARTY_TYPE_NORMAL && mHost->ServerKind() == PARTY_SERVER_PVP) ||
                     (invite->kind == ePARTY_TYPE_UNION && (mHost->ServerKind() == PARTY_SERVER_PVP ||
                                                            mHost->ServerKind() == PARTY_SERVER_THEME)))
                code = PARTY_INVITE_TARGET_SERVER;
            if (code != PARTY_INVITE_SENT)
            {
                PartySyncInviteResult answer{};
                // The head carries the inviter's character index here, by which the receiving
                // channels find out whether the answer is theirs.
                answer.head = {PSP_INVITE_RESULT, invite->inviter.characterIdx};
                std::memcpy(answer.name, invite->name, sizeof(answer.name));
                answer.result = code;
                mHost->Mirror(&answer, sizeof(answer));
                return;
            }
            // The invited state and the busy mark make a second invitation end as
            // PARTY_INVITE_BUSY while this one is pending.
            SetMember(target, 0, ePARTY_STATE_INVITED);
            mHost->SetBusy(target, true);
            MsgPartyInvited notice{{NM_PARTY, NM_PARTY_INVITED}, invite->kind, {}};
            std::memcpy(notice.inviter, invite->inviter.name, sizeof(notice.inviter));
            mHost->Send(target, &notice, sizeof(notice));
            // Keyed by the invitee's name, with the inviter's record kept for the answer. An
            // invitation taken at 100000 ms expires at 115000.
            mJoins[PartyName(invite->name)] = {head.partyIdx, invite->kind, invite->inviter, now + PARTY_INVITE_MS};
        }
        return;
    case PSP_INVITE_RESULT:
        if (const auto* result = Take<PartySyncInviteResult>(body, length))
        {
            const std::uint32_t inviter = head.partyIdx;
            if (!IsLocal(inviter))
                return;
            // The inviter is released whatever the outcome, keeping the party it has, if any.
            ReturnInviter(inviter, PartyOf(inviter));
            // A nonzero result comes from the checks on the invitee's channel and takes precedence
            // over the answer. An answer that is neither refusal sends nothing here.
            if (result->result != 0)
                SendResult(inviter, NM_PARTY_ADD_RESULT, result->result);
            else if (result->answer == PARTY_ANSWER_REFUSE)
                SendResult(inviter, NM_PARTY_ADD_RESULT, PARTY_INVITE_REFUSED);
            else if (result->answer == PARTY_ANSWER_CANNOT)
                SendResult(inviter, NM_PARTY_ADD_RESULT, PARTY_INVITE_CANNOT);
            mJoins.erase(PartyName(result->name));
        }
        return;
    case PSP_NEW_PARTY:
        if (const auto* created = Take<PartySyncNewParty>(body, length); created != nullptr && party == nullptr)
        {
            party = AddParty(head.partyIdx, created->type, created->leader.characterIdx,
                             created->member.characterIdx);
            if (party == nullptr)
                return;
            for (const PartyUserInfo* one : {&created->leader, &created->member})
            {
                if (!IsLocal(one->characterIdx))
                {
                    party->SetUserDataRecord(*one, now);
                    continue;
                }
                SetMember(one->characterIdx, party->GetIndex(), ePARTY_STATE_MEMBER);
                Refresh(*party, one->characterIdx, 0);
                SendResult(one->characterIdx, NM_PARTY_ADD_RESULT, PARTY_INVITE_CREATED);
            }
            // A second loop, so that both records are in place before either member gets the list.
            for (const PartyUserInfo* one : {&created->leader, &created->member})
                if (IsLocal(one->characterIdx))
                    SendList(one->characterIdx, *party);
        }
        return;
    case PSP_MATCH_ENTRY:
    case PSP_MATCH_DELETE:
    case PSP_MATCH_INVITE:
    case PSP_REP_PARTYIN:
        ApplyMatchSync(party, head, body, length);
        return;
    case PSP_MOVE_SERVER: // names its destination where the others name their party
        // Only the destination channel notes the arrival. `value` is the party here, whereas
        // PSP_OUT_USER and PSP_THROW_USER put a leader in it.
        if (const auto* move = Take<PartySyncMember>(body, length); move != nullptr && head.partyIdx == ownId)
        {
            const std::uint32_t characterIdx = move->characterIdx; // the map binds its key by reference
            mArrivals[characterIdx] = move->value;
        }
        return;
    default:
        break;
    }
    // The remaining kinds change an existing copy; for a party unknown here they are dropped.
    if (party == nullptr)
        return;
    switch (head.kind)
    {
    case PSP_DEL_PARTY: {
        const MsgHead notice{NM_PARTY, NM_PARTY_DISSOLVED};
        party->ForEachMember([&](std::uint32_t, std::uint32_t member) {
            if (IsLocal(member))
                mHost->Send(member, &notice, sizeof(notice));
            // A member whose link already points to another party keeps that link.
            if (PartyOf(member) == party->GetIndex())
                RemoveLocal(member, 0);
        });
        // Comes after the loop, which still walks the party's members and reads its index.
        DeleteParty(party);
        return;
    }
    case PSP_CHAT:
        if (const auto* chat = Take<PartySyncChat>(body, length))
        {
            MsgChatParty relay{};
            relay.head = {NM_CHAT, NM_CHAT_PARTY};
            relay.characterIdx = chat->sender;
            relay.job = chat->job;
            relay.item = chat->item;
            std::memcpy(relay.name, chat->name, sizeof(relay.name));
            char16_t text[CHAT_TEXT_UNITS] = {};
            // The last unit is left out of the copy and stays zero, so the length search ends even
            // when the sender's text has no terminator.
            std::memcpy(text, chat->text, sizeof(text) - sizeof(char16_t));
            const std::size_t units = std::char_traits<char16_t>::length(text);
            std::memcpy(relay.text, text, units * sizeof(char16_t));
            // Only the used text is sent, without a terminator: five units add 10 bytes to the
            // fixed part.
            SendAll(*party, &relay, offsetof(MsgChatParty, text) + units * 2);
        }
        return;
    case PSP_ADD_USER:
        // The membership test makes a repeated join a no-op, without a second notice.
        if (const auto* added = Take<PartySyncRecord>(body, length);
            added != nullptr && !party->IsMember(added->record.characterIdx))
        {
            party->AddUser(added->record.characterIdx);
            party->SetUserDataRecord(added->record, now);
            const MsgPartyUserAdd notice{{NM_PARTY, NM_PARTY_USER_ADD}, added->record};
            SendAll(*party, &notice, sizeof(notice));
        }
        return;
    case PSP_OUT_USER:
    case PSP_THROW_USER:
        if (const auto* out = Take<PartySyncMember>(body, length);
            out != nullptr && party->IsMember(out->characterIdx))
        {
            // Only PSP_OUT_USER names the leader that remains after the departure. In
            // PSP_THROW_USER the value is the member who expelled, so it is not stored.
            if (head.kind == PSP_OUT_USER && party->GetLeader() != out->value)
            {
                party->SetLeader(out->value);
                SendAllMember(*party, NM_PARTY_LEADER, out->value);
            }
            // The character's own link is cleared first, then its slot, so the final notice goes
            // out for a party that no longer holds it.
            if (PartyOf(out->characterIdx) == party->GetIndex())
                RemoveLocal(out->characterIdx, NM_PARTY_REMOVED);
            party->DelUser(out->characterIdx);
            SendAllMember(*party, head.kind == PSP_OUT_USER ? NM_PARTY_USER_OUT : NM_PARTY_USER_THROWN,
                          out->characterIdx);
        }
        return;
    case PSP_LEADER:
        // An unchanged leader causes no notice; the item rule below is handled the same way.
        if (const auto* leader = Take<PartySyncLeader>(body, length);
            leader != nullptr && party->GetLeader() != leader->leader)
        {
            party->SetLeader(leader->leader);
            SendAllMember(*party, NM_PARTY_LEADER, leader->leader);
        }
        return;
    case PSP_ITEMRULE:
        if (const auto* rule = Take<PartySyncItemRule>(body, length);
            rule != nullptr && party->GetItemRule() != rule->rule)
        {
            party->SetItemRule(rule->rule);
            const MsgPartyItemRule notice{{NM_PARTY, NM_PARTY_ITEMRULE}, rule->rule};
            SendAll(*party, &notice, sizeof(notice));
        }
        return;
    case PSP_REFRESH:
        // The notice depends on SetUserDataRecord accepting the record, and carries just the
        // level.
        if (const auto* fresh = Take<PartySyncRecord>(body, length);
            fresh != nullptr && party->SetUserDataRecord(fresh->record, now))
        {
            const MsgPartyFar notice{{NM_PARTY, NM_PARTY_FAR}, fresh->record.characterIdx, fresh->record.level};
            SendAll(*party, &notice, sizeof(notice));
        }
        return;
    case PSP_MAPIN:
        if (const auto* entered = Take<PartySyncRecord>(body, length);
            entered != nullptr && party->SetUserDataRecord(entered->record, now))
            SendAllMapIn(*party, entered->record);
        return;
    case PSP_ROLL:
        // The roll is timed from this server's clock, as the message is the head alone and brings
        // no start time.
        party->StartRoll(now);
        return;
    case PSP_ROLL_ANSWER:
        if (const auto* answer = Take<PartySyncRollAnswer>(body, length))
            party->SetRoll(answer->characterIdx, answer->roll);
        return;
    case PSP_MOVE_USER:
        if (const auto* move = Take<PartySyncMoveUser>(body, length);
            move != nullptr && party->SwapSlot(move->from, move->to))
        {
            const MsgPartyMoveReq notice{{NM_PARTY, NM_PARTY_SLOT_MOVED}, move->from, move->to};
            SendAll(*party, &notice, sizeof(notice));
        }
        return;
    case PSP_CHANGE_TYPE:
        if (const auto* change = Take<PartySyncChangeType>(body, length))
        {
            // A count of 9 is cut to 6, the size of the order array.
            const std::uint32_t count = std::min<std::uint32_t>(change->count, MAX_PARTYUSER);
            std::uint32_t order[MAX_PARTYUSER] = {};
            // The order lies at offset 10 of a packed struct, so it is copied to an aligned array
            // before a pointer to it is passed on.
            std::memcpy(order, change->order, sizeof(order));
            // The optional order output is left out, since it serves mirroring and nothing is
            // mirrored from here.
            if (party->ChangeTypeWithOrder(change->type, count, order))
                SendTypeChanged(*party);
        }
        return;
    default:
        return;
    }
}
