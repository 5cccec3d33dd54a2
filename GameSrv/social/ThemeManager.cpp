/*
 * Runs the rooms of a theme or tutorial channel and, on field servers, the handshake that leads a
 * player to one. Process turns the opening state: CLOSED asks for the period, SetSchedule takes
 * the time left and picks CLOSED, DELAYED or OPEN, and OPEN falls back to CLOSED near the end.
 * Rooms belong to mRooms and enter it through MakeRoom. In the handshake ThemeEntryRequest comes
 * first and ThemeReadyAccept second, and SendThemeReadyResult clears the marks both leave on the
 * player.
 */
#include "GameSrv/social/ThemeManager.h"

#include <algorithm>
#include <ctime>

#include "GameSrv/data/ModeAgent.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/services/LinkSends.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/social/ThemeObject.h"
#include "GameSrv/social/TutorialObject.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"
#include "GameSrv/world/WorldSend.h"
#include "common/GameThreadCheck.h"

namespace
{
constexpr std::uint64_t NEVER = ~std::uint64_t{0};
constexpr std::uint32_t FIELD_THEME_ENTRY = 200101;
constexpr std::uint32_t PARTY_SOLO_LIMIT = 6;

bool IsThemeChannel(std::uint32_t channel)
{
    return channel >= 200 && channel <= 203;
}

// The MapChangePos entry where the channel's players enter a room.
std::uint32_t ThemeIdOf(std::uint32_t channel)
{
    if (IsThemeChannel(channel) || channel == TUTORIAL_CHANNEL_NO)
        return ThemeEntryPos(channel);
    return channel == 701 ? 701001 : FIELD_THEME_ENTRY;
}

// The player's party, or none.
const cParty* PartyOf(const cPlayer& player)
{
    const cPartyPort* parties = PARTYPORT;
    return parties != nullptr && player.GetPartyIdx() != 0 ? parties->FindParty(player.GetPartyIdx()) : nullptr;
}
} // namespace

cThemeManager::cThemeManager() = default;

// Defined here, where ThemeObject.h is included: the header only forward-declares cThemeObject,
// and destroying the unique_ptrs in mRooms needs the full type.
cThemeManager::~cThemeManager() = default;

bool cThemeManager::Init(std::uint32_t serverType, std::uint32_t channel)
{
    if (!mTimes.Load())
        return false;
    mServerType = serverType;
    mChannel = static_cast<std::uint16_t>(channel);
    mThemeEntry = ThemeIdOf(channel);
    mNextCheck = mCloseTime = mNextAnnounce = 0;
    if (channel == TUTORIAL_CHANNEL_NO)
    {
        mOpening = THEME_OPENING_OPEN;
        // With both times at NEVER the OPEN case of Process neither repeats the announcement nor
        // closes the channel.
        mNextCheck = mNextAnnounce = NEVER;
        SendStatus(THEME_STATUS_OPEN);
    }
    else if (serverType == _E_ST_ID_THEME_)
        // The start asks for the first period; its answer sets the state.
        mOpening = THEME_OPENING_ASKED;
    return true;
}

void cThemeManager::Release()
{
    ClearRooms();
}

void cThemeManager::ClearRooms()
{
    if (mServerType == _E_ST_ID_THEME_ || mServerType == _E_ST_ID_TUTORIAL_)
        SendStatus(THEME_STATUS_DOWN);
    // Each room's destructor removes its NPCs and monsters. The queued ids go too, so that a later
    // step cannot erase a new room under an old number.
    mRooms.clear();
    mDeleteRooms.clear();
}

ThemeTimeRecord cThemeManager::GetThemeTime(std::uint32_t channel) const
{
    const ThemeTimeRecord* record = mTimes.Find(channel);
    return record != nullptr ? *record : cThemeTimeScript::kDefault;
}

void cThemeManager::UseOutlets(cLinkSends* links, cSQLPort* posts, std::function<std::uint64_t()> clock)
{
    mOutlets.Use(links, posts);
    mClock = std::move(clock);
}

