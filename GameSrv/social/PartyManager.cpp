/*
 * Keeps the party state of a game server and turns player requests into changes to it. A request
 * checks its caller, changes the cParty in mParties and the character's entry in mMembers, sends
 * packets to the members the host can describe, and hands a PSP_ body to Mirror so that other
 * servers can follow. Invitations wait in mJoins under the invited name until they are answered,
 * cancelled or expired. Process drives the timed work in Run. The request methods use mHost
 * without testing it, so the host has to be set before they are called.
 */
#include "GameSrv/social/PartyManager.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "common/GameThreadCheck.h"

namespace
{
// Types other than normal share the union limit, so ePARTY_TYPE_UNION_ONLYPVP is capped like an
// ordinary union.
std::uint32_t LimitOf(std::uint32_t type)
{
    return type == ePARTY_TYPE_NORMAL ? MAX_PARTYUSER : MAX_UNIONUSER;
}

// Returns a zeroed body with its head filled in, so fields a caller does not set go out as 0.
// PartySyncHead is the head itself and is assigned whole; the other bodies carry it in their head
// member. The choice has to be made by if constexpr, because the branch not taken need not compile
// for the given Body.
template <class Body>
Body SyncBody(std::uint32_t kind, std::uint32_t partyIdx)
{
    Body body{};
    if constexpr (std::is_same_v<Body, PartySyncHead>)
        body = {kind, partyIdx};
    else
        body.head = {kind, partyIdx};
    return body;
}
} // namespace

// Reads a fixed-width name field that may lack a terminator. At most PARTY_NAME_UNITS - 1 units
// are copied into a zeroed buffer, so the last unit stays 0 and ends the string at the latest. The
// field must have that many units readable, but needs no char16_t alignment because memcpy is
// used. Answer and CancelInvite look up mJoins with this form of the name.
std::u16string PartyName(const void* field)
{
    char16_t units[PARTY_NAME_UNITS] = {};
    std::memcpy(units, field, (PARTY_NAME_UNITS - 1) * sizeof(char16_t));
    return units;
}

cPartyManager::~cPartyManager() = default;

// On a PvP server mActive is false. Throw, SetItemRule, ChangePartyType and both roll requests
// then turn callers away, CancelInvite and SendJobChange do nothing, and Run leaves mJoins alone.
// Parties are also refreshed half as often there.
bool cPartyManager::Init(std::uint32_t serverType)
{
    mActive = serverType != PARTY_SERVER_PVP;
    mRefreshPeriod = mActive ? PARTY_REFRESH_MS : 2 * PARTY_REFRESH_MS;
    return true;
}

// Both arguments are ignored; the time comes from the host, and without a host nothing runs. The
// maps are used without a lock, so this has to stay on the game thread.
void cPartyManager::Process(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
    if (mHost != nullptr)
        Run(mHost->Now());
}

// Index 0 stands for no party and is not looked up, so the result of PartyOf can be passed
// straight in. The party stays owned by mParties: the pointer is dead once DeleteParty has run for
// it.
cParty* cPartyManager::FindParty(std::uint32_t partyIdx) const
{
    const auto found = partyIdx == 0 ? mParties.end() : mParties.find(partyIdx);
    return found == mParties.end() ? nullptr : found->second.get();
}

cParty* cPartyManager::FindParty(cPlayer* player) const
{
    return player == nullptr ? nullptr : FindParty(PartyOf(player->GetCharacterIdx()));
}

std::uint32_t cPartyManager::PartyOf(std::uint32_t characterIdx) const
{
    const auto found = mMembers.find(characterIdx);
    return found == mMembers.end() ? 0 : found->second.partyIdx;
}

// A character without an entry reads as ePARTY_STATE_NONE. That fits SetMember, which erases an
// entry instead of storing party 0 with that state.
std::uint8_t cPartyManager::StateOf(std::uint32_t characterIdx) const
{
    const auto found = mMembers.find(characterIdx);
    return found == mMembers.end() ? std::uint8_t{ePARTY_STATE_NONE} : found->second.state;
}

// Writes a character's party and state together. Party 0 with state NONE erases the entry, while
// an invited character keeps one with party 0 because its state still matters. The host shows the
// index only when it has changed and the character is local, so going from MEMBER to INVITING
// within one party is silent.
void cPartyManager::SetMember(std::uint32_t characterIdx, std::uint32_t partyIdx, std::uint8_t state)
{
    // Has to be read before the write; afterwards PartyOf would return the new index and the
    // comparison below could not see a change.
    const std::uint32_t before = PartyOf(characterIdx);
    if (partyIdx == 0 && state == ePARTY_STATE_NONE)
        mMembers.erase(characterIdx);
    else
        mMembers[characterIdx] = {partyIdx, state};
    if (before != partyIdx && IsLocal(characterIdx))
        mHost->ShowPartyIndex(characterIdx, partyIdx);
}

// A character is local when the host can describe it. Index 0 stands for nobody and is rejected
// without asking.
bool cPartyManager::IsLocal(std::uint32_t characterIdx)
{
    return characterIdx != 0 && mHost->Describe(characterIdx, nullptr, nullptr);
}

// Stores the host's current record in the party, stamped with tick. False means that the character
// is not local or that the party did not take the record; Run uses this to pick the members it
// reports on. Callers pass 0 for a character who is here, and MoveServer passes the current time
// for one who is leaving.
bool cPartyManager::Refresh(cParty& party, std::uint32_t characterIdx, std::uint64_t tick)
{
    PartyUserInfo record{};
    return mHost->Describe(characterIdx, &record, nullptr) && party.SetUserDataRecord(record, tick);
}

void cPartyManager::SendResult(std::uint32_t characterIdx, std::uint8_t protocol, std::uint32_t code)
{
    const MsgResult reply{{NM_PARTY, protocol}, code};
    mHost->Send(characterIdx, &reply, sizeof(reply));
}

// Sends the same bytes to the local members and skips the rest, so a caller that wants other
// servers to know must also use Mirror.
void cPartyManager::SendAll(const cParty& party, const void* payload, std::size_t length)
{
    party.ForEachMember([&](std::uint32_t, std::uint32_t member) {
        if (IsLocal(member))
            mHost->Send(member, payload, length);
    });
}

void cPartyManager::SendAllMember(const cParty& party, std::uint8_t protocol, std::uint32_t characterIdx)
{
    const MsgPartyMember notice{{NM_PARTY, protocol}, characterIdx};
    SendAll(party, &notice, sizeof(notice));
}

