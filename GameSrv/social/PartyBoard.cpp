// The party board: entries of leaders looking for members, kept in the game database and on every member of the
// leader's party; the pages, applications to a leader (on this channel or another) and the leader's answer, and
// the database's answers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/social/PartyManager.h"

namespace
{
// This limit is inclusive, while the two below are exclusive: level 100 passes, but cond1 stops at
// 7 and cond2 at 8.
constexpr std::uint16_t LEVEL_MAX = 100;
constexpr std::uint8_t COND1_LIMIT = 8;
constexpr std::uint8_t COND2_LIMIT = 9;
// The seven values are all the non-empty combinations of 0x001, 0x010 and 0x100, so a filter with
// no purpose set (0) is refused.
constexpr std::uint16_t PURPOSES[] = {0x001, 0x010, 0x011, 0x100, 0x101, 0x110, 0x111};

// The filter in a record's signed fields (a search or an entry), and back.
template <class Record>
void PutFilter(Record& record, const PartyMatchFilter& filter)
{
    // The casts lose nothing once IsValidFilter has passed: levels end at 100, maps at 203 and
    // flags at 0x111, so no field turns negative.
    record.levelMin = static_cast<std::int16_t>(filter.levelMin);
    record.levelMax = static_cast<std::int16_t>(filter.levelMax);
    record.cond1 = static_cast<std::int8_t>(filter.cond1);
    record.map = static_cast<std::int16_t>(filter.map);
    record.cond2 = static_cast<std::int8_t>(filter.cond2);
    record.flags = static_cast<std::int16_t>(filter.flags);
}

// Turns a database row back into the form kept in mMatches, undoing the signed casts of PutFilter.
PartyMatchEntry EntryOf(std::int32_t matchIdx, const sPartyMatchFields& fields)
{
    PartyMatchEntry entry{static_cast<std::uint32_t>(matchIdx), {}, {}};
    std::memcpy(entry.title, fields.title, sizeof(entry.title));
    entry.filter = {static_cast<std::uint16_t>(fields.levelMin), static_cast<std::uint16_t>(fields.levelMax),
                    static_cast<std::uint8_t>(fields.cond1),     static_cast<std::uint16_t>(fields.map),
                    static_cast<std::uint8_t>(fields.cond2),     static_cast<std::uint16_t>(fields.flags)};
    return entry;
}

// The list's, the search's and the removal's gate: 2 on a PvP or tutorial server, 3 before the world.
std::uint32_t BoardGate(cPartyHost& host, std::uint32_t characterIdx)
{
    // The server kind is tested first, so on a PvP or tutorial server the character is not looked
    // up at all. A result of 0 lets the request go on.
    const std::uint32_t kind = host.ServerKind();
    if (kind == PARTY_SERVER_PVP || kind == PARTY_SERVER_TUTORIAL)
        return PARTY_REFUSED;
    PartyCandidate self{};
    if (!host.Describe(characterIdx, nullptr, &self) || !self.inWorld)
        return PARTY_MATCH_NOT_IN_WORLD;
    return 0;
}

// Run this before PutFilter, which narrows without checking. Map 0 is accepted beside the ranges 1
// to 22 and 200 to 203, so map 23 fails; equal level bounds pass, but 10 to 5 does not.
bool IsValidFilter(const PartyMatchFilter& filter)
{
    const std::uint16_t map = filter.map;
    const std::uint16_t flags = filter.flags;
    return filter.levelMin <= filter.levelMax && filter.levelMax <= LEVEL_MAX && filter.cond1 < COND1_LIMIT &&
           filter.cond2 < COND2_LIMIT && (map == 0 || (map >= 1 && map <= 22) || (map >= 200 && map <= 203)) &&
           std::find(std::begin(PURPOSES), std::end(PURPOSES), flags) != std::end(PURPOSES);
}
} // namespace

// The pointer leads into mMatches, so it must not be kept past a ClearMatch of the same character.
const PartyMatchEntry* cPartyManager::FindMatch(std::uint32_t characterIdx) const
{
    const auto found = mMatches.find(characterIdx);
    return found == mMatches.end() ? nullptr : &found->second;
}