std::uint64_t cThemeManager::Now() const
{
    if (mClock)
        return mClock();
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetWorldClock() : 0;
}



void cThemeManager::SendStatus(std::uint8_t status)
{
    if (cLinkSends* links = mOutlets.Links())
        links->SendThemeStatus(status);
}

// Returns false when there is nowhere to post. The answer does not come back here: the callers set
// ASKED first, and the state stays so until SetSchedule is called.
bool cThemeManager::AskSchedule()
{
    const ThemeTimeRecord hours = GetThemeTime(mChannel);
    sThemeCreateRecord record{};
    record.themeIdx = static_cast<std::int16_t>(mChannel);
    record.fixTime = static_cast<std::int8_t>(hours.mFixTime);
    record.varTime = static_cast<std::int8_t>(hours.mVarTime);
    record.maxRoom = THEME_MAX_ROOMS;
    cSQLPort* posts = mOutlets.Posts();
    return posts != nullptr && posts->Post<SQL_GAME_PROCESS_THEME_CREATE>(record);
}

void cThemeManager::Process(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
    const std::uint64_t now = Now();
    for (auto& [roomId, room] : mRooms)
        room->Process(now);
    // ThemeOutPlayer only queues an emptied room, so its caller can go on using the room's pointer
    // until this step. An id queued twice does no harm, as erasing a missing key does nothing.
    for (std::uint32_t roomId : mDeleteRooms)
        mRooms.erase(roomId);
    mDeleteRooms.clear();
    switch (mOpening)
    {
    case THEME_OPENING_CLOSED:
        if (now >= mNextCheck)
        {
            // The state changes along with the request, so the next steps do not post it again
            // while the answer is pending.
            mOpening = THEME_OPENING_ASKED;
            AskSchedule();
        }
        break;
    case THEME_OPENING_OPEN:
        if (now >= mNextAnnounce)
        {
            mNextAnnounce = now + THEME_ANNOUNCE_MS;
            SendStatus(THEME_STATUS_OPEN);
        }
        if (now >= mNextCheck)
        {
            // mNextCheck stood 5 minutes before the period's end; adding the margin moves it to
            // the end itself, when CLOSED asks for the next period. For an end at 7,200,000 the
            // channel closes at 6,900,000 and asks at 7,200,000.
            mNextCheck += THEME_MARGIN_MS;
            mOpening = THEME_OPENING_CLOSED;
            SendStatus(THEME_STATUS_CLOSED);
        }
        break;
    case THEME_OPENING_DELAYED:
        if (now >= mDelayDeadline)
        {
            mDelayDeadline = 0;
            mOpening = THEME_OPENING_OPEN;
            mNextAnnounce = now + THEME_ANNOUNCE_MS;
            SendStatus(THEME_STATUS_OPEN);
        }
        break;
    default: break;
    }
}

void cThemeManager::SetSchedule(std::uint64_t remainingMs)
{
    const std::uint64_t now = Now();
    mCloseTime = now + remainingMs;
    if (remainingMs < THEME_MARGIN_MS)
    {
        SendStatus(THEME_STATUS_CLOSED);
        mOpening = THEME_OPENING_CLOSED;
        // Waits for the period to run out, but at least 10 seconds: 200,000 ms left gives a check
        // after 200,000 ms, 4,000 ms left gives one after 10,000. Without the floor, an answer of
        // 0 would bring a new request at once.
        mNextCheck = now + std::max(remainingMs, THEME_RETRY_MS);
        return;
    }
    mNextCheck = now + remainingMs - THEME_MARGIN_MS;
    const ThemeTimeRecord* row = mTimes.Find(mChannel);
    const std::uint64_t period =
        std::uint64_t{row != nullptr ? row->mVarTime : cThemeTimeScript::kDefault.mVarTime} * 3'600'000;
    // The first test keeps the unsigned subtraction from wrapping when more time is left than the
    // row's length. Example with 2 hours (7,200,000 ms) and 7,100,000 left: 100,000 ms have
    // passed, so opening waits until now + 7,100,000 + 300,000 - 7,200,000 = now + 200,000, five
    // minutes after the start.
    if (remainingMs <= period && period - remainingMs <= THEME_MARGIN_MS)
    {
        mOpening = THEME_OPENING_DELAYED;
        mDelayDeadline = now + remainingMs + THEME_MARGIN_MS - period;
        return;
    }
    mOpening = THEME_OPENING_OPEN;
    mNextAnnounce = now + THEME_ANNOUNCE_MS;
    SendStatus(THEME_STATUS_OPEN);
}