// Builds a packet of variable length: the head, then one record per member. Room for the head is
// reserved first and filled last, because count is known only after the loop. With three members
// the size is sizeof(MsgPartyListHead) + 3 * sizeof(PartyUserInfo).
void cPartyManager::SendList(std::uint32_t characterIdx, const cParty& party)
{
    std::vector<char> message(sizeof(MsgPartyListHead));
    std::uint8_t count = 0;
    party.ForEachMember([&](std::uint32_t slot, std::uint32_t member) {
        // The stored record serves for a member the host cannot describe, and live data replaces
        // it for a local one. Index and slot are set last so that they hold the party's own values
        // whichever source was used.
        PartyUserInfo record = party.GetRecord(slot);
        mHost->Describe(member, &record, nullptr);
        record.characterIdx = member;
        record.slot = slot;
        const auto* bytes = reinterpret_cast<const char*>(&record);
        message.insert(message.end(), bytes, bytes + sizeof(record));
        ++count;
    });
    const MsgPartyListHead head{{NM_PARTY, NM_PARTY_LIST},     party.GetIndex(), static_cast<std::uint8_t>(party.GetType()),
                                party.GetLeader(), static_cast<std::uint8_t>(party.GetItemRule()), count};
    // data() is taken only now because the inserts above may have moved the buffer.
    std::memcpy(message.data(), &head, sizeof(head));
    mHost->Send(characterIdx, message.data(), message.size());
}

// The arriving character is left out, since MapIn sends it the whole list instead.
void cPartyManager::SendAllMapIn(const cParty& party, const PartyUserInfo& record)
{
    const MsgPartyMapIn notice{{NM_PARTY, NM_PARTY_MAPIN}, record.characterIdx, record.map, record.realMap,
                               record.channelNo};
    party.ForEachMember([&](std::uint32_t, std::uint32_t member) {
        if (member != record.characterIdx && IsLocal(member))
            mHost->Send(member, &notice, sizeof(notice));
    });
}

// Creates and stores a party with up to two first members; 0 leaves that place out. Returns null
// when the index is already taken: emplace keeps the existing party and the new one is destroyed.
cParty* cPartyManager::AddParty(std::uint32_t partyIdx, std::uint32_t type, std::uint32_t leader,
                                std::uint32_t member)
{
    auto party = std::make_unique<cParty>();
    party->Setup(partyIdx, leader, 1, type, mHost->Now() + 2 * PARTY_REFRESH_MS);
    // The leader goes in before the member because PartyCreated reads record 0 as the leader and
    // record 1 as the member.
    if (leader != 0)
        party->AddUser(leader);
    if (member != 0)
        party->AddUser(member);
    const auto [place, inserted] = mParties.emplace(partyIdx, std::move(party));
    return inserted ? place->second.get() : nullptr;
}

// Common gate for requests reserved to the leader. It returns the party only when the caller leads
// it; otherwise code tells why, PARTY_REFUSED without a party and PARTY_NOT_LEADER for another
// member. Without a party the caller's entry is cleared too, so an index left over from a deleted
// party does not survive the request.
cParty* cPartyManager::LedParty(std::uint32_t leader, std::uint32_t& code)
{
    cParty* party = FindParty(PartyOf(leader));
    if (party == nullptr)
        SetMember(leader, 0, ePARTY_STATE_NONE);
    code = party == nullptr ? PARTY_REFUSED : party->GetLeader() != leader ? PARTY_NOT_LEADER : PARTY_DONE;
    return code == PARTY_DONE ? party : nullptr;
}

// The party starts with no members and leader 0; the first successful AddUser supplies the leader.
// Null is returned, after a log line, when the allocated index is already in the map.
cParty* cPartyManager::CreatePvpParty()
{
    auto party = std::make_unique<cParty>();
    const std::uint32_t partyIdx = mPvpPartyIds.Alloc();
    party->Setup(partyIdx, 0, 1, ePARTY_TYPE_UNION_ONLYPVP, mHost->Now() + 2 * PARTY_REFRESH_MS);
    const auto [place, inserted] = mParties.emplace(partyIdx, std::move(party));
    if (!inserted)
    {
        cServerLog::WriteLog("Error cPartyManager::CreatePvpParty : failed to insert party map");
        return nullptr;
    }
    return place->second.get();
}

bool cPartyManager::AddUser(std::uint32_t partyIdx, std::uint32_t characterIdx)
{
    cParty* party = FindParty(partyIdx);
    if (party == nullptr || !IsLocal(characterIdx) || party->IsMember(characterIdx) ||
        party->GetCount() >= MAX_UNIONUSER)
        return false;
    // An empty party, as CreatePvpParty leaves it, has no leader yet. The first to join gets the
    // lead before JoinParty runs, so the join already sees a party with a leader.
    if (party->GetCount() == 0)
        party->SetLeader(characterIdx);
    JoinParty(*party, characterIdx);
    return true;
}

// The type test keeps an index that belongs to a normal party or an ordinary union from being
// dissolved through this call.
void cPartyManager::DissolvePvpParty(std::uint32_t partyIdx)
{
    if (cParty* party = FindParty(partyIdx); party != nullptr && party->GetType() == ePARTY_TYPE_UNION_ONLYPVP)
        Dissolve(party);
}

// Destroys the party, since mParties owns it, so callers must copy what they still need first. The
// entries in mMembers are not touched; Dissolve clears them beforehand.
void cPartyManager::DeleteParty(cParty* party)
{
    mParties.erase(party->GetIndex());
}

// Mirrors a full snapshot of the party. Records are packed from the front while slot keeps the
// real position: members in slots 0 and 2 fill records 0 and 1, with slot values 0 and 2. Unused
// records stay zeroed.
void cPartyManager::MirrorParty(const cParty& party)
{
    auto body = SyncBody<PartySyncParty>(PSP_SYN_PARTY, party.GetIndex());
    body.type = static_cast<std::uint8_t>(party.GetType());
    body.leader = party.GetLeader();
    std::uint32_t n = 0;
    party.ForEachMember([&](std::uint32_t slot, std::uint32_t member) {
        PartyUserInfo& record = body.records[n++];
        record = party.GetRecord(slot);
        mHost->Describe(member, &record, nullptr);
        record.characterIdx = member;
        record.slot = slot;
    });
    mHost->Mirror(&body, sizeof(body));
}

// ---- Requests ----

