// The way into the world: the character select's answer builds and places the player and posts its loads; once
// every load is in and the client is ready, the per-connection pass puts the player on the grid.
#include <cmath>
#include <cstring>
#include <ctime>
#include <list>

#include "GameSrv/core/billing/BillingClient.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/database/RoomEntry.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/TitleRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/social/BaseDeathMatch.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/protocol/UserProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Turns a character's select row into a player in the world in two stages that share the
// connection's session flags. The first stage, started by the database's answer, checks the row,
// registers the player, posts his loads and settles his position, room and match; a refusal on the
// way ends in a result code and a closed socket. The second stage, GameIn, returns at once until
// the client has asked to enter, the character is complete and no status is pending. It then adds
// the player to the grid, and EnteredWorld does what needs a player who already stands there.
constexpr std::uint8_t EVENT_SELECT = 3;
// The field-PvP map's influences at a session's first entry, and at every other entry.
constexpr std::uint32_t FIELD_PVP_FIRST_INFLUENCES[] = {100105, 100108};
// Both arrays hold two ids, and EnteredWorld reads them at positions 0 and 1 by hand, so an added
// id would need a further call there.
constexpr std::uint32_t FIELD_PVP_INFLUENCES[] = {100106, 100109};
} // namespace

// Wraps EnterCharacter and turns its false into the refusal. EnterCharacter itself only logs and
// returns, so this is the one place where the client is told and the socket closed.
void cGameProcess::CharacterSelected(PerSocketContext* connection, clientInfo& session,
                                     const sCharacterSelectRecord& record, const PerIoContext& context)
{
    // An answer that finds the count already at zero leaves it there instead of taking it below.
    if (mSelectCount > 0)
        --mSelectCount;
    if (!EnterCharacter(connection, session, record, context))
    {
        // The result is sent before the close, because after it there is no connection left to
        // carry the reason.
        Sessions().SendResult(connection, NM_USER, NM_USER_CHARACTER_INFO, CHARACTER_SELECT_REFUSED);
        Sessions().CloseSocket(connection);
    }
}