void cThemeManager::CloseAllThemes()
{
    mOpening = THEME_OPENING_ASKED;
    AskSchedule();
    for (auto& [roomId, room] : mRooms)
        room->ThemeAllOut();
    mRooms.clear();
    mDeleteRooms.clear();
    // Comes after the rooms, whose destructors look up their monsters in the object manager by id.
    if (cObjectManager* objects = OBJECTMANAGER)
        objects->ClearWorldObjects();
}

// mRooms keeps ownership. The pointer is good only until the room is erased, so keep the id, not
// the pointer, across world steps.
cThemeObject* cThemeManager::GetThemeObject(std::uint32_t roomId) const
{
    const auto found = mRooms.find(roomId);
    return found != mRooms.end() ? found->second.get() : nullptr;
}

std::vector<std::uint32_t> cThemeManager::RoomNumbers() const
{
    std::vector<std::uint32_t> ids;
    for (const auto& [roomId, room] : mRooms)
        ids.push_back(roomId);
    return ids;
}

// The room enters mRooms only after it has started and taken its first player, so a failure leaves
// the map as it was and the unique_ptr destroys the room. The caller must make sure roomId is
// free, because emplace keeps an existing entry.
cThemeObject* cThemeManager::MakeRoom(std::unique_ptr<cThemeObject> room, std::uint16_t roomId,
                                      std::uint8_t levelMode, cPlayer& player, const char* who)
{
    if (!room->Init(roomId, levelMode, true, Now()))
    {
        cServerLog::WriteLog("cThemeManager::%s ptheme->Init( %d,%d ) == false", who, roomId, levelMode);
        return nullptr;
    }
    if (!room->ThemeAddPlayer(player.GetObjectId()))
    {
        cServerLog::WriteLog("cThemeManager::%s ptheme->ThemeAddPlayer( %d,%d ) == false", who, roomId,
                             player.GetObjectId());
        return nullptr;
    }
    cThemeObject* placed = room.get();
    mRooms.emplace(roomId, std::move(room));
    return placed;
}

cThemeObject* cThemeManager::ThemeJoin(cPlayer* player, std::uint16_t roomId, std::uint8_t levelMode, float* x,
                                       float* y)
{
    const cStageScript* stages = STAGESCRIPT;
    if (x == nullptr || y == nullptr || stages == nullptr || !stages->CalcTargetMapPos(mThemeEntry, x, y))
        return nullptr;
    if (player == nullptr)
        return cServerLog::WriteLog("cThemeManager::ThemeJoin pPlayer == NULL"), nullptr;
    if (mServerType != _E_ST_ID_THEME_)
        return cServerLog::WriteLog("cThemeManager::ThemeJoin mType[%d,%d] != _E_ST_ID_THEME_", mServerType,
                                    player->GetObjectId()),
               nullptr;
    if (cThemeObject* room = GetThemeObject(roomId))
    {
        // A different level mode is only logged: the room keeps the mode it was made with, and the
        // newcomer joins it in that mode.
        if (room->GetMode() != levelMode)
            cServerLog::WriteLog("cThemeManager::ThemeJoin ptheme->GetMode() != levelMode %d,%d,%d,%d",
                                 player->GetObjectId(), roomId, room->GetMode(), levelMode);
        if (!room->ThemeAddPlayer(player->GetObjectId()))
            return cServerLog::WriteLog("cThemeManager::ThemeJoin ptheme->ThemeAddPlayer( %d,%d ) == false", roomId,
                                        player->GetObjectId()),
                   nullptr;
        return room;
    }
    // Reached by the first member to arrive. Room 0 is refused, as 0 stands for having no room,
    // the way ThemeAllOut sets it.
    if (!IsThemeChannel(mChannel) || roomId == 0)
        return nullptr;
    return MakeRoom(std::make_unique<cThemeObject>(mChannel, mNpcIds), roomId, levelMode, *player, "ThemeJoin");
}

