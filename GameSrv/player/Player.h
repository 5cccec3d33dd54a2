#pragma once
// A connected character in the world (object type 2), from the object manager's player pool. Objects are
// recycled, never freed while the server runs: the constructor and Init set every field the character relies on.
// Its states (PlayerStates.cpp) and vitals (PlayerVitals.cpp) are built; the operations of features not built yet
// do nothing (PlayerPending.cpp).
#include <sqltypes.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/player/ItemAbilities.h"
#include "GameSrv/player/ItemPick.h"
#include "GameSrv/player/PlayerAttack.h"
#include "GameSrv/player/PlayerEntry.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/player/PlayerItemUse.h"
#include "GameSrv/player/PlayerConsign.h"
#include "GameSrv/player/PlayerItemPassword.h"
#include "GameSrv/player/PlayerLooks.h"
#include "GameSrv/player/PlayerMapChange.h"
#include "GameSrv/player/PlayerMonsterForm.h"
#include "GameSrv/player/PlayerMovement.h"
#include "GameSrv/player/PlayerPurse.h"
#include "GameSrv/player/PlayerSave.h"
#include "GameSrv/player/PlayerSight.h"
#include "GameSrv/player/PlayerResets.h"
#include "GameSrv/player/PlayerStall.h"
#include "GameSrv/player/PlayerTalk.h"
#include "GameSrv/player/PlayerTrial.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/protocol/TarotProtocol.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"
#include "GameSrv/world/influence/InfluenceList.h"
#include "common/Vector.h"

struct PerSocketContext;
class cInventoryMoves;
class cNpcShop;
class cItemExchange;
class cGuildStorage;
class cItemTimers;
class cSQLPort;
class cVisibleEquipment;
struct ItemRequester;
struct sCharacterSelectRecord;
struct LevelRecord;

inline constexpr std::uint32_t PLAYER_INVENTORY_SLOTS = 608;
inline constexpr std::uint32_t SURROUND_PLACES = 9;
inline constexpr std::uint8_t SURROUND_NONE = 9;

class cPlayer : public cBaseObject, public tPooledObject<cPlayer>
{
    // The components that change the character's records and tell those in sight.
    friend class cPlayerLooks;
    friend class cPlayerMovement;
    friend class cPlayerSave;
    friend class cPlayerSight;
    friend class cPlayerMapChange;
    friend class cPlayerResets;
    friend class cPlayerItemUse;
    friend class cPlayerAttack;
    friend class cItemPick;
    friend class cPlayerMonsterForm;

public:
    cPlayer();
    ~cPlayer() override;

    // ======== Identity and the loaded character (Player.cpp) ========
    // Resets the object for a new character: the member index addresses its replies and requests, the character
    // index is its id. Always true.
    virtual bool Init(std::uint32_t memberIdx, std::uint32_t characterIdx, std::uint32_t purse,
                      std::uint32_t warehouseMoney, const char* accountName);
    std::uint32_t GetCharacterIdx() const { return GetObjectId(); }
    std::uint32_t GetConnectionKey() const override { return mMemberIdx; }
    // The identity of the connection the character was selected on: the hot sends reach it without a look-up
    // by member index. A released connection's identity never resolves, so a stale one only drops the message.
    SOCKET GetConnectionHandle() const override { return mConnectionHandle; }
    void SetConnectionHandle(SOCKET handle) { mConnectionHandle = handle; }
    const std::string& GetAccountName() const { return mAccountName; }
    std::uint32_t GetMoney() const { return mMoney; }
    std::uint32_t GetWarehouseMoney() const { return mWarehouseMoney; }

    // The chosen character's stored row (PlayerLoad.cpp): name, looks, level, class and job, the map, HP and MP
    // (7 HP when the row has none) kept for the entry, experience and skill points, the bag sizes, the option
    // word and item-password state, the guild. The position is the world entry's to place.
    void LoadSelectRecord(const sCharacterSelectRecord& row);
    // The loaded character: the stored record, its extension, `mPlayerExrInfo` and the progress block, copied
    // as stored. The character index of the record is not taken: the object keeps its own.
    void SetCharacterRecord(const PlayerCharacterRecord& record);
    void SetRecordExtension(const PlayerRecordExtension& extension);
    void SetExrInfo(const PlayerExrInfo& exr);
    void SetProgress(const PlayerProgress& progress);
    void SetBaseStats(const std::uint8_t (&stats)[60]);
    const PlayerCharacterRecord& GetCharacterRecord() const { return mCharacter; }
    const PlayerRecordExtension& GetRecordExtension() const { return mExtension; }
    const PlayerExrInfo& GetExrInfo() const { return mExr; }
    const PlayerProgress& GetProgress() const { return mProgress; }
    void SetName(const char16_t* name);
    void SetLevel(std::uint8_t level) { mCharacter.level = level; }
    void SetJob(std::uint32_t job) { mCharacter.job = job; }
    void SetClass(std::uint8_t group, std::uint8_t variant);
    void SetAppearance(std::uint32_t hair1, std::uint32_t hair2, std::uint32_t face);
    void SetGuild(std::uint32_t guildIdx, std::uint8_t grade);
    // What viewers are shown of the guild: its name, kind, mark step and mark date (nine i32 fields and a flag).
    void SetGuildLooks(const char16_t* name, std::uint8_t kind, std::uint8_t markStep, const void* markDate,
                       std::uint8_t markValid);
    // Tells those in sight of the character (not himself) of his guild looks: all of them (NM_PLAYER 101), the
    // mark date (102), the mark step (103).
    void ShowGuildAround();
    void ShowGuildMarkDateAround();
    void ShowGuildMarkStepAround();
    void SetTitle(std::uint32_t title) { mExr.title = title; }
    void SetPvPRecord(std::uint32_t wins, std::uint32_t losses, std::uint32_t points);
    // The position the character is placed at (and saved with while no instanced room holds it).
    void SetLoginPosition(std::uint16_t map, float x, float y);
    // A PvP server lowered the level to its maximum at selection: the real level, saved at logout.
    void SetUncappedLevel(std::uint8_t level) { mUncappedLevel = level; }
    std::uint8_t GetUncappedLevel() const { return mUncappedLevel; }
    // The stored map was 0 and the character was placed on the fixed position: saved once after entry.
    void SetMap0Login(bool set) { mMap0Login = set; }
    bool IsMap0Login() const { return mMap0Login; }
    // The theme room and kind assigned to the connection.
    void SetThemeRoom(std::uint32_t roomIdx, std::uint8_t kind);
    void SetMapChangeTarget(const MapChangeTarget& target) { mMapChangeTarget = target; }
    // The instanced room: while set, saves keep the return position (or, in the tutorial, the shown map).
    void SetInstancedMode(bool in, std::uint16_t shownMap);
    void SetReturnPosition(std::uint16_t map, float x, float y);
    bool IsInstancedMode() const { return mInstancedMode; }
    // The stored experience's recovery deadline and the guild leave time, as loaded.
    void SetStoredExpDeadline(const TIMESTAMP_STRUCT& deadline) { mStoredExpDeadline = deadline; }
    void SetGuildLeaveTime(const TIMESTAMP_STRUCT& time) { mGuildLeaveTime = time; }
    const TIMESTAMP_STRUCT& GetGuildLeaveTime() const { return mGuildLeaveTime; }
    // Internet-cafe minutes and the milliseconds played in the current hour, carried by every save.
    void SetPlayCounters(std::uint32_t cafeMinutes, std::uint32_t playedMs);