// Runs the select's steps in a fixed order and returns false to have the caller refuse. The checks
// on the row come first; AddPlayer comes before everything that needs a player, and the position
// is settled before the room and the match are joined.
bool cGameProcess::EnterCharacter(PerSocketContext* connection, clientInfo& session,
                                  const sCharacterSelectRecord& record, const PerIoContext& context)
{
    // A failed request is refused before a single field of its record is read.
    if (context.requestResult != 0)
        return false;
    // The row carries both the index that was asked for and the one that was found. If 500 was
    // requested and the row says 0, the database did not deliver that character and nothing may be
    // built from the row.
    if (record.characterIdx != record.requestedIdx)
    {
        WriteLog("ERROR - %s - WARNING CHARACTER_IDX(=%d) MEMBER_IDX=(%d)",
                 SQLCodeName(SQL_GAME_PROCESS_CHARACTER_SELECT), record.requestedIdx, record.memberIdx);
        return false;
    }
    // Checked before the player exists, so that a refusal leaves nothing registered.
    if (record.mCombineRename == 1)
    {
        WriteLog("WARNING - %s character->mCombineRename == 1[%d]", SQLCodeName(SQL_GAME_PROCESS_CHARACTER_SELECT),
                 record.characterIdx);
        return false;
    }
    const auto characterIdx = static_cast<std::uint32_t>(record.characterIdx);
    // The record is const, so the name is copied to a local array where the last unit can be
    // forced to zero; AddPlayer then gets a terminated string even when the column is full.
    char16_t name[CHARACTER_NAME_UNITS];
    std::memcpy(name, record.name, sizeof(name));
    name[CHARACTER_NAME_UNITS - 1] = 0;
    const std::string address = Inetnum(connection->addr);
    // Null stands for two cases, no object manager and a refusal by AddPlayer, and both take the
    // same way out below.
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->AddPlayer(session.memberIdx, characterIdx, name,
                                                               static_cast<std::uint32_t>(record.money),
                                                               static_cast<std::uint32_t>(record.depositMoney),
                                                               address.c_str())
                                    : nullptr;
    if (!player)
    {
        WriteLog("WARNING - %s - EXIST CHARACTER_IDX(=%d)", SQLCodeName(SQL_GAME_PROCESS_CHARACTER_SELECT),
                 record.characterIdx);
        return false;
    }
    // The record goes in before SetLevel and SetLoginPosition are called further down, so that the
    // adjusted level and position are the last ones written.
    player->SetConnectionHandle(connection->socket);
    player->Character().LoadSelectRecord(record);
    if (const std::list<TimedEvent>* events = mLink->GetTimedEventList())
        player->Influences().InitTimeEventList(*events, static_cast<std::uint64_t>(std::time(nullptr)));
    // GameIn tests this flag before it looks the player up, so it is set only after AddPlayer has
    // succeeded.
    session.complete.character = 1;
    // Set for every character whatever his rank; GameIn combines it with the session's slevel to
    // decide whether to hide him.
    player->Entry().SetGMHidePending(true);
    // An entry counts as the first when the session came by neither kind of map change. On other
    // server types the flag is left as it was.
    if (mServerType == _E_ST_ID_FIELD_)
        session.complete.firstEntry = !session.request.mapChange && !session.request.mapChange2;
    mLogWriter.LogCharacterEvent(EVENT_SELECT, session.memberIdx, characterIdx, static_cast<std::uint8_t>(record.level),
                      static_cast<std::uint32_t>(record.job), static_cast<std::uint8_t>(record.classGroup),
                      static_cast<std::uint32_t>(record.mapIdx), static_cast<std::uint32_t>(record.hp),
                      "Inetnum(=%s)", address.c_str());
    // Set before the loads go out, so that GameIn is held back from the moment they are under way.
    session.statusPending = 1;
    PostCharacterLoads(connection, session, characterIdx);
    LoadItemPassword(connection, session, *player, record);
    if (session.pc != 0)
        mBilling->StartCafeBilling(connection, session);
    // A nonzero word means that at least one load was posted. The options need no load of their
    // own: they come with the select row, so request and completion are marked together.
    if (Word(session.gameInDb) != 0)
    {
        session.playerOption = record.optionWord;
        session.request.option = 1;
        session.complete.option = 1;
    }
    CheckCharacterGuild(record);
    // A PvP server's matches are fought at the level block's highest level; the real level is kept for the saves.
    if (const cPVPManager* pvp = PVPMANAGER; pvp != nullptr && mServerType == _E_ST_ID_PVP_)
    {
        const auto level = static_cast<std::uint8_t>(record.level);
        const std::uint8_t top = pvp->GetMaxLevel(level);
        // With a real level of 34 and a block top of 40, 34 is kept as the uncapped level and the
        // player fights at 40. A top of 0, or a level already above the top, changes nothing.
        if (top != 0 && level <= top)
        {
            player->Character().SetUncappedLevel(level);
            player->Character().SetLevel(top);
        }
    }
    // Must come before JoinMatch, which replaces this login position with the arena's for a
    // spectator.
    PlaceCharacter(*player, record);
    if (!JoinRoom(mServerType, session, *player, record))
        return false;
    if (mServerType == _E_ST_ID_PVP_)
    {
        if (!JoinMatch(*player))
            return false;
        // A spectator passes JoinMatch with match index 0, so the flag stays off for him although
        // he was let in.
        session.complete.pvpJoin = player->Attack().GetPvPDMIdx() != 0;
    }
    // The level sent is the record's, not the raised one that a PvP server has just set on the
    // player.
    player->Sight().SendCharacterInfo(NM_USER, NM_USER_CHARACTER_INFO, session.memberIdx,
                                      static_cast<std::uint8_t>(mServerType), static_cast<std::uint8_t>(record.level));
    player->Purse().Announce(player->GetObjectType(), player->MoneyNotices());
    const sCharacterBlockSelectRecord block{record.characterIdx, 0, 0};
    PostRequest<SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT>(connection, block);
    return true;
}

