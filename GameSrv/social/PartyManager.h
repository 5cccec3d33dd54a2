#pragma once
// The parties of this server: the registry of party copies, each character's part in a party, the pending
// invitations, the party requests, the periodic work (refresh, rolls, stale members, expired invitations) and the
// mirroring to the other channels of the server number. What it needs of the server (the characters connected
// here, client sends, the link, the party insert) comes through a cPartyHost, so the rules run without a server.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "GameSrv/db/PartyRecords.h"
#include "GameSrv/social/PartySync.h"
#include "GameSrv/world/IdAllocator.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"
#include "common/SingleInstance.h"

class cPlayer;

inline constexpr std::uint64_t PARTY_INVITE_MS = 15000;
inline constexpr std::uint64_t PARTY_STALE_MS = 60000;
inline constexpr std::uint64_t PARTY_REFRESH_MS = 5000;

// A 17-unit name field (of a packed record, so read bytewise) up to its first zero, at most 16 units.
std::u16string PartyName(const void* field);

// A character connected to this server, as the party rules see it.
struct PartyCandidate
{
    bool inWorld;
    bool busy;            // a request rejection is pending
    bool refusesInvites;  // the option to refuse party invitations
    std::uint16_t map;
};

class cPartyHost
{
public:
    virtual ~cPartyHost() = default;
    virtual std::uint64_t Now() = 0;
    // The server kind (1 PvP, 2 theme, ...), as the game process names it.
    virtual std::uint32_t ServerKind() = 0;
    // False for a character not connected here; else its live record (slot field 0) and its checks.
    virtual bool Describe(std::uint32_t characterIdx, PartyUserInfo* record, PartyCandidate* candidate) = 0;
    // The character connected here under that name, 0 for none.
    virtual std::uint32_t FindByName(const std::u16string& name) = 0;
    // The invited character's busy mark (request rejection kind 5).
    virtual void SetBusy(std::uint32_t characterIdx, bool busy) = 0;
    // Whether two characters connected here see each other on the grid.
    virtual bool InSight(std::uint32_t a, std::uint32_t b) = 0;
    // NM_PARTY 23 about `about` (its vitals, place and influences) to `to`; both are connected here.
    virtual void SendVitals(std::uint32_t to, std::uint32_t about) = 0;
    // A message to a character connected here.
    virtual void Send(std::uint32_t characterIdx, const void* payload, std::size_t length) = 0;
    // A party-sync body to the other channels.
    virtual void Mirror(const void* body, std::size_t length) = 0;
    // Asks the game database for a new party's index; its answer comes to PartyCreated. False when not posted.
    virtual bool PostPartyInsert(std::uint8_t kind, const PartyUserInfo& leader, const PartyUserInfo& member) = 0;
    // Tells those in sight of a character connected here the party it now belongs to (0 for none).
    virtual void ShowPartyIndex(std::uint32_t characterIdx, std::uint32_t partyIdx) = 0;
    // The party board's requests, posted for the connection of a character connected here; false when not posted.
    virtual bool PostMatch(std::uint32_t characterIdx, const sPartyMatchInsertRecord& record) = 0;
    virtual bool PostMatch(std::uint32_t characterIdx, const sPartyMatchLeaderRecord& record) = 0;
    virtual bool PostMatch(std::uint32_t characterIdx, const sPartyMatchPartyRecord& record) = 0;
    virtual bool PostMatch(std::uint32_t characterIdx, const sPartyMatchInfoRecord& record) = 0;
    virtual bool PostMatch(std::uint32_t characterIdx, const sPartyMatchSelectRecord& record) = 0;
    virtual bool PostMatch(std::uint32_t characterIdx, const sPartyMatchSearchRecord& record) = 0;
    // The removal of the character's entry: by its request, or by the server at its logout (`automatic`).
    virtual bool PostMatchDelete(std::uint32_t characterIdx, bool automatic) = 0;
};

// A character's board entry: its own, or its party leader's.
struct PartyMatchEntry
{
    std::uint32_t matchIdx;
    char16_t title[PARTY_TITLE_UNITS];
    PartyMatchFilter filter;
};

// Server kinds the invitations test.
inline constexpr std::uint32_t PARTY_SERVER_PVP = 1;
inline constexpr std::uint32_t PARTY_SERVER_THEME = 2;
inline constexpr std::uint32_t PARTY_SERVER_TUTORIAL = 3;

class cPartyManager : public cSingleInstance<cPartyManager>, public cPartyPort
{
public:
    using cSingleInstance<cPartyManager>::GetInstance;
    cPartyManager() = default;
    virtual ~cPartyManager();

