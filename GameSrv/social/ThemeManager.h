#pragma once
// Theme and tutorial rooms with their opening hours. On a theme channel: whether the channel is open, asked of the
// database for the period of its opening-hours row and told to the other servers every minute; the rooms its
// players are placed in as they arrive. On the tutorial channel: rooms kept for the new characters, always open. On
// a field server: the entry handshake that sends a player, alone or with his party, to a theme channel.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GameSrv/data/ThemeTimeScript.h"
#include "GameSrv/protocol/ThemeProtocol.h"
#include "GameSrv/world/IdAllocator.h"
#include "GameSrv/world/ThemeRoomPort.h"
#include "GameSrv/services/ServerOutlets.h"
#include "common/SingleInstance.h"

class cLinkSends;
class cPlayer;
class cSQLPort;
class cThemeObject;

// The opening states of a theme channel.
enum eThemeOpening : std::int32_t
{
    THEME_OPENING_CLOSED = 0,  // asks for its period at the next check
    THEME_OPENING_ASKED = 1,   // waits for the database's answer
    THEME_OPENING_OPEN = 2,    // told open every minute
    THEME_OPENING_DELAYED = 3, // the period began less than 5 minutes ago
};

inline constexpr std::uint64_t THEME_ANNOUNCE_MS = 60'000;
// A channel closes to new entries this long before its period ends, and opens this long after it began.
inline constexpr std::uint64_t THEME_MARGIN_MS = 300'000;
inline constexpr std::uint64_t THEME_RETRY_MS = 10'000;
inline constexpr std::int16_t THEME_MAX_ROOMS = 4096;
inline constexpr std::uint32_t TUTORIAL_CHANNEL_NO = 501;

// A character's theme record as his server holds it: the room he has of a channel and level mode until its end.
struct ThemeRecordHeld
{
    std::uint16_t channel;
    std::uint8_t mode;
    std::uint16_t room;
    std::int64_t validThru; // calendar seconds
};

class cThemeManager : public cSingleInstance<cThemeManager>, public cThemeRoomPort
{
public:
    using cSingleInstance<cThemeManager>::GetInstance;
    cThemeManager();
    virtual ~cThemeManager();

    // Loads the opening-hours table; false (the reason in GetLoadError) stops the server's start.
    bool Init(std::uint32_t serverType, std::uint32_t channel);
    // Every room goes, and the servers learn the channel went down.
    void Release();
    const std::string& GetLoadError() const { return mTimes.GetLoadError(); }
    // A theme channel's opening hours: its row, or the default hours when it has none.
    ThemeTimeRecord GetThemeTime(std::uint32_t channel) const;
    // The end time of the items dropped on a theme server.
    std::uint32_t GetItemTime() const { return mItemTime; }

    // The messages to the other servers, the database posts (by default the running server's) and the game clock
    // (ms); tests give their own.
    void UseOutlets(cLinkSends* links, cSQLPort* posts, std::function<std::uint64_t()> clock);

    // One world step of the game frame: the rooms, the rooms left empty, the opening state.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
    // A new period began: every room closes and the new period is asked for.
    void CloseAllThemes();
    // The current period ends in this many milliseconds.
    void SetSchedule(std::uint64_t remainingMs);
    std::int32_t GetOpeningState() const { return mOpening; }

    // ---- rooms (theme and tutorial channels) ----
    cThemeObject* GetThemeObject(std::uint32_t roomId) const;
    std::size_t GetRoomCount() const { return mRooms.size(); }
    // The ids of the rooms, in order.
    std::vector<std::uint32_t> RoomNumbers() const;
    // A player arriving on a theme channel joins his room (made by the first of its members); null refuses him.
    // `x`, `y`: where he enters.
    cThemeObject* ThemeJoin(cPlayer* player, std::uint16_t roomId, std::uint8_t levelMode, float* x, float* y);
    // A new character arriving on the tutorial channel joins a room with a free place (a new one when none has);
    // it receives the tutorial's skills unless it comes back from a field channel.
    cThemeObject* TutorialJoin(cPlayer* player, std::uint8_t levelMode, float* x, float* y, bool returning);
    // The player leaves his room: an emptied theme room goes at the next step, a tutorial room is kept.
    void ThemeOutPlayer(std::uint32_t roomId, std::uint32_t playerId);

