// The player object: construction, the per-character reset, and the loaded character's fields.
#include "GameSrv/player/Player.h"

#include <cstring>
#include <ctime>
#include <utility>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/ItemExchange.h"
#include "GameSrv/player/GuildStorage.h"
#include "GameSrv/player/NpcShop.h"
#include "GameSrv/player/VisibleEquipment.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/world/GuildPort.h"
#include "common/NumberParse.h"
#include "common/Timer.h"

namespace
{
// Shared by all players; while it is set, it replaces the world's time in PlayerNow.
PlayerClock gClock;

// Reason numbers start at 1 and follow this order, so a new text belongs at the end; inserting one
// would shift the meaning of those after it.
constexpr const char* REASON_TEXTS[] = {"Process",      "LevelUp",     "Cheat < LevelUp",  "SkillUp",
                                        "Cheat < SkillUp", "Skill < Add", "Skill < Reset",    "Skill < PointPlus",
                                        "Out",          "Exp Recover", "Map0 Login",       "Exp Plus",
                                        "Sxp Plus"};

TIMESTAMP_STRUCT CurrentTimestamp()
{
    TIMESTAMP_STRUCT now{};
    OdbcTimestampNow(now);
    // Drops the part below a second, so the stamps hold whole seconds.
    now.fraction = 0;
    return now;
}
} // namespace

// Reason 1 gives "Process" and 13 gives "Sxp Plus"; 0 and anything from 14 up give null, which the
// caller must handle before printing.
const char* CharacterUpdateReasonText(std::uint32_t reason)
{
    return reason >= 1 && reason <= std::size(REASON_TEXTS) ? REASON_TEXTS[reason - 1] : nullptr;
}

// Takes the clock that was set, else the world's accumulated time, else 0 when there is no world.
std::uint32_t PlayerNow()
{
    if (gClock)
        return gClock();
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetAccumTime() : 0;
}

// Swaps the new clock in and hands back the old one, so a caller can restore it later by passing
// the returned value in again. An empty clock returns PlayerNow to the world's time.
PlayerClock SetPlayerClock(PlayerClock clock)
{
    std::swap(gClock, clock);
    return clock;
}

// The item components share the player's one bag, ledger, pending bits and purse by reference.
// Members are built in the order the class declares them, not in the order of this list, so
// whatever a component refers to should stay declared above it.
cPlayer::cPlayer()
    : cBaseObject(eOBJECTTYPE_PLAYER),
      mItemMoves(std::make_unique<cInventoryMoves>(mInventoryItems, mItems, mInventoryRequests)),
      mItemTimers(std::make_unique<cItemTimers>()), mVisible(std::make_unique<cVisibleEquipment>()),
      mShop(std::make_unique<cNpcShop>(mInventoryItems, mItems, mInventoryRequests, mPurse,
                                       ShopPointBalances{mProgress, mTarotPoints})),
      mGuildStorage(std::make_unique<cGuildStorage>(mInventoryItems, mItems, mInventoryRequests, mPurse)),
      mExchange(std::make_unique<cItemExchange>(mInventoryItems, mItems, mInventoryRequests, mPurse, mExchangeState))
{
    mCharacter.face = 1;
    mExr.baseSize = 20.0f;
    mExr.attackSpeed = 1.0f;
    Vitals().GetFixedObjectSize(0);
    mConstructionTime = PlayerNow();
    mDeath.SetStoredExpDeadline(CurrentTimestamp());
}

cPlayer::~cPlayer()
{
    // Reports the counts begun in ResetForCharacter; the object id is still readable because the
    // base is destroyed only after this body.
    mSkillUseCounts.Report(GetObjectId(), PlayerNow());
}