    std::uint8_t GetLevel() override { return mCharacter.level; }
    std::int32_t GetClassIdx() override { return mCharacter.classVariant + 2 * mCharacter.classGroup; }
    std::uint16_t GetMoveSpeed() override;
    void SetMoveSpeed(float speed) { mMoveSpeed = speed; }
    void SetAttackSpeed(float factor) { mAttackSpeed = factor; }
    float GetDirection() override { return mDirection; }
    void SetDirection(float direction) { mDirection = direction; }
    // The 5-byte key copy and the kind byte (5) sent after it in skill messages.
    std::uint8_t GetKindByte() const { return mKindByte; }
    // The shown map while in an instanced room, else the current map; 501 is the tutorial map.
    std::uint16_t GetFriendMapIndex() const;
    bool IsTutorialMap() const { return GetFriendMapIndex() == 501; }
    std::uint32_t GetNpcIdx() const { return mNpcIdx; }
    // 0 also closes the NPC window and leaves the guild storage.
    void SetNpcIdx(std::uint32_t npc);
    void SetDuelIdx(std::uint32_t duel);
    std::uint32_t GetDuelIdx() const { return mDuelIdx; }
    void SetVehicleIdx(std::uint32_t vehicle) { mExr.vehicleIdx = vehicle; }
    void SetChgMonsterIdx(std::uint32_t monster) { mExr.chgMonsterIdx = monster; }
    std::uint32_t GetPvPDMIdx() const { return mPvPDMIdx; }
    void SetPvPDMIdx(std::uint32_t room) { mPvPDMIdx = room; }
    // The PvP ready-list mark: the bracket while registered, all bits set otherwise.
    std::uint32_t GetPvPRegistration() const { return mPvPRegistration; }
    void SetPvPRegistration(std::uint32_t mark) { mPvPRegistration = mark; }
    // False while the character bears influence 100003.
    bool HasNoPvPPenalty() const;
    // The gathering point joined (0 none).
    void SetGatheringIdx(std::uint32_t gathering) { mGatheringIdx = gathering; }
    std::uint32_t GetGatheringIdx() const { return mGatheringIdx; }
    // The portal the character opened last (0 none); opening another closes it (PlayerUserPortal.cpp).
    void SetUserPortal(std::uint32_t portal);
    std::uint32_t GetUserPortal() const { return mUserPortal; }

    // ======== States (PlayerStates.cpp) ========
    std::uint8_t GetState() const { return mExr.state; }
    std::uint8_t GetStopState() const { return mExr.stopState; }
    std::uint8_t GetStateStop() const { return mExr.stopState; }
    void SetStopState(std::uint8_t stopState)
    {
        mExr.stopState = stopState;
        mSummoned = eSummonedService::None;
    }
    // A summoning item's service opened: sub-state 17, with the service it summoned.
    void SetSummonedService(eSummonedService service)
    {
        mExr.stopState = eSTOP_SUMMON_PAPER;
        mSummoned = service;
    }
    eSummonedService GetSummonedService() const
    {
        return mExr.stopState == eSTOP_SUMMON_PAPER ? mSummoned : eSummonedService::None;
    }
    bool GetStateDie() override { return mExr.state == eOBJECT_STATE_DIE; }
    bool GetStatePushPull() override { return mExr.state == ePLAYER_STATE_PUSHPULL; }
    // Whether the state may change to `next`; `arg` 1 revives, 2 is the strike at the end of a rush.
    bool IsChangeState(std::uint8_t next, std::uint8_t arg) const;
    // Leaves the current state (tidying up what it held) and enters `next`; false, nothing changed, when refused.
    bool ChangeState(std::uint8_t next, std::uint8_t arg = 0);
    // The busy-until time of an attack or cast motion.
    void SetBusyUntil(std::uint32_t time) { mBusyUntil = time; }
    std::uint32_t GetBusyUntil() const { return mBusyUntil; }
    bool IsVehicleEnded() const { return mVehicleEnded; }
    std::uint32_t GetRequestRejection() const { return mRejection; }
    void StartRequestRejection(std::uint32_t kind);
    bool IsRequestRejection() const { return mRejection != eREJECTION_NONE; }
    void EndRequestRejection(std::uint32_t kind);
    // Rejection kind 1, STOP and sub-state 9.
    bool IsLockedState() const;
    bool IsGameFinish() const { return IsLockedState(); }
    // Closes an open stall, changes to STOP when allowed and takes sub-state 9 in any case.
    void EnterBusyState(bool shutdown = false);
    // Leaves a visited stall first, then the same.
    void LeaveStallAndEnterBusyState();
    // At shutdown: the locked busy state without any check.
    void ShutdownChangeState();
    void SetConditionState(const std::uint32_t (&conditions)[CONDITION_COUNT]) override;
    std::uint32_t GetConditionState(std::uint32_t index) override;
    bool IsConditionBlocked(std::uint32_t kind) override;
    bool IsStopped() override;
    // The time of death and the end of the death pause.
    std::uint32_t GetDeathTime() const { return mDeathTime; }
    std::uint32_t GetDeathPauseEnd() const { return mDeathPauseEnd; }
    void SetResurrectionInfluence(std::uint8_t set, std::uint32_t value);
    void SetResurrectionInfluenceValue(std::uint32_t value);
    std::uint32_t GetResurrectionInfluenceValue() const { return mResurrectionValue2; }
    void SetAttackTarget(const ObjectKey& key) { mAttackTarget = key; }
    const ObjectKey& GetAttackTarget() const { return mAttackTarget; }

