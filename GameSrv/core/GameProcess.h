#pragma once
// The world server's game: built on the session host (the clients' connections and sends, reached through
// Sessions()), the owner of every game manager, table and typed pool, and the object the other parts reach
// (NETWORK2) to post database requests and write log lines. Its start creates the parts in a fixed order, its
// stop deletes them in reverse (the automatic-message table first, the stage table after the item manager).
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/core/startup/GameStartRequests.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/services/MsgRoot.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/core/database/ResultOrder.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/db/SQLRecordOf.h"
#include <sql.h>
#include <sqlext.h>

#include "GameSrv/protocol/UserProtocol.h"
#include "common/OperatorAllow.h"
#include "common/SingleInstance.h"
#include "common/GameThreadCheck.h"
#include "common/TaskInbox.h"
#include "common/log/LogRecords.h"
#include "common/net/ServerMessages.h"

struct sCharacterChannelRecord;
struct sCharacterDeleteRecord;
struct sCharacterForceRecord;
struct sCharacterInsertRecord;
struct sCharacterInvenSizeRecord;
struct sCharacterListRecord;
struct sCharacterLoginRecord;
struct sFriendInsertRecord;
struct sGameShopLoginRecord;
struct sItemPwdOptionRecord;
struct sItemPwdRecord;
struct sCharacterMoneyRecord;
struct sCharacterSelectRecord;
struct sCharacterUpdateRecord;
struct sGameToGameRecord;
struct sMemberCheckRecord;
class cFileSystem;
class cTimer;
class cWorkerPool;
class cMemoryPool;
class cRandomTable;
class cSummonPatternPool;
class cSkillTargetPool;
class cGridManager;
class cPlayerWorldPort;
class cObjectManager;
class cAIManager;
class cDrop;
class cSkillManager;
class cStageScript;
class cItemManager;
class cCooltimePool;
class cTakeDamagePool;
class cItemBillPool;
class cItemGetPool;
class cItemCountPool;
class cPvPObjectPool;
class cPvPPlayerListPool;
class cThemeUserPool;
class cPartyManager;
class cGamePartyHost;
class cQuestScript;
class cQuestManager;
class cDuelManager;
class cPVPManager;
class cThemeManager;
class cTitleScript;
class cItemMixScript;
class cGuildManager;
class cAutoMessageScript;
class cSQLRequestPool;
struct sChannelCheckRecord;
struct sCharacterSelectRecord;
struct sThemeCreateRecord;
struct sCharacterUpdateRecord;
class cBaseObject;
class cPlayer;

class cWorldLink;
class cBillingClient;
class cGameStartUp;
struct TB_INVENTORY;
struct ItemWireRecord;
struct SkillCoolTimeEntry;
struct RecipeCoolTimeEntry;

// The game thread's time: the 64-bit millisecond clock and the wait between frames (tests inject both). Without
// a sleep (the system clock) the game thread waits on its inbox in real time, running what arrives; an injected
// sleep runs instead, and the inbox is drained after it.
struct GameClock
{
    std::function<std::uint64_t()> now;
    std::function<void(std::uint32_t ms)> sleep;
};
GameClock SystemGameClock();

// Load limits of the per-connection pass: character selects, world entries and saves at a time.
inline constexpr std::uint32_t LOAD_PLACES = 16;

class cGameProcess : public cSessionHost, public cSingleInstance<cGameProcess>, public cWorldServices
{
public:
    using cSingleInstance<cGameProcess>::GetInstance;
    cGameProcess(std::uint32_t serverNo, std::uint32_t channelNo, const char* firewall);
    ~cGameProcess() override;

    bool Initialize(const char* address, std::uint16_t port, std::uint32_t threadsPerProcessor,
                    std::uint32_t ioBufferSize) override;
    void Shutdown(std::uint32_t waitMs) override;