// Either one is enough: a character without a party counts as engaged while holding a board entry.
bool cPartyManager::IsEngaged(std::uint32_t characterIdx) const
{
    return PartyOf(characterIdx) != 0 || FindMatch(characterIdx) != nullptr;
}

// Adds or replaces the copy under this one character; for a party, callers repeat it for each
// local member. The client is told at once through SendMatch.
void cPartyManager::SetMatch(std::uint32_t characterIdx, const PartyMatchEntry& entry)
{
    PartyMatchEntry& stored = mMatches[characterIdx];
    stored = entry;
    // Titles also arrive from database rows and from other channels, so the last unit is forced to
    // zero whatever they held.
    stored.title[PARTY_TITLE_UNITS - 1] = 0;
    SendMatch(characterIdx);
}

void cPartyManager::SendMatch(std::uint32_t characterIdx)
{
    const PartyMatchEntry* stored = FindMatch(characterIdx);
    if (stored == nullptr || mHost == nullptr)
        return;
    MsgPartyMatchEntry notice{{NM_PARTY, NM_PARTY_MATCH_ENTRY}, {}, stored->filter, 0};
    std::memcpy(notice.title, stored->title, sizeof(notice.title));
    mHost->Send(characterIdx, &notice, sizeof(notice));
}

// Erase reports 0 when there was no entry, so a second removal sends nothing even with notice set.
void cPartyManager::ClearMatch(std::uint32_t characterIdx, bool notice)
{
    if (mMatches.erase(characterIdx) != 0 && notice)
        SendResult(characterIdx, NM_PARTY_MATCH_CLEARED, 0);
}

// Tells whether this character can be asked as a leader; 0 means yes. The first failing test gives
// the code, so a character in a party gets PARTY_INVITE_HAS_PARTY, which callers accept when the
// application is for that party.
std::uint32_t cPartyManager::MatchCheck(std::uint32_t characterIdx)
{
    PartyCandidate candidate{};
    mHost->Describe(characterIdx, nullptr, &candidate);
    const std::uint8_t state = StateOf(characterIdx);
    if (PartyOf(characterIdx) != 0)
        return PARTY_INVITE_HAS_PARTY;
    if (candidate.busy)
        return PARTY_INVITE_BUSY;
    if (!candidate.inWorld)
        return PARTY_MATCH_LEADER_AWAY;
    if (state == ePARTY_STATE_MEMBER)
        return PARTY_INVITE_HAS_PARTY;
    if (state == ePARTY_STATE_INVITING || state == ePARTY_STATE_INVITED)
        return PARTY_INVITE_BUSY;
    return 0;
}

void cPartyManager::MatchLeaderUpdate(const cParty& party, std::uint32_t characterIdx, bool dissolving)
{
    if (party.GetType() != ePARTY_TYPE_NORMAL)
        return;
    sPartyMatchLeaderRecord record{};
    record.characterIdx = static_cast<std::int32_t>(characterIdx);
    record.leader = static_cast<std::int32_t>(party.GetLeader());
    // SlotOf gives a negative value when the leader has no slot; the record then goes out with an
    // empty name and zero level and job.
    if (const int slot = party.SlotOf(party.GetLeader()); slot >= 0)
    {
        // The party's stored record is the base, and Describe is handed it to bring it up to date.
        PartyUserInfo next = party.GetRecord(static_cast<std::uint32_t>(slot));
        mHost->Describe(party.GetLeader(), &next, nullptr);
        std::memcpy(record.name, next.name, sizeof(record.name));
        record.level = static_cast<std::int8_t>(next.level);
        record.job = next.job;
    }
    record.dissolving = dissolving ? 1 : 0;
    mHost->PostMatch(characterIdx, record);
}

// The poster is only the character the request is posted under; the record itself carries the
// leader and the party.
void cPartyManager::MatchPartyUpdate(std::uint32_t poster, std::uint32_t leader, std::uint32_t partyIdx)
{
    const sPartyMatchPartyRecord record{static_cast<std::int32_t>(leader), static_cast<std::int32_t>(partyIdx), 0};
    mHost->PostMatch(poster, record);
}

// ---- Requests ----