// The ids are set first, then the old character's state is cleared, then the purse is written. The
// records themselves come later through the setters of cPlayerCharacter.
bool cPlayer::Init(std::uint32_t memberIdx, std::uint32_t characterIdx, std::uint32_t purse,
                   std::uint32_t warehouseMoney, const char* accountName)
{
    mMemberIdx = memberIdx;
    // A recycled object must not keep the last character's connection, so the handle has to be set
    // again after Init.
    mConnectionHandle = INVALID_SOCKET;
    SetObjectId(characterIdx);
    mCharacter.characterIdx = characterIdx;
    mAccountName = accountName != nullptr ? accountName : "";
    mWarehouseMoney = warehouseMoney;
    ResetForCharacter();
    // Sets the purse through the ledger with no slot changes. It has to follow the reset, which
    // makes the ledger forget its state.
    mItems.Apply({}, purse);
    return true;
}

// Objects are reused, so whatever a character leaves in a component has to be cleared here or it
// shows up in the next character. A new component with state of its own needs its line here too.
void cPlayer::ResetForCharacter()
{
    mExr.hp = mExr.maxHp = mExr.maxMp = 0;
    mCharacter.level = 0;
    mCharacter.job = 0;
    mStates.ResetForCharacter();
    mExr.stance = mExr.state = mExr.stopState = 0;
    std::memset(mConditions, 0, sizeof(mConditions));
    mInventoryItems.Reset();
    const cRandomTable* random = RANDOMTABLE;
    // Each character starts at a freshly drawn place in the random table, or at 0 when no table is
    // loaded.
    mItemChangeCursor = random ? random->MillionIndex() : 0;
    mAttack.ResetForCharacter();
    mMapChanges.ResetForCharacter();
    mItemPassword.Reset();
    mKindByte = 5;
    // Read once, so the experience deadline and the guild leave time carry the same stamp.
    const TIMESTAMP_STRUCT now = CurrentTimestamp();
    mDeath.SetStoredExpDeadline(now);
    mCharacterPart.SetGuildLeaveTime(now);
    mMovement.SaveLastPosition();
    mSave.ClearSavePending();
    mCharacterPart.SetMap0Login(false);
    mGameIn = false;
    mTrial.Reset();
    mTitles.Reset();
    mQuests.Reset();
    mResets.Forget();
    mEnhance.Forget();
    mItems.Forget();
    mItemMoves->Forget();
    mShop->Forget();
    mTarotPoints = 0;
    mStall->Forget();
    mExchange->Forget();
    mItemPick->Forget();
    mDisjoin.Reset();
    mGuildStorage->Forget();
    mItemTimers->Reset();
    // Cleared along with the components that set these bits. An answer still under way for the
    // previous character then finds its bit clear, and TakePendingAnswer drops it instead of
    // applying it to the new one.
    mInventoryRequests = 0;
    mVisible->Reset();
    mCombat.Reset();
    mInfluences.Reset();
    mEntry.Forget();
    mSight.Reset();
    mSkillUseCounts.Start(PlayerNow());
}

// The copy overwrites the index as well, so it is put back from the object id: a loaded record
// cannot change who this player is.
void cPlayerCharacter::SetCharacterRecord(const PlayerCharacterRecord& record)
{
    mCharacter = record;
    mCharacter.characterIdx = mPlayer.GetObjectId();
}

void cPlayerCharacter::SetRecordExtension(const PlayerRecordExtension& extension)
{
    mExtension = extension;
}

// Replaces the whole record, including the guild, PvP and duel fields, so SetGuild, SetGuildLooks,
// SetPvPRecord and SetDuelIdx have to come after it or their values are lost.
void cPlayerCharacter::SetExrInfo(const PlayerExrInfo& exr)
{
    mExr = exr;
}

// Assigns into the existing record, so the shop and the item password, which were given that
// record at construction, see the new values.
void cPlayerCharacter::SetProgress(const PlayerProgress& progress)
{
    mProgress = progress;
}

// Taking the array by reference makes the compiler refuse any length other than 60, so the copy
// cannot read past the source.
void cPlayerCharacter::SetBaseStats(const std::uint8_t (&stats)[60])
{
    std::memcpy(mPlayer.mBaseStats, stats, sizeof(mPlayer.mBaseStats));
}