std::uint32_t cPartyManager::Invite(std::uint32_t requester, std::uint8_t kind, const std::u16string& name)
{
    // Checks go from the requester to its party to the target, and the first that fails decides
    // the code. No member state, busy flag or pending invitation changes until they have passed.
    PartyUserInfo own{};
    PartyCandidate self{};
    if (!mHost->Describe(requester, &own, &self))
        return PARTY_INVITE_NOT_IN_WORLD;
    if (PartyName(own.name) == name)
        return PARTY_INVITE_SELF;
    const std::uint8_t state = StateOf(requester);
    if (self.busy || state == ePARTY_STATE_INVITED)
        return PARTY_INVITE_BUSY;
    if (state == ePARTY_STATE_INVITING)
        return PARTY_INVITE_INVITING;
    const std::uint32_t serverKind = mHost->ServerKind();
    if ((kind == ePARTY_TYPE_NORMAL && serverKind == PARTY_SERVER_PVP) ||
        (kind == ePARTY_TYPE_UNION && (serverKind == PARTY_SERVER_PVP || serverKind == PARTY_SERVER_THEME)))
        return PARTY_INVITE_SERVER_KIND;
    const std::uint32_t partyIdx = PartyOf(requester);
    cParty* party = FindParty(partyIdx);
    // A requester without a party skips these checks, because the party is created only when the
    // invitation is accepted. A nonzero index whose party is gone is refused, not treated as
    // having no party.
    if (partyIdx != 0)
    {
        if (party == nullptr)
            return PARTY_INVITE_NO_PARTY;
        if (party->GetLeader() != requester)
            return PARTY_INVITE_NOT_LEADER;
        if (party->GetType() == ePARTY_TYPE_UNION_ONLYPVP || party->GetCount() >= LimitOf(party->GetType()))
            return PARTY_INVITE_FULL;
    }
    const std::uint32_t target = mHost->FindByName(name);
    // 0 means that nobody of that name is found here, so the invitation is passed on to other
    // servers and the target checks below do not run. PARTY_INVITE_SENT then says only that it was
    // passed on. The party is mirrored first, so a receiver has it before the invitation that
    // names its index.
    if (target == 0)
    {
        if (party != nullptr)
            MirrorParty(*party);
        auto body = SyncBody<PartySyncInvite>(PSP_INVITE, partyIdx);
        body.kind = kind;
        body.inviter = own;
        // Copies no more units than PartyName reads back. The zeroed body supplies the terminator
        // for a shorter name.
        std::memcpy(body.name, name.data(), std::min(name.size(), PARTY_NAME_UNITS - 1) * sizeof(char16_t));
        mHost->Mirror(&body, sizeof(body));
    }
    else
    {
        PartyCandidate other{};
        mHost->Describe(target, nullptr, &other);
        const std::uint8_t targetState = StateOf(target);
        if (PartyOf(target) != 0)
            return PARTY_INVITE_HAS_PARTY;
        if (other.busy)
            return PARTY_INVITE_BUSY;
        if (!other.inWorld)
            return PARTY_INVITE_NOT_IN_WORLD;
        if (other.refusesInvites)
            return PARTY_INVITE_REFUSES_ALL;
        if (targetState == ePARTY_STATE_MEMBER)
            return PARTY_INVITE_HAS_PARTY;
        if (targetState == ePARTY_STATE_INVITING || targetState == ePARTY_STATE_INVITED)
            return PARTY_INVITE_BUSY;
        // Maps 101 and 102 block both kinds of invitation, while 200 to 203 and 701 block only a
        // union. A target on map 201 can therefore still be invited to a normal party.
        const bool pvpMap = other.map == 101 || other.map == 102;
        const bool roomMap = (other.map >= 200 && other.map <= 203) || other.map == 701;
        if ((kind == ePARTY_TYPE_NORMAL && pvpMap) || (kind == ePARTY_TYPE_UNION && (pvpMap || roomMap)))
            return PARTY_INVITE_SERVER_KIND;
        // The target has no party yet, so it is held by its INVITED state and the busy flag
        // together. Answer and CancelInvite release both.
        SetMember(target, 0, ePARTY_STATE_INVITED);
        mHost->SetBusy(target, true);
        MsgPartyInvited notice{{NM_PARTY, NM_PARTY_INVITED}, kind, {}};
        std::memcpy(notice.inviter, own.name, sizeof(notice.inviter));
        mHost->Send(target, &notice, sizeof(notice));
    }
    // One invitation is held per name, so a later one to the same name overwrites it. The
    // inviter's record is stored by value for PartyCreated to use later.
    mJoins[name] = {partyIdx, kind, own, mHost->Now() + PARTY_INVITE_MS};
    // The party index is passed through unchanged: a requester who has a party stays in it while
    // the invitation is open.
    SetMember(requester, partyIdx, ePARTY_STATE_INVITING);
    return PARTY_INVITE_SENT;
}

// Ends the INVITING state: back to MEMBER if the invitation was made from a party, otherwise to no
// state. Another state means that the inviter has moved on, for instance because its party was
// dissolved meanwhile, and is left as it is.
void cPartyManager::ReturnInviter(std::uint32_t inviter, std::uint32_t partyIdx)
{
    if (StateOf(inviter) == ePARTY_STATE_INVITING)
        SetMember(inviter, partyIdx, partyIdx != 0 ? ePARTY_STATE_MEMBER : ePARTY_STATE_NONE);
}

// Finds the invitation by the invitee's own name, uses it up, and then either adds the invitee to
// the inviter's party or has a new one created. The 0 returned for an acceptance does not yet mean
// that a new party exists; PartyCreated reports that outcome separately.
std::uint32_t cPartyManager::Answer(std::uint32_t invitee, std::uint8_t answer)
{
    PartyUserInfo own{};
    mHost->Describe(invitee, &own, nullptr);
    const auto found = mJoins.find(PartyName(own.name));
    // Releases the invitee and hands the code back, so each refusing path can clean up and return
    // in one statement. The state is cleared only while it is still INVITED, which leaves a
    // membership gained otherwise intact.
    const auto refuse = [&](std::uint32_t code) {
        if (StateOf(invitee) == ePARTY_STATE_INVITED)
            SetMember(invitee, 0, ePARTY_STATE_NONE);
        mHost->SetBusy(invitee, false);
        return code;
    };
    // An entry marked as an application is not an invitation; it is refused here and stays in
    // mJoins.
    if (found == mJoins.end() || found->second.application)
        return refuse(PARTY_NOT_FOUND);
    // Copied because the erase destroys the entry that found points to. Erasing before the checks
    // below also means that an invitation can be answered once, even if the answer fails.
    const JoinRequest join = found->second;
    mJoins.erase(found);
    const std::uint32_t inviter = join.inviter.characterIdx;
    const bool inviterHere = IsLocal(inviter);
    if (inviterHere)
        ReturnInviter(inviter, join.partyIdx);
    cParty* party = FindParty(join.partyIdx);
    // Time has passed since Invite made these checks: the party may have been dissolved, changed
    // type or filled up, so they are made again. An invitation from a requester without a party
    // has index 0 and skips them.
    if (join.partyIdx != 0)
    {
        if (party == nullptr)
            return refuse(PARTY_NOT_FOUND);
        if (party->GetType() != join.kind)
            return refuse(PARTY_WRONG_TYPE);
        if (party->GetCount() >= LimitOf(party->GetType()))
            return refuse(PARTY_REFUSED);
    }
    if (join.kind == ePARTY_TYPE_UNION && mHost->ServerKind() == PARTY_SERVER_THEME)
        return refuse(PARTY_THEME_UNION);
    // An inviter on another server gets the answer mirrored, acceptance included, with its
    // character index in the place where other bodies carry the party index. A local inviter is
    // told of a refusal here; an acceptance reaches it through the new member or the new party.
    if (!inviterHere)
    {
        auto body = SyncBody<PartySyncInviteResult>(PSP_INVITE_RESULT, inviter);
        std::memcpy(body.name, own.name, sizeof(body.name));
        body.answer = answer;
        mHost->Mirror(&body, sizeof(body));
    }
    else if (answer == PARTY_ANSWER_REFUSE)
        SendResult(inviter, NM_PARTY_ADD_RESULT, PARTY_INVITE_REFUSED);
    else if (answer == PARTY_ANSWER_CANNOT)
        SendResult(inviter, NM_PARTY_ADD_RESULT, PARTY_INVITE_CANNOT);
    if (answer != PARTY_ANSWER_ACCEPT)
        return refuse(answer == PARTY_ANSWER_REFUSE ? PARTY_ANSWERED_REFUSE : PARTY_ANSWERED_CANNOT);
    mHost->SetBusy(invitee, false);
    if (party == nullptr)
    {
        // Until the party exists the invitee has neither party nor state; PartyCreated makes it a
        // member. If the host does not take the insert, PartyCreated is called at once with index
        // 0, which reports the failure to both sides.
        SetMember(invitee, 0, ePARTY_STATE_NONE);
        if (!mHost->PostPartyInsert(join.kind, join.inviter, own))
            PartyCreated(0, join.kind, join.inviter, own);
        return 0;
    }
    const int slot = party->AddUser(invitee);
    Refresh(*party, invitee, 0);
    SetMember(invitee, party->GetIndex(), ePARTY_STATE_MEMBER);
    // The newcomer needs the whole list, the others only the new record, so the loop below skips
    // the invitee.
    SendList(invitee, *party);
    own.slot = static_cast<std::uint32_t>(slot < 0 ? 0 : slot);
    const MsgPartyUserAdd added{{NM_PARTY, NM_PARTY_USER_ADD}, own};
    party->ForEachMember([&](std::uint32_t, std::uint32_t member) {
        if (member != invitee && IsLocal(member))
            mHost->Send(member, &added, sizeof(added));
    });
    auto body = SyncBody<PartySyncRecord>(PSP_ADD_USER, party->GetIndex());
    body.record = own;
    mHost->Mirror(&body, sizeof(body));
    return 0;
}