    std::uint32_t GetServerType() const override { return mServerType; }
    std::uint32_t GetAccumTime() const override { return mAccumTime; }
    // The 64-bit game clock (ms), the time base of due times that must not wrap.
    std::uint64_t GetClock() const override { return Now(); }
    // The same sum of frame times without the 32-bit wrap: the due times of the world (spawns, decay, escape).
    std::uint64_t GetWorldClock() const override { return mWorldClock; }
    std::uint32_t GetServerNo() const override { return mServerNo; }
    std::uint32_t GetChannelNo() const override { return mChannelNo; }
    std::uint32_t GetInstanceChannel() const override { return mInstanceChannel; }
    const std::string& GetFirewall() const { return mFirewall; }
    const sockaddr_in& GetListenAddress() const { return mListenAddr; }
    // The member database's number of this channel, as the start-up's channel check answers it.
    void SetChannelNo(std::uint32_t channelNo) { mChannelNo = channelNo; }
    // Ends the game thread's start (or its frame loop) as a stop does.
    void RequestStop() { mStop = true; }
    // Server number << 16 | channel number: this server's origin id in the inter-server messages.
    std::uint32_t GetOriginId() const override { return (mServerNo & 0xFFFF) << 16 | (mChannelNo & 0xFFFF); }
    // The captcha offset advances by one; past its maximum it starts again at 1.
    std::uint32_t NextCaptchaOffset();
    void SetCaptchaOffset(std::uint32_t offset, std::uint32_t maximum);
    // When a dropped item goes away, stops being its owner's alone, and stops being its party's.
    std::uint32_t GetItemDeleteTime() const override { return DroppedItemTime(ITEM_DELETE_MS); }
    std::uint32_t GetItemOwnerTime() const override { return DroppedItemTime(ITEM_OWNER_MS); }
    std::uint32_t GetItemPartyTime() const override { return DroppedItemTime(ITEM_PARTY_MS); }

    // ======== The game thread's inbox (GameInbox.cpp): database results of both pools, inter-server messages and
    // billing results arrive here from their threads; the game thread runs them in arrival order, under the game
    // lock, at a fixed point of its frame and while it waits for the next frame. ========
    // False once the game thread has ended: the task is dropped.
    bool PostTask(std::function<void()> task);
    // Waits up to `ms` of real time, running the tasks that arrive meanwhile (the game thread's frame wait).
    void WaitForTasks(std::uint32_t ms);
    // A finished request of either pool (key: its connection record or 0), applied on the game thread in the
    // member's posting order.
    bool PostResult(std::uintptr_t key, PerIoContext* context);
    // Applies one database result on the calling thread (the game thread, the game lock held) and gives its
    // context back to its pool.
    void ApplyResult(PerSocketContext* connection, PerIoContext* context);
    // Each database result's wait from its delivery by the pool to its start on the game thread (ns).
    void SetResultWaitObserver(std::function<void(std::uint64_t ns)> observer);

    // The server link (link/WorldLink.h): the inter-server messages' handlers and senders and their state.
    cWorldLink& Link() { return *mLink; }
    cLinkSends& LinkSends() override;
    // The session host's sends.
    cSessionHost& Sessions() override { return *this; }
    const cWorldLink& Link() const { return *mLink; }
    // The billing link's results and the cafe session's start (BillingClient.h).
    cBillingClient& Billing() { return *mBilling; }
    // The start-up sequence, its results and stage bits, and the channel status (GameStartUp.h).
    cGameStartUp& StartUp() { return *mStartUp; }

    // Typed log records to the log collector (link/GameLogWriter.cpp).
    cGameLogWriter& LogWriter() override { return mLogWriter; }

    // The connection records; none before Initialize.
    cSocketContextPool* Connections() { return mSocketContextPool.get(); }
    // The start-up, end-phase and channel-status requests go out through this; set before Initialize.
    void SetStartRequests(std::unique_ptr<cGameStartRequests> requests) { mStartRequests = std::move(requests); }
    cGameStartRequests* StartRequests() { return mStartRequests.get(); }
    void SetGameClock(GameClock clock) { mClock = std::move(clock); }
    cHandlerTable& Handlers() { return mHandlers; }
    // What the configuration gives the game process; set before Initialize.
    struct Settings
    {
        cPeerNetworks operatorAllow = LoopbackOnly(); // who may send console requests ("OPERATOR_ALLOW:")
        std::uint32_t pvpClockRate = 1;               // how many times faster the PvP event runs ("PVP_CLOCK_RATE:")
        std::uint32_t monsterDeciders = 0; // the monsters' decision threads ("MONSTER_DECIDERS:"); 0: by processors
    };
    void Configure(Settings settings) { mSettings = std::move(settings); }
    const cPeerNetworks& GetOperatorAllow() const { return mSettings.operatorAllow; }

