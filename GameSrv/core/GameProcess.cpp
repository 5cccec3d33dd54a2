// The game process's life: construction, start of its parts in order, stop in reverse.
#include "GameSrv/core/GameProcess.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "GameSrv/core/billing/BillingClient.h"
#include "GameSrv/services/pools/CooltimePool.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/services/GameLog.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/services/pools/ItemBillPool.h"
#include "GameSrv/services/pools/ItemCountPool.h"
#include "GameSrv/services/pools/ItemGetPool.h"
#include "GameSrv/services/pools/MemoryPool.h"
#include "GameSrv/services/pools/PvPObjectPool.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/services/pools/SkillTargetPool.h"
#include "GameSrv/services/pools/SummonPatternPool.h"
#include "GameSrv/services/pools/TakeDamagePool.h"
#include "GameSrv/services/pools/ThemeUserPool.h"
#include "GameSrv/core/requests/GamePartyHost.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/data/AutoMessageScript.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/data/ItemMixScript.h"
#include "GameSrv/data/TitleScript.h"
#include "GameSrv/player/PlayerWorldPort.h"
#include "GameSrv/skill/Drop.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/social/DeathMatchObject.h"
#include "GameSrv/social/DuelManager.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/social/ThemeManager.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "common/FileSystem.h"
#include "common/Processors.h"
#include "common/Timer.h"
#include "common/WorkerPool.h"

namespace
{
// Sight code of the grid by server kind.
constexpr int GRID_SIGHT[] = {2, 3, 1, 3, 1};

// Creates a part into its slot and runs its start; false (the part kept for Shutdown) when the start fails.
template <class Part, class Start>
bool Make(std::unique_ptr<Part>& slot, Start start)
{
    // The part sits in its slot before its start runs, so a start that reaches other code can
    // already be found through the slot, and a failed one is left for DeleteParts.
    slot = std::make_unique<Part>();
    return start(*slot);
}

// A part's start; its reason goes to the log when it fails.
template <class Part>
bool Started(bool started, const Part& part, const char* name)
{
    // The flag passes through unchanged, so the call can stand in the && chain of CreateParts; the
    // error text is read only after a failure.
    if (!started)
        cGameProcess::WriteLog("cGameProcess::Initialize() - %s failed: %s", name, part.GetLoadError().c_str());
    return started;
}

// A data table's load.
template <class Table>
bool LoadTable(std::unique_ptr<Table>& slot, bool (Table::*load)(), const char* name)
{
    // The load runs through a member pointer, so each table names its own method (Load, Init,
    // LoadItemScripts); the table type must offer GetLoadError for the log line.
    return Make(slot, [&](Table& table) { return Started((table.*load)(), table, name); });
}

// For parts whose construction is all they need; the generic parameter lets one lambda serve every
// part type.
constexpr auto NOTHING_TO_START = [](auto&) { return true; };

// The kinds' names, by server kind, for the start's line.
constexpr const char* SERVER_KIND_NAMES[] = {"_E_ST_ID_FIELD_", "_E_ST_ID_PVP_", "_E_ST_ID_THEME_",
                                             "_E_ST_ID_TUTORIAL_"};
} // namespace

// Looks the session up through the single process instance, so it may be called only while a
// cGameProcess exists.
clientInfo& GetClientInfo(const PerSocketContext* connection)
{
    return NETWORK2->Sessions().Session(connection);
}

// The link, billing and start-up objects receive *this while it is still being built. Members
// initialise in declaration order, so mServerNo and mChannelNo are not yet set when those three
// constructors run: they must not read them. A null firewall becomes an empty string.
cGameProcess::cGameProcess(std::uint32_t serverNo, std::uint32_t channelNo, const char* firewall)
    : mFirewall(firewall != nullptr ? firewall : ""), mLink(std::make_unique<cWorldLink>(*this)),
      mBilling(std::make_unique<cBillingClient>(*this)), mStartUp(std::make_unique<cGameStartUp>(*this)),
      mServerNo(serverNo), mChannelNo(channelNo)
{
}

