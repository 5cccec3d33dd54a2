#pragma once
// The world server's game: the TCP server the game clients connect to, the owner of every game manager, table
// and typed pool, and the object the other parts reach (NETWORK2) to send client messages, post database
// requests and write log lines. Its start creates the parts in a fixed order, its stop deletes them in reverse
// (the automatic-message table first, the stage table after the item manager).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/SingleInstance.h"
#include "common/log/LogRecords.h"
#include "common/net/IocpServer.h"
#include "common/net/ServerMessages.h"

class cFileSystem;
class cTimer;
class cMemoryPool;
class cRandomTable;
class cSummonPatternPool;
class cSkillTargetPool;
class cGridManager;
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
class cQuestScript;
class cQuestManager;
class cDuelManager;
class cPVPManager;
class cThemeManager;
class cTitleScript;
class cGuildManager;
class cAutoMessageScript;
class cGameSender;
struct TB_INVENTORY;

// Server kinds, chosen from the channel number.
enum eServerType : std::uint32_t
{
    _E_ST_ID_FIELD_ = 0,    // any other channel
    _E_ST_ID_PVP_ = 1,      // 101 to 102
    _E_ST_ID_THEME_ = 2,    // 200 to 203
    _E_ST_ID_TUTORIAL_ = 3, // 501
    _E_ST_ID_WAVE_ = 4,     // 701, refused
};

// One instanced channel's status as the theme-status messages report it.
struct ThemeChannelSlot
{
    std::uint32_t channelNo;
    std::uint32_t originId; // of the server that reported it
    std::uint32_t status;   // 0, 1 or 2
};

// One channel of the own server number as the status messages report it.
struct ChannelTableEntry
{
    std::uint8_t open; // 1 for the statuses 1 to 5
    std::uint8_t status;
};

// Bits of the start-up and run stages that the link reads and sets.
inline constexpr std::uint32_t START_STAGE_CHANNEL_CHECKED = 1u << 5; // the started flag
inline constexpr std::uint32_t RUN_STAGE_ANSWERED = 1u << 0;          // the login server answered

// Log kind 12 takes its entries from save records of this size.
inline constexpr std::size_t INFLUENCE_SAVE_RECORD_SIZE = 72;
inline constexpr std::uint32_t INVENTORY_RECORD_COUNT = 608;

inline constexpr std::uint32_t CHANNEL_TABLE_SIZE = 42;
inline constexpr std::uint32_t ITEM_DELETE_MS = 90000;
inline constexpr std::uint32_t ITEM_OWNER_MS = 30000;
inline constexpr std::uint32_t ITEM_PARTY_MS = 60000;

class cGameProcess : public cIocpServer, public cSingleInstance<cGameProcess>
{
public:
    cGameProcess(std::uint32_t serverNo, std::uint32_t channelNo, const char* firewall);
    ~cGameProcess() override;

    bool Initialize(const char* address, std::uint16_t port, std::uint32_t threadsPerProcessor,
                    std::uint32_t ioBufferSize) override;
    void Shutdown(std::uint32_t waitMs) override;

    // The operational log line: on the console too with "-EVENT"; false when it could not be sent.
    static bool WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

    std::uint32_t GetServerType() const { return mServerType; }
    std::uint32_t GetAccumTime() const { return mAccumTime; }
    std::uint32_t GetServerNo() const { return mServerNo; }
    std::uint32_t GetChannelNo() const { return mChannelNo; }
    std::uint32_t GetInstanceChannel() const { return mInstanceChannel; }
    const std::string& GetFirewall() const { return mFirewall; }
    // Server number << 16 | channel number: this server's origin id in the inter-server messages.
    std::uint32_t GetOriginId() const { return (mServerNo & 0xFFFF) << 16 | (mChannelNo & 0xFFFF); }
    // The captcha offset advances by one; past its maximum it starts again at 1.
    std::uint32_t NextCaptchaOffset();
    void SetCaptchaOffset(std::uint32_t offset, std::uint32_t maximum);
    // Records for channels 200 to 203, 501 and 701; none for any other channel.
    ThemeChannelSlot* GetThemeChannelSlot(std::uint32_t channelNo);
    // When a dropped item goes away, stops being its owner's alone, and stops being its party's.
    std::uint32_t GetItemDeleteTime() const { return DroppedItemTime(ITEM_DELETE_MS); }
    std::uint32_t GetItemOwnerTime() const { return DroppedItemTime(ITEM_OWNER_MS); }
    std::uint32_t GetItemPartyTime() const { return DroppedItemTime(ITEM_PARTY_MS); }

