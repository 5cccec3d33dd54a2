#pragma once
// A connected character in the world (object type 2), from the object manager's player pool. Objects are
// recycled, never freed while the server runs: the constructor and Init set every field the character relies on.
// Its states (PlayerStates.cpp), vitals (PlayerVitals.cpp), sight records (PlayerSight.cpp) and save
// (PlayerSave.cpp) are built; the operations of features not built yet do nothing (PlayerPending.cpp).
#include <sqltypes.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GameSrv/core/database/ResultFault.h"
#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/player/ItemAbilities.h"
#include "GameSrv/player/ItemPick.h"
#include "GameSrv/player/MonsterFormTimes.h"
#include "GameSrv/player/PlayerInventory.h"
#include "GameSrv/player/PlayerConsign.h"
#include "GameSrv/player/PlayerItemPassword.h"
#include "GameSrv/player/PlayerLooks.h"
#include "GameSrv/player/PlayerMovement.h"
#include "GameSrv/player/PlayerPurse.h"
#include "GameSrv/player/PlayerStall.h"
#include "GameSrv/player/PlayerTalk.h"
#include "GameSrv/player/PlayerTrial.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/protocol/TarotProtocol.h"
#include "GameSrv/protocol/UserPortalProtocol.h"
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
struct ItemAbilityRow;
struct ItemDefineRow;
struct sCharacterInvenSizeRecord;
class cVisibleEquipment;
struct ItemRequester;
struct sCharacterUpdateRecord;
struct sCharacterSelectRecord;
struct sCharacterSkillResetRecord;
struct sCharacterThemeResetRecord;
struct sCharacterGMThemeResetRecord;
struct sSkillResetRow;
struct sCharacterOutlookRecord;
struct LevelRecord;
struct ThemeRoomRow;
struct TimedEvent;

inline constexpr std::uint32_t PLAYER_INVENTORY_SLOTS = 608;
inline constexpr std::uint32_t SURROUND_PLACES = 9;
inline constexpr std::uint8_t SURROUND_NONE = 9;

// The pending map change: where the character goes and the way it faces there.
struct MapChangeTarget
{
    std::uint16_t map;
    float x;
    float y;
    float direction;
};

class cPlayer : public cBaseObject, public tPooledObject<cPlayer>
{
    // The components that change the character's records and tell those in sight.
    friend class cPlayerLooks;
    friend class cPlayerMovement;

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

    // ======== Sight (PlayerSight.cpp) ========
    // The character record with the own-record tail, to the character.
    void SendCharacterInfo(std::uint8_t category, std::uint8_t protocol, std::uint32_t connectionKey,
                           std::uint8_t serverType, std::uint8_t uncappedLevel);
    void SendCharacterDetail();
    // The appear record and what the viewer must know of the character's state, to one viewer.
    void SendGameIn(const cBaseObject& viewer, std::uint8_t category, std::uint8_t protocol);
    void SendGameOut(const cBaseObject& viewer, std::uint8_t category, std::uint8_t protocol);
    // The records themselves (also for the tests and the test kit).
    void BuildCharacterInfo(MsgPlayerInfo& out, std::uint8_t category, std::uint8_t protocol,
                            std::uint8_t serverType, std::uint8_t uncappedLevel);
    void BuildAppear(MsgPlayerInfo& out, std::uint8_t protocol);
    void BuildDetail(MsgPlayerDetail& out) const;
    bool IsGMHide() const override { return mGMHide; }
    void SetGMHide(bool hide) { mGMHide = hide; }
    // A game master's speed level: 0 to 5 is stored and the status recomputed; anything else is ignored.
    void SetGMSpeed(std::uint32_t level);
    void SendAppearTo(const cBaseObject& viewer, bool enteringWorld) override;
    void SendDisappearTo(const cBaseObject& viewer) override;
    // The stall title and tarot text new viewers are shown.
    void SetStallTitle(const char16_t* title);
    void SetTarotText(const char16_t* text);