    bool Init(std::uint32_t serverType);
    void SetHost(cPartyHost* host) { mHost = host; }
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
    // A player entered the world: a member announced by another channel takes its place back.
    void PartyGameIn(cPlayer* player) override;
    // A character entered the world here: the party another channel announced it for takes it back.
    void Arrive(std::uint32_t characterIdx);
    void PartyMapIn(cPlayer* player) override;
    // A member entered a map here: the members here and on the other channels are told, it gets the list and the
    // time left of a roll it has not answered.
    void MapIn(std::uint32_t characterIdx);
    cParty* FindParty(cPlayer* player) const;
    cParty* FindParty(std::uint32_t partyIdx) const override;
    std::uint32_t PartyOf(std::uint32_t characterIdx) const override;
    std::uint8_t StateOf(std::uint32_t characterIdx) const;
    std::size_t PartyCount() const { return mParties.size(); }

    // ---- The requests: each gives the reply's code ----
    std::uint32_t Invite(std::uint32_t requester, std::uint8_t kind, const std::u16string& name);
    // Answers an invitation; the refusal code of reply 6, or 0 when nothing is answered.
    std::uint32_t Answer(std::uint32_t invitee, std::uint8_t answer);
    std::uint32_t Leave(std::uint32_t characterIdx);
    std::uint32_t Throw(std::uint32_t leader, std::uint32_t target);
    std::uint32_t ChangeLeader(std::uint32_t leader, std::uint32_t next);
    std::uint32_t SetItemRule(std::uint32_t leader, std::int32_t rule);
    std::uint32_t StartRoll(std::uint32_t leader);
    std::uint32_t SetRoll(std::uint32_t characterIdx, std::uint16_t roll);
    // Party talk: the NM_CHAT relay to the members here and the mirroring to the other channels.
    void PartyChat(std::uint32_t speaker, const void* relay, std::uint32_t length);
    // The insert's answer: the party of the two, or the failure notices (index below 1).
    void PartyCreated(std::int32_t partyIdx, std::uint8_t kind, const PartyUserInfo& leader,
                      const PartyUserInfo& member);
    // The character leaves this server: a plain logout removes it (and dissolves a party of two); a move to
    // another channel keeps it a member and announces it there.
    void Logout(std::uint32_t characterIdx);
    // An invited character leaves before answering: the invitation ends as refused.
    void CancelInvite(std::uint32_t characterIdx) override;
    // NM_PARTY 22 to the other members connected here (not on a PvP server).
    void SendJobChange(std::uint32_t characterIdx, std::uint16_t job) override;
    void MoveServer(std::uint32_t characterIdx, std::uint32_t destinationId);
    // The periodic work at `now`.
    void Run(std::uint64_t now);

    // ---- The parties of the PvP teams: never mirrored, indexed from the manager's own id source ----
    // A new empty party of a team; null (logged) when it cannot be.
    cParty* CreatePvpParty();
    // A character connected here joins the party; false when the party is missing or full.
    bool AddUser(std::uint32_t partyIdx, std::uint32_t characterIdx);
    // The party goes with the end of its match: its members here are told.
    void DissolvePvpParty(std::uint32_t partyIdx);

    // Slots and type: a union's two slots exchanged, the party type changed (each by its leader).
    std::uint32_t MoveUser(std::uint32_t leader, std::uint32_t from, std::uint32_t to);
    std::uint32_t ChangePartyType(std::uint32_t leader, std::uint32_t type);

    // ---- The party board: each request gives its refusal code, 0 when posted or answered ----
    std::uint32_t MatchList(std::uint32_t characterIdx, std::uint32_t page);
    std::uint32_t MatchSearch(std::uint32_t characterIdx, std::uint32_t page, const PartyMatchFilter& filter,
                              std::uint8_t extra);
    std::uint32_t MatchAdd(std::uint32_t characterIdx, const std::u16string& title, const PartyMatchFilter& filter);
    std::uint32_t MatchDelete(std::uint32_t characterIdx);
    // An application to the leader of a party on the board; the code of reply 44.
    std::uint32_t MatchApply(std::uint32_t characterIdx, std::uint32_t partyIdx, const std::u16string& leader);
    // The leader's answer to an application; the code of reply 47, 0 for none.
    std::uint32_t MatchAnswer(std::uint32_t leader, std::uint8_t answer);
    // The database's answers: an entry stored, an entry removed (or its removal failed), an entry restored, a page.
    void MatchAdded(const sPartyMatchInsertRecord& record);
    void MatchDeleted(std::uint32_t characterIdx, std::uint32_t result, bool automatic);
    void MatchRestored(std::uint32_t characterIdx, const sPartyMatchInfoRecord& record);
    void MatchPage(std::uint32_t characterIdx, std::uint8_t protocol, std::uint32_t position, std::uint32_t total,
                   const PartyMatchRow* rows, std::uint32_t count);
    // World entry: the entry of the character's leader (or its own) is asked for again.
    void RestoreMatch(std::uint32_t characterIdx);
    const PartyMatchEntry* FindMatch(std::uint32_t characterIdx) const;
    // NM_PARTY 50 with the character's entry, when it has one.
    void SendMatch(std::uint32_t characterIdx);
    // Forgets the character's entry; with `notice` the client is told (NM_PARTY 54).
    void ClearMatch(std::uint32_t characterIdx, bool notice);
    // In a party or on the board: the staged save has it leave first.
    bool IsEngaged(std::uint32_t characterIdx) const;