    // The game thread (GameThread.cpp).
    void BackendThread() override;
    void BackendThreadBegin();
    void BackendThreadProc();
    void BackendThreadEnd();
    void GameManager(std::uint64_t tick);
    void BackendThreadFps(std::uint64_t tick);
    // The I/O-context counts of the game database pool, the link's sender and its receiver, those that exist.
    void LogPartPools();

    // The per-connection pass and the staged save (SocketManager.cpp, StagedSave.cpp).
    void SocketManager(std::uint64_t tick);
    bool UpdateComplete(PerSocketContext* connection, bool logout, bool shutdown);
    bool RequestGameToGame(PerSocketContext* connection, std::uint32_t target);
    bool RequestGameToGame(std::uint32_t memberIdx, std::uint32_t target);
    bool RequestReturnChannel(std::uint32_t memberIdx) override;
    // The character's lease on this channel (0x2041), not tied to the connection; (0, 0) ends it.
    bool RequestCharacterTtl(std::uint32_t characterIdx, std::uint32_t ttl, std::uint32_t channelNo);
    // The character update (0x2033) for the member's connection; a forced one marks commonDb until its result.
    bool RequestCharacterUpdate(std::uint32_t memberIdx, const sCharacterUpdateRecord& record,
                                bool forced) override;
    std::uint32_t mSelectCount = 0;
    std::uint32_t mGameInCount = 0;
    std::uint32_t mSaveCount = 0;

    // The client-request dispatcher (ClientDispatcher.cpp): false closes the connection.
    bool BatchComplete(std::uint64_t now, PerSocketContext* connection, const char* frame);
    // The message in hand, for the failure lines.
    std::uint8_t mMsgCategory = 0;
    std::uint8_t mMsgProtocol = 0;
    std::uint32_t mMsgLength = 0;

    // Frame timing.
    std::uint32_t mFrameTime = 0;
    std::uint32_t mFrameCount = 0;
    std::uint64_t mNextFpsTick = 0;
    std::uint32_t mLastElapsed = 0;
    std::uint32_t mMaxElapsed = 0;
    std::uint32_t mMaxFrameTime = 0;
    std::uint64_t mNextDecayTick = 0;

