#pragma once
// A connected character in the world (object type 2), from the object manager's player pool. Objects are
// recycled, never freed while the server runs: the constructor and Init set every field the character relies on.
// The character is a composition: each part of it (states, vitals, combat, influences, experience, death, the
// items, trades, talk...) is a component reached through the player; the player itself answers what every world
// object answers and forwards it to them.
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
#include "GameSrv/player/PlayerCharacter.h"
#include "GameSrv/player/PlayerChat.h"
#include "GameSrv/player/PlayerCombat.h"
#include "GameSrv/player/PlayerDeath.h"
#include "GameSrv/player/PlayerDisjoin.h"
#include "GameSrv/player/PlayerDuties.h"
#include "GameSrv/player/PlayerEnhance.h"
#include "GameSrv/player/PlayerExperience.h"
#include "GameSrv/player/PlayerCrafting.h"
#include "GameSrv/player/PlayerGathering.h"
#include "GameSrv/player/PlayerInfluences.h"
#include "GameSrv/player/PlayerStates.h"
#include "GameSrv/player/PlayerThreats.h"
#include "GameSrv/player/PlayerTrade.h"
#include "GameSrv/player/PlayerVitals.h"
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
#include "GameSrv/player/PlayerSkillUseCounts.h"
#include "GameSrv/player/PlayerResets.h"
#include "GameSrv/player/PlayerStall.h"
#include "GameSrv/player/PlayerTalk.h"
#include "GameSrv/player/PlayerQuests.h"
#include "GameSrv/player/PlayerTitles.h"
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

class cPlayer : public cBaseObject, public tPooledObject<cPlayer>
{
    // The components that change the character's records and tell those in sight.
    friend class cPlayerCharacter;
    friend class cPlayerStates;
    friend class cPlayerVitals;
    friend class cPlayerCombat;
    friend class cPlayerExperience;
    friend class cPlayerDeath;
    friend class cPlayerDuties;
    friend class cPlayerTrade;
    friend class cPlayerLooks;
    friend class cPlayerTitles;
    friend class cPlayerMovement;
    friend class cPlayerSave;
    friend class cPlayerSight;
    friend class cPlayerMapChange;
    friend class cPlayerResets;
    friend class cPlayerItemUse;
    friend class cPlayerAttack;
    friend class cItemPick;
    friend class cPlayerMonsterForm;
    friend class cFieldPvPPoints;
    friend class cTarot;

public:
    cPlayer();
    ~cPlayer() override;

    // ======== Identity (Player.cpp) ========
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
    std::uint32_t GetMoney() const { return mMoney; }
    std::uint8_t GetLevel() override { return mCharacter.level; }
    std::int32_t GetClassIdx() override { return mCharacter.classVariant + 2 * mCharacter.classGroup; }
    std::uint16_t GetMoveSpeed() override;
    float GetDirection() override { return mDirection; }
    void SetDirection(float direction) { mDirection = direction; }
    // The 5-byte key copy and the kind byte (5) sent after it in skill messages.
    std::uint8_t GetKindByte() const { return mKindByte; }
    std::uint32_t GetNpcIdx() const { return mNpcIdx; }
    // 0 also closes the NPC window, leaves the guild storage and ends a disjoin's wait.
    void SetNpcIdx(std::uint32_t npc);
    // The party the player belongs to, 0 for none.
    virtual std::uint32_t GetPartyIdx() const { return mPartyIdx; }
    // Stores the party and tells those in sight of the character (NM_PLAYER 99).
    void SendPartyIndex(std::uint32_t partyIdx);