cThemeObject* cThemeManager::TutorialJoin(cPlayer* player, std::uint8_t levelMode, float* x, float* y,
                                          bool returning)
{
    const cStageScript* stages = STAGESCRIPT;
    if (x == nullptr || y == nullptr)
        return nullptr;
    if (player == nullptr)
        return cServerLog::WriteLog("cThemeManager::TutorialJoin pPlayer == NULL"), nullptr;
    if (mServerType != _E_ST_ID_TUTORIAL_)
        return cServerLog::WriteLog("cThemeManager::TutorialJoin mType[%d,%d] != _E_ST_ID_TUTORIAL_", mServerType,
                                    player->GetObjectId()),
               nullptr;
    if (stages == nullptr || !stages->CalcTargetMapPos(mThemeEntry, x, y))
        return cServerLog::WriteLog("cThemeManager::TutorialJoin CalcTargetMapPos(%d,%d,%d)", player->GetObjectId(),
                                    levelMode, mThemeEntry),
               nullptr;
    cSkillManager* skills = SKILLMANAGER;
    // Takes the lowest-numbered room with a free place, so places left by others are filled before
    // a new room is made. A refusal by one room moves on to the next.
    for (auto& [roomId, room] : mRooms)
    {
        if (room->GetMemberCount() >= room->GetMaxCount())
            continue;
        if (room->ThemeAddPlayer(player->GetObjectId()))
        {
            if (!returning && skills != nullptr)
                skills->AddTutorialHaveSkill(player->GetObjectId());
            return room.get();
        }
        cServerLog::WriteLog("cThemeManager::TutorialJoin ptheme->ThemeAddPlayer( %d ) == false",
                             player->GetObjectId());
    }
    const std::uint32_t roomId = mTutorialRoomIds.Alloc();
    // Ids from 4096 up are refused, which also keeps the cast to 16 bits below lossless.
    if (roomId >= static_cast<std::uint32_t>(THEME_MAX_ROOMS) || mChannel != TUTORIAL_CHANNEL_NO)
        return nullptr;
    if (!returning && skills != nullptr)
        skills->AddTutorialHaveSkill(player->GetObjectId());
    return MakeRoom(std::make_unique<cTutorialObject>(mChannel, mNpcIds), static_cast<std::uint16_t>(roomId),
                    levelMode, *player, "TutorialJoin");
}

void cThemeManager::ThemeOutPlayer(std::uint32_t roomId, std::uint32_t playerId)
{
    cThemeObject* room = GetThemeObject(roomId);
    if (room == nullptr)
        return;
    room->ThemeOutPlayer(playerId);
    if (room->GetMemberCount() == 0 && !room->IsTutorial())
        mDeleteRooms.push_back(roomId);
}

// Refuses while an earlier request is still open, then asks for the records of the whole party or
// of the lone player. Members beyond THEME_LIST_SIZE are left out.
eThemeReadyResult cThemeManager::ThemeEntryRequest(cPlayer& player, std::uint32_t themeChannel)
{
    if (!player.IsGameIn() || player.States().IsRequestRejection() || IsWaiting(player.GetObjectId()))
        return eThemeReadyResult::Busy;
    sThemePartySelectRecord record{};
    record.channelNo = static_cast<std::int16_t>(themeChannel);
    if (const cParty* party = PartyOf(player))
        party->ForEachMember([&](std::uint32_t, std::uint32_t characterIdx) {
            if (record.count < THEME_LIST_SIZE)
                record.characters[record.count++] = characterIdx;
        });
    else
        record.characters[record.count++] = player.GetCharacterIdx();
    // Blocks a second request until SendThemeReadyResult or EndWaiting takes the mark away.
    mWaiting.insert(player.GetObjectId());
    // A local port bound to this player's connection. `posts` may point at it, so it must not be
    // kept beyond the call.
    cGamePort member = cGamePort::ForMember(WorldServices(), player.GetConnectionKey());
    cSQLPort* posts = mOutlets.GivenPosts() != nullptr ? mOutlets.GivenPosts() : &member;
    posts->Post<SQL_GAME_PROCESS_THEME_PARTY_SELECT>(record);
    return eThemeReadyResult::Done;
}