std::uint32_t cPartyManager::MatchList(std::uint32_t characterIdx, std::uint32_t page)
{
    if (const std::uint32_t refused = BoardGate(*mHost, characterIdx); refused != 0)
        return refused;
    sPartyMatchSelectRecord record{};
    // Page 0 becomes 1, and anything above INT32_MAX is cut to it, so the signed position cannot
    // become negative.
    record.position = static_cast<std::int32_t>(std::clamp<std::uint32_t>(page, 1, INT32_MAX));
    // PARTY_DONE only says that the request was posted; the rows reach the client later through
    // MatchPage.
    return mHost->PostMatch(characterIdx, record) ? PARTY_DONE : PARTY_REFUSED;
}

std::uint32_t cPartyManager::MatchSearch(std::uint32_t characterIdx, std::uint32_t page,
                                         const PartyMatchFilter& filter, std::uint8_t extra)
{
    if (const std::uint32_t refused = BoardGate(*mHost, characterIdx); refused != 0)
        return refused;
    // Checked after the gate and before PutFilter, so an invalid filter never reaches the
    // database.
    if (!IsValidFilter(filter))
        return PARTY_MATCH_BAD_FILTER;
    sPartyMatchSearchRecord record{};
    record.position = static_cast<std::int32_t>(std::clamp<std::uint32_t>(page, 1, INT32_MAX));
    PutFilter(record, filter);
    record.extra = static_cast<std::int8_t>(extra);
    return mHost->PostMatch(characterIdx, record) ? PARTY_DONE : PARTY_REFUSED;
}

// Only posts the request. Nothing is stored here: MatchAdded puts the entry on the leader and the
// party once the database reports success, so a failed insert leaves the old entry in place.
std::uint32_t cPartyManager::MatchAdd(std::uint32_t characterIdx, const std::u16string& title,
                                      const PartyMatchFilter& filter)
{
    const std::uint32_t kind = mHost->ServerKind();
    if (kind == PARTY_SERVER_PVP || kind == PARTY_SERVER_TUTORIAL)
        return PARTY_MATCH_ADD_SERVER;
    PartyUserInfo own{};
    PartyCandidate self{};
    // Stricter than BoardGate: a busy character is refused as well, and with a code of its own.
    if (!mHost->Describe(characterIdx, &own, &self) || !self.inWorld || self.busy)
        return PARTY_MATCH_ADD_STATE;
    const std::uint32_t partyIdx = PartyOf(characterIdx);
    const cParty* party = FindParty(partyIdx);
    const std::uint8_t state = StateOf(characterIdx);
    if ((party != nullptr && party->GetType() != ePARTY_TYPE_NORMAL) || state == ePARTY_STATE_INVITED ||
        state == ePARTY_STATE_INVITING)
        return PARTY_MATCH_ADD_STATE;
    // A character without a party may post alone; inside one, only the leader may.
    if (party != nullptr && party->GetLeader() != characterIdx)
        return PARTY_REFUSED;
    if (partyIdx != 0 && party == nullptr)
        return PARTY_NOT_LEADER; // 1: the party is gone
    if (!IsValidFilter(filter))
        return PARTY_BAD_ENTRY;
    sPartyMatchInsertRecord record{};
    const PartyMatchEntry* current = FindMatch(characterIdx);
    // An existing entry passes on its index, and 0 stands for a character that has none yet.
    record.matchIdx = current != nullptr ? static_cast<std::int32_t>(current->matchIdx) : 0;
    record.partyIdx = static_cast<std::int32_t>(partyIdx);
    // At most PARTY_TITLE_UNITS - 1 units are copied into a zeroed record, so a longer title is
    // cut and still ends in zero. The size is in bytes, hence the factor.
    std::memcpy(record.entry.title, title.data(),
                std::min(title.size(), PARTY_TITLE_UNITS - 1) * sizeof(char16_t));
    PutFilter(record.entry, filter);
    record.characterIdx = static_cast<std::int32_t>(characterIdx);
    std::memcpy(record.name, own.name, sizeof(record.name));
    record.level = static_cast<std::int8_t>(own.level);
    record.job = own.job;
    return mHost->PostMatch(characterIdx, record) ? PARTY_DONE : PARTY_NOT_LEADER;
}