    // ======== Database path: requests, builders, results (GameSQL.cpp, GameSQLBuilders.cpp, GameSQLDispatch.cpp,
    // GameSQLStartup.cpp). Codes 0x1000-0x1010 go to the member pool, 0x2000-0x20F3 to the game pool, 0x4000 is
    // the game process's own post; every one of these runs on the game thread. ========
    void SetSQLPools(cSQLRequestPool* memberPool, cSQLRequestPool* gamePool);
    // A context for the code (its iParam set) and its buffer; null, with a warning, for a code of no range.
    char* GetSQL(PerIoContext*& context, std::uint32_t code);
    // Posts a request of no connection (key 0); false (nothing posted) outside the pools' ranges.
    bool SendSQL(PerIoContext* context, std::uint32_t length);
    // Posts a request of a connection (its identity copied into the context, the member's posting order kept);
    // on success `flags` go into the session's commonDb.
    bool SendSQL(PerSocketContext* connection, PerIoContext* context, std::uint32_t length, std::uint32_t flags);
    // Gives back a context that was taken and not posted; `used` bytes are cleared by the release.
    void ReleaseSQL(PerIoContext* context, std::uint32_t used);
    using cWorldServices::Post;
    using cWorldServices::PostRequest;
    // The connection that serves a member index now; null when none does.
    PerSocketContext* MemberConnection(std::uint32_t memberIdx) override;
    PerSocketContext* FindConnection(std::uint32_t memberIdx) override;
    // The server-level cases (start-up, shutdown, item tables) and the connection frame of the others.
    void ServerResult(PerIoContext& context);
    void ConnectionResult(PerSocketContext* connection, PerIoContext& context);
    bool RequestInit();
    bool RequestChannelCheck(std::int16_t serverNo, std::int16_t channelNo, const char* address,
                             std::uint32_t addressNumber, std::uint16_t port);
    bool RequestCaptchaOffset();
    // Entries up to the first inventory index 0; the length is 8 per entry plus 4.
    bool RequestInventoryExcept(PerSocketContext* connection, std::uint32_t idx1, std::uint16_t count1,
                                std::uint32_t idx2, std::uint16_t count2, std::uint32_t idx3, std::uint16_t count3);
    bool RequestSkillInsert(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t skillIdx,
                            std::uint16_t points, std::uint8_t value10, std::uint32_t value12);
    bool RequestSkillUpdate(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t skillIdx,
                            std::uint8_t level, std::uint16_t points, std::uint8_t value12, std::uint32_t value16);
    // `heldLevel` is not stored: the step held before the grant + 1 (0: none), for the answer to restore.
    bool RequestSkillCheatInsert(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t skillIdx,
                                 std::uint8_t level, std::uint8_t heldLevel);
    bool RequestSkillCheatUpdate(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t skillIdx,
                                 std::uint8_t level, std::uint8_t heldLevel);
    // Names are copied to their terminator, cut to their slots.
    bool RequestGuildCreate(PerSocketContext* connection, std::uint32_t characterIdx, const char16_t* guildName,
                            const char16_t* masterName);
    bool RequestFortuneSelect(PerSocketContext* connection, std::uint32_t characterIdx);
    bool RequestCharacterLogin(PerSocketContext* connection, const char16_t* targetName, const char16_t* whisper,
                               std::uint16_t linkedSlot);
    bool RequestCharacterGmJobUpdate(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t job,
                                     std::uint8_t classGroup, std::uint32_t treeLength);
    bool RequestInventoryMerge(PerSocketContext* connection, std::uint32_t sourceIdx, std::uint32_t targetIdx,
                               std::uint16_t count);
    bool RequestCharacterDelete(PerSocketContext* connection, std::uint32_t memberIdx, std::uint32_t characterIdx,
                                std::uint8_t requested);
    // The running cool times of the character (none: nothing to save); on the tutorial server none are saved.
    bool RequestCharacterSkillCooltime(PerSocketContext* connection, std::uint32_t characterIdx,
                                       const SkillCoolTimeEntry* entries, std::uint32_t count);
    bool RequestRecipeCooltime(PerSocketContext* connection, std::uint32_t characterIdx,
                               const RecipeCoolTimeEntry* entries, std::uint32_t count);
    // `itemPwdOption` is the player's option word; null when the player is missing.
    bool SaveItemPwdOption(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t* itemPwdOption,
                           std::uint8_t clear);
    bool RequestInventoryDelete(PerSocketContext* connection, std::uint32_t key, std::uint32_t characterIdx,
                                const TB_INVENTORY& item);
    bool RequestInventorySwap(PerSocketContext* connection, std::uint32_t firstIdx, std::uint16_t firstSlot,
                              std::uint32_t secondIdx, std::uint16_t secondSlot);
    bool RequestInventoryMove(PerSocketContext* connection, std::uint32_t inventoryIdx, std::uint16_t slot,
                              std::uint8_t flag);
    bool RequestGuildDelete(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx);
    bool RequestGuilduserAdd(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx);
    bool RequestGuilduserOut(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx);
    bool RequestGuilduserCut(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx);
    bool RequestGuilduserGiveposition(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx,
                                      std::uint8_t position);
    bool RequestGuildmarkUpdate(PerSocketContext* connection, std::uint32_t guildIdx, const TIMESTAMP_STRUCT& date,
                                const std::uint8_t* mark);
    bool RequestGuildCreateBeginner(PerSocketContext* connection, std::uint32_t characterIdx, std::uint32_t job,
                                    std::uint8_t level, const char16_t* name);
    bool RequestBeginnerGuildDelete(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx);
    bool RequestBeginnerGuilduserAdd(PerSocketContext* connection, std::uint32_t guildIdx, std::uint32_t characterIdx,
                                     std::uint32_t job, std::uint8_t level, const char16_t* name);