// Completes an accepted invitation once the index is known. An index below 1 means that the insert
// failed, and an index already in use is treated the same way because AddParty returns null. In
// both cases the local characters are told and no membership is set.
void cPartyManager::PartyCreated(std::int32_t partyIdx, std::uint8_t kind, const PartyUserInfo& leader,
                                 const PartyUserInfo& member)
{
    cParty* party = partyIdx < 1 ? nullptr
                                 : AddParty(static_cast<std::uint32_t>(partyIdx), kind, leader.characterIdx,
                                            member.characterIdx);
    if (party == nullptr)
    {
        if (IsLocal(leader.characterIdx))
            SendResult(leader.characterIdx, NM_PARTY_ADD_RESULT, PARTY_INVITE_NO_PARTY);
        if (IsLocal(member.characterIdx))
            SendResult(member.characterIdx, NM_PARTY_REP_RESULT, PARTY_NOT_FOUND);
        return;
    }
    for (const PartyUserInfo* one : {&leader, &member})
    {
        // Someone who is not here cannot be described, so the record passed in is stored, stamped
        // with the current time instead of the 0 used for a local character.
        if (!IsLocal(one->characterIdx))
        {
            party->SetUserDataRecord(*one, mHost->Now());
            continue;
        }
        SetMember(one->characterIdx, party->GetIndex(), ePARTY_STATE_MEMBER);
        Refresh(*party, one->characterIdx, 0);
        SendResult(one->characterIdx, NM_PARTY_ADD_RESULT, PARTY_INVITE_CREATED);
    }
    // A second pass is needed because SendList reads both records: sent from the first loop, the
    // leader's list would go out before the member's record was stored.
    for (const PartyUserInfo* one : {&leader, &member})
        if (IsLocal(one->characterIdx))
            SendList(one->characterIdx, *party);
    auto body = SyncBody<PartySyncNewParty>(PSP_NEW_PARTY, party->GetIndex());
    body.type = kind;
    // Records 0 and 1 are leader and member because AddParty adds them in that order. They stand
    // in for a character the host cannot describe; live data replaces them otherwise.
    body.leader = party->GetRecord(0);
    body.member = party->GetRecord(1);
    mHost->Describe(leader.characterIdx, &body.leader, nullptr);
    mHost->Describe(member.characterIdx, &body.member, nullptr);
    mHost->Mirror(&body, sizeof(body));
    // A board entry the leader made before having a party is given the new index. Leave and Throw
    // pass 0 in the same place when the party ends.
    if (IsLocal(leader.characterIdx) && FindMatch(leader.characterIdx) != nullptr)
        MatchPartyUpdate(leader.characterIdx, leader.characterIdx, party->GetIndex());
}

// Clears the entry for local and remote characters alike; only the notice depends on being local.
// Notice 0 sends nothing, which Dissolve uses because it has sent its own.
void cPartyManager::RemoveLocal(std::uint32_t characterIdx, std::uint8_t notice)
{
    SetMember(characterIdx, 0, ePARTY_STATE_NONE);
    if (!IsLocal(characterIdx))
        return;
    if (notice != 0)
    {
        const MsgHead head{NM_PARTY, notice};
        mHost->Send(characterIdx, &head, sizeof(head));
    }
}

// Notifies and releases the members, deletes the party and mirrors the deletion unless the party
// is PvP-only. The caller's party pointer is dead on return.
void cPartyManager::Dissolve(cParty* party)
{
    const MsgHead notice{NM_PARTY, NM_PARTY_DISSOLVED};
    party->ForEachMember([&](std::uint32_t, std::uint32_t member) {
        if (IsLocal(member))
            mHost->Send(member, &notice, sizeof(notice));
        // Clears only entries that still point here. When Leave or Throw ends a party, the
        // departing character's entry is already gone, though it still gets the notice above.
        if (PartyOf(member) == party->GetIndex())
            RemoveLocal(member, 0);
    });
    // Type and index are read now because DeleteParty destroys the party they come from.
    const bool mirrored = party->GetType() != ePARTY_TYPE_UNION_ONLYPVP;
    const std::uint32_t partyIdx = party->GetIndex();
    DeleteParty(party);
    if (mirrored)
    {
        const auto body = SyncBody<PartySyncHead>(PSP_DEL_PARTY, partyIdx);
        mHost->Mirror(&body, sizeof(body));
    }
}