    // ======== What every world object answers, from the components ========
    bool GetStateDie() override { return mExr.state == eOBJECT_STATE_DIE; }
    bool GetStatePushPull() override { return mExr.state == ePLAYER_STATE_PUSHPULL; }
    void SetConditionState(const std::uint32_t (&conditions)[CONDITION_COUNT]) override;
    std::uint32_t GetConditionState(std::uint32_t index) override;
    bool IsConditionBlocked(std::uint32_t kind) override;
    bool IsStopped() override;
    void HPUse(std::uint32_t amount, std::uint8_t send) override;
    void MPUse(std::uint32_t amount, std::uint8_t send) override;
    // amount, send, source type, source id, (unused), draw threat (non-zero: the healed character's attackers
    // count the healer).
    void HPAdd(std::uint32_t amount, std::uint32_t send, std::uint32_t sourceType, std::uint32_t sourceId,
               std::uint32_t value, std::uint32_t threat) override;
    // source type, source id, amount, send.
    void MPDamage(std::uint32_t sourceType, std::uint32_t sourceId, std::uint32_t amount, std::uint32_t send) override;
    void MPAdd(std::uint32_t amount, std::uint32_t send) override;
    std::uint32_t HPDamage(ObjectKey attacker, std::uint32_t damage, std::uint8_t* died, std::uint8_t send,
                           std::uint32_t value) override;
    std::uint32_t GetHP() override { return mExr.hp; }
    std::uint32_t GetMP() override { return mExr.mp; }
    std::uint32_t GetMaxHP() override { return mExr.maxHp; }
    std::uint32_t GetMaxMP() override { return mExr.maxMp; }
    void SetBaseMaxHP(std::uint32_t value) override { mBaseMaxHp = value; }
    std::uint32_t GetBaseMaxHP() override { return mBaseMaxHp; }
    void SetBaseMaxMP(std::uint32_t value) override { mBaseMaxMp = value; }
    std::uint32_t GetBaseMaxMP() override { return mBaseMaxMp; }
    float GetObjectRadius() override { return mVitals.GetObjectRadius(); }
    std::uint32_t GetTitleInfluence() const override { return mTitles.GetTitleInfluence(); }
    // The combat rolls with the character as attacker or healer (PlayerCombat.cpp); a target by type and id, an
    // attribute type of 1 physical or 2 magic. A miss, no critical or 0 on any error (logged).
    bool AttackSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                       std::uint32_t skillHit, std::uint32_t hitFlat, std::uint32_t hitPercent) override;
    bool CriticalSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                         std::uint32_t skillCrit, std::uint32_t critFlat, std::uint32_t critPercent) override;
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
    bool AddSkillInfluence(cInfluenceObject* influence) override;
    void EraseSkillInfluence(std::uint32_t uniqueIdx) override;
    cInfluenceList* GetInfluenceList() override { return &mInfluenceList; }
    // Flag 1: the influences end silently, without notices or a recalculation.
    void DeleteAllInfluence(std::uint8_t flag) override;
    bool IsParentEqual(std::uint32_t parent) override;
    void OnHitReaction(std::uint16_t applyCode, cBaseObject& attacker, std::uint32_t distance) override;
    // What the character's mana absorbers and guards leave of a hit (the guards tell him what they have left).
    std::uint32_t AbsorbDamageByMP(std::uint32_t attributeType, std::uint32_t amount, std::uint32_t toHP) override;
    std::uint32_t AbsorbDamageByGuard(std::uint32_t attributeType, std::uint32_t damage) override;
    void CalcStatus() override { mCombat.MarkStatusRecalc(); }
    // The derived flat and percent adds by calculation index (0 for an index of 51 or more).
    virtual float GetStatusPlus(std::uint32_t index) const { return mCombat.Status().FlatAdd(index); }
    virtual float GetStatusPer(std::uint32_t index) const { return mCombat.Status().PercentAdd(index); }
    // Sight (PlayerSight.cpp): the grid's calls, answered by Sight().
    bool IsGMHide() const override;
    void SendAppearTo(const cBaseObject& viewer, bool enteringWorld) override;
    void SendDisappearTo(const cBaseObject& viewer) override;

    // ======== The world (PlayerWorld.cpp, PlayerUpdate.cpp) ========
    // The per-frame update.
    virtual void Update(std::uint32_t elapsed, std::uint32_t clock);
    bool IsGameIn() const { return mGameIn; }
    // Resets movement, timers and state flags at world entry and marks the player in the world.
    void InitGameIn();
    // Marks the player out of the world (he left the grid); a disjoin's wait ends with it, so none is posted later.
    void ClearGameIn()
    {
        mGameIn = false;
        mDisjoin.Cancel();
    }
    // A request the character left waiting (an invitation, an exchange, a stall) is withdrawn.
    void CancelRequest();

    // ======== Items (PlayerEquipment.cpp, PlayerItemTimers.cpp, PlayerItemGrants.cpp) ========
    // Every change of the bag and the purse in memory goes through it.
    cItemLedger& Items() { return mItems; }
    void SendItemBill();
    void ItemBillUpdate();
    // The skill reset by the item in a bag slot: 0 started, else the refusal code (2: no usable item).
    std::uint32_t ItemSkillReset(std::uint16_t slot);
    void PcItemGive();
    // In a monster's form: the time left of the form's attacks 2 to 4 to the character (NM_SKILL 83).
    void SendMonsterAttackCoolTime();
    // Opens the mailbox for a mail NPC.
    bool PostOpen(cSQLPort& posts);
    // The owner's consignment list from its page (NM_NPC 33, 35): false when it did not go.
    bool ItemAgentOpen(cSQLPort& posts, std::uint32_t page);
    // What the item checks read of the character on a server of this type (PlayerEquipment.cpp).
    ItemRequester GetItemRequester(std::uint32_t serverType) const;
    // After an equipment change: what the equipment shows now, to the character and the others in sight, and the
    // abilities recomputed.
    void ShowEquipmentChange();
    // What the loaded equipment shows, taken without announcing it.
    void TakeVisibleEquipment();
    std::uint8_t GetActiveWeapon() const { return mInventoryItems.ActiveWeapon(); }
    // The item requests in flight (one bit each, InventoryMoves.h and ItemTimers.h).
    std::uint32_t& InventoryRequests() { return mInventoryRequests; }
    // The character's own cursor into the million random table, which its item changes draw from: a fresh start
    // for each character, so that no other draw of the world moves it.
    std::uint32_t& ItemChangeCursor() { return mItemChangeCursor; }

    // ======== Money (PlayerMoney.cpp) ========
    // The purse changed by the amount with the world's posts: the amount applied.
    std::int64_t AddMoney(const ObjectKey& who, std::int64_t amount, bool log);
    // The counterpart the money records name: an NPC or monster's class index looked up in the world.
    static MoneyCounterpart Counterpart(const ObjectKey& who);
    // The world's posts of the money records and notices of this character.
    cMoneyNotices& MoneyNotices() { return *mMoneyNotices; }
    std::uint32_t GetTarotPoints() const { return mTarotPoints; }

    // ======== The components ========
    // The loaded character's records and its guild's looks (PlayerCharacter.h).
    cPlayerCharacter& Character() { return mCharacterPart; }
    const cPlayerCharacter& Character() const { return mCharacterPart; }
    // The state machine, posture and the stop sub-states (PlayerStates.h).
    cPlayerStates& States() { return mStates; }
    const cPlayerStates& States() const { return mStates; }
    // HP and MP, regeneration, size and speeds (PlayerVitals.h).
    cPlayerVitals& Vitals() { return mVitals; }
    const cPlayerVitals& Vitals() const { return mVitals; }
    // The status and the combat figures (PlayerCombat.h).
    cPlayerCombat& Combat() { return mCombat; }
    const cPlayerCombat& Combat() const { return mCombat; }
    // The influences borne (PlayerInfluences.h).
    cPlayerInfluences& Influences() { return mInfluences; }
    const cPlayerInfluences& Influences() const { return mInfluences; }
    // Experience, levels, job, skill and force points (PlayerExperience.h).
    cPlayerExperience& Experience() { return mExperience; }
    const cPlayerExperience& Experience() const { return mExperience; }
    // Death and revival (PlayerDeath.h).
    cPlayerDeath& Death() { return mDeath; }
    const cPlayerDeath& Death() const { return mDeath; }
    // The frame update's periodic duties (PlayerDuties.h).
    cPlayerDuties& Duties() { return mDuties; }
    const cPlayerDuties& Duties() const { return mDuties; }
    // The monsters holding a threat record of the character (PlayerThreats.h).
    cPlayerThreats& Threats() { return mThreats; }
    const cPlayerThreats& Threats() const { return mThreats; }
    // Talk in the world and the friends' news (PlayerChat.h); what relayed talk names, the chat block and the
    // friend list (PlayerTalk.h).
    cPlayerChat& Chat() { return mChat; }
    cPlayerTalk& Talk() { return mTalk; }
    const cPlayerTalk& Talk() const { return mTalk; }
    // The stall's requests and the exchange's partner (PlayerTrade.h); the stall, the exchange, the consignment
    // agent, the NPC shop and the guild storage themselves.
    cPlayerTrade& Trade() { return mTrade; }
    const cPlayerTrade& Trade() const { return mTrade; }
    cPlayerStall& Stall() { return *mStall; }
    cItemExchange& Exchange() { return *mExchange; }
    cPlayerConsign& Consign() { return mConsign; }
    cNpcShop& Shop() { return *mShop; }
    // The member's use of his guild's storage: its copy in the records 458 to 607, its requests in flight.
    cGuildStorage& GuildStorage() { return *mGuildStorage; }
    // The anti-macro trial (PlayerTrial.cpp).
    cPlayerTrial& Trial() { return mTrial; }
    const cPlayerTrial& Trial() const { return mTrial; }
    // The item password (PlayerItemPassword.cpp).
    cPlayerItemPassword& ItemPassword() { return mItemPassword; }
    const cPlayerItemPassword& ItemPassword() const { return mItemPassword; }
    // What the character shows of itself (PlayerLooks.cpp, PlayerAppearance.cpp).
    cPlayerLooks& Looks() { return mLooks; }
    const cPlayerLooks& Looks() const { return mLooks; }
    // The owned titles, the worn one and its influence (PlayerTitles.cpp).
    cPlayerTitles& Titles() { return mTitles; }
    // The quest slots, the ended and waiting quests (PlayerQuests.cpp).
    cPlayerQuests& Quests() { return mQuests; }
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
    // The bag's own requests and their answers (InventoryMoves.cpp).
    cInventoryMoves& ItemMoves() { return *mItemMoves; }
    // The item cool times and the bills of timed items (ItemTimers.cpp).
    cItemTimers& ItemTimers() { return *mItemTimers; }
    // Item use (PlayerItemUse.cpp, PlayerItemSummon.cpp).
    cPlayerItemUse& ItemUse() { return mItemUse; }
    // Attack permission, field PvP, duels and PvP rooms (PlayerAttack.cpp).
    cPlayerAttack& Attack() { return mAttack; }
    const cPlayerAttack& Attack() const { return mAttack; }
    // Map changes and instanced rooms (PlayerMapChange.cpp, PlayerItemMapChange.cpp, PlayerUserPortal.cpp).
    cPlayerMapChange& MapChange() { return mMapChanges; }
    const cPlayerMapChange& MapChange() const { return mMapChanges; }
    // Resets by item and by game masters (PlayerResets.cpp).
    cPlayerResets& Resets() { return mResets; }
    const cPlayerResets& Resets() const { return mResets; }
    // The world entry (PlayerEntry.cpp).
    cPlayerEntry& Entry() { return mEntry; }
    // The purse and the warehouse money, their limits and their records.
    cPlayerPurse& Purse() { return mPurse; }
    const cPlayerPurse& Purse() const { return mPurse; }
    // Picking up ground items (ItemPick.cpp, PlayerItemPick.cpp).
    cItemPick& ItemPick() { return *mItemPick; }
    // The monster form (PlayerMonsterForm.cpp).
    cPlayerMonsterForm& MonsterForm() { return mMonsterForm; }
    // How his skill requests fared, reported when he is destroyed (PlayerSkillUseCounts.h).
    cSkillUseCounts& SkillUseCounts() { return mSkillUseCounts; }
    // Gathering at a gathering point (PlayerGathering.cpp).
    cPlayerGathering& Gathering() { return mGathering; }
    // Item enhancement, its reset and its change (PlayerEnhance.cpp).
    cPlayerEnhance& Enhance() { return mEnhance; }
    // Disjoining at an NPC and the results waiting to be taken (PlayerDisjoin.cpp).
    cPlayerDisjoin& Disjoin() { return mDisjoin; }
    // Make skills, recipes and crafting (PlayerCrafting.cpp).
    cPlayerCrafting& Crafting() { return mCrafting; }