// Posts one request for each part of the character and keeps in each bit whether that post
// succeeded, so that a request which never went out is not counted as outstanding.
void cGameProcess::PostCharacterLoads(PerSocketContext* connection, clientInfo& session, std::uint32_t characterIdx)
{
    // Most loads need just the character's index and share this record. The shortcuts have a
    // record type of their own, and the trial is keyed by the member, not the character.
    const sCharacterLoadRecord load{static_cast<std::int32_t>(characterIdx), 0};
    sShortcutSelectRecord shortcut{};
    shortcut.characterIdx = load.characterIdx;
    sMemberTrialSelectRecord trial{};
    trial.memberIdx = static_cast<std::int32_t>(session.memberIdx);
    GameInDbBits& loads = session.gameInDb;
    loads.inventory = Post<SQL_GAME_PROCESS_INVENTORY_SELECT>(connection, load);
    loads.inventoryCooltime = Post<SQL_GAME_PROCESS_INVENTORY_COOLTIME_SELECT>(connection, load);
    loads.itemBill = Post<SQL_GAME_PROCESS_ITEM_BILL_SELECT>(connection, load);
    loads.shortcut = Post<SQL_GAME_PROCESS_SHORTCUT_SELECT>(connection, shortcut);
    loads.quest = Post<SQL_GAME_PROCESS_QUEST_SELECT>(connection, load);
    loads.questEndList = Post<SQL_GAME_PROCESS_QUEST_ENDLISTSELECT>(connection, load);
    loads.questValidList = Post<SQL_GAME_PROCESS_QUEST_VALIDLISTSELECT>(connection, load);
    loads.title = Post<SQL_GAME_PROCESS_TITLE_SELECT>(connection, load);
    loads.skill = Post<SQL_GAME_PROCESS_SKILL_SELECT>(connection, load);
    loads.influence = Post<SQL_GAME_PROCESS_INFLUENCE_SELECT>(connection, load);
    loads.makeSkill = Post<SQL_GAME_PROCESS_MAKESKILL_SELECT>(connection, load);
    loads.fortune = RequestFortuneSelect(connection, characterIdx);
    loads.themeUser = Post<SQL_GAME_PROCESS_THEME_USER_SELECT>(connection, load);
    loads.memberTrial = Post<SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT>(connection, trial);
    // The loads reference writes into session.gameInDb, so this word sees all the bits set above.
    // gameInCounted remembers that this session is part of mGameInCount, which must not count a
    // session without loads.
    if (Word(session.gameInDb) != 0)
    {
        session.gameInCounted = 1;
        ++mGameInCount;
        // Posted without a connection and without a bit, so the friend list does not belong to the
        // loads tracked in gameInDb.
        Post<SQL_GAME_PROCESS_FRIEND_SELECT>(load);
        session.complete.skillInfluenceUpdate = 1;
    }
}

// Does not hold up or refuse the entry: a guild that is missing here is requested, and the
// character goes on without waiting for it.
void cGameProcess::CheckCharacterGuild(const sCharacterSelectRecord& record)
{
    if (record.guildIdx <= 0 || !GUILDMANAGER)
        return;
    const auto guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    // A guild that this server has not loaded is loaded now; its members learn of the character then.
    if (!GUILDMANAGER->FindGuild(guildIdx))
    {
        WriteLog("FAIL - %s find guild [%d,%d,%d]", SQLCodeName(SQL_GAME_PROCESS_CHARACTER_SELECT), mChannelNo,
                 record.guildIdx, record.characterIdx);
        // A reload, not counted as one of the start's guild rows.
        GUILDMANAGER->RequestRestore(guildIdx);
    }
}