std::uint32_t cPartyManager::MatchDelete(std::uint32_t characterIdx)
{
    if (const std::uint32_t refused = BoardGate(*mHost, characterIdx); refused != 0)
        return refused;
    if (FindMatch(characterIdx) == nullptr)
        return PARTY_MATCH_NO_ENTRY;
    // Members hold copies of the leader's entry and so pass the test above; this one keeps them
    // from removing it.
    const cParty* party = FindParty(PartyOf(characterIdx));
    if (party != nullptr && party->GetLeader() != characterIdx)
        return PARTY_MATCH_NOT_LEADER;
    // The local copies stay until MatchDeleted brings the result.
    return mHost->PostMatchDelete(characterIdx, false) ? PARTY_DONE : PARTY_REFUSED;
}

// Sends an application to the named leader. If the leader is on this channel, it is checked and
// asked here; if not, PSP_MATCH_INVITE carries the application to the other channels, and the
// answer returns as PSP_REP_PARTYIN. Either way the applicant is left in the inviting state with a
// request in mJoins. A partyIdx of 0 means a leader who has no party yet.
std::uint32_t cPartyManager::MatchApply(std::uint32_t characterIdx, std::uint32_t partyIdx,
                                        const std::u16string& leaderName)
{
    PartyUserInfo own{};
    PartyCandidate self{};
    mHost->Describe(characterIdx, &own, &self);
    if (PartyName(own.name) == leaderName)
        return PARTY_WRONG_NAME;
    const std::uint8_t state = StateOf(characterIdx);
    const cParty* ownParty = FindParty(PartyOf(characterIdx));
    if (self.busy || (ownParty != nullptr && ownParty->GetType() != ePARTY_TYPE_NORMAL) ||
        state == ePARTY_STATE_INVITED)
        return PARTY_REFUSED;
    if (state == ePARTY_STATE_INVITING)
        return PARTY_OUT_OF_RANGE; // 4: already asking
    if (PartyOf(characterIdx) != 0)
        return PARTY_IN_PARTY;
    cParty* party = FindParty(partyIdx);
    const std::uint32_t leader = mHost->FindByName(leaderName);
    if (leader == 0)
    {
        // A party known here is mirrored before the invitation, so that the leader's channel can
        // find it when PSP_MATCH_INVITE is handled.
        if (party != nullptr)
            MirrorParty(*party);
        auto body = PartySyncMatchInvite{{PSP_MATCH_INVITE, partyIdx}, {}, own};
        std::memcpy(body.leader, leaderName.data(),
                    std::min(leaderName.size(), PARTY_NAME_UNITS - 1) * sizeof(char16_t));
        mHost->Mirror(&body, sizeof(body));
    }
    else
    {
        // The applicant may be acting on an old page: if it showed party 5 and the leader is now
        // in 7, the application is refused. For a leader without a party both sides are 0.
        if (PartyOf(leader) != partyIdx)
            return PARTY_WRONG_NAME;
        const std::uint32_t check = MatchCheck(leader);
        // Without a party any code refuses, including PARTY_INVITE_HAS_PARTY; with one, that code
        // is expected, because the leader is a member of it.
        if (party == nullptr && check != 0)
            return check;
        if (party != nullptr)
        {
            const int slot = party->SlotOf(party->GetLeader());
            // Being in the party is not enough: the named character must still lead it, not merely
            // belong to it.
            if (slot < 0 || PartyName(party->GetRecord(static_cast<std::uint32_t>(slot)).name) != leaderName)
                return PARTY_WRONG_NAME;
            // One place must be free for the applicant: with six places, a count of 5 passes and 6
            // is full.
            if (party->GetCount() > MAX_PARTYUSER - 1)
                return PARTY_FULL;
            if (check != 0 && check != PARTY_INVITE_HAS_PARTY)
                return check;
        }
        // The leader keeps the current party index, only the state changes. MatchAnswer clears
        // both this state and the busy flag.
        SetMember(leader, PartyOf(leader), ePARTY_STATE_INVITED);
        mHost->SetBusy(leader, true);
        MsgPartyMatchAsked notice{{NM_PARTY, NM_PARTY_MATCH_ASKED}, {}};
        std::memcpy(notice.name, own.name, sizeof(notice.name));
        mHost->Send(leader, &notice, sizeof(notice));
    }
    // The key is the leader's name because MatchAnswer looks the request up by the name of whoever
    // answers. The last field marks it as an application. For a leader on another channel this
    // copy stays until PSP_REP_PARTYIN erases it.
    mJoins[leaderName] = {partyIdx, ePARTY_TYPE_NORMAL, own, mHost->Now() + PARTY_INVITE_MS, true};
    SetMember(characterIdx, 0, ePARTY_STATE_INVITING);
    return PARTY_DONE;
}