    // ======== Posture requests (PlayerPosture.cpp) ========
    // The stance byte, told to the others in sight.
    void SetStance(std::uint8_t value);
    // Sit (true) or stand: the answer to the character, the notice to the others when done; true when done.
    bool SitOrStand(bool sit);
    // The lock into the busy state: 0 locked, 1 refused (a rejection set, a trial, or not IDLE nor ITEMPICK).
    std::uint32_t LockRequest();
    // A plain motion: the notice to everyone in sight and the busy time, or the refusal to the character.
    bool Motion();
    // The job's motion time from the status table (called when the job is loaded or changes).
    void SetJobStatusBase();

    // ======== Vitals and size (PlayerVitals.cpp) ========
    // Loading: the value is stored; a value above the maximum raises the maximum.
    void SetHP(std::uint32_t hp);
    void SetMP(std::uint32_t mp);
    void SetMaxHP(std::uint32_t maxHp) { mExr.maxHp = maxHp; }
    void SetMaxMP(std::uint32_t maxMp) { mExr.maxMp = maxMp; }
    void HPUse(std::uint32_t amount, std::uint8_t send) override;
    void MPUse(std::uint32_t amount, std::uint8_t send) override;
    // amount, send, source type, source id, (unused), draw threat (non-zero: the healed character's attackers
    // count the healer).
    void HPAdd(std::uint32_t amount, std::uint32_t send, std::uint32_t sourceType, std::uint32_t sourceId,
               std::uint32_t value, std::uint32_t threat) override;
    // source type, source id, amount, send.
    void MPDamage(std::uint32_t sourceType, std::uint32_t sourceId, std::uint32_t amount, std::uint32_t send) override;
    void MPAdd(std::uint32_t amount, std::uint32_t send) override;
    std::uint32_t GetHP() override { return mExr.hp; }
    std::uint32_t GetMP() override { return mExr.mp; }
    std::uint32_t GetMaxHP() override { return mExr.maxHp; }
    std::uint32_t GetMaxMP() override { return mExr.maxMp; }
    void SetBaseMaxHP(std::uint32_t value) override { mBaseMaxHp = value; }
    std::uint32_t GetBaseMaxHP() override { return mBaseMaxHp; }
    void SetBaseMaxMP(std::uint32_t value) override { mBaseMaxMp = value; }
    std::uint32_t GetBaseMaxMP() override { return mBaseMaxMp; }
    // Keep the loaded HP and MP across the entry; RestoreHPMP raises the vitals to them once in the world.
    void KeepHP() { mKeptHp = mExr.hp; }
    void KeepMP() { mKeptMp = mExr.mp; }
    void RestoreHPMP();
    // The regeneration amounts per step, from the derived stats.
    void SetRegeneration(float hp, float mp);
    // One regeneration step when it is due (run by the frame update).
    void RegenHPMP();
    std::uint32_t GetNextRegenTime() const { return mNextRegen; }
    void SendHP();
    void SendMP();
    void SendMaxHP();
    void SendMaxMP();
    void SendObjectSize();
    void SendMoveSpeed();
    void SendAttackSpeed();
    // The size percentage := percent + 100 and the radius from it (never below 1.0).
    void GetFixedObjectSize(std::int16_t percent);
    float GetObjectRadius() override { return mObjectRadius; }
    void SetBaseSize(float size) { mExr.baseSize = size; }
    // The nine places monsters attacking the character take (4 straight at it, 9 none).
    std::uint8_t GetSurroundSlot(std::uint8_t current);
    void ReleaseSurroundSlot(std::uint8_t place);

    // ======== Sight (PlayerSight.cpp): the grid's calls, answered by Sight() ========
    bool IsGMHide() const override;
    void SendAppearTo(const cBaseObject& viewer, bool enteringWorld) override;
    void SendDisappearTo(const cBaseObject& viewer) override;

    // ======== World (PlayerWorld.cpp) ========
    // The per-frame update.
    virtual void Update(std::uint32_t elapsed, std::uint32_t clock);
    bool IsGameIn() const { return mGameIn; }
    // Resets movement, timers and state flags at world entry and marks the player in the world.
    void InitGameIn();
    // Marks the player out of the world (he left the grid).
    void ClearGameIn() { mGameIn = false; }