// Settles map, x and y in up to three attempts. A stored (100, 200) on map 5 that cannot be walked
// becomes map 5's nearest start, say (110, 205); if that fails too, map and position both come
// from NEW_CHARACTER_POSITION.
void cGameProcess::PlaceCharacter(cPlayer& player, const sCharacterSelectRecord& record)
{
    std::uint16_t map = static_cast<std::uint16_t>(record.mapIdx);
    float x = record.posX;
    float y = record.posY;
    // A new character (map 0), or a stored position that is no position, starts where new characters start; a
    // stored position off the walkable ground moves to the map's nearest start position, or when that is off it
    // too, to where new characters start.
    const bool newCharacter = map == 0 && mServerType == _E_ST_ID_FIELD_;
    // The finite test stands before the walkability check, so that a NaN or infinite coordinate is
    // not handed to IsPossible or to the search for the nearest start.
    bool startOver = newCharacter || !std::isfinite(x) || !std::isfinite(y);
    if (!startOver && AIMANAGER && !AIMANAGER->IsPossible(map, x, y, player.GetObjectKey()))
    {
        // Without a stage script the point stays as it is and the second check gives the same no.
        // As starting over needs the script too, the stored position is then kept.
        const StagePoint nearest = STAGESCRIPT ? STAGESCRIPT->GetNearestStartPos(map, x, y) : StagePoint{x, y};
        x = nearest.x;
        y = nearest.y;
        startOver = !AIMANAGER->IsPossible(map, x, y, player.GetObjectKey());
    }
    if (startOver && STAGESCRIPT)
    {
        const MapPosition start = STAGESCRIPT->GetMapChangePos(NEW_CHARACTER_POSITION);
        map = start.mMap;
        x = start.mX;
        y = start.mY;
    }
    // The character update right after the entry saves a placement from map 0 (reason 11).
    player.Character().SetMap0Login(record.mapIdx == 0 && mServerType == _E_ST_ID_FIELD_);
    player.Character().SetLoginPosition(map, x, y);
}

// JoinDeathMatch fills x and y and returns 0 for no place, PVP_SPECTATOR for an onlooker, or the
// number of the match. Only 0 makes this method fail, and with it the whole select.
bool cGameProcess::JoinMatch(cPlayer& player)
{
    cPVPManager* pvp = PVPMANAGER;
    float x = 0.0f;
    float y = 0.0f;
    const std::uint16_t match = pvp != nullptr ? pvp->JoinDeathMatch(player, x, y) : 0;
    if (match == 0)
        return false;
    // On a PvP server the instance channel doubles as the map number of the arena.
    const auto arena = static_cast<std::uint16_t>(mInstanceChannel);
    if (match == PVP_SPECTATOR)
    {
        // An onlooker belongs to no match: his index is 0 and he stands on the arena map itself,
        // not in an instance of it.
        player.Attack().SetPvPDMIdx(0);
        player.Character().SetLoginPosition(arena, x, y);
        return true;
    }
    // The match is an instance of the arena: its members see nobody of another match; saves keep the arena.
    player.Attack().SetPvPDMIdx(match);
    player.MapChange().SetReturnPosition(arena, x, y);
    player.MapChange().EnterInstance(match, arena, x, y);
    return true;
}

void cGameProcess::GameIn(PerSocketContext* connection, clientInfo& session)
{
    // While one of these conditions is missing, the request stays set and a later pass tries
    // again. Once all hold it is cleared, so that one request from the client leads to one
    // attempt.
    if (!session.request.gameIn || session.statusPending || !session.complete.character || session.complete.gameIn)
        return;
    session.request.gameIn = 0;
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(session.characterIdx) : nullptr;
    if (!player || player->IsGameIn() || !GRIDMANAGER)
    {
        Sessions().SendResult(connection, NM_USER, NM_USER_GAMEIN, GAME_IN_TAKEN);
        return;
    }
    MsgRoot msg;
    // A missing payload only skips the reply; the entry itself goes on.
    if (char* payload = Sessions().GetMsgRoot(msg, connection, NM_USER, NM_USER_GAMEIN))
    {
        const MsgGameIn reply{{NM_USER, NM_USER_GAMEIN}, 0, static_cast<std::uint16_t>(mChannelNo)};
        std::memcpy(payload, &reply, sizeof(reply));
        Sessions().SendPacket(msg, sizeof(reply));
    }
    // Marks the player as in the game before the grid takes him; ClearGameIn below takes the mark
    // back when the grid refuses.
    player->InitGameIn();
    // A game master is hidden before the grid shows him, so that nobody in sight sees him arrive.
    const bool hide = player->Entry().TakeGMHidePending() && session.slevel == 1;
    if (hide)
        player->Sight().SetGMHide(true);
    if (!GRIDMANAGER->AddPlayer(player))
    {
        player->ClearGameIn();
        return;
    }
    // From here on the guard at the top turns away a second entry of this session.
    session.complete.gameIn = 1;
    session.complete.characterUpdate = 1;
    session.complete.skillInfluenceUpdate = 1;
    session.complete.skillCoolTime = 1;
    session.complete.recipeCoolTime = 1;
    EnteredWorld(session, *player);
    if (cPVPManager* pvp = PVPMANAGER; pvp != nullptr && mServerType == _E_ST_ID_PVP_)
        if (auto* match = dynamic_cast<cBaseDeathMatch*>(pvp->GetPvPObject(player->Attack().GetPvPDMIdx())))
            match->SendEntry(*player, pvp->GetClock());
    // A character placed from map 0 is saved where it now stands.
    if (player->Character().IsMap0Login())
    {
        // The save comes first and the mark is cleared after it, so that the placement is saved
        // once.
        player->Save().CharacterUpdate(0, eUPDATE_MAP0_LOGIN);
        player->Character().SetMap0Login(false);
    }
    if (hide)
    {
        const MsgCheatFlag notice{{NM_CHEAT, NM_CHEAT_GM_HIDE}, 1};
        if (char* payload = Sessions().GetMsgRoot(msg, connection, NM_CHEAT, NM_CHEAT_GM_HIDE))
        {
            std::memcpy(payload, &notice, sizeof(notice));
            Sessions().SendPacket(msg, sizeof(notice));
        }
    }
}