    std::uint32_t GetCaptchaOffset() const override { return mCaptchaOffset; }
    std::uint32_t GetCaptchaOffsetMax() const { return mCaptchaOffsetMax; }
    cSQLRequestPool* mMemberPool = nullptr;
    cSQLRequestPool* mGamePool = nullptr;
    // A request of a code known only at run time (the start-up tables, the end phase) through the start requests'
    // path, for no connection.
    bool PostRequest(std::uint32_t code, const void* record, std::uint32_t length);
    bool PostRecord(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t size,
                    std::uint32_t length, std::uint32_t flags) override;
    bool PostPadded(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t size,
                    std::uint32_t length, std::uint32_t flags) override;
    // The character screen's results (MemberResults.cpp, CharacterResults.cpp, CharacterSelect.cpp), under the
    // game lock, their in-flight bits already taken.
    void MemberChecked(PerSocketContext* connection, clientInfo& session, const sMemberCheckRecord& record,
                       const PerIoContext& context);
    void GameToGameDone(PerSocketContext* connection, clientInfo& session, const sGameToGameRecord& record,
                        const PerIoContext& context);
    void CharacterListed(PerSocketContext* connection, clientInfo& session, const sCharacterListRecord& record,
                         const PerIoContext& context);
    void CharacterInserted(PerSocketContext* connection, clientInfo& session, const sCharacterInsertRecord& record,
                           const PerIoContext& context);
    void CharacterDeleted(PerSocketContext* connection, clientInfo& session, const sCharacterDeleteRecord& record,
                          const PerIoContext& context);
    // Clears the save's in-flight marks and logs the update with its reason.
    void CharacterUpdated(PerSocketContext* connection, clientInfo& session, const sCharacterUpdateRecord& record,
                          const PerIoContext& context);
    // A refused selection answers NM_USER 23 with 1 and closes.
    void CharacterSelected(PerSocketContext* connection, clientInfo& session, const sCharacterSelectRecord& record,
                           const PerIoContext& context);
    bool EnterCharacter(PerSocketContext* connection, clientInfo& session, const sCharacterSelectRecord& record,
                        const PerIoContext& context);
    // The loads of a selected character, each marked in gameInDb when posted.
    void PostCharacterLoads(PerSocketContext* connection, clientInfo& session, std::uint32_t characterIdx);
    // The stored row into the player: name, class, appearance, vitals; then its place.
    void PlaceCharacter(cPlayer& player, const sCharacterSelectRecord& record);
    // On a PvP server the arriving character joins a death match and starts at his team's start; false refused.
    bool JoinMatch(cPlayer& player);
    // The character's guild, loaded when this server does not hold it.
    void CheckCharacterGuild(const sCharacterSelectRecord& record);
    // The character's single-value writes and the channel query (CharacterValueResults.cpp).
    void MoneyChanged(const sCharacterMoneyRecord& record, const PerIoContext& context);
    void ForceTypeWritten(const sCharacterForceRecord& record, const PerIoContext& context);
    void InvenSizeChanged(PerSocketContext* connection, const sCharacterInvenSizeRecord& record,
                          const PerIoContext& context);
    void ChannelQueried(PerSocketContext* connection, const sCharacterChannelRecord& record,
                        const PerIoContext& context);
    // The per-connection pass's world entry: once the loads are in and the client asked for it.
    void GameIn(PerSocketContext* connection, clientInfo& session);
    // What the world learns once the character stands on the grid: abilities, friends, field-PvP influences, the
    // first entry's guild and friend news, the party match and theme information.
    void EnteredWorld(clientInfo& session, cPlayer& player);
    // ======== end of the database path ========