    // ======== Features not built yet: these do nothing so far (PlayerPending.cpp) ========
    // Inventory requests in flight; the save waits for them.
    std::uint32_t GetInventoryRequests() const { return mInventoryRequests; }
    const TB_INVENTORY* GetInventory() const { return mInventory; }
    // Every change of the bag and the purse in memory goes through it.
    cItemLedger& Items() { return mItems; }
    bool ReleaseItemBill();
    bool HasDuelRequest() const;
    void CancelDuelRequest();
    bool IsInfluenceSaving() const;
    void EndStopState12(bool shutdown);
    void EndStopState34(bool shutdown);
    void EndStopState7(bool shutdown);
    void Resurrection(std::uint8_t kind);
    // The skill reset by the item in a bag slot: 0 started, else the refusal code (2: no usable item).
    std::uint32_t ItemSkillReset(std::uint16_t slot);
    void PVPMapResurrection();
    void PvPResurrection(std::uint8_t kind);
    void TutorialResurrection(PerSocketContext* connection);
    void WaveResurrection(std::uint8_t kind);
    void RestoreReturnPosition();
    void SaveQuestUpdate(PerSocketContext* connection);
    void FortuneUpdate(PerSocketContext* connection);
    void SendFriendLogin(std::uint8_t in);
    void SendFriendStateToServers(std::uint8_t in);
    void SetPcBangSkill(const char* pcCode, std::uint8_t cafe);
    void EndPcBangSkill(std::uint32_t result);
    void ResetPcBangSkill();
    void PcItemGive();
    void SendItemBill();
    void CalcUsedSkillPoint();
    void SendSkillPoint();
    // Skill points paid for a learned step (false, nothing taken, when fewer are left) and given back when its
    // save failed.
    bool SkillPointMinus(std::uint16_t points);
    void AddSkillPoint(std::uint16_t points);
    std::int32_t GetTutorialStep() const;
    void SetTutorialStep(std::int32_t step, std::uint8_t send);
    void SendTextRecord();
    void SendNewQuestList();
    // In a monster's form: the time left of the form's attacks 2 to 4 to the character (NM_SKILL 83).
    void SendMonsterAttackCoolTime();
    bool IsFieldPVPMap() const;
    void ClearFieldPvPLinks();
    void CancelItemExchange(std::uint8_t notifySelf);
    bool IsRequest() const;
    void CancelRequest();
    void ItemBillUpdate();
    void ReleaseMonsterThreat();
    // Ends the tarot steps 1 to 4.
    void EndTarot();
    // Stops a running enhancement or crafting, cancels a gathering, releases the influences released at death.
    void StopEnchant();
    void StopMix();
    void CancelGathering();
    void ReleaseDieInfluence();
    // The healed character's attacker monsters count the healer; MP damage's field-PvP marks; the influences of
    // the die-delete list of a kind end.
    void DrawHealThreat(const ObjectKey& healer, std::uint32_t amount);
    void FieldPvPDamage(const ObjectKey& source);
    void DeleteDieInfluences(std::uint32_t kind);
    // Opens the mailbox for a mail NPC.
    bool PostOpen(cSQLPort& posts);
    virtual void SendEventQuestList(std::uint8_t flag);
    virtual void UpdateGMEvent(std::uint32_t value1, std::uint32_t value2, std::uint32_t value3, std::uint32_t value4,
                               std::uint32_t value5, std::uint32_t value6);
    virtual void DelGMEvent(std::uint32_t value1, std::uint32_t value2);

    // ---- What the monsters keep on the player: the monsters holding a threat record of him and his monster load
    // (the surround weights of the monsters targeting him) ----
    std::uint32_t GetMonsterLoad() const { return mMonsterLoad; }
    void SetMonsterLoad(std::uint32_t load) { mMonsterLoad = load; }
    void AddThreatMonster(std::uint32_t monsterId) { mThreatMonsters.push_back(monsterId); }
    void RemoveThreatMonster(std::uint32_t monsterId) { std::erase(mThreatMonsters, monsterId); }
    const std::vector<std::uint32_t>& GetThreatMonsters() const { return mThreatMonsters; }
    // The derived flat and percent adds by calculation index (0 for an index of 51 or more).
    virtual float GetStatusPlus(std::uint32_t index) const { return mStatus.FlatAdd(index); }
    virtual float GetStatusPer(std::uint32_t index) const { return mStatus.PercentAdd(index); }
    // The party the player belongs to, 0 for none.
    virtual std::uint32_t GetPartyIdx() const { return mPartyIdx; }
    // Stores the party and tells those in sight of the character (NM_PLAYER 99).
    void SendPartyIndex(std::uint32_t partyIdx);
    // Whether the player hides (a monster finds him only when it sees hidden players). Not built yet: never.
    bool IsHidden() const { return false; }

private:
    // Sends to everyone in sight of the character, the character included.
    void SendAround(const void* payload, std::size_t length);
    void SendSelf(const void* payload, std::size_t length) const;
    void SendAroundExcept(const void* payload, std::size_t length);
    std::uint32_t mPartyIdx = 0;
    // Leaving the state in `ChangeState`, then entering `next`.
    void LeaveState(std::uint8_t next);
    void EnterState(std::uint8_t next);
    // Ends a ridden vehicle at a state change, with the log line naming the state.
    void EndVehicle(const char* stateName);
    void CloseNpcWindow();
    void CancelPendingRequests();
    void RaiseMaximaToKept();
    void ResetForCharacter();

    // The loaded character.
    PlayerCharacterRecord mCharacter{};
    PlayerRecordExtension mExtension{};
    PlayerExrInfo mExr{};
    PlayerProgress mProgress{};
    std::uint8_t mBaseStats[60] = {};
    float mMoveSpeed = 500.0f;
    float mAttackSpeed = 1.0f;
    float mRegenHp = 0.0f;
    float mRegenMp = 0.0f;
    std::uint8_t mUncappedLevel = 0;

    // Connection identity.
    std::string mAccountName;
    std::uint32_t mBaseMaxHp = 0;
    std::uint32_t mBaseMaxMp = 0;
    std::uint32_t mMemberIdx = 0;
    SOCKET mConnectionHandle = INVALID_SOCKET;
    std::uint32_t mMoney = 0;
    std::uint32_t mWarehouseMoney = 0;

    // The facing.
    float mDirection = 0.0f;
    std::uint32_t mNpcIdx = 0;
    std::uint32_t mNpcWindowEnd = 0;
    std::uint16_t mNpcWindowSlot = 0xFFFF;

    // Pending map change and instanced play.
    MapChangeTarget mMapChangeTarget{};
    bool mInstancedMode = false;
    std::uint16_t mReturnMap = 0;
    float mReturnX = 0.0f;
    float mReturnY = 0.0f;
    std::uint16_t mShownMap = 0;
    std::uint32_t mPvPDMIdx = 0;
    std::uint32_t mPvPRegistration = 0xFFFFFFFF;
    std::uint32_t mDuelIdx = 0;
    std::uint32_t mThemeRoomIdx = 0;
    std::uint8_t mThemeKind = 0;
    std::int32_t mTutorialStep = -1;

    // Size.
    float mObjectRadius = 20.0f;

    // State support.
    std::uint32_t mKeptHp = 0;
    std::uint32_t mKeptMp = 0;
    std::uint32_t mNextRegen = 0;
    std::uint32_t mBusyUntil = 0;
    std::uint32_t mJobMotionTime = 0;
    std::uint8_t mResurrectionSet = 0;
    std::uint32_t mResurrectionValue1 = 0;
    std::uint32_t mResurrectionValue2 = 0;
    std::uint32_t mConditions[CONDITION_COUNT] = {};
    std::uint8_t mSurround[SURROUND_PLACES] = {};
    std::uint32_t mRejection = eREJECTION_NONE;
    ObjectKey mAttackTarget{};
    bool mVehicleEnded = false;
    std::uint32_t mDeathTime = 0;
    std::uint32_t mDeathPauseEnd = 0;
    std::uint32_t mGatheringIdx = 0;
    std::uint32_t mUserPortal = 0;