// Expects a player whom the grid has already accepted. The order matters around firstEntry: the
// influences and the news both read it before it is cleared.
void cGameProcess::EnteredWorld(clientInfo& session, cPlayer& player)
{
    // Abilities are worked out only when the inventory is in; otherwise the request stays set. The
    // refill comes last, so that it works on the recalculated status.
    if (session.complete.inventory && session.request.calcAbility)
    {
        session.request.calcAbility = 0;
        player.Combat().CalcAbility();
        player.Combat().RecalcPlayerStatus();
        player.Vitals().RestoreHPMP();
    }
    // ReloadFriendList also marks the list as waiting for its load, which the select posted with
    // the other loads did not do.
    ReloadFriendList(player);
    SendRoomEntry(mServerType, session, player);
    player.Titles().InitTitle();
    if (player.Attack().IsFieldPVPMap() && SKILLMANAGER)
    {
        const bool first = session.complete.firstEntry;
        SKILLMANAGER->AddInfluence(&player, first ? FIELD_PVP_FIRST_INFLUENCES[0] : FIELD_PVP_INFLUENCES[0]);
        SKILLMANAGER->AddInfluence(&player, first ? FIELD_PVP_FIRST_INFLUENCES[1] : FIELD_PVP_INFLUENCES[1]);
    }
    if (session.complete.firstEntry)
    {
        // Only the first entry of a session is news: a map change or a channel move enters again.
        if (player.Character().GetGuildIdx() > 0 && GUILDMANAGER)
        {
            GUILDMANAGER->SendGuildUserConnect(player.Character().GetGuildIdx(), session.characterIdx, 1, mChannelNo, 1);
            GUILDMANAGER->SendSynUserConnect(player.Character().GetGuildIdx(), session.characterIdx, 1, mChannelNo, 1);
        }
        player.Chat().SendFriendLogin(1);
        player.Chat().SendFriendStateToServers(1);
        if (player.Duties().TakePcItemNotice())
            Sessions().SendAck(session.memberIdx, NM_PLAYEREXT, NM_PLAYEREXT_PC_ITEM_GIVEN);
        // Cleared last, because the choice of influences and this whole block depend on it.
        session.complete.firstEntry = 0;
    }
    // The board entry of the character's party leader, or its own, comes back from the database.
    if (mServerType != _E_ST_ID_PVP_ && mServerType != _E_ST_ID_TUTORIAL_ && PARTYMANAGER != nullptr)
        PARTYMANAGER->RestoreMatch(session.characterIdx);
    // Who comes in while the PvP registration is open is invited for the time it has left.
    const cPvPField& pvpField = Link().PvPField();
    // A remaining time of 0 means that there is nothing to invite to. Otherwise the remainder, not
    // the full period, is passed on, so that a latecomer's invitation ends with the others.
    if (const std::uint32_t left = pvpField.InvitationLeft(GetClock());
        mServerType == _E_ST_ID_FIELD_ && left > 0 && OBJECTMANAGER != nullptr)
        OBJECTMANAGER->SendPvPInvite(player, pvpField.Entry().pvpChannel, 0, left);
}
