/*
 * Connects the party logic to this server: it turns character indexes into live players, copies
 * their state into party records and carries messages and posts out. No party is kept here; what
 * it reads and changes belongs to the players, the global managers and the game process. Calls
 * about a character begin with a lookup, and one who is not found gives false, 0 or no action.
 * Client messages leave through the sessions, party sync through the world link and database
 * requests through Post. The match requests share one helper that ties them to the member's
 * connection.
 */
#include "GameSrv/core/requests/GamePartyHost.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/db/PartyRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/influence/InfluenceList.h"
#include "GameSrv/world/influence/InfluenceMap.h"
#include "GameSrv/world/influence/InfluenceObject.h"
#include "common/Clock.h"

namespace
{
// Stands in for a member without an influence list. At namespace scope it outlives the loop in
// SendVitals that walks it.
const std::vector<std::uint32_t> NO_INFLUENCES;

// Index 0 means no character and is not looked up. A missing object manager gives null as well, so
// callers have one case to handle.
cPlayer* Find(std::uint32_t characterIdx)
{
    return OBJECTMANAGER != nullptr && characterIdx != 0 ? OBJECTMANAGER->GetPlayer(characterIdx) : nullptr;
}
} // namespace

std::uint64_t cGamePartyHost::Now()
{
    return TickMs();
}

// Translates the server type into the party code's own values. A type other than these three gives
// 0.
std::uint32_t cGamePartyHost::ServerKind()
{
    return mGame.GetServerType() == _E_ST_ID_PVP_     ? PARTY_SERVER_PVP
           : mGame.GetServerType() == _E_ST_ID_THEME_    ? PARTY_SERVER_THEME
           : mGame.GetServerType() == _E_ST_ID_TUTORIAL_ ? PARTY_SERVER_TUTORIAL
                                                         : 0;
}

// Either output may be null when the caller does not need it. On false neither has been written.
bool cGamePartyHost::Describe(std::uint32_t characterIdx, PartyUserInfo* record, PartyCandidate* candidate)
{
    cPlayer* player = Find(characterIdx);
    if (player == nullptr)
        return false;
    if (record != nullptr)
    {
        *record = {};
        record->characterIdx = characterIdx;
        // Copies a fixed number of units, whatever the name's length, so GetName() must point to
        // at least that many. The last unit stays zero from the reset above and ends the string.
        std::memcpy(record->name, player->Talk().GetName(), (PARTY_NAME_UNITS - 1) * sizeof(char16_t));
        record->level = player->GetLevel();
        record->job = static_cast<std::uint16_t>(player->Character().GetCharacterRecord().job);
        record->map = player->GetMapIndex();
        // The channel is this server's own, as a player found here is on it.
        record->channelNo = mGame.GetChannelNo();
        record->x = player->GetX();
        record->y = player->GetY();
        record->hp = player->GetHP();
        record->maxHp = player->GetMaxHP();
        record->mp = player->GetMP();
        record->maxMp = player->GetMaxMP();
    }
    // The values are matched by position, so their order must follow PartyCandidate's fields: in
    // game, being asked, refusing parties, map.
    if (candidate != nullptr)
        *candidate = {player->IsGameIn(), player->States().IsRequestRejection(),
                      (player->Looks().GetClientOptions() & OPTION_REFUSE_PARTY) != 0, player->GetMapIndex()};
    return true;
}

std::uint32_t cGamePartyHost::FindByName(const std::u16string& name)
{
    char16_t key[PARTY_NAME_UNITS] = {};
    // A longer name is cut to leave room for the closing zero, so it is looked up by its shortened
    // form. A name of three units copies six bytes, and the rest of the key stays zero.
    std::memcpy(key, name.data(), std::min(name.size(), PARTY_NAME_UNITS - 1) * sizeof(char16_t));
    cPlayer* player = OBJECTMANAGER != nullptr ? OBJECTMANAGER->GetPlayerByName(key) : nullptr;
    return player != nullptr ? player->GetCharacterIdx() : 0;
}

void cGamePartyHost::SetBusy(std::uint32_t characterIdx, bool busy)
{
    if (cPlayer* player = Find(characterIdx))
    {
        // Setting is unconditional, but clearing happens only when the mark is the party's.
        // Otherwise the end of an invitation would also lift the mark of a pending exchange ask.
        if (busy)
            player->States().StartRequestRejection(eREJECTION_PARTY);
        else if (player->States().GetRequestRejection() == eREJECTION_PARTY)
            player->States().EndRequestRejection(eREJECTION_PARTY);
    }
}

bool cGamePartyHost::InSight(std::uint32_t a, std::uint32_t b)
{
    cPlayer* one = Find(a);
    cPlayer* other = Find(b);
    // Both characters must be found and in the game before the grid compares them; without a grid
    // nobody is in sight.
    return GRIDMANAGER != nullptr && one != nullptr && other != nullptr && one->IsGameIn() && other->IsGameIn() &&
           GRIDMANAGER->IsInView(one, other);
}