void cPlayerCharacter::SetName(const char16_t* name)
{
    // The packed record's slot need not be aligned: it is written bytewise.
    char16_t units[sizeof(mCharacter.name) / sizeof(char16_t)] = {};
    // Stops one unit short of the buffer, which was zeroed, so a name that is too long is cut and
    // still ends in 0. A null name leaves the slot all zeros.
    for (std::size_t i = 0; name != nullptr && i + 1 < std::size(units) && name[i] != 0; ++i)
        units[i] = name[i];
    std::memcpy(static_cast<void*>(mCharacter.name), units, sizeof(units));
}

void cPlayerCharacter::SetClass(std::uint8_t group, std::uint8_t variant)
{
    mCharacter.classGroup = group;
    mCharacter.classVariant = variant;
}

void cPlayerCharacter::SetAppearance(std::uint32_t hair1, std::uint32_t hair2, std::uint32_t face)
{
    mCharacter.hair1 = hair1;
    mCharacter.hair2 = hair2;
    mCharacter.face = face;
}

void cPlayerCharacter::SetGuild(std::uint32_t guildIdx, std::uint8_t grade)
{
    mExr.guildIdx = guildIdx;
    mExr.guildGrade = grade;
}

// Copies the full size of both fields whatever the name's length, so both pointers must be
// non-null and lead to that many readable bytes. The last unit is then forced to 0, which keeps
// even a full-length name terminated.
void cPlayerCharacter::SetGuildLooks(const char16_t* name, std::uint8_t kind, std::uint8_t markStep, const void* markDate,
                            std::uint8_t markValid)
{
    std::memcpy(mExr.guildName, name, sizeof(mExr.guildName));
    mExr.guildName[std::size(mExr.guildName) - 1] = 0;
    mExr.guildKind = kind;
    mExr.guildMarkStep = markStep;
    std::memcpy(mExr.guildMarkDate, markDate, sizeof(mExr.guildMarkDate));
    mExr.guildMarkDateByte = markValid;
}

// Sends what the record holds now, so SetGuild and SetGuildLooks must have run before it.
void cPlayerCharacter::ShowGuildAround()
{
    MsgPlayerGuildLooks notice{};
    notice.head = {NM_PLAYER, NM_PLAYER_GUILD_LOOKS};
    notice.objectId = mPlayer.GetObjectId();
    notice.guildIdx = mExr.guildIdx;
    notice.grade = mExr.guildGrade;
    notice.kind = mExr.guildKind;
    std::memcpy(&notice.markDate, mExr.guildMarkDate, sizeof(notice.markDate));
    notice.markValid = mExr.guildMarkDateByte;
    notice.markStep = mExr.guildMarkStep;
    std::memcpy(notice.name, mExr.guildName, sizeof(notice.name));
    mPlayer.SendAroundExcept(&notice, sizeof(notice));
}

// Carries only the mark's date and its valid byte, for a change that leaves the guild's name and
// grade alone.
void cPlayerCharacter::ShowGuildMarkDateAround()
{
    MsgPlayerGuildMarkDate notice{};
    notice.head = {NM_PLAYER, NM_PLAYER_GUILD_MARK_DATE};
    notice.objectId = mPlayer.GetObjectId();
    std::memcpy(&notice.markDate, mExr.guildMarkDate, sizeof(notice.markDate));
    notice.markValid = mExr.guildMarkDateByte;
    mPlayer.SendAroundExcept(&notice, sizeof(notice));
}

void cPlayerCharacter::ShowGuildMarkStepAround()
{
    const MsgPlayerGuildMarkStep notice{{NM_PLAYER, NM_PLAYER_GUILD_MARK_STEP}, mPlayer.GetObjectId(), mExr.guildMarkStep};
    mPlayer.SendAroundExcept(&notice, sizeof(notice));
}