cGameProcess::~cGameProcess()
{
    // The base's threads call this object's operations: they end before its members go.
    cIocpServer::Shutdown(~0u);
    // After an earlier Shutdown the slots are already empty and this does nothing; it matters when
    // the object goes without one, for instance after a failed start.
    DeleteParts();
    // The session host is a base and outlives mFrameWorkers, a member. Clearing its raw pointer
    // here keeps it from pointing at a destroyed pool during the base's destruction.
    Sessions().SetFrameWorkers(nullptr);
}

// Prepares everything the base's threads may need (handlers, server kind, parts, scramble table)
// and only then initialises the base. A false return undoes nothing: the parts made so far stay
// until Shutdown or the destructor deletes them.
bool cGameProcess::Initialize(const char* address, std::uint16_t port, std::uint32_t threadsPerProcessor,
                              std::uint32_t ioBufferSize)
{
    std::string error;
    // A request row that cannot be added (a taken slot, a length unlike its record) stops the start.
    if (!AddCoreHandlers(mHandlers, error))
    {
        WriteLog("cGameProcess::Initialize() - handler table: %s", error.c_str());
        return false;
    }
    // Stays 0 on a field server and repeats the channel number on the other kinds: channel 5 gives
    // field and 0, channel 102 gives PvP and 102, channel 203 gives theme and 203.
    mInstanceChannel = 0;
    if (mChannelNo >= 101 && mChannelNo <= 102)
        mServerType = _E_ST_ID_PVP_;
    else if (mChannelNo >= 200 && mChannelNo <= 203)
        mServerType = _E_ST_ID_THEME_;
    else if (mChannelNo == 501)
        mServerType = _E_ST_ID_TUTORIAL_;
    else if (mChannelNo == 701)
    {
        // Channel 701 is recognised but refused, before any part has been created.
        WriteLog("cGameProcess::Initialize() = _E_ST_ID_WAVE_");
        return false;
    }
    else
        mServerType = _E_ST_ID_FIELD_;
    if (mServerType != _E_ST_ID_FIELD_)
        mInstanceChannel = mChannelNo;
    // The channel number decides the kind: the line says which one this server runs.
    WriteLog("cGameProcess::Initialize() = %s", SERVER_KIND_NAMES[mServerType]);

    if (!CreateParts())
        return false;
    // The result tests false when the table could not be loaded, with the reason in error; the
    // table is copied into mScramble before the base starts, so no connection meets an empty one.
    const auto scramble = LoadScrambleTable(SCRAMBLE_FILE, error);
    if (!scramble)
    {
        WriteLog("cGameProcess::Initialize() - \"%s\": %s", SCRAMBLE_FILE, error.c_str());
        return false;
    }
    mScramble = *scramble;
    // Needs the timer part, so it cannot move ahead of CreateParts.
    TIMER->Start();
    // The line is passed as an argument to "%s", never as the format, so a percent sign in it does
    // no harm.
    SetLog([](const std::string& line) { WriteLog("%s", line.c_str()); });
    if (!cIocpServer::Initialize(address, port, threadsPerProcessor, ioBufferSize))
        return false;
    mIoContextPool->SetOverflowDump([this](const PerIoContext& context) { Sessions().DumpOverflow(context); });
    return true;
}