    // ======== Save (PlayerSave.cpp) ========
    // Posts the character update with the reason; unless forced, nothing while one is in flight. True when posted.
    bool CharacterUpdate(std::uint8_t force, std::uint32_t reason);
    // The 140-byte record of the update, by the position and level rules.
    void BuildCharacterUpdate(sCharacterUpdateRecord& out, std::uint32_t reason) const;
    bool IsSavePending() const { return mSavePending; }
    // The update's result arrived.
    void ClearSavePending() { mSavePending = false; }
    std::uint32_t GetNextSaveTime() const { return mNextSave; }
    // The periodic save falls due at the next frame (a change that must not wait for the next period).
    void SaveSoon() { mNextSave = 0; }
    void AddExpSinceSave(std::uint32_t exp) { mExpSinceSave += exp; }
    std::uint32_t GetExpSinceSave() const { return mExpSinceSave; }
    // The inventory snapshot time as the database's four words (year | month << 16, day | hour << 16,
    // minute | second << 16, fraction), fraction always 0.
    void SetInventorySnapshotTime(std::int32_t a, std::int32_t b, std::int32_t c, std::uint32_t fraction);
    const TIMESTAMP_STRUCT& GetInventorySnapshotTime() const { return mSnapshotTime; }
    // The snapshot time in calendar seconds, and its store (the staged save's hourly inventory snapshot).
    std::int64_t GetSnapshotTime() const;
    void SetSavePosition(std::int64_t time);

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

    // Save state.
    bool mSavePending = false;
    std::uint32_t mNextSave = 0;
    // Before this time the paid influences' periodic save is not due (the saves' answer at the last check).
    std::uint32_t mNextCashInfluenceCheck = 0;
    std::uint32_t mExpSinceSave = 0;
    TIMESTAMP_STRUCT mStoredExpDeadline{};
    TIMESTAMP_STRUCT mSnapshotTime{};
    TIMESTAMP_STRUCT mGuildLeaveTime{};
    std::uint32_t mCafeMinutes = 0;
    std::uint32_t mPlayedMs = 0;
    bool mMap0Login = false;

    // Object links and sight.
    std::uint8_t mKindByte = 5;
    bool mGMHide = false;
    std::uint32_t mGMSpeedLevel = 0;
    char16_t mStallTitle[51] = {};
    char16_t mTarotText[51] = {};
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

    // ======== Item use (PlayerItemUse.cpp) ========
public:
    // NM_ITEM 7: one unit of a bag item used for what its kind does, against a target kind (1 self, 2 player,
    // 3 monster) and id. 0 when the use was posted (its answer replies), else the refusal code.
    std::uint32_t InventoryUse(std::uint32_t targetKind, std::uint32_t targetId, std::uint16_t slot, cSQLPort& posts);
    // The use's answer: the slot as stored; `answered` when it was in flight and applied.
    PlayerResult CbInventoryUse(const TB_INVENTORY& stored, std::uint32_t requestResult, bool& answered);
    // A new size of the bag, the extra equipment, the warehouse or the make-skill area stored (or failed).
    void CbInvenSize(const sCharacterInvenSizeRecord& sizes, bool stored);
    // The stored experience goes back to the character: its recovery by item.
    void ClearStoredExp() { mProgress.storedExp = 0; }
    // A summoning item (type 12) opens the warehouse, the mailbox or the consignment agent where the character
    // stands. 0 when the use was posted (its answer opens the service), else the code to answer: 1 when a lasting
    // item (kept) opened it at once.
    std::uint32_t ItemSummon(eSummonedService service, std::uint16_t slot, cSQLPort& posts);
    // The summon's answer: the used item as stored in `wire`; `answered` when it was in flight and applied,
    // `opened` when the character could stop and the service opened.
    PlayerResult CbItemSummon(eSummonedService service, const TB_INVENTORY& stored, std::uint32_t requestResult,
                              ItemWireRecord& wire, bool& answered, bool& opened);

private:
    // The kind's own checks and the new sizes of an expansion; Done when the use may go on.
    std::uint32_t CheckUseKind(const ItemDefineRow& define);
    std::uint32_t CheckExpansion(const ItemDefineRow& define, sCharacterInvenSizeRecord& sizes) const;
    // The influence of the item's ability on its target: tested (`add` false) or given.
    std::uint32_t ItemInfluence(const ItemAbilityRow& ability, std::uint32_t targetKind, std::uint32_t targetId,
                                bool add);
    // The effect once every check passed; false when it did not happen.
    bool UseEffect(const ItemDefineRow& define, const ItemAbilityRow* ability, std::uint32_t targetKind,
                   std::uint32_t targetId);
    void RecoverStoredExp();
    // One unit of the bag slot taken through the ledger and its request posted with the record as it is after;
    // the use is in flight when the post went.
    bool TakeUsedUnit(std::uint16_t slot, const std::function<bool(const TB_INVENTORY&)>& post);
    // The answer of a use in flight applied to its slot and logged with `text`; `answered` when it was.
    PlayerResult ApplyUse(const TB_INVENTORY& stored, std::uint32_t requestResult, const char* text,
                          bool& answered);
    // STOP when the state allows it, then sub-state 17 with the service; false when STOP was refused.
    bool EnterSummonedService(eSummonedService service);
    // The slot and the item of the use in flight.
    TB_INVENTORY mUsedItem{};
    // A size request is in flight: another expansion waits for it.
    bool mSizePending = false;