std::uint32_t cPartyManager::Leave(std::uint32_t characterIdx)
{
    const std::uint32_t partyIdx = PartyOf(characterIdx);
    cParty* party = FindParty(partyIdx);
    if (party == nullptr || !party->IsMember(characterIdx))
    {
        SetMember(characterIdx, 0, ePARTY_STATE_NONE);
        return PARTY_NOT_LEADER;
    }
    // The count still includes the leaver. On an active server a party of two would shrink to one
    // and is dissolved, while a party of three goes on; on a PvP server a party lasts until its
    // last member leaves.
    const bool dissolve = party->GetCount() <= (mActive ? 2u : 1u);
    // Kept because SetLeader below overwrites it, and the board update for a dissolved party still
    // needs the old leader.
    const std::uint32_t leader = party->GetLeader();
    const bool onBoard = FindMatch(characterIdx) != nullptr;
    SetMember(characterIdx, 0, ePARTY_STATE_NONE);
    if (leader == characterIdx)
    {
        // The lead passes on while the leaver is still in the party. If the party is about to be
        // dissolved, the new leader is not announced.
        party->SetLeader(party->GetNextLeader());
        if (!dissolve)
            SendAllMember(*party, NM_PARTY_LEADER, party->GetLeader());
        if (onBoard)
            MatchLeaderUpdate(*party, characterIdx, dissolve);
    }
    if (dissolve)
    {
        if (onBoard)
            MatchPartyUpdate(characterIdx, leader, 0);
        Dissolve(party);
        return PARTY_DONE;
    }
    // Removed before the notice, so NM_PARTY_USER_OUT goes to those who stay. The mirrored body
    // below carries the leader as it stands after the handover.
    party->DelUser(characterIdx);
    SendAllMember(*party, NM_PARTY_USER_OUT, characterIdx);
    if (party->GetType() != ePARTY_TYPE_UNION_ONLYPVP)
    {
        auto body = SyncBody<PartySyncMember>(PSP_OUT_USER, partyIdx);
        body.value = party->GetLeader();
        body.characterIdx = characterIdx;
        mHost->Mirror(&body, sizeof(body));
    }
    return PARTY_DONE;
}

// Removes a member for Logout or for the stale check in Run, so the character may not be here;
// board entries are then left alone. Fewer than three members means that at most one would remain,
// so the party is dissolved whatever the server type. The party pointer may be dead on return.
void cPartyManager::DelPlayer(cParty* party, std::uint32_t characterIdx)
{
    const bool dissolve = party->GetCount() < 3;
    const std::uint32_t leader = party->GetLeader();
    const bool onBoard = IsLocal(characterIdx) && FindMatch(characterIdx) != nullptr;
    // With a single member there is nobody to take over, so the handover needs at least two.
    if (leader == characterIdx && party->GetCount() >= 2)
    {
        party->SetLeader(party->GetNextLeader());
        if (!dissolve)
            SendAllMember(*party, NM_PARTY_LEADER, party->GetLeader());
    }
    if (leader == characterIdx && onBoard)
        MatchLeaderUpdate(*party, characterIdx, dissolve);
    if (dissolve)
    {
        if (onBoard)
            MatchPartyUpdate(characterIdx, leader, 0);
        Dissolve(party);
        return;
    }
    SendAllMember(*party, NM_PARTY_USER_OUT, characterIdx);
    party->DelUser(characterIdx);
    // The entry may by now belong to another party, so it is cleared only if it still points to
    // this one.
    if (PartyOf(characterIdx) == party->GetIndex())
        SetMember(characterIdx, 0, ePARTY_STATE_NONE);
    auto body = SyncBody<PartySyncMember>(PSP_OUT_USER, party->GetIndex());
    body.value = party->GetLeader();
    body.characterIdx = characterIdx;
    mHost->Mirror(&body, sizeof(body));
}

// Lets the leader remove a member, who does not have to be local. The party must not be used after
// the branch that dissolves it.
std::uint32_t cPartyManager::Throw(std::uint32_t leader, std::uint32_t target)
{
    if (!mActive)
        return PARTY_REFUSED;
    std::uint32_t code = PARTY_DONE;
    cParty* party = LedParty(leader, code);
    if (party == nullptr)
        return code;
    if (!party->IsMember(target))
        return PARTY_REFUSED;
    // Clearing the target's entry first means that Dissolve, in a party of two, finds only the
    // other member left to release. Someone thrown from such a party receives both the removal and
    // the dissolution notice.
    RemoveLocal(target, NM_PARTY_REMOVED);
    if (party->GetCount() <= 2)
    {
        if (FindMatch(leader) != nullptr)
            MatchPartyUpdate(leader, leader, 0);
        Dissolve(party);
        return PARTY_DONE;
    }
    party->DelUser(target);
    SendAllMember(*party, NM_PARTY_USER_THROWN, target);
    auto body = SyncBody<PartySyncMember>(PSP_THROW_USER, party->GetIndex());
    body.value = leader;
    body.characterIdx = target;
    mHost->Mirror(&body, sizeof(body));
    return PARTY_DONE;
}

std::uint32_t cPartyManager::ChangeLeader(std::uint32_t leader, std::uint32_t next)
{
    std::uint32_t code = PARTY_DONE;
    cParty* party = LedParty(leader, code);
    if (party == nullptr)
        return code;
    if (!party->IsMember(next))
        return PARTY_REFUSED;
    // Members hear of the new leader first. For parties that are mirrored, the old leader's board
    // entry is then updated; it is looked up under the old leader, who made the request.
    party->SetLeader(next);
    SendAllMember(*party, NM_PARTY_LEADER, next);
    if (party->GetType() != ePARTY_TYPE_UNION_ONLYPVP)
    {
        auto body = SyncBody<PartySyncLeader>(PSP_LEADER, party->GetIndex());
        body.leader = next;
        mHost->Mirror(&body, sizeof(body));
        if (FindMatch(leader) != nullptr)
            MatchLeaderUpdate(*party, leader, false);
    }
    return PARTY_DONE;
}

std::uint32_t cPartyManager::SetItemRule(std::uint32_t leader, std::int32_t rule)
{
    if (!mActive)
        return PARTY_REFUSED;
    cParty* party = FindParty(PartyOf(leader));
    if (party == nullptr)
        return SetMember(leader, 0, ePARTY_STATE_NONE), PARTY_REFUSED;
    // Every rule but 0 and 7 is stored; what a rule does is the loot code's.
    if (rule == 0 || rule == 7)
        return PARTY_REFUSED;
    // Narrowed to the one byte the packets carry, so the stored rule and the one sent out are the
    // same.
    const auto value = static_cast<std::uint32_t>(static_cast<std::uint8_t>(rule));
    // Asking for the rule already in force gets the same code as not being the leader, and nothing
    // is sent again.
    if (party->GetLeader() != leader || party->GetItemRule() == value)
        return PARTY_NOT_LEADER;
    party->SetItemRule(value);
    const MsgPartyItemRule notice{{NM_PARTY, NM_PARTY_ITEMRULE}, static_cast<std::uint8_t>(value)};
    SendAll(*party, &notice, sizeof(notice));
    if (party->GetType() != ePARTY_TYPE_UNION_ONLYPVP)
    {
        auto body = SyncBody<PartySyncItemRule>(PSP_ITEMRULE, party->GetIndex());
        body.rule = static_cast<std::uint8_t>(value);
        mHost->Mirror(&body, sizeof(body));
    }
    return PARTY_DONE;
}