    // ---- the entry handshake (field servers) ----
    // Each gives Done once its request is on its way, else the refusal to answer with NM_THEME 3.
    // NM_NPC 31 at a theme NPC: the party's theme records are asked for (answered NM_THEME 1).
    eThemeReadyResult ThemeEntryRequest(cPlayer& player, std::uint32_t themeChannel);
    // NM_THEME 2: the player chose the level mode; `status` is what this server last heard of the channel.
    eThemeReadyResult ThemeReadyAccept(cPlayer& player, std::uint32_t themeChannel, std::uint8_t levelMode,
                                std::uint8_t status);
    // NM_THEME 3 with the result; the player is no longer waiting.
    void SendThemeReadyResult(cPlayer& player, eThemeReadyResult result);
    // The player's theme records, loaded with his character; a ready accept for a record still valid takes its room
    // again. Dropped when he leaves the server.
    void HoldRecords(std::uint32_t playerId, std::vector<ThemeRecordHeld> records);
    void ForgetRecords(std::uint32_t playerId) { mHeld.erase(playerId); }
    bool IsWaiting(std::uint32_t playerId) const { return mWaiting.count(playerId) != 0; }
    void EndWaiting(std::uint32_t playerId) { mWaiting.erase(playerId); }

    // cThemeRoomPort
    bool AllowMonster(std::uint16_t map) override;
    void MonsterCombat(std::uint16_t map, const cModeAgent& agent, bool start) override;
    void MonsterDied(std::uint16_t map, const cModeAgent& agent) override;
    std::optional<std::uint8_t> RoomZone(std::uint16_t map) override;
    cRoomGatherings* RoomGatherings(std::uint16_t map) override;
    void CancelEntry(cPlayer& player) override { SendThemeReadyResult(player, eThemeReadyResult::Busy); }

private:
    bool AskSchedule();
    void SendStatus(std::uint8_t status);
    std::uint64_t Now() const;
    void ClearRooms();
    // The player's record of the channel and level mode still valid at `now` (calendar seconds); one that has run
    // out is dropped.
    const ThemeRecordHeld* ValidRecord(std::uint32_t playerId, std::uint16_t channel, std::uint8_t mode,
                                       std::int64_t now);
    // The room of a monster's map, on the servers that run rooms.
    cThemeObject* RoomOfMap(std::uint16_t map) const;
    // The new room placed in the map, or null (logged with `who`).
    cThemeObject* MakeRoom(std::unique_ptr<cThemeObject> room, std::uint16_t roomId, std::uint8_t levelMode,
                           cPlayer& player, const char* who);

    cThemeTimeScript mTimes;
    std::uint32_t mItemTime = 0;
    std::uint32_t mServerType = 0;
    std::uint16_t mChannel = 0;
    std::uint32_t mThemeEntry = 0; // the MapChangePos entry where the rooms' players enter

    std::int32_t mOpening = THEME_OPENING_CLOSED;
    std::uint64_t mNextCheck = 0;
    std::uint64_t mNextAnnounce = 0;
    std::uint64_t mCloseTime = 0;
    std::uint64_t mDelayDeadline = 0;

    std::map<std::uint32_t, std::unique_ptr<cThemeObject>> mRooms;
    std::vector<std::uint32_t> mDeleteRooms;
    cIdAllocator mTutorialRoomIds;
    cIdAllocator mNpcIds;
    std::set<std::uint32_t> mWaiting;
    std::map<std::uint32_t, std::vector<ThemeRecordHeld>> mHeld;

    cServerOutlets mOutlets;
    std::function<std::uint64_t()> mClock;
};

#define THEMEMANAGER cThemeManager::GetInstance()