    // ======== Attack permission and field PvP (PlayerAttack.cpp) ========
public:
    bool CanAttackPlayer(std::uint32_t targetIdx);
    bool IsPvPAttackerValid(std::uint32_t characterIdx);
    // The marks of one player damaging (or healing) another on a field-PvP map.
    void MarkFieldPvPAttack(cPlayer& attacker, std::uint32_t now);
    void MarkFieldPvPHeal(cPlayer& healer, std::uint32_t now);
    // A heal from a player that counts for field PvP (the heal's last word 2).
    void FieldPvPHealed(const ObjectKey& healer);
    bool HasFieldPvPAttacker(std::uint32_t characterIdx) const { return mPvPAttackers.contains(characterIdx); }
    bool HasFieldPvPTarget(std::uint32_t characterIdx) const { return mPvPTargets.contains(characterIdx); }
    std::uint32_t GetLastFieldPvPTime() const { return mLastFieldPvP; }
    void SetPvPTeam(std::uint8_t team) { mExr.pvpTeam = team; }

private:
    // Expired entries leave the lists; the last action time is forgotten 10,000 ms after it.
    void UpdateFieldPvP(std::uint32_t now);
    void ResetFieldPvP();

    std::unordered_map<std::uint32_t, std::uint32_t> mPvPAttackers;
    std::unordered_map<std::uint32_t, std::uint32_t> mPvPTargets;
    std::uint32_t mLastFieldPvP = 0xFFFFFFFF;
    // ======== Map changes and positions (PlayerMapChange*.cpp, PlayerPosition.cpp) ========
public:
    // A map change waits for the per-connection pass (or, on an instanced server, was applied at once).
    bool IsMapChange() const { return mMapChange != 0; }
    const MapChangeTarget& GetMapChangeTarget() const { return mMapChangeTarget; }
    // Through a portal of the stage script (NM_PLAYER 8): false when refused.
    bool MapChange(std::uint32_t portalIdx);
    bool QuestMapChange(std::uint32_t positionIdx);
    bool MapChangeByTutorial(std::uint32_t positionIdx);
    bool GMMapChangeByTutorial(std::uint16_t map, float x, float y);
    bool CheatMapChange(std::uint16_t map, float x, float y);
    bool InDunMapChange(std::uint32_t room, std::uint16_t map, float x, float y);
    // Through another player's portal (NM_USERPORTAL 2, PlayerUserPortal.cpp): Done, or why not.
    eUserPortalResult ItemMapChange(std::uint32_t portalObjectId);
    // A cash item's move to a chosen point (the item's skill acts in ATTACK): false when refused. The item record's
    // cool time is given back once the move is taken.
    bool CashItemMapChange(std::uint16_t map, float x, float y, std::uint32_t itemRecord);
    // Whether a map-change item's move to the stage position may be made now (before its skill is accepted).
    bool IsItemMapChange(std::uint32_t positionIdx) const;
    // A map-change item's skill takes effect (in ATTACK): to the stage position, one unit of the item record's
    // kind used up; false when refused, with nothing used.
    bool ItemMapChange(std::uint32_t positionIdx, std::uint32_t itemRecord);
    // The pass completes the pending change: the target becomes map, position, destination and facing.
    void ApplyMapChangePosition();
    void ClearMapChange() { mMapChange = 0; }
    // The stance byte back to 0 without telling anyone (a new map's viewers see the character afresh).
    void ResetStance() { mExr.stance = 0; }
    // Back to IDLE with sub-state 0 after a refused or completed change.
    void EndMapChangeState();