void cPlayerCharacter::SetPvPRecord(std::uint32_t wins, std::uint32_t losses, std::uint32_t points)
{
    mExr.pvpWins = wins;
    mExr.pvpLosses = losses;
    mExr.pvpPoints = points;
}

void cPlayerCharacter::SetLoginPosition(std::uint16_t map, float x, float y)
{
    mPlayer.SetMapIndex(map);
    mPlayer.SetPosition(x, y);
    // Taken again after the move, so the last position is the login spot and not the one saved
    // during the reset.
    mPlayer.mMovement.SaveLastPosition();
}

void cPlayerMapChange::ResetForCharacter()
{
    mMapChange = 0;
    mMapChangeTarget = MapChangeTarget{};
    mInstancedMode = false;
    mShownMap = 0;
    mThemeRoomIdx = 0;
    mThemeKind = 0;
}

void cPlayerMapChange::SetThemeRoom(std::uint32_t roomIdx, std::uint8_t kind)
{
    mThemeRoomIdx = roomIdx;
    mThemeKind = kind;
}

void cPlayerMapChange::SetInstancedMode(bool in, std::uint16_t shownMap)
{
    mInstancedMode = in;
    mShownMap = shownMap;
}

// The player's real map becomes the instance while friends are shown the other one: with instance
// 900 and shown map 12, GetMapIndex gives 900 and GetFriendMapIndex gives 12.
void cPlayerMapChange::EnterInstance(std::uint16_t instance, std::uint16_t shownMap, float x, float y)
{
    SetInstancedMode(true, shownMap);
    mPlayer.Character().SetLoginPosition(instance, x, y);
}

void cPlayerMapChange::SetReturnPosition(std::uint16_t map, float x, float y)
{
    mReturnMap = map;
    mReturnX = x;
    mReturnY = y;
}

void cPlayerDuties::SetPlayCounters(std::uint32_t cafeMinutes, std::uint32_t playedMs)
{
    mCafeMinutes = cafeMinutes;
    mPlayedMs = playedMs;
}

std::uint16_t cPlayer::GetMoveSpeed()
{
    // The result is cut to 16 bits, so a speed above 65535 would wrap around.
    return static_cast<std::uint16_t>(FloatToInt(Vitals().GetMoveSpeed()));
}

std::uint16_t cPlayerMapChange::GetFriendMapIndex() const
{
    return mInstancedMode ? mShownMap : mPlayer.GetMapIndex();
}

// A non-zero NPC is only stored; 0 ends the talk and everything tied to it. OpenNpcTalk refuses
// another NPC until that has happened.
void cPlayer::SetNpcIdx(std::uint32_t npc)
{
    mNpcIdx = npc;
    if (npc != 0)
        return;
    mNpcWindowEnd = 0;
    mNpcWindowSlot = 0xFFFF;
    // A disjoin waits at its NPC only: talking to another must not end it there.
    mDisjoin.Cancel();
    // Takes him off the users of the guild's storage. The guild index must still be set at this
    // point, so a character leaving his guild has to end the talk first.
    if (mExr.guildIdx != 0)
        if (cGuildPort* guilds = GUILDPORT)
            guilds->DeleteGuildInvenUser(mExr.guildIdx, GetObjectId());
}

// Keeps the flag in the character's record in step with the duel index. Writing the index directly
// would leave the two disagreeing.
void cPlayerAttack::SetDuelIdx(std::uint32_t duel)
{
    mDuelIdx = duel;
    mPlayer.mExr.inDuel = duel != 0 ? 1 : 0;
}

void cPlayerAttack::ResetForCharacter()
{
    // Goes through the setter so that the record's duel flag is cleared along with the index.
    SetDuelIdx(0);
    ClearDuelPartner();
    mDuelWins = 0;
    mPvPDMIdx = 0;
    mPvPRegistration = 0xFFFFFFFF;
}