// Adds the character and tells everyone concerned. AddUser must come first, so that the list sent
// to the newcomer is taken from a party that already includes it.
void cPartyManager::JoinParty(cParty& party, std::uint32_t characterIdx)
{
    const int slot = party.AddUser(characterIdx);
    Refresh(party, characterIdx, 0);
    SetMember(characterIdx, party.GetIndex(), ePARTY_STATE_MEMBER);
    SendList(characterIdx, party);
    PartyUserInfo record{};
    mHost->Describe(characterIdx, &record, nullptr);
    record.slot = static_cast<std::uint32_t>(slot < 0 ? 0 : slot);
    const MsgPartyUserAdd added{{NM_PARTY, NM_PARTY_USER_ADD}, record};
    party.ForEachMember([&](std::uint32_t, std::uint32_t member) {
        // The newcomer has just received the full list, and members on other channels are reached
        // by the mirrored record below.
        if (member != characterIdx && IsLocal(member))
            mHost->Send(member, &added, sizeof(added));
    });
    // A party of this type is not mirrored, so its new member is announced on this channel only.
    if (party.GetType() == ePARTY_TYPE_UNION_ONLYPVP)
        return;
    auto body = PartySyncRecord{{PSP_ADD_USER, party.GetIndex()}, record};
    mHost->Mirror(&body, sizeof(body));
}

std::uint32_t cPartyManager::MatchAnswer(std::uint32_t leader, std::uint8_t answer)
{
    PartyUserInfo own{};
    mHost->Describe(leader, &own, nullptr);
    // Early exits go through here, so that an answer that comes too late does not leave the leader
    // invited and busy.
    const auto refuse = [&](std::uint32_t code) {
        SetMember(leader, PartyOf(leader), ePARTY_STATE_NONE);
        mHost->SetBusy(leader, false);
        return code;
    };
    const auto found = mJoins.find(PartyName(own.name));
    // A request without the application flag is not a board application, so it is left in mJoins
    // and not answered here.
    if (found == mJoins.end() || !found->second.application)
        return refuse(PARTY_NOT_FOUND);
    // Copied before the erase, which would leave a reference into the map dangling; the rest of
    // the method works from this copy.
    const JoinRequest join = found->second;
    mJoins.erase(found);
    cParty* party = FindParty(join.partyIdx);
    // Index 0 is valid and means that a party is to be founded; any other index must still lead to
    // a party.
    if (join.partyIdx != 0 && party == nullptr)
        return refuse(PARTY_NOT_FOUND);
    // Counted again, because the party may have filled up between the application and the answer.
    if (party != nullptr && party->GetCount() > MAX_PARTYUSER - 1)
        return refuse(PARTY_REFUSED);
    SetMember(leader, PartyOf(leader), PartyOf(leader) != 0 ? ePARTY_STATE_MEMBER : ePARTY_STATE_NONE);
    mHost->SetBusy(leader, false);
    std::uint32_t code = PARTY_DONE;
    if (answer == PARTY_ANSWER_ACCEPT && party == nullptr)
    {
        // With no party yet, the database is asked to create one for the leader and the applicant.
        // If the post fails, PartyCreated is run at once with index 0 in place of a new party's
        // index.
        if (!mHost->PostPartyInsert(ePARTY_TYPE_NORMAL, own, join.inviter))
            PartyCreated(0, ePARTY_TYPE_NORMAL, own, join.inviter);
    }
    else if (answer != PARTY_ANSWER_ACCEPT)
        code = answer == PARTY_ANSWER_REFUSE ? PARTY_ANSWERED_REFUSE : PARTY_ANSWERED_CANNOT;
    const std::uint32_t applicant = join.inviter.characterIdx;
    if (!IsLocal(applicant))
    {
        // The applicant's channel may hold no copy of the party it joins: it gets the whole party first.
        if (answer == PARTY_ANSWER_ACCEPT && party != nullptr)
            MirrorParty(*party);
        // The 0 before the answer tells the applicant's channel that no check failed, so it goes
        // by the answer itself.
        PartySyncMatchResult body{{PSP_REP_PARTYIN, join.partyIdx}, applicant, {}, 0, answer};
        std::memcpy(body.leader, own.name, sizeof(body.leader));
        mHost->Mirror(&body, sizeof(body));
        return code;
    }
    // The applicant is released before anything else; JoinParty then sets the member state if the
    // answer was yes. An acceptance without a party needs no message here, as the creation started
    // above deals with it.
    SetMember(applicant, 0, ePARTY_STATE_NONE);
    if (answer == PARTY_ANSWER_ACCEPT && party != nullptr)
        JoinParty(*party, applicant);
    else if (answer == PARTY_ANSWER_REFUSE)
        SendResult(applicant, NM_PARTY_MATCH_JOIN_RESULT, PARTY_MATCH_REFUSED);
    else if (answer == PARTY_ANSWER_CANNOT)
        SendResult(applicant, NM_PARTY_MATCH_JOIN_RESULT, PARTY_MATCH_CANNOT);
    return code;
}