    // ======== Talk (ChatRequests.cpp, ChatWhisper.cpp, ChatFriends.cpp, NoticeRequests.cpp): talk,
    // whispers and friend news within the channel and to the server link, game-master notices. ========
    // NM_CHAT 9 to a whisperer here: the result, and for a delivered whisper the item, job, name and text.
    bool SendWhisperAnswer(std::uint32_t memberIdx, std::uint32_t result, const ItemWireRecord* item,
                           std::uint16_t targetJob, const char16_t* targetName, const char16_t* text);
    // Database results of talk: the whisper target's look-up (0x20EC), the friend list (0x2090), and the
    // friend changes (0x2091 to 0x2093).
    void WhisperTargetChecked(PerSocketContext* connection, const sCharacterLoginRecord& record,
                              const PerIoContext& context);
    void FriendListLoaded(const PerIoContext& context);
    // A friend added (its answer told to the client) or changed; both lists are read again.
    void FriendChanged(PerSocketContext* connection, const sFriendInsertRecord* inserted, std::int32_t friendIdx);
    // Posts the friend list's load for a character here (its pending mark takes the post's outcome).
    bool ReloadFriendList(cPlayer& player);

    // ======== Map changes and in-world player requests (PlayerMapChangePass.cpp, PlayerExtRequests.cpp,
    // ItemPasswordResults.cpp, GameShop.cpp) ========
    // The pending map change of a character in the world, once nothing of it is in flight: out of the grid, to
    // the target, the character record again; the client then asks to enter the world anew.
    void MapChangeStep(PerSocketContext* connection, clientInfo& session);
    // The item password's results (0x2045 to 0x2049) and the game shop's login (0x204D).
    // An item password's answer: the password's record, or the option's at the selection.
    void ItemPwdResult(PerSocketContext* connection, clientInfo& session, const sItemPwdRecord* password,
                       const sItemPwdOptionRecord* option, const PerIoContext& context);
    void GameShopLoggedIn(PerSocketContext* connection, clientInfo& session, const sGameShopLoginRecord& record,
                          const PerIoContext& context);
    // At selection: the stored password's salt into the player, and the option word saved without the session's
    // unlock (0x2049).
    void LoadItemPassword(PerSocketContext* connection, clientInfo& session, cPlayer& player,
                          const sCharacterSelectRecord& record);

private:
    std::uint64_t Now() const { return mClock.now(); }
    void RunGuarded(const char* step, const std::function<void()>& work);
    // A closing connection's save step; its record is released once the save is done.
    void CloseSave(PerSocketContext* connection);
    // During the start-up no pass runs: connections closed meanwhile (none of them got into the game) go at once.
    void ReleaseClosed();
    // The frames the pass took from the connection (mFrameScratch), each through the dispatcher.
    void DispatchFrames(PerSocketContext* connection, std::uint64_t tick);
    void PerformDeferred(PerSocketContext* connection, std::uint64_t tick);
    void PerformExits(PerSocketContext* connection, std::uint64_t tick);
    // The time-event quests offered to every character in the world.
    void SendTimeEventQuest();
    bool SaveWithoutCharacter(PerSocketContext* connection, bool logout);
    bool SaveCharacter(PerSocketContext* connection, bool shutdown);
    // The first save step still owed (a bit of `complete`), then the player's removal.
    void SaveStep(PerSocketContext* connection, cPlayer& player);
    // The save's party step: a logout leaves the party, a move to another channel keeps the member.
    void LeaveParty(const clientInfo& client);
    void LeaveTheme(PerSocketContext* connection);
    bool PostThemeUserDelete(PerSocketContext* connection, std::uint8_t mode);
    void RemovePlayer(PerSocketContext* connection, cPlayer& player);
    bool DispatchRequest(const CategoryRule& rule, const HandlerRow& row, const ClientRequest& request);
    // Runs the inbox's tasks under the game lock.
    void DrainInbox();
    // The wait between frames, by the clock (see GameClock).
    void WaitForFrame(std::uint32_t ms);
    bool EndPhasePass(std::uint64_t& stepStart);
    void CloseAndSaveAll(std::uint64_t start);
    void WaitForIo();
    bool AnswerWaitOver(std::uint64_t start);
    void LogStatistics();