    // Before this time the paid influences' periodic save is not due (the saves' answer at the last check).
    std::uint32_t mNextCashInfluenceCheck = 0;
    TIMESTAMP_STRUCT mStoredExpDeadline{};
    TIMESTAMP_STRUCT mGuildLeaveTime{};
    std::uint32_t mCafeMinutes = 0;
    std::uint32_t mPlayedMs = 0;
    bool mMap0Login = false;

    // Object links and sight.
    std::uint8_t mKindByte = 5;
    std::uint32_t mConstructionTime = 0;

    std::uint32_t mMonsterLoad = 0;
    std::vector<std::uint32_t> mThreatMonsters;
    std::uint32_t mInventoryRequests = 0;
    TB_INVENTORY mInventory[PLAYER_INVENTORY_SLOTS] = {};
    cItemLedger mItems{mInventory, mMoney};
    bool mGameIn = false;

    // ======== Talk (PlayerChat.cpp): what relayed talk names, the chat block and the friend list ========
public:
    cPlayerTalk& Talk() { return mTalk; }
    const cPlayerTalk& Talk() const { return mTalk; }
    // The inventory record of a slot, none for a slot of 608 or more; used: it holds an item.
    TB_INVENTORY* GetInventorySlot(std::uint32_t slot)
    {
        return slot < PLAYER_INVENTORY_SLOTS ? &mInventory[slot] : nullptr;
    }
    bool IsInventorySlotUsed(std::uint32_t slot) const
    {
        return slot < PLAYER_INVENTORY_SLOTS && mInventory[slot].idx >= 1 && mInventory[slot].count >= 1;
    }
    // The 43-byte form of the item that talk links: the bag record in `slot` when it holds an item, else an empty
    // record carrying `itemIdx` when it is above 0, else zeros. A slot outside the bag holds no item.
    ItemWireRecord LinkedItem(std::uint16_t slot, std::uint32_t itemIdx) const;
    // The talk item of world talk: a bag record of that index, unsealed, of the talk item kind.
    bool UseChatItem(std::uint32_t inventoryIdx) const;
    // Refreshes the friend entries from the local players; true when one changed.
    bool SendFriendList();
    // NM_CHAT 26 with the list.
    void SendFriendListPacket();
    // A friend's news from another channel or from a local friend: NM_CHAT 33 or 34 when he is in the list.
    void RecvFriendState(std::uint32_t characterIdx, std::uint8_t level, std::uint32_t job, std::uint16_t map,
                         std::uint8_t online, std::uint32_t channelNo);
    void RecvFriendOutlook(std::uint32_t characterIdx, std::uint8_t value);
    // The outlook value to the local friends (NM_CHAT 34) and to the other channels (type 11, kind 50).
    void SendFriendOutlook(std::uint8_t value);
    void SendFriendValueToServers(std::uint8_t value);
    // The event prize mail of a game master: 0 when written, else the refusal code (1: to himself). Mail storage
    // is not built yet: nothing is written so far.
    std::uint32_t EventPrizePostWrite(PerSocketContext* connection, const MsgEventPrizePostReq& mail);

private:
    cPlayerTalk mTalk;

    // ======== The components ========
public:
    // The anti-macro trial (PlayerTrial.cpp).
    cPlayerTrial& Trial() { return mTrial; }
    const cPlayerTrial& Trial() const { return mTrial; }

    // The item password (PlayerItemPassword.cpp).
    cPlayerItemPassword& ItemPassword() { return mItemPassword; }
    const cPlayerItemPassword& ItemPassword() const { return mItemPassword; }

    // What the character shows of itself (PlayerLooks.cpp, PlayerAppearance.cpp).
    cPlayerLooks& Looks() { return mLooks; }
    const cPlayerLooks& Looks() const { return mLooks; }

    // The character update and its timing (PlayerSave.cpp).
    cPlayerSave& Save() { return mSave; }
    const cPlayerSave& Save() const { return mSave; }

    // What viewers are told of the character (PlayerSight.cpp).
    cPlayerSight& Sight() { return mSight; }
    const cPlayerSight& Sight() const { return mSight; }

    // Movement (PlayerMove.cpp, PlayerMoveSteps.cpp).
    cPlayerMovement& Movement() { return mMovement; }
    const cPlayerMovement& Movement() const { return mMovement; }

    // The items, their count table and the change flags (PlayerInventory.cpp).
    cPlayerInventory& Inventory() { return mInventoryItems; }
    const cPlayerInventory& Inventory() const { return mInventoryItems; }
    std::uint8_t GetActiveWeapon() const { return mInventoryItems.ActiveWeapon(); }
    // The bag's own requests and their answers (InventoryMoves.cpp).
    cInventoryMoves& ItemMoves() { return *mItemMoves; }
    // The item cool times and the bills of timed items (ItemTimers.cpp).
    cItemTimers& ItemTimers() { return *mItemTimers; }
    // What the item checks read of the character on a server of this type (PlayerEquipment.cpp).
    ItemRequester GetItemRequester(std::uint32_t serverType) const;
    // After an equipment change: what the equipment shows now, to the character and the others in sight, and the
    // abilities recomputed.
    void ShowEquipmentChange();
    // What the loaded equipment shows, taken without announcing it.
    void TakeVisibleEquipment();
    const cVisibleEquipment& GetVisibleEquipment() const { return *mVisible; }
    // The item requests in flight (one bit each, InventoryMoves.h and ItemTimers.h).
    std::uint32_t& InventoryRequests() { return mInventoryRequests; }
    // The character's own cursor into the million random table, which its item changes draw from: a fresh start
    // for each character, so that no other draw of the world moves it.
    std::uint32_t& ItemChangeCursor() { return mItemChangeCursor; }

private:
    cPlayerTrial mTrial{*this};
    cPlayerItemPassword mItemPassword{mProgress};
    cPlayerLooks mLooks{*this};
    cPlayerMovement mMovement{*this};
    cPlayerSave mSave{*this};
    cPlayerSight mSight{*this};
    cPlayerInventory mInventoryItems{mInventory, mProgress};
    std::unique_ptr<cInventoryMoves> mItemMoves;
    std::unique_ptr<cItemTimers> mItemTimers;
    std::unique_ptr<cVisibleEquipment> mVisible;
    std::uint32_t mItemChangeCursor = 0;

