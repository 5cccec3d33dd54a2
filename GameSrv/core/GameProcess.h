#pragma once
// The world server's game: the TCP server the game clients connect to, the owner of every game manager, table
// and typed pool, and the object the other parts reach (NETWORK2) to send client messages, post database
// requests and write log lines. Its start creates the parts in a fixed order, its stop deletes them in reverse
// (the automatic-message table first, the stage table after the item manager).
#include <cstdint>
#include <memory>
#include <string>

#include "common/SingleInstance.h"
#include "common/net/IocpServer.h"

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
    std::uint32_t status; // 0, 1 or 2
};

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

private:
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

    ThemeChannelSlot mThemeChannels[6] = {{200, 0}, {201, 0}, {202, 0}, {203, 0}, {501, 0}, {701, 0}};
    std::string mFirewall;
    std::uint32_t mServerNo;
    std::uint32_t mChannelNo;
    std::uint32_t mServerType = _E_ST_ID_FIELD_;
    std::uint32_t mInstanceChannel = 0;
    std::uint32_t mCaptchaOffset = 0;
    std::uint32_t mCaptchaOffsetMax = 0;
};

#define NETWORK2 cGameProcess::GetInstance()