    // ---- Mirroring: the receiving side; `ownId` is this server's id (server << 16 | channel) ----
    void ApplySync(std::uint32_t originId, std::uint32_t ownId, const char* body, std::uint32_t length);

private:
    struct MemberState
    {
        std::uint32_t partyIdx = 0;
        std::uint8_t state = ePARTY_STATE_NONE;
    };
    struct JoinRequest
    {
        std::uint32_t partyIdx;
        std::uint8_t kind;
        PartyUserInfo inviter; // the applicant of a board application
        std::uint64_t expiry;
        bool application = false; // a board application, under the leader's name
    };

    cParty* AddParty(std::uint32_t partyIdx, std::uint32_t type, std::uint32_t leader, std::uint32_t member);
    void DeleteParty(cParty* party);
    // The party the character leads; none with the code: 2 without a party (its party link reset), 1 not leading.
    cParty* LedParty(std::uint32_t leader, std::uint32_t& code);
    void SetMember(std::uint32_t characterIdx, std::uint32_t partyIdx, std::uint8_t state);
    bool IsLocal(std::uint32_t characterIdx);
    bool Refresh(cParty& party, std::uint32_t characterIdx, std::uint64_t tick);
    void SendResult(std::uint32_t characterIdx, std::uint8_t protocol, std::uint32_t code);
    void SendAll(const cParty& party, const void* payload, std::size_t length);
    void SendAllMember(const cParty& party, std::uint8_t protocol, std::uint32_t characterIdx);
    void SendList(std::uint32_t characterIdx, const cParty& party);
    // NM_PARTY 21 about the member's map to the other members here.
    void SendAllMapIn(const cParty& party, const PartyUserInfo& record);
    void Dissolve(cParty* party);
    // Removal without a request (logout, stale member).
    void DelPlayer(cParty* party, std::uint32_t characterIdx);
    void RemoveLocal(std::uint32_t characterIdx, std::uint8_t notice);
    void SendRollResult(cParty& party);
    // The refresh's notices among the members connected here: the level of one on another map (NM_PARTY 24),
    // the vitals of one on the same map out of sight (23).
    void SendMemberNotices(const cParty& party);
    void MirrorParty(const cParty& party);
    void ReturnInviter(std::uint32_t inviter, std::uint32_t partyIdx);
    // CheckPartyMatchInvite: 3 in a party or a member, 2 busy or in an invitation, 8 not in the world.
    std::uint32_t MatchCheck(std::uint32_t characterIdx);
    void SetMatch(std::uint32_t characterIdx, const PartyMatchEntry& entry);
    // The board's follow-ups of a party change: the leader's entry passes on, the party index it advertises.
    void MatchLeaderUpdate(const cParty& party, std::uint32_t characterIdx, bool dissolving);
    void MatchPartyUpdate(std::uint32_t poster, std::uint32_t leader, std::uint32_t partyIdx);
    // An applicant joins an existing party (its record as the leader's channel has it).
    void JoinParty(cParty& party, std::uint32_t characterIdx);
    // NM_PARTY 38 to the members here; its order is the one mirrored.
    std::uint32_t SendTypeChanged(const cParty& party, std::uint32_t* order = nullptr);
    void ApplyMatchSync(cParty* party, const PartySyncHead& head, const char* body, std::uint32_t length);

    cPartyHost* mHost = nullptr;
    cIdAllocator mPvpPartyIds;
    bool mActive = true;
    std::uint64_t mRefreshPeriod = PARTY_REFRESH_MS;
    std::unordered_map<std::uint32_t, std::unique_ptr<cParty>> mParties;
    std::unordered_map<std::uint32_t, MemberState> mMembers;
    std::unordered_map<std::u16string, JoinRequest> mJoins;  // by the invitee's name
    std::unordered_map<std::uint32_t, std::uint32_t> mArrivals; // character -> party, announced by a move
    std::unordered_map<std::uint32_t, PartyMatchEntry> mMatches; // character -> its board entry
};

#define PARTYMANAGER cPartyManager::GetInstance()