// An inactive manager answers as if there were no party. cParty decides whether a roll may start
// and keeps it; Run notices when it is over and has SendRollResult publish it.
std::uint32_t cPartyManager::StartRoll(std::uint32_t leader)
{
    cParty* party = mActive ? FindParty(PartyOf(leader)) : nullptr;
    if (party == nullptr)
        return PARTY_NOT_FOUND;
    if (party->GetLeader() != leader)
        return PARTY_REFUSED;
    if (!party->StartRoll(mHost->Now()))
        return PARTY_NOT_LEADER;
    const MsgHead notice{NM_PARTY, NM_PARTY_ROLL_STARTED};
    SendAll(*party, &notice, sizeof(notice));
    const auto body = SyncBody<PartySyncHead>(PSP_ROLL, party->GetIndex());
    mHost->Mirror(&body, sizeof(body));
    return PARTY_DONE;
}

// PARTY_ROLL_TAKEN is the party's success code and becomes PARTY_DONE for the caller; other codes
// are returned as they are and nothing is mirrored. Members are not shown a single roll here, they
// get the results together from SendRollResult, where 0 counts as a pass.
std::uint32_t cPartyManager::SetRoll(std::uint32_t characterIdx, std::uint16_t roll)
{
    cParty* party = mActive ? FindParty(PartyOf(characterIdx)) : nullptr;
    if (party == nullptr)
        return PARTY_NOT_FOUND;
    const std::uint32_t code = party->SetRoll(characterIdx, roll);
    if (code != PARTY_ROLL_TAKEN)
        return code;
    auto body = SyncBody<PartySyncRollAnswer>(PSP_ROLL_ANSWER, party->GetIndex());
    body.characterIdx = characterIdx;
    body.roll = roll;
    mHost->Mirror(&body, sizeof(body));
    return PARTY_DONE;
}

// Slots can be moved in unions only. SwapSlot gets the positions at full width, while the packets
// carry one byte each, so it is SwapSlot that has to turn down positions out of range.
std::uint32_t cPartyManager::MoveUser(std::uint32_t leader, std::uint32_t from, std::uint32_t to)
{
    cParty* party = FindParty(PartyOf(leader));
    if (party == nullptr || party->GetType() == ePARTY_TYPE_NORMAL)
        return PARTY_REFUSED;
    if (party->GetLeader() != leader)
        return PARTY_NOT_LEADER;
    if (!party->SwapSlot(from, to))
        return PARTY_REFUSED;
    const MsgPartyMoveReq notice{{NM_PARTY, NM_PARTY_SLOT_MOVED}, static_cast<std::uint8_t>(from),
                                 static_cast<std::uint8_t>(to)};
    SendAll(*party, &notice, sizeof(notice));
    if (party->GetType() != ePARTY_TYPE_UNION_ONLYPVP)
    {
        const PartySyncMoveUser body{{PSP_MOVE_USER, party->GetIndex()}, notice.from, notice.to};
        mHost->Mirror(&body, sizeof(body));
    }
    return PARTY_DONE;
}

// Sends the new type with the full member list to the local members. If order is given it must
// have room for MAX_PARTYUSER entries and receives the first members in the same sequence. The
// return value is the number that fits there: with MAX_PARTYUSER + 2 members the packet lists them
// all, but the result is MAX_PARTYUSER.
std::uint32_t cPartyManager::SendTypeChanged(const cParty& party, std::uint32_t* order)
{
    std::vector<char> message(sizeof(MsgPartyTypeChangedHead));
    std::uint32_t count = 0;
    party.ForEachMember([&](std::uint32_t, std::uint32_t member) {
        const auto* bytes = reinterpret_cast<const char*>(&member);
        message.insert(message.end(), bytes, bytes + sizeof(member));
        if (order != nullptr && count < MAX_PARTYUSER)
            order[count] = member;
        ++count;
    });
    const MsgPartyTypeChangedHead head{{NM_PARTY, NM_PARTY_TYPE_CHANGED}, 0, static_cast<std::uint8_t>(count),
                                       static_cast<std::uint8_t>(party.GetType())};
    std::memcpy(message.data(), &head, sizeof(head));
    SendAll(party, message.data(), message.size());
    return std::min<std::uint32_t>(count, MAX_PARTYUSER);
}

// Switches between normal party and union. It is refused while the leader has a board entry, while
// a roll is running, and when a union has more members than a normal party can hold.
std::uint32_t cPartyManager::ChangePartyType(std::uint32_t leader, std::uint32_t type)
{
    if (!mActive)
        return PARTY_REFUSED;
    std::uint32_t code = PARTY_DONE;
    cParty* party = LedParty(leader, code);
    if (party == nullptr)
        return code;
    if (FindMatch(leader) != nullptr)
        return PARTY_HAS_ENTRY;
    if (party->IsRolling())
        return PARTY_REFUSED;
    if (party->GetType() == type)
        return PARTY_OUT_OF_RANGE;
    if (type == ePARTY_TYPE_NORMAL && party->GetCount() > MAX_PARTYUSER)
        return PARTY_NOT_FOUND;
    // Uses live maps where the host has them and stored ones otherwise. One member on maps 200 to
    // 203 is enough to keep a normal party from becoming a union, in line with the maps Invite
    // bars for unions.
    bool inRoom = false;
    party->ForEachMember([&](std::uint32_t slot, std::uint32_t member) {
        PartyUserInfo record = party->GetRecord(slot);
        mHost->Describe(member, &record, nullptr);
        inRoom = inRoom || (record.map >= 200 && record.map <= 203);
    });
    if (party->GetType() == ePARTY_TYPE_NORMAL && inRoom)
        return PARTY_FULL;
    if (!party->ChangeType(type))
        return PARTY_REFUSED;
    PartySyncChangeType body{{PSP_CHANGE_TYPE, party->GetIndex()}, static_cast<std::uint8_t>(type), 0, {}};
    // Filled after ChangeType has succeeded, so the mirrored order shows the members as they stand
    // after the change.
    std::uint32_t order[MAX_PARTYUSER] = {};
    body.count = static_cast<std::uint8_t>(SendTypeChanged(*party, order));
    std::memcpy(body.order, order, sizeof(order));
    mHost->Mirror(&body, sizeof(body));
    return PARTY_DONE;
}