// ---- The database's answers ----

void cPartyManager::MatchAdded(const sPartyMatchInsertRecord& record)
{
    const auto characterIdx = static_cast<std::uint32_t>(record.characterIdx);
    if (!IsLocal(characterIdx))
        return;
    // Sent for failures too; only result 0 goes on to store the entry.
    SendResult(characterIdx, NM_PARTY_MATCH_ADD_RESULT, static_cast<std::uint32_t>(record.result));
    if (record.result != 0)
        return;
    const PartyMatchEntry entry = EntryOf(record.matchIdx, record.entry);
    // The party is looked up now and not taken from the record, since it may have changed while
    // the database was working.
    const std::uint32_t partyIdx = PartyOf(characterIdx);
    if (partyIdx == 0)
        SetMatch(characterIdx, entry);
    else if (const cParty* party = FindParty(partyIdx))
    {
        // Each local member gets its own copy, and the mirrored message makes the other channels
        // do the same for theirs.
        party->ForEachMember([&](std::uint32_t, std::uint32_t member) {
            if (IsLocal(member))
                SetMatch(member, entry);
        });
        PartySyncMatchEntry body{{PSP_MATCH_ENTRY, partyIdx}, entry.matchIdx, {}, entry.filter};
        std::memcpy(body.title, entry.title, sizeof(body.title));
        mHost->Mirror(&body, sizeof(body));
    }
    sPartyMatchSelectRecord first{};
    // The leader also gets the first page of the board, posted directly and so without passing
    // BoardGate again.
    first.position = 1;
    mHost->PostMatch(characterIdx, first);
}

void cPartyManager::MatchDeleted(std::uint32_t characterIdx, std::uint32_t result, bool automatic)
{
    if (!IsLocal(characterIdx))
        return;
    SendResult(characterIdx, automatic ? NM_PARTY_MATCH_AUTO_DEL_RESULT : NM_PARTY_MATCH_DEL_RESULT, result);
    // PARTY_DONE and PARTY_MATCH_NOT_ONE both go on to drop the entry everywhere. After another
    // result a requested removal keeps it, while an automatic one still clears this character's
    // copy.
    if (result != PARTY_DONE && result != PARTY_MATCH_NOT_ONE)
    {
        if (automatic)
            ClearMatch(characterIdx, true);
        return;
    }
    // No notice here, because the result sent above has already told this character; the other
    // members get one.
    ClearMatch(characterIdx, false);
    const std::uint32_t partyIdx = PartyOf(characterIdx);
    const cParty* party = FindParty(partyIdx);
    if (party == nullptr)
        return;
    party->ForEachMember([&](std::uint32_t, std::uint32_t member) {
        if (member != characterIdx && IsLocal(member))
            ClearMatch(member, true);
    });
    // The head alone is enough: the receiving channels clear the entry of each local member of
    // this party.
    const PartySyncHead body{PSP_MATCH_DELETE, partyIdx};
    mHost->Mirror(&body, sizeof(body));
}