// The first check that fails names the refusal, and no refusal posts or marks anything. A player
// who passes them all causes exactly one of three posts: for his held record, for his party or for
// himself alone.
eThemeReadyResult cThemeManager::ThemeReadyAccept(cPlayer& player, std::uint32_t themeChannel,
                                                  std::uint8_t levelMode, std::uint8_t status)
{
    const cStageScript* stages = STAGESCRIPT;
    const MapDataRecord* map = stages != nullptr ? stages->GetMapData(themeChannel, levelMode) : nullptr;
    if (map == nullptr)
        return eThemeReadyResult::NoMap;
    if (!IsThemeChannel(themeChannel) || status == THEME_STATUS_CLOSED)
        return eThemeReadyResult::Closed;
    if (status == THEME_STATUS_DOWN)
        return eThemeReadyResult::Down;
    if (player.GetLevel() < ThemeMinLevel(*map) || player.GetLevel() > ThemeMaxLevel(*map))
        return eThemeReadyResult::Level;
    if (ThemeRequiredItem(*map) != 0 && !player.Inventory().HaveItem(ThemeRequiredItem(*map)))
        return eThemeReadyResult::NoItem;
    const cParty* party = PartyOf(player);
    if (party != nullptr)
    {
        // A map for more than a normal party's six also takes a union.
        const bool unionAllowed = ThemeMemberLimit(*map) > PARTY_SOLO_LIMIT;
        // A normal party passes on each map. A union passes for a limit of 12 but not for a limit
        // of 6, and every other kind is refused.
        if (party->GetType() != ePARTY_TYPE_NORMAL && !(unionAllowed && party->GetType() == ePARTY_TYPE_UNION))
            return eThemeReadyResult::PartyKind;
    }
    cGamePort member = cGamePort::ForMember(WorldServices(), player.GetConnectionKey());
    cSQLPort* posts = mOutlets.GivenPosts() != nullptr ? mOutlets.GivenPosts() : &member;
    // A record still valid comes before the party, so its holder goes back to his room without a
    // room choice for the group. validThru is in calendar seconds, hence std::time and not the
    // game clock.
    if (ValidRecord(player.GetObjectId(), static_cast<std::uint16_t>(themeChannel), levelMode, std::time(nullptr)))
    {
        sThemeUserRecord record{};
        record.channelNo = static_cast<std::int16_t>(themeChannel);
        record.mode = static_cast<std::int8_t>(levelMode);
        record.characterIdx = static_cast<std::int32_t>(player.GetCharacterIdx());
        record.value = static_cast<std::int32_t>(ThemeMemberLimit(*map));
        posts->Post<SQL_GAME_PROCESS_THEME_USER_UPDATE>(record);
    }
    else if (party != nullptr)
    {
        sThemePartyRoomRecord record{};
        record.channelNo = static_cast<std::int16_t>(themeChannel);
        record.mode = static_cast<std::int8_t>(levelMode);
        party->ForEachMember([&](std::uint32_t, std::uint32_t characterIdx) {
            if (record.count < THEME_LIST_SIZE)
                record.candidates[record.count++] = characterIdx;
        });
        posts->Post<SQL_GAME_PROCESS_THEME_PARTYROOM_SELECT>(record);
    }
    else
    {
        sThemeUserTestRecord record{};
        record.value = static_cast<std::int32_t>(player.GetCharacterIdx());
        record.channelNo = static_cast<std::int16_t>(themeChannel);
        record.mode = static_cast<std::int8_t>(levelMode);
        posts->Post<SQL_GAME_PROCESS_THEME_ROOM_CHECK>(record);
    }
    // From here ThemeEntryRequest answers Busy until SendThemeReadyResult ends the rejection.
    player.States().StartRequestRejection(eREJECTION_THEME);
    return eThemeReadyResult::Done;
}