    // ======== The stop sub-states' frame step (PlayerUpdate.cpp) ========
public:
    // A game master's timed stop (sub-state 14) ends at this time.
    void SetGMStopEnd(std::uint32_t end) { mGMStopEnd = end; }

private:
    void StepStop(std::uint32_t now);
    // Back to IDLE; a refusal is logged.
    void ChangeToIdle();
    std::uint32_t mGMStopEnd = 0;

    // ======== Frame update (PlayerUpdate.cpp) and its duties of features not built yet ========
public:
    // The periodic duties' counters, for the tests.
    std::uint32_t GetPlayedMs() const { return mPlayedMs; }
    void MarkWeightStale() { mWeightStale = true; }
    // The internet-cafe member kind of the connection (kind 2 earns the hourly event mail), and the end of that
    // mail's request.
    void SetCafeKind(std::uint32_t kind) { mCafeKind = kind; }
    void CafeMailDone() { mCafeMailPending = false; }
    std::uint32_t GetCafeMinutes() const { return mCafeMinutes; }

private:
    void ArmUpdateDuties(std::uint32_t now);
    void UpdateChecks(std::uint32_t elapsed, std::uint32_t now);
    void UpdateCafeHour(std::uint32_t elapsed);
    // Duties of subsystems not built yet (PlayerUpdatePending.cpp): they do nothing so far.
    void EndTarotCheck();
    void DisjoinCheck(std::uint32_t now);
    void ItemEnhancedEnd();
    void ItemMixProcess();
    void CheckExchangeDistance();
    void ProcessInfluenceLists(std::uint32_t now);
    bool PostItemAgentCheck();
    bool PostMailCheck();
    bool PostItemTimeEvent();
    void ProcessItemBills();
    void FlushItemGet();
    void UpdateCarriedWeight();
    void UpdateDutyItem();
    void SaveCashInfluences(std::uint32_t now);
    void CheckSummonedMonsters(std::uint32_t now);
    bool PostCafeEventMail();

    std::uint32_t mNextAgentCheck = 0;
    bool mAgentCheckOn = true;
    std::uint32_t mNextMailCheck = 0;
    std::uint32_t mCafeMs = 0;
    std::uint32_t mCafeKind = 0;
    bool mCafeMailPending = false;
    bool mWeightStale = false;
    eSummonedService mSummoned = eSummonedService::None;

    // ======== The consignment agent (PlayerConsign.cpp; the character's side, PlayerConsignWorld.cpp) ========
public:
    cPlayerConsign& Consign() { return mConsign; }
    // The owner's list from its page (NM_NPC 33, 35): false when it did not go.
    bool ItemAgentOpen(cSQLPort& posts, std::uint32_t page);
    // The expiry check's next run, as the agent's answers set it.
    void SetItemAgentCheck(const ConsignCheck& check);
    bool IsItemAgentCheckOn() const { return mAgentCheckOn; }
    std::uint32_t GetNextItemAgentCheck() const { return mNextAgentCheck; }

private:
    cPlayerConsign mConsign;

    // ======== Item use (PlayerItemUse.cpp, PlayerItemSummon.cpp) ========
public:
    cPlayerItemUse& ItemUse() { return mItemUse; }

private:
    cPlayerItemUse mItemUse{*this};

    // ======== Attack permission and field PvP (PlayerAttack.cpp) ========
public:
    cPlayerAttack& Attack() { return mAttack; }

private:
    cPlayerAttack mAttack{*this};
    // ======== Map changes (PlayerMapChange.cpp, PlayerItemMapChange.cpp, PlayerUserPortal.cpp) ========
public:
    cPlayerMapChange& MapChange() { return mMapChanges; }
    const cPlayerMapChange& MapChange() const { return mMapChanges; }