    bool CreateParts();
    void DeleteParts();
    std::uint32_t DroppedItemTime(std::uint32_t after) const;

    std::unique_ptr<cFileSystem> mFileSystem;
    std::unique_ptr<cTimer> mTimer;
    std::uint32_t mAccumTime = 0;
    std::uint64_t mWorldClock = 0;
    std::unique_ptr<cMemoryPool> mMemoryPool;
    std::unique_ptr<cRandomTable> mRandomTable;
    std::unique_ptr<cSummonPatternPool> mSummonPatternPool;
    std::unique_ptr<cSkillTargetPool> mSkillTargetPool;
    std::unique_ptr<cPlayerWorldPort> mPlayerPort;
    std::unique_ptr<cGridManager> mGridManager;
    // The game thread's helpers within a frame (the monsters' decisions, the filing of the frame's output); kept
    // until the process ends.
    std::unique_ptr<cWorkerPool> mFrameWorkers;
    std::unique_ptr<cObjectManager> mObjectManager;
    std::unique_ptr<cAIManager> mAIManager;
    std::unique_ptr<cDrop> mDrop;
    std::unique_ptr<cSkillManager> mSkillManager;
    std::unique_ptr<cStageScript> mStageScript;
    std::unique_ptr<cItemManager> mItemManager;
    std::unique_ptr<cCooltimePool> mCooltimePool;
    std::unique_ptr<cTakeDamagePool> mTakeDamagePool;
    std::unique_ptr<cItemBillPool> mItemBillPool;
    std::unique_ptr<cItemGetPool> mItemGetPool;
    std::unique_ptr<cItemCountPool> mItemCountPool;
    std::unique_ptr<cPvPObjectPool> mPvPObjectPool;
    std::unique_ptr<cPvPPlayerListPool> mPvPPlayerListPool;
    std::unique_ptr<cThemeUserPool> mThemeUserPool;
    std::unique_ptr<cGamePartyHost> mPartyHost; // outlives the party manager, which reaches the server through it
    std::unique_ptr<cPartyManager> mpPartyManager;
    std::unique_ptr<cQuestScript> mQuestScript;
    std::unique_ptr<cQuestManager> mpQuestManager;
    std::unique_ptr<cDuelManager> mDuelManager;
    std::unique_ptr<cPVPManager> mPVPManager;
    std::unique_ptr<cThemeManager> mThemeManager;
    std::unique_ptr<cTitleScript> mTitleScript;
    std::unique_ptr<cItemMixScript> mItemMixScript;
    std::unique_ptr<cGuildManager> mpGuildManager;
    std::unique_ptr<cAutoMessageScript> mAutoMessageScript;

    std::string mFirewall;
    std::unique_ptr<cWorldLink> mLink;
    std::unique_ptr<cBillingClient> mBilling;
    std::unique_ptr<cGameStartUp> mStartUp;
    cGameLogWriter mLogWriter{*this};
    std::uint32_t mServerNo;
    std::uint32_t mChannelNo;
    std::uint32_t mServerType = _E_ST_ID_FIELD_;
    std::uint32_t mInstanceChannel = 0;
    std::uint32_t mCaptchaOffset = 0;
    std::uint32_t mCaptchaOffsetMax = 0;

    std::unique_ptr<cGameStartRequests> mStartRequests;
    GameClock mClock = SystemGameClock();
    cHandlerTable mHandlers;
    Settings mSettings;
    std::vector<char> mFrameScratch; // one connection's frames while the pass dispatches them
    cTaskInbox mInbox;
    cResultOrder mResultOrder; // game thread
    std::function<void(std::uint64_t ns)> mResultWaitObserver;
};

#define NETWORK2 cGameProcess::GetInstance()