    // A request whose database post failed puts back the state it had changed.
    void RestoreState(std::uint8_t state, std::uint8_t stopState)
    {
        mExr.state = state;
        mExr.stopState = stopState;
    }

private:
    // The gates every way shares: no change pending, no request rejection and (where `trial`) no trial.
    bool MapChangeGatesOpen(bool trial) const;
    // IDLE, MOVE, SITDOWN or ITEMPICK.
    bool IsMapChangeState() const;
    // A spread radius above 5 moves the point at random (five tries) to one where a character may stand.
    MapChangeTarget SpreadTarget(const MapChangeTarget& target, float radius) const;
    // The pending change for the pass; `stopState13`: the portal, quest and tutorial ways hold sub-state 13.
    void CompleteMapChange(const MapChangeTarget& target, bool stopState13);
    // Instanced servers: the character moves at once, out of its room, the target becomes its return position.
    void MoveAtOnce(const MapChangeTarget& target);
    // A talk with an NPC ends (window closed, NM_NPC 52) before a quest or tutorial move.
    void EndNpcTalkForMapChange();
    bool CanStandAt(std::uint16_t map, float x, float y) const;
    // The change waits for the pass, which is told of it.
    void SetMapChangePending();
    std::uint8_t mMapChange = 0;
    // ======== Resets by item and by game masters (PlayerResets.cpp) ========
public:
    enum eResetKind : std::uint8_t
    {
        RESET_SKILL = 1,
        RESET_THEME = 2,
        CHANGE_FACE = 4,
        CHANGE_HAIR = 8,
        CHANGE_OUTLOOK = 16,
    };
    // The requester of a reset by item marks it in flight; its result clears the mark (a result without it is
    // ignored).
    void MarkResetPosted(std::uint8_t kind) { mResetPending |= kind; }
    bool IsResetPending(std::uint8_t kind) const { return (mResetPending & kind) != 0; }
    // The results: `rows` are the record's rows as the buffer holds them. A failed request comes back as its
    // requestResult's fault.
    PlayerResult CbCharacterSkillReset(PerSocketContext* connection, const sCharacterSkillResetRecord& record,
                                       const char* rows, std::uint32_t requestResult);
    PlayerResult CbCharacterThemeReset(PerSocketContext* connection, const sCharacterThemeResetRecord& record,
                                       const char* rows, std::uint32_t requestResult);
    void CbCharacterGmThemeReset(const sCharacterGMThemeResetRecord& record, const char* rows);
    // The face and hair changes by item: the new looks, the used item's record, the answer and the notice to those
    // in sight. A failed request comes back as its requestResult's fault, an item record not in its slot as the
    // record's.
    PlayerResult CbCharacterOutlookChange(PerSocketContext* connection, const sCharacterOutlookRecord& record,
                                          std::uint32_t requestResult);
    PlayerResult CbCharacterFaceChange(PerSocketContext* connection, const sCharacterOutlookRecord& record,
                                       std::uint32_t requestResult);
    PlayerResult CbCharacterHairChange(PerSocketContext* connection, const sCharacterOutlookRecord& record,
                                       std::uint32_t requestResult);
    // The skills relearned from a reset's rows and listed to the client (NM_PLAYER 110), and the theme entries
    // replaced by a result's rows: their subsystems are not built yet, these do nothing so far.
    void ResetSkills(const sSkillResetRow* rows, std::uint32_t count);
    void CbThemeUserSelect(const ThemeRoomRow* rows, std::uint32_t count);
    // A character log record with the character's level, experience and skill points and the formatted text.
    void WriteCharacterLog(std::uint8_t reason, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    // The used item's record replaces its bag slot's; logged with `text`. Its wire form, and false for no item.
    bool ApplyUsedItem(const TB_INVENTORY& item, const char* text, ItemWireRecord& wire);
    // The result of a reset of `kind` that was in flight: a failed request's fault; else the character is back
    // in IDLE.
    PlayerResult EndReset(std::uint8_t kind, std::uint32_t requestResult);
    // A face or hair change's result: its fault, or `changed` false when nothing more is to be done (not in
    // flight, refused: answered).
    PlayerResult ChangeLooks(const sCharacterOutlookRecord& record, std::uint32_t requestResult, std::uint8_t kind,
                             const char* text, ItemWireRecord& wire, bool& changed);
    // NM_PLAYEREXT 23 to those in sight: the looks after a change of `kind` (1 outlook, 2 face, 3 hair).
    void SendAppearance(std::uint8_t kind);
    std::uint8_t mResetPending = 0;

    // ======== The world entry (PlayerEntry.cpp) ========
public:
    // The game masters' timed events running now: the character keeps their indexes (their influences come with
    // the skills).
    void InitTimeEventList(const std::list<TimedEvent>& events);
    const std::vector<std::uint32_t>& GetTimeEvents() const { return mTimeEvents; }
    // A game master's selection hides him at his world entry; true once, when it was pending.
    void SetGMHidePending(bool pending) { mGMHidePending = pending; }
    bool TakeGMHidePending();
    std::uint32_t GetGuildIdx() const { return mExr.guildIdx; }
    // The abilities from the equipment (the status recalculation is marked); the theme room's entries and time left
    // to the client: their subsystem is not built yet, these do nothing so far.
    void CalcAbility();
    void SendThemeUserInfo();
    void SendThemeRemainTime();

private:
    std::vector<std::uint32_t> mTimeEvents;
    bool mGMHidePending = false;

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

    // ======== Picking up ground items (PlayerItemPick.cpp) ========
public:
    cItemPick& ItemPick() { return *mItemPick; }
    // NM_ITEM 72: locks the ground item for the character, who enters ITEMPICK; its contents go to him (73) and
    // the others in sight are told (74). Done, or the refusal.
    eItemPickResult ItemPickRequest(std::uint32_t itemObjectId);
    // NM_ITEM 75: the lock released and the pick ended.
    eItemGetResult ItemPickConfirm();
    // The pick ends: back to IDLE from ITEMPICK, 76 to the character and 77 to the others in sight.
    void ItemPickEnd();
    // NM_ITEM 78: the item (ITEM_GET_ALL: every content) into the bag; what stays on the ground goes to him (80).
    eItemGetResult ItemGet(std::uint32_t itemId, cSQLPort& posts);
    // NM_ITEM 103: the picked ground item's entry of the item handed over to a member of a party whose item rule
    // allows it; what the receiver's bag has no room for stays on the ground (80 to the giver).
    eItemGiveResult ItemGetPartyGive(std::uint32_t receiverIdx, std::uint32_t itemId, cSQLPort& posts);
    // Gathered loot: an entry of the gather list (the count recorded, cut to the stack limit; 0 when the list is
    // full or the item unknown), and the list turned into a ground item at the character, his own, that he picks
    // at once (give 1; NM_ITEM 81). The list is emptied in any case.
    std::uint16_t ItemGetAutoPush(std::uint32_t itemId, std::uint16_t count);
    void ItemPickStart(std::uint8_t give);

private:
    std::unique_ptr<cItemPick> mItemPick = std::make_unique<cItemPick>(mInventoryItems, mItems, mInventoryRequests);

    // ======== The monster form (PlayerMonsterForm.cpp) ========
public:
    // Takes the form of the monster class, tagged with the influence that carries it: the monster's size, every
    // form attack ready, everyone in sight told (NM_PLAYER 81). A class missing or without a scale is logged.
    void SetChgMonsterIdx(std::uint32_t influenceUnique, std::uint32_t monster);
    // Back to the human form, everyone in sight told.
    void ReleaseChgMonster();
    std::uint32_t GetChgMonsterInfluence() const { return mFormInfluence; }
    // A form attack was used: its cool time starts.
    void UpdateCoolTime(std::uint32_t attackType);
    bool IsMonsterAttackReady(std::uint32_t attackType) const;

private:
    cMonsterFormTimes mFormTimes;
    std::uint32_t mFormInfluence = 0;
};