private:
    // Sends to everyone in sight of the character, the character included.
    void SendAround(const void* payload, std::size_t length);
    void SendSelf(const void* payload, std::size_t length) const;
    void SendAroundExcept(const void* payload, std::size_t length);
    void CloseNpcWindow();
    void ResetForCharacter();
    static std::unique_ptr<cMoneyNotices> WorldMoneyNotices(cPlayer& player);

    // The loaded character.
    PlayerCharacterRecord mCharacter{};
    PlayerRecordExtension mExtension{};
    PlayerExrInfo mExr{};
    PlayerProgress mProgress{};
    std::uint8_t mBaseStats[60] = {};

    // Connection identity.
    std::string mAccountName;
    std::uint32_t mMemberIdx = 0;
    SOCKET mConnectionHandle = INVALID_SOCKET;
    std::uint32_t mMoney = 0;
    std::uint32_t mWarehouseMoney = 0;
    std::uint32_t mBaseMaxHp = 0;
    std::uint32_t mBaseMaxMp = 0;
    std::uint32_t mPartyIdx = 0;

    // The facing and the NPC talked to.
    float mDirection = 0.0f;
    std::uint32_t mNpcIdx = 0;
    std::uint32_t mNpcWindowEnd = 0;
    std::uint16_t mNpcWindowSlot = 0xFFFF;

    std::uint32_t mConditions[CONDITION_COUNT] = {};
    // Object links and sight.
    std::uint8_t mKindByte = 5;
    std::uint32_t mConstructionTime = 0;
    bool mGameIn = false;

    std::uint32_t mInventoryRequests = 0;
    TB_INVENTORY mInventory[PLAYER_INVENTORY_SLOTS] = {};
    cItemLedger mItems{mInventory, mMoney};
    cInfluenceList mInfluenceList;
    std::uint32_t mItemChangeCursor = 0;
    // Loaded with the character; changed only with a shop transaction's answer.
    std::uint32_t mTarotPoints = 0;
    // The exchange's state, kept here for it: the frame's distance check reads it without reaching the exchange.
    std::uint32_t mExchangeState = 0;

    cPlayerCharacter mCharacterPart{*this, mCharacter, mExtension, mExr, mProgress, mAccountName};
    cPlayerStates mStates{*this, mExr};
    cPlayerVitals mVitals{*this, mExr};
    cPlayerCombat mCombat{*this};
    cPlayerInfluences mInfluences{*this, mInfluenceList};
    cPlayerExperience mExperience{*this, mCharacter, mProgress};
    cPlayerDeath mDeath{*this};
    cPlayerDuties mDuties{*this};
    cPlayerThreats mThreats{*this};
    cPlayerChat mChat{*this};
    cPlayerTalk mTalk;
    cPlayerTrade mTrade{*this};
    cPlayerTrial mTrial{*this};
    cPlayerItemPassword mItemPassword{mProgress};
    cPlayerLooks mLooks{*this};
    cPlayerTitles mTitles{*this};
    cPlayerQuests mQuests{*this};
    cPlayerMovement mMovement{*this};
    cPlayerSave mSave{*this};
    cPlayerSight mSight{*this};
    cPlayerInventory mInventoryItems{mInventory, mProgress};
    std::unique_ptr<cInventoryMoves> mItemMoves;
    std::unique_ptr<cItemTimers> mItemTimers;
    std::unique_ptr<cVisibleEquipment> mVisible;
    cPlayerConsign mConsign;
    cPlayerItemUse mItemUse{*this};
    cPlayerAttack mAttack{*this};
    cPlayerMapChange mMapChanges{*this};
    cPlayerResets mResets{*this};
    cPlayerEntry mEntry;
    cPlayerPurse mPurse{mMoney, mWarehouseMoney, mItems, mInventoryRequests};
    std::unique_ptr<cMoneyNotices> mMoneyNotices = WorldMoneyNotices(*this);
    std::unique_ptr<cNpcShop> mShop;
    std::unique_ptr<cGuildStorage> mGuildStorage;
    std::unique_ptr<cPlayerStall> mStall =
        std::make_unique<cPlayerStall>(mInventoryItems, mItems, mInventoryRequests, mPurse);
    std::unique_ptr<cItemExchange> mExchange;
    std::unique_ptr<cItemPick> mItemPick =
        std::make_unique<cItemPick>(*this, mInventoryItems, mItems, mInventoryRequests);
    cPlayerMonsterForm mMonsterForm{*this};
    cSkillUseCounts mSkillUseCounts;
    cPlayerGathering mGathering{*this};
    cPlayerEnhance mEnhance{*this};
    cPlayerDisjoin mDisjoin{mInventoryItems, mItems, mInventoryRequests, mPurse};
    cPlayerCrafting mCrafting{*this};
};