// Publishes the rolls and ends the roll. Entries without a character are skipped; a roll of 0 is
// counted as a pass and gets no entry. Rolls of 55, 0 and 80 give voters 3, passed 1 and count 2,
// followed by two entries.
void cPartyManager::SendRollResult(cParty& party)
{
    std::vector<char> message(sizeof(MsgPartyRollResultHead));
    MsgPartyRollResultHead head{{NM_PARTY, NM_PARTY_ROLL_RESULT}, 0, 0, 0};
    for (const PartyRoll& roll : party.GetRolls())
    {
        if (roll.characterIdx == 0)
            continue;
        ++head.voters;
        if (roll.roll == 0)
        {
            ++head.passed;
            continue;
        }
        PartyRollEntry entry{};
        std::memcpy(entry.name, roll.name, sizeof(entry.name));
        entry.roll = roll.roll;
        const auto* bytes = reinterpret_cast<const char*>(&entry);
        message.insert(message.end(), bytes, bytes + sizeof(entry));
        ++head.count;
    }
    std::memcpy(message.data(), &head, sizeof(head));
    // The result goes to those on the roll list, not to the current members: whoever joined during
    // the roll is not on it, and whoever has left the party since is skipped.
    for (const PartyRoll& roll : party.GetRolls())
        if (roll.characterIdx != 0 && PartyOf(roll.characterIdx) == party.GetIndex() && IsLocal(roll.characterIdx))
            mHost->Send(roll.characterIdx, message.data(), message.size());
    // Has to come last, since both loops read the rolls.
    party.ClearRoll();
}

// Passes the relay unchanged to the local members, the speaker included, then rebuilds it as a
// PSP_CHAT body for parties that are mirrored.
void cPartyManager::PartyChat(std::uint32_t speaker, const void* relay, std::uint32_t length)
{
    cParty* party = FindParty(PartyOf(speaker));
    if (party == nullptr)
        return;
    SendAll(*party, relay, length);
    if (party->GetType() == ePARTY_TYPE_UNION_ONLYPVP)
        return;
    // The relay is NM_CHAT 37, ending with its text.
    constexpr std::size_t TEXT_AT = offsetof(MsgChatParty, text);
    // Too short to hold the fixed fields, so there is nothing to rebuild; the local members have
    // already been sent the relay.
    if (length < TEXT_AT)
        return;
    MsgChatParty head{};
    // Only the part before the text is copied, because the relay may be shorter than the whole
    // struct. The copy also makes the fields readable whatever the alignment of relay.
    std::memcpy(&head, relay, TEXT_AT);
    auto body = SyncBody<PartySyncChat>(PSP_CHAT, party->GetIndex());
    body.item = head.item;
    body.sender = head.characterIdx;
    body.job = head.job;
    std::memcpy(body.name, head.name, sizeof(body.name));
    // Longer text is cut so that the last two bytes of the zeroed field stay 0, which leaves room
    // for a char16_t terminator.
    std::memcpy(body.text, static_cast<const char*>(relay) + TEXT_AT,
                std::min<std::size_t>(length - TEXT_AT, sizeof(body.text) - 2));
    mHost->Mirror(&body, sizeof(body));
}

// Has to run while the host can still describe the character, because DelPlayer updates the board
// only for a local one.
void cPartyManager::Logout(std::uint32_t characterIdx)
{
    // Drops the invitations this character sent. erase returns the next iterator, so the loop
    // advances by itself only when an entry is kept.
    for (auto join = mJoins.begin(); join != mJoins.end();)
        join = join->second.inviter.characterIdx == characterIdx ? mJoins.erase(join) : std::next(join);
    cParty* party = FindParty(PartyOf(characterIdx));
    if (party != nullptr && party->IsMember(characterIdx))
        DelPlayer(party, characterIdx);
    else if (FindMatch(characterIdx) != nullptr)
        mHost->PostMatchDelete(characterIdx, true);
    // Clears an INVITED state or an index without a party, which DelPlayer does not handle.
    // ClearMatch follows last because the steps above still look up the board entry.
    SetMember(characterIdx, 0, ePARTY_STATE_NONE);
    ClearMatch(characterIdx, false);
}

// Ends an open invitation from the invitee's side; the inviter, here or elsewhere, is told that it
// was refused. Does nothing unless the character is in the INVITED state.
void cPartyManager::CancelInvite(std::uint32_t characterIdx)
{
    if (!mActive || StateOf(characterIdx) != ePARTY_STATE_INVITED)
        return;
    PartyUserInfo own{};
    mHost->Describe(characterIdx, &own, nullptr);
    if (const auto found = mJoins.find(PartyName(own.name)); found != mJoins.end())
    {
        const std::uint32_t inviter = found->second.inviter.characterIdx;
        if (IsLocal(inviter))
        {
            ReturnInviter(inviter, found->second.partyIdx);
            SendResult(inviter, NM_PARTY_ADD_RESULT, PARTY_INVITE_REFUSED);
        }
        else
        {
            // The head carries the inviter's index, not a party index. This body sets result and
            // leaves answer at 0, whereas Answer sets answer.
            auto body = SyncBody<PartySyncInviteResult>(PSP_INVITE_RESULT, inviter);
            std::memcpy(body.name, own.name, sizeof(body.name));
            body.result = PARTY_INVITE_REFUSED;
            mHost->Mirror(&body, sizeof(body));
        }
        mJoins.erase(found);
    }
    // With party 0, as Invite leaves an invited character, this erases the entry.
    SetMember(characterIdx, PartyOf(characterIdx), ePARTY_STATE_NONE);
    mHost->SetBusy(characterIdx, false);
}

// Hands a party member over to another server without taking it out of the party. A character
// without a party is logged out instead.
void cPartyManager::MoveServer(std::uint32_t characterIdx, std::uint32_t destinationId)
{
    const std::uint32_t partyIdx = PartyOf(characterIdx);
    cParty* party = FindParty(partyIdx);
    if (party == nullptr || !party->IsMember(characterIdx))
    {
        // Without a party the board entry stays in the database for the destination to ask for.
        ClearMatch(characterIdx, false);
        // Logout posts a match delete for an entry it still finds, so the entry has to be cleared
        // before this call.
        return Logout(characterIdx);
    }
    // Stamped with the current time, not 0, because the character stays in the party but will no
    // longer be here to be refreshed.
    Refresh(*party, characterIdx, mHost->Now());
    // Goes out before PSP_MOVE_SERVER so that the destination has the current party when the
    // character is announced. In that second body the head carries the destination and value
    // carries the party index.
    MirrorParty(*party);
    auto body = SyncBody<PartySyncMember>(PSP_MOVE_SERVER, destinationId);
    body.value = partyIdx;
    body.characterIdx = characterIdx;
    mHost->Mirror(&body, sizeof(body));
    // Erased directly because SetMember would have the host show party index 0 to a character that
    // is still in its party.
    mMembers.erase(characterIdx);
    ClearMatch(characterIdx, false); // the destination asks the database for it again
}

void cPartyManager::PartyGameIn(cPlayer* player)
{
    if (player != nullptr && mHost != nullptr)
        Arrive(player->GetCharacterIdx());
}