void cGamePartyHost::SendVitals(std::uint32_t to, std::uint32_t about)
{
    cPlayer* receiver = Find(to);
    cPlayer* member = Find(about);
    if (receiver == nullptr || member == nullptr)
        return;
    // Room for the head is reserved first and filled last, because the number of influences is
    // known only after the loop.
    std::vector<char> message(sizeof(MsgPartyVitalsHead));
    std::uint16_t count = 0;
    const cInfluenceList* influences = member->GetInfluenceList();
    cSkillManager* skills = SKILLMANAGER;
    for (const std::uint32_t unique : influences != nullptr ? influences->Indexes() : NO_INFLUENCES)
    {
        // An influence the skill manager no longer holds is left out of the list and its count.
        const cInfluenceObject* influence = skills != nullptr ? skills->Influences().Map().Find(unique) : nullptr;
        if (influence == nullptr)
        {
            cServerLog::WriteLog("cPartyManager::SendUpdateParty[%d, %d]", about, unique);
            continue;
        }
        InfluenceListEntry entry{};
        entry.uniqueIdx = unique;
        entry.influenceIdx = influence->GetInfluenceIdx();
        // Each entry is appended as raw bytes, so its struct layout is the wire layout. With three
        // influences of which one is unknown, two entries follow the head and count is 2.
        const auto* bytes = reinterpret_cast<const char*>(&entry);
        message.insert(message.end(), bytes, bytes + sizeof(entry));
        ++count;
    }
    const MsgPartyVitalsHead head{{NM_PARTY, NM_PARTY_VITALS}, about, member->GetLevel(), member->GetMaxHP(),
                                  member->GetMaxMP(), member->GetHP(), member->GetMP(), member->GetX(),
                                  member->GetY(), count};
    // data() is taken only now, since the inserts above may have moved the buffer.
    std::memcpy(message.data(), &head, sizeof(head));
    mGame.Sessions().SendData(receiver->GetConnectionKey(), message.data(), static_cast<std::uint32_t>(message.size()));
}

// The payload must be a complete message with its head, as nothing is added here. A character who
// is not on this server is passed over silently.
void cGamePartyHost::Send(std::uint32_t characterIdx, const void* payload, std::size_t length)
{
    if (cPlayer* player = Find(characterIdx))
        mGame.Sessions().SendData(player->GetConnectionKey(), payload, static_cast<std::uint32_t>(length));
}

void cGamePartyHost::Mirror(const void* body, std::size_t length)
{
    // Without a link sender the sync is dropped, not queued. The origin id sent along tells which
    // server it came from.
    if (cGameSender* sender = mGame.Link().LinkSender())
        sender->SendPartySync(mGame.GetOriginId(), body, static_cast<std::uint32_t>(length));
}

bool cGamePartyHost::PostPartyInsert(std::uint8_t kind, const PartyUserInfo& leader, const PartyUserInfo& member)
{
    sPartyInsertRecord record{};
    record.kind = kind;
    record.leader = leader;
    record.member = member;
    // Posted without a connection, unlike the match requests below, since the record itself holds
    // both the leader and the member.
    return mGame.Post<SQL_GAME_PROCESS_PARTY_INSERT>(record);
}

void cGamePartyHost::ShowPartyIndex(std::uint32_t characterIdx, std::uint32_t partyIdx)
{
    if (cPlayer* player = Find(characterIdx))
        player->SendPartyIndex(partyIdx);
}

template <std::uint32_t Code>
bool cGamePartyHost::PostFor(std::uint32_t characterIdx, const SQLRecord<Code>& record)
{
    // The player must be online here, as ForMember needs his connection key; otherwise nothing is
    // posted and the result is false. False can also come from Post itself.
    cPlayer* player = Find(characterIdx);
    return player != nullptr && mGame.Post<Code>(ForMember{player->GetConnectionKey()}, record);
}

// The overloads of PostMatch differ in their record, and the record's type picks the database
// request. A new kind of record needs its own overload with its code.
bool cGamePartyHost::PostMatch(std::uint32_t characterIdx, const sPartyMatchInsertRecord& record)
{
    return PostFor<SQL_GAME_PROCESS_PARTYMATCH_INSERT>(characterIdx, record);
}

bool cGamePartyHost::PostMatch(std::uint32_t characterIdx, const sPartyMatchLeaderRecord& record)
{
    return PostFor<SQL_GAME_PROCESS_PARTYMATCH_LEADER_UPDATE>(characterIdx, record);
}

bool cGamePartyHost::PostMatch(std::uint32_t characterIdx, const sPartyMatchPartyRecord& record)
{
    return PostFor<SQL_GAME_PROCESS_PARTYMATCH_PARTYIDX_UPDATE>(characterIdx, record);
}

bool cGamePartyHost::PostMatch(std::uint32_t characterIdx, const sPartyMatchInfoRecord& record)
{
    return PostFor<SQL_GAME_PROCESS_PARTYMATCH_INFOSELECT>(characterIdx, record);
}

bool cGamePartyHost::PostMatch(std::uint32_t characterIdx, const sPartyMatchSelectRecord& record)
{
    return PostFor<SQL_GAME_PROCESS_PARTYMATCH_SELECT>(characterIdx, record);
}

bool cGamePartyHost::PostMatch(std::uint32_t characterIdx, const sPartyMatchSearchRecord& record)
{
    return PostFor<SQL_GAME_PROCESS_PARTYMATCH_SELECTBYALL>(characterIdx, record);
}

bool cGamePartyHost::PostMatchDelete(std::uint32_t characterIdx, bool automatic)
{
    // One record serves both deletions; only the request code tells the automatic one from the one
    // asked for.
    const sPartyMatchDeleteRecord record{static_cast<std::int32_t>(characterIdx), 0};
    return automatic ? PostFor<SQL_GAME_PROCESS_PARTYMATCH_DELETE_AUTO>(characterIdx, record)
                     : PostFor<SQL_GAME_PROCESS_PARTYMATCH_DELETE>(characterIdx, record);
}