// One && chain: the first part that fails ends it, and the slots after it stay null. The order of
// the chain is the order of creation, so a part may rely on those before it; a new part needs its
// place here and in DeleteParts.
bool cGameProcess::CreateParts()
{
    const std::uint32_t kind = mServerType;
    return Make(mFileSystem, NOTHING_TO_START) && Make(mTimer, NOTHING_TO_START) &&
           Make(mMemoryPool, NOTHING_TO_START) &&
           Make(mRandomTable, [](cRandomTable& table) {
               if (table.Load())
                   return true;
               // This table's failure is logged here instead of through Started, and names both
               // files without telling which one is at fault.
               WriteLog("cGameProcess::Initialize() - cRandomTable::Load failed: \"%s\" and \"%s\" are required",
                        RAND_MILLION_PATH, RAND_HUNDRED_PATH);
               return false;
           }) &&
           Make(mSummonPatternPool, NOTHING_TO_START) && Make(mSkillTargetPool, NOTHING_TO_START) &&
           LoadTable(mStageScript, &cStageScript::Load, "cStageScript::Load") &&
           LoadTable(mAutoMessageScript, &cAutoMessageScript::Load, "cAutoMessageScript::Load") &&
           Make(mPlayerPort, NOTHING_TO_START) &&
           Make(mGridManager, [&](cGridManager& grid) { return grid.Init(GRID_SIGHT[kind], kind); }) &&
           Make(mObjectManager,
                [&](cObjectManager& objects) {
                    // Two 32-bit draws, one shifted to the upper half, make a 64-bit seed that
                    // differs from start to start.
                    SetMonsterSeed((std::uint64_t{std::random_device{}()} << 32) | std::random_device{}());
                    // By default every processor the game thread may use but one, left to the I/O threads; at least
                    // one helper, which files the output while the I/O threads wait for the flush.
                    if (mFrameWorkers == nullptr)
                        mFrameWorkers = std::make_unique<cWorkerPool>(mSettings.monsterDeciders != 0
                                                                          ? mSettings.monsterDeciders
                                                                          : std::max(UsableProcessors(), 3u) - 1);
                    // Both receivers get a raw pointer; mFrameWorkers keeps the ownership, and an
                    // existing pool is reused. With monsterDeciders at 0, 8 usable processors give
                    // a pool size of 7, while 1, 2 or 3 give 2.
                    objects.SetDecisionWorkers(mFrameWorkers.get());
                    Sessions().SetFrameWorkers(mFrameWorkers.get());
                    return objects.Init(kind);
                }) &&
           Make(mSkillManager, [](cSkillManager& skills) { return skills.Init(); }) &&
           Make(mAIManager, [&](cAIManager& ai) { return ai.Init(kind); }) &&
           Make(mDrop, [](cDrop& drop) { return drop.Init(); }) &&
           LoadTable(mItemManager, &cItemManager::LoadItemScripts, "cItemManager::LoadItemScripts") &&
           LoadTable(mItemMixScript, &cItemMixScript::Load, "cItemMixScript::Load") &&
           Make(mCooltimePool, NOTHING_TO_START) && Make(mTakeDamagePool, NOTHING_TO_START) &&
           Make(mItemBillPool, NOTHING_TO_START) && Make(mItemGetPool, NOTHING_TO_START) &&
           Make(mItemCountPool, NOTHING_TO_START) && Make(mPvPObjectPool, NOTHING_TO_START) &&
           Make(mPvPPlayerListPool, NOTHING_TO_START) && Make(mThemeUserPool, NOTHING_TO_START) &&
           Make(mpPartyManager,
                [&](cPartyManager& parties) {
                    // The host must exist before Init, and the party manager holds only a raw
                    // pointer to it.
                    mPartyHost = std::make_unique<cGamePartyHost>(*this);
                    parties.SetHost(mPartyHost.get());
                    return parties.Init(kind);
                }) &&
           Make(mQuestScript, [](cQuestScript& quests) { return quests.Init(); }) &&
           LoadTable(mpQuestManager, &cQuestManager::Init, "cQuestManager::Init") &&
           [&] {
               // The distance to the next hour comes from the wall clock, but the due time is kept
               // on the game's own millisecond clock, hence the sum. The lambda is called on the
               // spot and returns true only to fit into the chain, after the quest manager exists.
               mpQuestManager->SetFirstTimeEvent(mAccumTime + MillisecondsToNextHour(std::time(nullptr)));
               return true;
           }() &&
           Make(mDuelManager, [](cDuelManager& duels) { return duels.Init(); }) &&
           Make(mPVPManager,
                [&](cPVPManager& pvp) {
                    // The factory and the clock rate are set before Init, so they are in place for
                    // whatever Init sets up.
                    pvp.UseMatchFactory(MakeDeathMatch);
                    pvp.UseClockRate(mSettings.pvpClockRate);
                    return Started(pvp.Init(kind, mInstanceChannel), pvp, "cPVPManager::Init");
                }) &&
           Make(mThemeManager,
                [&](cThemeManager& themes) {
                    return Started(themes.Init(kind, mInstanceChannel), themes, "cThemeManager::Init");
                }) &&
           LoadTable(mTitleScript, &cTitleScript::Load, "cTitleScript::Load") &&
           Make(mpGuildManager, [](cGuildManager& guilds) { return guilds.Init(); });
}