void cThemeManager::HoldRecords(std::uint32_t playerId, std::vector<ThemeRecordHeld> records)
{
    mHeld[playerId] = std::move(records);
}

// The pointer leads into the player's vector in mHeld, so HoldRecords, ForgetRecords or a further
// erase makes it invalid.
const ThemeRecordHeld* cThemeManager::ValidRecord(std::uint32_t playerId, std::uint16_t channel, std::uint8_t mode,
                                                  std::int64_t now)
{
    const auto held = mHeld.find(playerId);
    if (held == mHeld.end())
        return nullptr;
    std::vector<ThemeRecordHeld>& records = held->second;
    const auto found = std::find_if(records.begin(), records.end(), [&](const ThemeRecordHeld& record) {
        return record.channel == channel && record.mode == mode;
    });
    if (found == records.end())
        return nullptr;
    // The end itself no longer counts: with validThru 1000 the record holds at 999 and is dropped
    // at 1000.
    if (found->validThru > now)
        return &*found;
    records.erase(found);
    return nullptr;
}

void cThemeManager::SendThemeReadyResult(cPlayer& player, eThemeReadyResult result)
{
    mWaiting.erase(player.GetObjectId());
    // Ends only the theme's own rejection; one set for another reason has to stay in force.
    if (player.States().GetRequestRejection() == eREJECTION_THEME)
        player.States().EndRequestRejection(eREJECTION_THEME);
    const MsgResult reply{{NM_THEME, NM_THEME_READY_RESULT}, static_cast<std::uint32_t>(result)};
    SendToPlayer(player, &reply, sizeof(reply));
}

cThemeObject* cThemeManager::RoomOfMap(std::uint16_t map) const
{
    if (mServerType != _E_ST_ID_THEME_ && mServerType != _E_ST_ID_TUTORIAL_)
        return nullptr;
    // On these servers a map number is a room number.
    return GetThemeObject(map);
}

// A question with a side effect: on a theme server each call for an existing room adds one to its
// monster count, so ask once per monster. Other servers, the tutorial included, have no limit
// here.
bool cThemeManager::AllowMonster(std::uint16_t map)
{
    if (mServerType != _E_ST_ID_THEME_)
        return true;
    cThemeObject* room = GetThemeObject(map);
    return room != nullptr && room->MonsterCntTestObject();
}

void cThemeManager::MonsterCombat(std::uint16_t map, const cModeAgent& agent, bool start)
{
    cThemeObject* room = RoomOfMap(map);
    if (room == nullptr)
        return;
    for (std::uint32_t doorId : agent.GetDoorList())
        start ? room->CreateObstruction(doorId) : room->DeleteObstruction(doorId);
}

// Opens the death doors and also the combat doors, which the fight may have left shut.
// DeleteObstruction skips a door that is not shut, so an id in both lists is announced once.
void cThemeManager::MonsterDied(std::uint16_t map, const cModeAgent& agent)
{
    cThemeObject* room = RoomOfMap(map);
    if (room == nullptr)
        return;
    for (std::uint32_t doorId : agent.GetDeathList())
        room->DeleteObstruction(doorId);
    for (std::uint32_t doorId : agent.GetDoorList())
        room->DeleteObstruction(doorId);
    for (std::uint32_t entryId : agent.GetPortalList())
        room->AddModePortal(entryId);
}

std::optional<std::uint8_t> cThemeManager::RoomZone(std::uint16_t map)
{
    const cThemeObject* room = RoomOfMap(map);
    // An empty result means no room, which keeps it apart from a level mode of 0.
    return room != nullptr ? std::optional<std::uint8_t>(room->GetMode()) : std::nullopt;
}

cRoomGatherings* cThemeManager::RoomGatherings(std::uint16_t map)
{
    cThemeObject* room = RoomOfMap(map);
    return room != nullptr ? &room->Gatherings() : nullptr;
}