// Receiving side of a server move: mArrivals holds the party index for an expected character. The
// entry is used up even if the party has gone or no longer lists the character. This has to run
// before MapIn, which does nothing without the MEMBER state set here.
void cPartyManager::Arrive(std::uint32_t characterIdx)
{
    const auto arrival = mArrivals.find(characterIdx);
    if (arrival == mArrivals.end())
        return;
    cParty* party = FindParty(arrival->second);
    mArrivals.erase(arrival);
    if (party == nullptr || !party->IsMember(characterIdx))
        return;
    Refresh(*party, characterIdx, 0);
    SetMember(characterIdx, party->GetIndex(), ePARTY_STATE_MEMBER);
}

void cPartyManager::PartyMapIn(cPlayer* player)
{
    if (player != nullptr && mHost != nullptr)
        MapIn(player->GetCharacterIdx());
}

void cPartyManager::MapIn(std::uint32_t characterIdx)
{
    cParty* party = FindParty(PartyOf(characterIdx));
    if (party == nullptr || StateOf(characterIdx) != ePARTY_STATE_MEMBER)
        return;
    auto body = SyncBody<PartySyncRecord>(PSP_MAPIN, party->GetIndex());
    mHost->Describe(characterIdx, &body.record, nullptr);
    // Set after Describe, which fills the record, so that the slot is the party's own.
    body.record.slot = static_cast<std::uint32_t>(party->SlotOf(characterIdx));
    SendAllMapIn(*party, body.record);
    if (party->GetType() != ePARTY_TYPE_UNION_ONLYPVP)
        mHost->Mirror(&body, sizeof(body));
    SendList(characterIdx, *party);
    const std::uint64_t now = mHost->Now();
    // Someone who enters a map during a roll and has not answered is told the time left: with a
    // deadline of 30000 and now at 18000 that is 12000. The deadline test keeps the subtraction
    // from going below zero.
    if (const PartyRoll* roll = party->FindRoll(characterIdx);
        roll != nullptr && !roll->answered && party->IsRolling() && party->GetRollDeadline() > now)
    {
        const MsgPartyRollRunning notice{{NM_PARTY, NM_PARTY_ROLL_RUNNING}, 0,
                                         static_cast<std::uint32_t>(party->GetRollDeadline() - now)};
        mHost->Send(characterIdx, &notice, sizeof(notice));
    }
}

// Tells the other local members about a new job; nothing is mirrored. The party lookup does not
// use the host, so it can come before the null test.
void cPartyManager::SendJobChange(std::uint32_t characterIdx, std::uint16_t job)
{
    const cParty* party = FindParty(PartyOf(characterIdx));
    if (!mActive || mHost == nullptr || party == nullptr || !party->IsMember(characterIdx))
        return;
    const MsgPartyJob notice{{NM_PARTY, NM_PARTY_JOB}, characterIdx, job};
    party->ForEachMember([&](std::uint32_t, std::uint32_t member) {
        if (member != characterIdx && IsLocal(member))
            mHost->Send(member, &notice, sizeof(notice));
    });
}

// Works on pairs of local members. With j starting at i + 1 each pair comes up once and both sides
// are told, so four members give six pairs. Members on different maps get a far notice with the
// other's level, and those on one map but out of sight get vitals; a pair in sight gets nothing.
// For a PvP-only union the map is not compared, only sight.
void cPartyManager::SendMemberNotices(const cParty& party)
{
    std::vector<PartyUserInfo> here;
    party.ForEachMember([&](std::uint32_t, std::uint32_t member) {
        PartyUserInfo record{};
        if (mHost->Describe(member, &record, nullptr))
            here.push_back(record);
    });
    for (std::size_t i = 0; i < here.size(); ++i)
        for (std::size_t j = i + 1; j < here.size(); ++j)
        {
            const PartyUserInfo& a = here[i];
            const PartyUserInfo& b = here[j];
            if (a.map != b.map && party.GetType() != ePARTY_TYPE_UNION_ONLYPVP)
            {
                const MsgPartyFar aboutB{{NM_PARTY, NM_PARTY_FAR}, b.characterIdx, b.level};
                const MsgPartyFar aboutA{{NM_PARTY, NM_PARTY_FAR}, a.characterIdx, a.level};
                mHost->Send(a.characterIdx, &aboutB, sizeof(aboutB));
                mHost->Send(b.characterIdx, &aboutA, sizeof(aboutA));
            }
            else if (!mHost->InSight(a.characterIdx, b.characterIdx))
            {
                mHost->SendVitals(a.characterIdx, b.characterIdx);
                mHost->SendVitals(b.characterIdx, a.characterIdx);
            }
        }
}

void cPartyManager::Run(std::uint64_t now)
{
    // The indices are copied first because DelPlayer may dissolve a party and erase it from
    // mParties, which would break an iteration over the map itself.
    std::vector<std::uint32_t> parties;
    for (const auto& [index, party] : mParties)
        parties.push_back(index);
    for (std::uint32_t index : parties)
    {
        cParty* party = FindParty(index);
        if (party == nullptr)
            continue;
        if (now > party->GetNextRefresh())
        {
            SendMemberNotices(*party);
            party->ForEachMember([&](std::uint32_t slot, std::uint32_t member) {
                // Refresh fails for a member who is not here, so this server mirrors records only
                // for its own characters. The return skips to the next member, not out of Run.
                if (party->GetType() == ePARTY_TYPE_UNION_ONLYPVP || !Refresh(*party, member, 0))
                    return;
                auto body = SyncBody<PartySyncRecord>(PSP_REFRESH, index);
                body.record = party->GetRecord(slot);
                mHost->Mirror(&body, sizeof(body));
            });
            party->SetNextRefresh(now + mRefreshPeriod);
        }
        if (party->GetType() == ePARTY_TYPE_UNION_ONLYPVP)
            continue;
        // Comes before the stale check because DelPlayer may delete the party, after which the
        // pointer must not be used.
        if (party->IsRollOver(now))
            SendRollResult(*party);
        // The outer test keeps now - PARTY_STALE_MS from wrapping around while the clock is still
        // low. At most one stale member per party is removed in a pass; others wait for the next
        // one.
        if (now > PARTY_STALE_MS)
            if (const std::uint32_t stale = party->FindStaleMember(now - PARTY_STALE_MS); stale != 0)
                DelPlayer(party, stale);
    }
    if (!mActive)
        return;
    for (auto join = mJoins.begin(); join != mJoins.end();)
    {
        // An invitation is still valid at the moment of its expiry: with expiry 5000 it is kept at
        // 5000 and dropped at 5001.
        if (join->second.expiry >= now)
        {
            ++join;
            continue;
        }
        const std::uint32_t inviter = join->second.inviter.characterIdx;
        // The inviter is told only if it is here and still waiting; otherwise the entry is dropped
        // silently.
        if (IsLocal(inviter) && StateOf(inviter) == ePARTY_STATE_INVITING)
        {
            ReturnInviter(inviter, join->second.partyIdx);
            SendResult(inviter, NM_PARTY_ADD_RESULT, PARTY_INVITE_EXPIRED);
        }
        join = mJoins.erase(join);
    }
}