void cGameProcess::Shutdown(std::uint32_t waitMs)
{
    // Starts empty, so the log line still has a valid string if the conversion fails.
    char address[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &mListenAddr.sin_addr, address, sizeof(address));
    WriteLog("cGameProcess('%s:%d') - Have received a request from the manager to stop the game server is shutting "
             "down.",
             address, ntohs(mListenAddr.sin_port));
    // The base goes first because its threads call into this object and its parts; deleting the
    // parts earlier would pull them away from running work.
    cIocpServer::Shutdown(waitMs);
    // The timer is missing when the start failed before CreateParts made it.
    if (mTimer)
        mTimer->Stop();
    DeleteParts();
}

namespace
{
// Each part only if it exists; some release what they hold first.
template <class Part>
void Drop(std::unique_ptr<Part>& slot)
{
    slot.reset();
}
template <class Part>
void ReleaseAndDrop(std::unique_ptr<Part>& slot)
{
    // Release runs while the slot still holds the part, so code it calls can still reach the part
    // through the slot.
    if (slot)
        slot->Release();
    slot.reset();
}
} // namespace

// Can run again without effect, since each slot is null after its first pass. mFrameWorkers and
// mPartyHost are deliberately absent: they go with the object's other members.
void cGameProcess::DeleteParts()
{
    ReleaseAndDrop(mAutoMessageScript);
    ReleaseAndDrop(mpGuildManager);
    ReleaseAndDrop(mTitleScript);
    ReleaseAndDrop(mItemMixScript);
    ReleaseAndDrop(mThemeManager);
    ReleaseAndDrop(mPVPManager);
    ReleaseAndDrop(mDuelManager);
    Drop(mpQuestManager);
    Drop(mQuestScript);
    Drop(mpPartyManager);
    Drop(mThemeUserPool);
    Drop(mPvPPlayerListPool);
    Drop(mPvPObjectPool);
    Drop(mItemCountPool);
    Drop(mItemGetPool);
    Drop(mItemBillPool);
    Drop(mTakeDamagePool);
    Drop(mCooltimePool);
    Drop(mItemManager);
    // This table is emptied with Clear rather than Release, so it does not fit ReleaseAndDrop.
    if (mStageScript)
        mStageScript->Clear();
    Drop(mStageScript);
    ReleaseAndDrop(mDrop);
    ReleaseAndDrop(mAIManager);
    ReleaseAndDrop(mSkillManager);
    // The object manager was given the frame workers as a raw pointer; that pool is still alive
    // here.
    ReleaseAndDrop(mObjectManager);
    ReleaseAndDrop(mGridManager);
    Drop(mPlayerPort);
    Drop(mSkillTargetPool);
    Drop(mSummonPatternPool);
    Drop(mRandomTable);
    Drop(mMemoryPool);
    Drop(mTimer);
    Drop(mFileSystem);
}

// Defined here because the conversion to cLinkSends needs the full cWorldLink type, which the
// header only declares.
cLinkSends& cGameProcess::LinkSends()
{
    return *mLink;
}

std::uint32_t cGameProcess::NextCaptchaOffset()
{
    // With a maximum of 5, an offset of 4 gives 5 and the next call gives 1. While the maximum is
    // still 0, every call gives 1.
    if (++mCaptchaOffset > mCaptchaOffsetMax)
        mCaptchaOffset = 1;
    return mCaptchaOffset;
}

// The offset counts as already used: after (7, 100) the next call to NextCaptchaOffset returns 8.
// An offset at or above the maximum makes it return 1.
void cGameProcess::SetCaptchaOffset(std::uint32_t offset, std::uint32_t maximum)
{
    mCaptchaOffset = offset;
    mCaptchaOffsetMax = maximum;
}

std::uint32_t cGameProcess::DroppedItemTime(std::uint32_t after) const
{
    // On a theme server the manager's time replaces the sum and `after` is ignored, so the delete,
    // owner and party times all come from the same call. Without a manager the ordinary sum
    // applies.
    if (mServerType == _E_ST_ID_THEME_ && mThemeManager)
        return mThemeManager->GetItemTime();
    // A 32-bit sum that wraps: 4294967000 plus 1000 gives 704.
    return mAccumTime + after;
}