    // A request whose database post failed puts back the state it had changed.
    void RestoreState(std::uint8_t state, std::uint8_t stopState)
    {
        mExr.state = state;
        mExr.stopState = stopState;
    }

private:
    cPlayerMapChange mMapChanges{*this};
    // ======== Resets by item and by game masters (PlayerResets.cpp) ========
public:
    cPlayerResets& Resets() { return mResets; }
    const cPlayerResets& Resets() const { return mResets; }
    // A character log record with the character's level, experience and skill points and the formatted text.
    void WriteCharacterLog(std::uint8_t reason, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    cPlayerResets mResets{*this};

    // ======== The world entry (PlayerEntry.cpp) ========
public:
    cPlayerEntry& Entry() { return mEntry; }
    const cPlayerEntry& Entry() const { return mEntry; }
    std::uint32_t GetGuildIdx() const { return mExr.guildIdx; }
    // The abilities from the equipment (the status recalculation is marked).
    void CalcAbility();

private:
    cPlayerEntry mEntry;

    // ======== Money (PlayerMoney.cpp) ========
public:
    // The purse and the warehouse money, their limits and their records.
    cPlayerPurse& Purse() { return mPurse; }
    const cPlayerPurse& Purse() const { return mPurse; }
    // The purse changed by the amount with the world's posts: the amount applied.
    std::int64_t AddMoney(const ObjectKey& who, std::int64_t amount, bool log);
    // The counterpart the money records name: an NPC or monster's class index looked up in the world.
    static MoneyCounterpart Counterpart(const ObjectKey& who);
    // The world's posts of the money records and notices of this character.
    cMoneyNotices& MoneyNotices() { return *mMoneyNotices; }

private:
    cPlayerPurse mPurse{mMoney, mWarehouseMoney, mItems, mInventoryRequests};
    static std::unique_ptr<cMoneyNotices> WorldMoneyNotices(cPlayer& player);
    std::unique_ptr<cMoneyNotices> mMoneyNotices = WorldMoneyNotices(*this);

    // ======== The NPC shop (NpcShop.cpp) ========
public:
    cNpcShop& Shop() { return *mShop; }
    std::uint32_t GetTarotPoints() const { return mTarotPoints; }

private:
    // Loaded with the character; changed only with a shop transaction's answer.
    std::uint32_t mTarotPoints = 0;
    std::unique_ptr<cNpcShop> mShop;

    // ======== The guild storage at its NPC (GuildStorage.cpp) ========
public:
    // The member's use of his guild's storage: its copy in the records 458 to 607, its requests in flight.
    cGuildStorage& GuildStorage() { return *mGuildStorage; }

private:
    std::unique_ptr<cGuildStorage> mGuildStorage;

    // ======== The stall (PlayerStall.cpp; its requests and what the world sees of it, PlayerStallWorld.cpp) ========
public:
    cPlayerStall& Stall() { return *mStall; }
    // The requests: Done when answered, else the refusal to answer.
    eStallResult StallOpen(const char16_t* title);
    eStallResult StallClose();
    eStallResult StallTitle(const char16_t* title);
    eStallResult StallItemAdd(std::uint16_t slot, std::uint32_t price);
    eStallResult StallItemDel(std::uint16_t slot);
    eStallResult StallItemHold(std::uint16_t slot);
    eStallResult StallVisit(std::uint8_t objectType, std::uint32_t ownerId);
    eStallResult StallLeave();
    // A visitor's purchase; answered from the request's answer.
    eStallResult StallSell(std::uint16_t slot, std::uint16_t count, cSQLPort& posts);
    // An owner's change told to every visitor still in the world; the others are dropped from the list.
    void SendStallVisitors(const StallChange& change);
    // The owner's stall closed: its visitors sent away (NM_ITEM 67 with 2), its entries freed, the others around
    // told (NM_ITEM 50). A visitor leaves the stall it visits.
    void CloseStall();
    void LeaveStall();

private:
    // The busy time, the state and the sub-state allow opening or visiting a stall.
    bool CanStartStall() const;
    std::unique_ptr<cPlayerStall> mStall =
        std::make_unique<cPlayerStall>(mInventoryItems, mItems, mInventoryRequests, mPurse);
    // ======== The item exchange (PlayerExchange.cpp) ========
public:
    cItemExchange& Exchange() { return *mExchange; }
    // The exchange's partner in the world, or none.
    cPlayer* ExchangePartner() const;
    // An exchange asked of this character is withdrawn: the asker is told (NM_ITEM 30 with 4).
    void CancelExchangeAsk();
    // Both on one map and within the exchange's contact distance of each other.
    bool WithinExchangeReach(cPlayer& other);

private:
    std::unique_ptr<cItemExchange> mExchange;
    // The exchange's state, kept here for it: the frame's distance check reads it without reaching the exchange.
    std::uint32_t mExchangeState = 0;

    // ======== Status and abilities (PlayerStatusApply.cpp, PlayerAbilities.cpp, PlayerCombat.cpp) ========
public:
    const cPlayerStatus& Status() const { return mStatus; }
    const cItemAbilities& Abilities() const { return mAbilities; }
    // The full calculation (base stats from job and level) and the recalculation keeping the base stats; in the
    // world the changed maxima and speeds are told to those in sight.
    void CalcPlayerStatusAll();
    void RecalcPlayerStatus();
    // A recalculation runs once in the next frame update, however many changes asked for it.
    void MarkStatusRecalc() { mStatusStale = true; }
    bool IsStatusRecalcMarked() const { return mStatusStale; }
    // Skill costs with the adds of derived indexes 26 and 27.
    std::uint32_t CalcSkillUseMP(std::uint32_t cost) const;
    std::uint32_t CalcSkillCastTime(std::uint32_t time) const;
    // The combat rolls with the character as attacker or healer (PlayerCombat.cpp); a target by type and id, an
    // attribute type of 1 physical or 2 magic. A miss, no critical or 0 on any error (logged).
    bool AttackSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                       std::uint32_t skillHit, std::uint32_t hitFlat, std::uint32_t hitPercent) override;
    bool CriticalSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                         std::uint32_t skillCrit, std::uint32_t critFlat, std::uint32_t critPercent) override;
    // Damage of one hit; range type 1 melee, 2 ranged.
    std::uint32_t PlayerDamageCalc(const ObjectKey& target, std::uint8_t attributeType, std::uint8_t rangeType,
                                   std::int32_t attackFlat, std::int32_t attackPercent, bool ignoreDefence,
                                   float damageAdd, float damageFactor);
    // One over-time tick on this character: caster type and level, its attack range, dot type 1 or 2 physical,
    // 3 magic, flat, percent, total and tick time.
    std::uint32_t DotDamageCalc(std::uint32_t casterType, std::uint32_t casterLevel, std::uint32_t casterMin,
                                std::uint32_t casterMax, std::uint32_t dotType, std::uint32_t attackFlat,
                                std::uint32_t attackPercent, std::uint32_t totalTime,
                                std::uint32_t tickTime) override;
    std::uint32_t HealCalc(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t healFlat,
                           std::uint32_t healPercent, std::uint32_t logged) override;
    std::uint32_t DotHealCalc(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t healFlat,
                              std::uint32_t healPercent, std::uint32_t casterHealPower, std::uint32_t totalTime,
                              std::uint32_t tickTime) override;
    // A skill's coefficient with the character's skill-power adds (and the items' skill power when asked).
    float GetSkillCoefficient(float coefficient, std::uint8_t attributeType, bool withItemBase) const;

private:
    StatusSubject StatusSubjectNow() const;
    void ApplyStatus(bool full);
    cPlayerStatus mStatus;
    cItemAbilities mAbilities;
    bool mStatusStale = false;

    // ======== Influences (PlayerInfluences.cpp) ========