void cPartyManager::MatchRestored(std::uint32_t characterIdx, const sPartyMatchInfoRecord& record)
{
    // A leader without an entry gives no row: nothing to restore.
    if (record.matchIdx <= 0 || !IsLocal(characterIdx))
        return;
    const PartyMatchEntry entry = EntryOf(record.matchIdx, record.entry);
    // Stored under the character who asked, even when the row belongs to the leader of the party.
    SetMatch(characterIdx, entry);
}

// Fetches the entry again for one character. A member asks for the leader's row but posts under
// its own index, so that MatchRestored files it under the member.
void cPartyManager::RestoreMatch(std::uint32_t characterIdx)
{
    const cParty* party = FindParty(PartyOf(characterIdx));
    sPartyMatchInfoRecord record{};
    record.characterIdx = static_cast<std::int32_t>(party != nullptr ? party->GetLeader() : characterIdx);
    mHost->PostMatch(characterIdx, record);
}

void cPartyManager::MatchPage(std::uint32_t characterIdx, std::uint8_t protocol, std::uint32_t position,
                              std::uint32_t total, const PartyMatchRow* rows, std::uint32_t count)
{
    // One block holds the head and then the rows without gaps: with 3 rows, the last starts 2 row
    // sizes after the head. A count of 0 sends the head alone.
    std::vector<char> message(sizeof(MsgPartyMatchListHead) + count * sizeof(PartyMatchRow));
    const MsgPartyMatchListHead head{{NM_PARTY, protocol}, 0, 0, total, position, static_cast<std::uint16_t>(count)};
    std::memcpy(message.data(), &head, sizeof(head));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        PartyMatchRow row = rows[i];
        // The leader's name comes from the first member block, so it must be taken before the
        // memset below wipes the blocks.
        std::memcpy(row.leaderName, row.members[0].name, sizeof(row.leaderName));
        row.leaderName[PARTY_NAME_UNITS - 1] = 0;
        // Stands when the party is not held here: the row then shows the one member it came with.
        row.memberCount = 1;
        if (const cParty* party = FindParty(static_cast<std::uint32_t>(row.partyIdx)))
        {
            // A party held here shows its members (at most six) from its copy.
            std::uint16_t shown = 0;
            std::memset(row.members, 0, sizeof(row.members));
            party->ForEachMember([&](std::uint32_t slot, std::uint32_t member) {
                // This leaves only the callback; the walk goes on, but further members are
                // skipped, so row.members is not overrun.
                if (shown == MAX_PARTYUSER)
                    return;
                PartyUserInfo record = party->GetRecord(slot);
                mHost->Describe(member, &record, nullptr);
                PartyMatchMember& block = row.members[shown++];
                std::memcpy(block.name, record.name, sizeof(block.name));
                block.level = record.level;
                block.job = record.job;
                block.map = record.map;
                block.channelNo = record.channelNo;
            });
            row.memberCount = shown;
        }
        std::memcpy(message.data() + sizeof(head) + i * sizeof(row), &row, sizeof(row));
    }
    mHost->Send(characterIdx, message.data(), message.size());
}

// ---- Mirroring of the board: entries, removals, applications and their answers ----