    // Inter-server messages (link/): the started flag gates them all; the handlers run on the UDP receiver's
    // backend thread and take the game lock for their work.
    bool IsStarted() const { return (mStartStage & START_STAGE_CHANNEL_CHECKED) != 0; }
    bool IsAnswered() const { return (mRunStage & RUN_STAGE_ANSWERED) != 0; }
    void SetStartStage(std::uint32_t bits) { mStartStage |= bits; }
    std::uint8_t GetChannelStatus() const { return mChannelStatus; }
    void SetChannelStatus(std::uint8_t status) { mChannelStatus = status; }
    // Channels 1 to 42; null for any other.
    const ChannelTableEntry* GetChannelEntry(std::uint32_t channelNo) const;

    void ServerStatusRequest();
    void ServerStatus(std::uint32_t id, std::uint8_t status);
    void NoticeText(std::uint32_t originId, const void* text);
    void NoticeValue(std::uint32_t originId, std::uint16_t value);
    void WorldChat(std::uint32_t originId, const char* body, std::uint32_t length);
    void Whisper(std::uint32_t originId, const char* body, std::uint32_t length);
    void PVPStatus(std::uint32_t originId, std::uint8_t status, std::uint16_t pvpChannel, std::uint32_t levelBracket);
    void PVPNotice(std::uint32_t originId, std::uint8_t minutes, std::uint8_t pvpChannel, std::uint32_t levelBracket);
    // `count` entries, no more than the payload holds.
    void PVPTeam(const sPvPTeamHead& head, const sPvPTeamEntry* entries, std::uint32_t count);
    void PVPListAdd(const sPvPListAddMsg& message);
    void FriendStatus(std::uint32_t originId, const char* body, std::uint32_t length);
    void GuildSync(std::uint32_t originId, const char* body, std::uint32_t length);
    void RegenSync(std::uint32_t originId, const char* body, std::uint32_t length);
    void ThemeStatus(std::uint32_t originId, std::uint8_t status, std::uint16_t themeChannel);
    void PostArrival(const sCharacterMsg& message);
    void PartySync(const char* payload, std::uint32_t length);
    void EnhanceNotice(const sItemNoticeMsg& message);
    void CharacterBlock(const sCharacterBlockMsg& message);
    void ItemGetNotice(const sItemNoticeMsg& message);
    void GMEventUpdate(const sGMEventUpdateMsg& message);
    void GMEventDelete(const sGMEventDeleteMsg& message);
    void GMKick(const sCharacterMsg& message);
    void KickSession(const sKickSessionMsg& message);
    void DropLimit(const sDropLimitMsg& message);