public:
    bool AddSkillInfluence(cInfluenceObject* influence) override;
    void EraseSkillInfluence(std::uint32_t uniqueIdx) override;
    cInfluenceList* GetInfluenceList() override { return &mInfluenceList; }
    // Flag 1: the influences end silently, without notices or a recalculation.
    void DeleteAllInfluence(std::uint8_t flag) override;
    bool IsParentEqual(std::uint32_t parent) override;
    // What the character's mana absorbers and guards leave of a hit (the guards tell him what they have left).
    std::uint32_t AbsorbDamageByMP(std::uint32_t attributeType, std::uint32_t amount, std::uint32_t toHP) override;
    std::uint32_t AbsorbDamageByGuard(std::uint32_t attributeType, std::uint32_t damage) override;
    void CalcStatus() override { MarkStatusRecalc(); }
    bool IsInfluenceHave(std::uint32_t influenceIdx) const;
    // A buff (debuff) raising the status-plus kind is on the character.
    bool HasBuffKind(std::uint16_t kind) const { return mInfluenceList.HasBuffKind(kind); }
    bool HasDebuffKind(std::uint16_t kind) const { return mInfluenceList.HasDebuffKind(kind); }
    // Loaded: every influence's standing effects are applied again; placed on the grid: the same after every
    // influence's time runs again.
    void InfluenceProcessStart() { ReapplyInfluences(false); }
    void InfluenceProcessRestart() { ReapplyInfluences(true); }
    // A map change: every influence's time stops.
    void InfluenceProcessPause();
    // The status-plus entries of the influences borne, as the status calculation takes them.
    std::vector<StatusPlusAdd> InfluenceStatusAdds() const;

private:
    void ReapplyInfluences(bool restartTime);
    cInfluenceList mInfluenceList;

    // ======== Experience, levels and job (PlayerExperience.cpp) ========
public:
    // A solo gain: a kill (amount, true, false, true, 0), an item paying back the stored experience (stored,
    // false, true, false, 0), a quest reward with its job change, an influence or a death match. A gain that would
    // pass the table's last record is dropped whole.
    void AddExp(std::uint32_t amount, bool withBonus, bool itemReply, bool guildShare, std::uint32_t jobChange);
    // A party kill's share: the total is own share + party bonus.
    void AddPartyExp(std::uint32_t total, bool withBonus, bool itemReply, std::uint32_t ownShare,
                     std::uint32_t partyBonus, std::uint32_t guildValue);
    // Raises the level with its rises, save, refill and notices; false, nothing changed, past the level cap.
    bool LevelUp(std::uint8_t levels, std::uint32_t newExp, bool byCommand, std::uint32_t jobChange);
    // The loss at a revival, between the percentages of the level's requirement: the experience removed.
    std::uint32_t ExpDown(float minPercent, float maxPercent);
    // A job change with the skills it grants (learned at step 0).
    void SetJob(std::uint32_t job, const std::uint32_t* skills, std::uint8_t count);
    // Posts the level-up mail of the level reached (and the job change); nothing for a level without one.
    void EventPostLevelUp(bool levelUp, std::uint32_t jobChange);
    // Skill points granted: false, nothing changed, when either counter would pass 65,535.
    bool SkillPointPlus(std::uint16_t points);
    // Force points added (held at 4,294,967,294), with NM_PLAYER 91 when notified; the new total.
    std::uint32_t AddForcePoint(std::uint32_t points, bool notify);
    bool SaveForcePoint();
    std::uint32_t GetExp() const { return mProgress.exp; }
    std::uint32_t GetStoredExp() const { return mProgress.storedExp; }
    // The percent and flat amount added to bonus-eligible experience.
    void SetExpBonus(float percent, float amount)
    {
        mExpBonusPercent = percent;
        mExpBonusAmount = amount;
    }

private:
    // The table record of a level, or none.
    static const LevelRecord* ExpRecord(std::uint32_t level);
    // The raw gain counted towards the early save, the levels the gain makes, then the reply.
    void GainExp(std::uint32_t raw, std::uint32_t gained, bool postMail, std::uint32_t jobChange, bool& dropped);
    float mExpBonusPercent = 0.0f;
    float mExpBonusAmount = 0.0f;

    // ======== Death and revival (PlayerDeath.cpp) ========
public:
    // Every hit on the character: the damage applied; `died` set when this hit killed it. In the world only; an
    // invincible character takes none.
    std::uint32_t Die(const ObjectKey& attacker, std::uint32_t damage, bool& died, bool notify);
    std::uint32_t HPDamage(ObjectKey attacker, std::uint32_t damage, std::uint8_t* died, std::uint8_t send,
                           std::uint32_t value) override;
    // A pending skill revival applied: 1, else the pending flag.
    std::uint8_t SkillResurrection();
    void CheatRebirth();
    void SetInvincible(bool on) { mInvincible = on; }
    bool IsInvincible() const { return mInvincible; }
    const TIMESTAMP_STRUCT& GetStoredExpDeadline() const { return mStoredExpDeadline; }
    // The field-PvP killer (object type 2 player, 3 monster).
    void SetFieldPvPKiller(const ObjectKey& killer) { mFieldPvPKiller = killer; }

private:
    // Back to IDLE from death with the forced argument; the log line names the caller when refused.
    void ReviveToIdle(const char* failure);
    // HP and MP set to the value, a lower maximum raised to it.
    void SetRevivalVitals(std::uint32_t hp, std::uint32_t mp);
    // The experience-loss guard (an active influence of guard type 4): true, with its index and uses left, when one
    // was used.
    bool UseExpGuard(std::uint32_t& guardIdx, std::uint8_t& usesLeft);
    // The loss at level 10 or more with experience: the guard, or else ExpDown.
    std::uint32_t RevivalLoss(float minPercent, float maxPercent, bool guard, bool& guarded, std::uint32_t& guardIdx,
                              std::uint8_t& usesLeft);
    void StoreLostExp(std::uint32_t lost);
    // NM_PLAYER 36 or 37 to the character; 38 to the others in sight when done.
    void SendRevival(std::uint32_t result, std::uint32_t lost, bool guarded, std::uint32_t guardIdx,
                     std::uint8_t usesLeft);
    bool mInvincible = false;
    ObjectKey mFieldPvPKiller{};

    // ======== Picking up ground items (ItemPick.cpp, PlayerItemPick.cpp) ========
public:
    cItemPick& ItemPick() { return *mItemPick; }

private:
    std::unique_ptr<cItemPick> mItemPick =
        std::make_unique<cItemPick>(*this, mInventoryItems, mItems, mInventoryRequests);

    // ======== The monster form (PlayerMonsterForm.cpp) ========
public:
    cPlayerMonsterForm& MonsterForm() { return mMonsterForm; }

private:
    cPlayerMonsterForm mMonsterForm{*this};
};