void cPartyManager::ApplyMatchSync(cParty* party, const PartySyncHead& head, const char* body, std::uint32_t length)
{
    // Gives the body as the wanted type, or nullptr if the message is too short for it. The null
    // argument only tells the lambda which type to use. Each body type begins with the head, so
    // length must cover that as well.
    const auto take = [&]<class Body>(const Body*) -> const Body* {
        return length >= sizeof(Body) ? reinterpret_cast<const Body*>(body) : nullptr;
    };
    switch (head.kind)
    {
    case PSP_MATCH_ENTRY:
        // Without a copy of the party here there are no known members to give the entry to, so the
        // message is dropped.
        if (const auto* sync = take(static_cast<const PartySyncMatchEntry*>(nullptr)); sync && party)
        {
            PartyMatchEntry entry{sync->matchIdx, {}, sync->filter};
            std::memcpy(entry.title, sync->title, sizeof(entry.title));
            party->ForEachMember([&](std::uint32_t, std::uint32_t member) {
                if (IsLocal(member))
                    SetMatch(member, entry);
            });
        }
        return;
    case PSP_MATCH_DELETE:
        if (party != nullptr)
            party->ForEachMember([&](std::uint32_t, std::uint32_t member) {
                if (IsLocal(member))
                    ClearMatch(member, true);
            });
        return;
    case PSP_MATCH_INVITE:
        if (const auto* invite = take(static_cast<const PartySyncMatchInvite*>(nullptr)))
        {
            const std::u16string name = PartyName(invite->leader);
            const std::uint32_t leader = mHost->FindByName(name);
            // A channel that does not have the leader stays silent and leaves the reply to the one
            // that does.
            if (leader == 0)
                return;
            std::uint32_t code = 0;
            // Repeats the tests MatchApply makes for a local leader, but here a refusal has to
            // travel back to the applicant's channel as a message.
            const std::uint32_t check = MatchCheck(leader);
            if (PartyOf(leader) != head.partyIdx)
                code = PARTY_WRONG_NAME;
            else if (party != nullptr)
            {
                const int slot = party->SlotOf(party->GetLeader());
                if (slot < 0 || party->GetLeader() != leader)
                    code = PARTY_WRONG_NAME;
                else if (party->GetCount() > MAX_PARTYUSER - 1)
                    code = PARTY_FULL;
                else if (check != 0 && check != PARTY_INVITE_HAS_PARTY)
                    code = check;
            }
            else
                code = check;
            if (code != 0)
            {
                // The code is put in the result field, which the applicant's channel reads before
                // the answer, so the 0 given as answer is not looked at.
                PartySyncMatchResult answer{
                    {PSP_REP_PARTYIN, head.partyIdx}, invite->applicant.characterIdx, {}, code, 0};
                std::memcpy(answer.leader, invite->leader, sizeof(answer.leader));
                mHost->Mirror(&answer, sizeof(answer));
                return;
            }
            SetMember(leader, PartyOf(leader), ePARTY_STATE_INVITED);
            mHost->SetBusy(leader, true);
            MsgPartyMatchAsked notice{{NM_PARTY, NM_PARTY_MATCH_ASKED}, {}};
            std::memcpy(notice.name, invite->applicant.name, sizeof(notice.name));
            mHost->Send(leader, &notice, sizeof(notice));
            // Filed on the leader's channel, where MatchAnswer will look for it; the applicant's
            // channel keeps its own copy under the same name.
            mJoins[name] = {head.partyIdx, ePARTY_TYPE_NORMAL, invite->applicant, mHost->Now() + PARTY_INVITE_MS,
                            true};
        }
        return;
    case PSP_REP_PARTYIN:
        if (const auto* result = take(static_cast<const PartySyncMatchResult*>(nullptr)))
        {
            const std::uint32_t applicant = result->applicant;
            // Only the channel that holds the applicant acts on the reply.
            if (!IsLocal(applicant))
                return;
            // Ends the inviting state. The applicant may already be in a party by now, and then
            // stays a member of it.
            SetMember(applicant, PartyOf(applicant),
                      PartyOf(applicant) != 0 ? ePARTY_STATE_MEMBER : ePARTY_STATE_NONE);
            // A non-zero result means that the leader was never asked, and its code goes to the
            // client unchanged.
            if (result->result != 0)
                SendResult(applicant, NM_PARTY_MATCH_JOIN_RESULT, result->result);
            else if (result->answer == PARTY_ANSWER_REFUSE)
                SendResult(applicant, NM_PARTY_MATCH_JOIN_RESULT, PARTY_MATCH_REFUSED);
            else if (result->answer == PARTY_ANSWER_CANNOT)
                SendResult(applicant, NM_PARTY_MATCH_JOIN_RESULT, PARTY_MATCH_CANNOT);
            else if (party != nullptr && result->answer == PARTY_ANSWER_ACCEPT)
                JoinParty(*party, applicant);
            // Drops the copy that MatchApply filed on this channel, whatever the outcome was.
            mJoins.erase(PartyName(result->leader));
        }
        return;
    default:
        return;
    }
}