    // Senders of the game code: each with this server's origin id; false when the message could not be queued.
    bool SendServerStatus(std::uint8_t status);
    bool SendPVPStatus(std::uint8_t status, std::uint16_t pvpChannel, std::uint32_t levelBracket);
    bool SendPVPNotice(std::uint8_t minutes, std::uint8_t pvpChannel, std::uint32_t levelBracket);
    bool SendPVPTeam(const void* block, std::uint32_t length);
    bool SendThemeStatus(std::uint8_t status);
    bool SendPVPListAdd(std::uint32_t characterIdx, std::uint16_t pvpChannel);
    bool SendCharacterBlock(std::uint32_t characterIdx, std::uint32_t seconds);
    bool SendRegenSync(std::uint16_t gatheringKey, std::uint32_t value);
    bool SendPostArrival(std::uint32_t characterIdx);
    bool SendDropLimit(std::uint32_t dropLimitIdx, const LogTimestamp& from, const LogTimestamp& to);
    bool PostAddGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx, std::uint64_t start, std::uint64_t end);
    bool PostDelGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx);
    bool SendGMKick(std::uint32_t characterIdx);

    // Typed log records to the log collector (link/GameLogRecords.cpp), fields in record order; the server
    // number (kind 9 also the channel number) and the host name are added. False when nothing was sent.
    bool LogMemberEvent(std::uint8_t event, std::uint8_t value, std::uint32_t number, const char* address,
                        const char* format, ...) __attribute__((format(printf, 6, 7)));
    bool LogCharacterEvent(std::uint8_t event, std::uint32_t value1, std::uint32_t value2, std::uint8_t byte1,
                           std::uint32_t value3, std::uint8_t byte2, std::uint32_t value4, std::uint32_t value5,
                           const char* format, ...) __attribute__((format(printf, 10, 11)));
    bool LogMoneyEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint32_t moneyAfter, const char* format,
                       ...) __attribute__((format(printf, 5, 6)));
    // Nothing is logged (true) for reason 2 of an unmarked item whose definition is of class 3 subclass 0 or
    // class 4 subclass 4 or 5.
    bool LogInventoryEvent(std::uint8_t reason, std::uint32_t value, const TB_INVENTORY& item, const char* format,
                           ...) __attribute__((format(printf, 5, 6)));
    bool LogDepositEvent(std::uint32_t value1, std::uint32_t value2, std::uint32_t value3, const char* text);
    bool LogQuestEvent(std::uint8_t event, std::uint32_t value1, std::uint32_t value2, const char* text);
    bool LogGuildEvent(std::uint32_t value1, std::uint32_t value2, std::uint8_t byte1, const char* text);
    bool LogDropItemEvent(const LogDropItemEntry* entries, std::uint32_t count);
    bool LogSkillEvent(std::uint32_t characterIdx, std::uint8_t event, std::uint32_t skill, std::uint8_t value);
    bool LogItemBillEvent(std::uint32_t value1, std::uint32_t value2, std::uint32_t value3, std::uint32_t value4);
    // `records`: `count` paid-influence save records of INFLUENCE_SAVE_RECORD_SIZE bytes.
    bool LogInfCashEvent(std::uint32_t characterIdx, std::uint8_t value, const void* records, std::uint32_t count);
    bool LogReservedEvent(std::uint16_t event, std::uint32_t value1, std::uint32_t value2);
    bool LogPostEvent(const std::uint32_t (&values)[6]);
    bool LogLevelUpEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint8_t byte1, const char* address);
    bool LogMakeSkillEvent(std::uint32_t characterIdx, const std::uint32_t (&values)[4], const char* eventText);
    bool LogPvPDeathEvent(std::uint32_t value1, std::uint32_t value2, const char* text);
    bool LogPvPPointEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint32_t pointsAfter,
                          const char* format, ...) __attribute__((format(printf, 5, 6)));
    // `records`: the character's INVENTORY_RECORD_COUNT inventory records by slot.
    bool LogInventorySnapshot(std::uint32_t characterIdx, const TB_INVENTORY* records);

private:
    // The process object's sender; null while there is none.
    static cGameSender* LinkSender();

    bool CreateParts();
    void DeleteParts();
    std::uint32_t DroppedItemTime(std::uint32_t after) const;

    std::unique_ptr<cFileSystem> mFileSystem;
    std::unique_ptr<cTimer> mTimer;
    std::uint32_t mAccumTime = 0;
    std::unique_ptr<cMemoryPool> mMemoryPool;
    std::unique_ptr<cRandomTable> mRandomTable;
    std::unique_ptr<cSummonPatternPool> mSummonPatternPool;
    std::unique_ptr<cSkillTargetPool> mSkillTargetPool;
    std::unique_ptr<cGridManager> mGridManager;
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
    std::unique_ptr<cPartyManager> mpPartyManager;
    std::unique_ptr<cQuestScript> mQuestScript;
    std::unique_ptr<cQuestManager> mpQuestManager;
    std::unique_ptr<cDuelManager> mDuelManager;
    std::unique_ptr<cPVPManager> mPVPManager;
    std::unique_ptr<cThemeManager> mThemeManager;
    std::unique_ptr<cTitleScript> mTitleScript;
    std::unique_ptr<cGuildManager> mpGuildManager;
    std::unique_ptr<cAutoMessageScript> mAutoMessageScript;

    ThemeChannelSlot mThemeChannels[6] = {{200, 0, 0}, {201, 0, 0}, {202, 0, 0},
                                          {203, 0, 0}, {501, 0, 0}, {701, 0, 0}};
    ChannelTableEntry mChannelTable[CHANNEL_TABLE_SIZE] = {};
    // Read without the game lock by the UDP receiver's thread.
    std::atomic<std::uint8_t> mChannelStatus{0};
    std::atomic<std::uint32_t> mStartStage{0};
    std::atomic<std::uint32_t> mRunStage{0};
    std::string mFirewall;
    std::uint32_t mServerNo;
    std::uint32_t mChannelNo;
    std::uint32_t mServerType = _E_ST_ID_FIELD_;
    std::uint32_t mInstanceChannel = 0;
    std::uint32_t mCaptchaOffset = 0;
    std::uint32_t mCaptchaOffsetMax = 0;
};

#define NETWORK2 cGameProcess::GetInstance()
