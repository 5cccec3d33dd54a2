// The staged save of a client that leaves: one step per call (and so per frame) until nothing of its character
// is left in the world or unsaved, then the member's logout.
#include <cstring>
#include <ctime>
#include <string>

#include "GameSrv/core/database/RoomEntry.h"
#include "GameSrv/core/billing/BillConnector.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/ItemTimerResults.h"
#include "GameSrv/core/database/MakeSkillResults.h"
#include "GameSrv/core/database/SkillResults.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/TarotRecords.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/player/PlayerQuestFlow.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/social/ThemeManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/net/ServerMessages.h"

namespace
{
constexpr std::uint32_t BILLING_END_LOGOUT = 4;
// An inventory snapshot goes to the log at a save at most once an hour.
constexpr std::int64_t SNAPSHOT_EVERY_S = 3600;
constexpr std::uint8_t CHARACTER_UPDATE_LOGOUT = 9;

#pragma pack(push, 1)
struct ThemeUserDeleteRecord
{
    std::uint16_t themeIdx;
    std::uint16_t mode; // the theme mode in its low byte
    std::uint16_t roomIdx;
    std::uint16_t zero2;
    std::uint32_t characterIdx;
    std::uint32_t result;
};
// The six fields add up to 2+2+2+2+4+4 = 16 bytes with packing on. The assert stops the build if a
// change to a field alters that size.
static_assert(sizeof(ThemeUserDeleteRecord) == 16);
#pragma pack(pop)
} // namespace

SQL_RECORD(SQL_GAME_PROCESS_THEME_USER_DELETE, ThemeUserDeleteRecord);

namespace
{

// One guarded piece of the save: a failure is logged with the piece's name and goes on to the pass's handler.
template <class Work>
void Guarded(const std::string& line, Work&& work)
{
    // Catches whatever the work throws, so any kind of failure leaves a line saying which step it
    // came from.
    try
    {
        work();
    }
    catch (...)
    {
        // The text goes in as an argument to "%s", so a percent sign in it can never be read as a
        // format.
        cGameProcess::WriteLog("%s", line.c_str());
        // Rethrown so that the caller does not take the step as done. A step that clears its bit
        // as its last act still has it set and is chosen again on the next call.
        throw;
    }
}

std::string StepLine(const char* what)
{
    return std::string("In ") + what + ". Throwing 'cGameProcess::UpdateComplete' exception.";
}

// BitLine("quest") gives "In if ( clientInfo->complete.quest ) {...}. Throwing
// 'cGameProcess::UpdateComplete' exception." The temporary string lives until StepLine has copied
// it, so handing over its c_str() is sound.
std::string BitLine(const char* bit)
{
    return StepLine((std::string("if ( clientInfo->complete.") + bit + " ) {...}").c_str());
}

// The player leaves whatever it was doing and waits, stopped, for its save.
void Finish(cGameProcess& game, cPlayer& player, bool shutdown)
{
    // The common way to a finished stop: refuse requests with the logout rejection, go through
    // idle into stop, and mark the stop as STOP_STATE_FINISH.
    const auto stopFinishing = [&player] {
        player.States().StartRequestRejection(REJECTION_LOGOUT);
        player.States().ChangeState(eOBJECT_STATE_IDLE);
        player.States().ChangeState(eOBJECT_STATE_STOP);
        player.States().SetStopState(STOP_STATE_FINISH);
    };
    // A dead player is revived first and a player already stopped is handled by its stop state
    // below. Every other state goes straight to the finished stop.
    switch (player.States().GetState())
    {
    case eOBJECT_STATE_DIE:
        // Each kind of server has its own revival, and on a field server the PvP maps have another
        // one again. The stop that follows is the same for them all, including server types with
        // no revival here.
        switch (game.GetServerType())
        {
        case _E_ST_ID_FIELD_:
            if (player.Attack().IsFieldPVPMap())
                player.Death().PVPMapResurrection();
            else
                player.Death().Resurrection(1);
            break;
        case _E_ST_ID_PVP_: player.Death().PvPResurrection(false); break;
        case _E_ST_ID_THEME_: player.Death().Resurrection(1); break;
        case _E_ST_ID_TUTORIAL_: player.Death().TutorialResurrection(); break;
        // The wave revivals come with their server.
        default: break;
        }
        player.States().StartRequestRejection(REJECTION_LOGOUT);
        player.States().ChangeState(eOBJECT_STATE_IDLE, 1);
        player.States().ChangeState(eOBJECT_STATE_STOP);
        player.States().SetStopState(STOP_STATE_FINISH);
        return;
    case eOBJECT_STATE_STOP: break;
    default: stopFinishing(); return;
    }
    switch (player.States().GetStopState())
    {
    case 5:
        player.States().ChangeState(eOBJECT_STATE_IDLE);
        player.States().ChangeState(eOBJECT_STATE_STOP);
        player.States().SetStopState(STOP_STATE_FINISH);
        break;
    // The tarot's reader and seeker (1 to 4) leave their stall as a stall's owner (6) closes it.
    case 1:
    case 2:
    case 3:
    case 4:
    // The stop state is not set to finish here, unlike in case 5. If the player still does not
    // count as finished on the next call, Finish runs again and decides from the state this call
    // left.
    case 6: player.States().EnterBusyState(shutdown); break;
    case 7: player.States().LeaveStallAndEnterBusyState(); break;
    case STOP_STATE_FINISH:
        // Already in the finished stop, yet IsGameFinish still said no. The rejection is set
        // again, and a running trial is rejected unless the server is shutting down.
        player.States().StartRequestRejection(REJECTION_LOGOUT);
        if (!shutdown && player.Trial().IsTrialRunning())
            player.Trial().TrialReject(1);
        return;
    case 8:
    case 10:
    case 11:
    case 14:
    case 17:
    case 18: stopFinishing(); return;
    default:
        cGameProcess::WriteLog("cGAmeProcess::UpdateComplete !hero->IsGameFinish( ) default[%d,%d,%d,%d]",
                               player.GetCharacterIdx(), player.States().GetState(), player.States().GetStopState(),
                               player.States().GetRequestRejection());
        stopFinishing();
        return;
    }
    // Only stop states 1 to 7 break out to this line; the other cases return after setting the
    // rejection themselves. Thus every path through Finish ends with requests refused.
    player.States().StartRequestRejection(REJECTION_LOGOUT);
}
} // namespace

// Callers repeat this on each pass until it returns true. With logout the member is logged out as
// well, as for a closing connection; without it the member stays, as for a return to the character
// list or a move to another server. Shutdown skips the limit on simultaneous saves and changes how
// the player is stopped.
bool cGameProcess::UpdateComplete(PerSocketContext* connection, bool logout, bool shutdown)
{
    clientInfo& client = Sessions().Session(connection);
    // A set bit means a posted request is still waiting for its answer. Holding everything back
    // here keeps the steps in order, since the next one starts only after the last answer is in.
    if (Word(client.commonDb) != 0)
        return false;
    if (client.complete.billing)
    {
        // Cleared before the call, because this function runs many times for one leaving client
        // and the end of the session must be reported once. It is cleared even when there is no
        // billing connector.
        client.complete.billing = 0;
        if (PGBILLING)
        {
            const std::string member = std::to_string(client.memberIdx);
            // Takes three characters and adds the terminating zero itself, so the code need not be
            // terminated in the session.
            const char pcCode[4] = {client.pcCode[0], client.pcCode[1], client.pcCode[2], 0};
            PGBILLING->GameEnd(client.sessionId, member.c_str(), Inetnum(connection->addr).c_str(), pcCode,
                               BILLING_END_LOGOUT);
        }
    }
    if (!client.complete.character)
        return SaveWithoutCharacter(connection, logout);
    // Takes one of the LOAD_PLACES save places, once per character: saveCounted keeps later calls
    // from counting it again. With all places taken the client waits, untouched, for a later pass.
    if (!client.saveCounted && !shutdown)
    {
        if (mSaveCount >= LOAD_PLACES)
            return false;
        client.saveCounted = 1;
        ++mSaveCount;
    }
    // World-entry loads and other requests must be answered before the character is taken apart,
    // or their results would arrive for a player that is half saved or gone.
    if (Word(client.gameInDb) != 0 || Word(client.requestDb1) != 0 || Word(client.requestDb2) != 0 ||
        Word(client.requestDb3) != 0)
        return false;
    return SaveCharacter(connection, shutdown);
}

// The last stage, reached once complete.character is clear. It is the only source of a true
// result: first the theme entry goes, then the member is logged out if asked, and then nothing is
// left.
bool cGameProcess::SaveWithoutCharacter(PerSocketContext* connection, bool logout)
{
    clientInfo& client = Sessions().Session(connection);
    if (client.complete.themeUser)
    {
        if (mServerType == _E_ST_ID_THEME_ || mServerType == _E_ST_ID_WAVE_)
        {
            // The bit records whether the post succeeded. If it did, the next calls wait for the
            // answer; if not, the bit stays clear while themeUser stays set, so the next call
            // posts again.
            client.commonDb.themeUserDelete = PostThemeUserDelete(connection, 0);
        }
        else
            client.complete.themeUser = 0;
        return false;
    }
    if (client.complete.member && logout)
    {
        const sMemberLogoutRecord record{static_cast<std::int32_t>(client.loginIdx),
                                         static_cast<std::int32_t>(client.memberIdx), 0};
        PostRequest<SQL_GAME_PROCESS_MEMBER_LOGOUT>(connection, record, COMMONDB_MEMBER_LOGOUT);
        // complete.member is not cleared here, so true is returned only after it has been cleared
        // elsewhere. Until then the connection is kept.
        return false;
    }
    return true;
}

// Always returns false, even after the player has been removed. Removal clears complete.character,
// and the next call then goes to SaveWithoutCharacter. The checks run from what involves other
// players to the character's own data, and each one that finds work ends the call.
bool cGameProcess::SaveCharacter(PerSocketContext* connection, bool shutdown)
{
    clientInfo& client = Sessions().Session(connection);
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(client.characterIdx) : nullptr;
    if (!player)
    {
        WriteLog("CriticalError UpdateComplete::CharacterIdx(=%d) - cPlayer Pointer is NULL.", client.characterIdx);
        // Nothing of the character is left to save; its save place goes back and the member is still logged out.
        client.complete.character = 0;
        // The count is unsigned, and the decay in SocketManager may already have taken it to 0.
        // Without the test it would wrap to a huge value and block every later save.
        if (client.saveCounted && mSaveCount > 0)
            --mSaveCount;
        client.saveCounted = 0;
        return false;
    }
    if (player->InventoryRequests() != 0)
        return false;
    {
        cGamePort posts = cGamePort::ForServer(this);
        // Reached again on every pass until the player is removed, so it must tolerate being
        // repeated.
        player->ItemTimers().Release(static_cast<std::int32_t>(player->GetCharacterIdx()), std::time(nullptr), posts);
    }
    if (player->Attack().GetDuelPartner() != 0)
    {
        Guarded(StepLine("cPlayer::CancelDuelRequest"), [player] { player->Attack().CancelDuelRequest(); });
        return false;
    }
    if (player->States().GetRequestRejection() == eREJECTION_PARTY && PARTYMANAGER != nullptr)
        PARTYMANAGER->CancelInvite(client.characterIdx);
    // Read only after the party invite has been cancelled, so the test below sees the state that
    // the cancel left.
    const std::uint32_t rejection = player->States().GetRequestRejection();
    // REJECTION_LOGOUT is the one Finish sets for the save itself. Treating it as an open request
    // would cancel it here and the save would never get past this point.
    if (rejection != 0 && rejection != REJECTION_LOGOUT)
    {
        Guarded(StepLine("cPlayer::EndRequestRejectionAll"), [player] { player->CancelRequest(); });
        return false;
    }
    if (PARTYMANAGER != nullptr && PARTYMANAGER->IsEngaged(client.characterIdx))
    {
        Guarded(StepLine("cPartyManager::PartyOutPlayer"), [&] { LeaveParty(client); });
        return false;
    }
    // Waits for the influence save started in SaveStep, which clears its own bit at once. This
    // test alone keeps the later steps from running before that save has ended.
    if (player->Influences().IsInfluenceSaving())
        return false;
    if (!player->States().IsGameFinish())
    {
        Guarded(StepLine("if ( hero->IsGameFinish( ) ) {...}"), [&] {
            Finish(*this, *player, shutdown);
            player->Trade().CancelItemExchange(0);
            if (shutdown)
                player->States().ShutdownChangeState();
        });
        return false;
    }
    SaveStep(connection, *player);
    return false;
}

void cGameProcess::LeaveParty(const clientInfo& client)
{
    // A move to another channel keeps the member, unless it leaves a PvP channel or goes to one.
    const std::uint32_t channel = ChannelOfId(client.gotoCID);
    // gotoCID holds the server in its upper 16 bits and the channel in the lower 16. 65539 is
    // server 1, channel 3, and keeps the member; 65637 is server 1, channel 101, and logs it out
    // of the party, as does 0, which means no move at all.
    const bool keep = client.gotoCID != 0 && channel != 101 && channel != 102;
    if (keep && mServerType == _E_ST_ID_PVP_)
        PARTYMANAGER->Leave(client.characterIdx);
    else if (keep)
        PARTYMANAGER->MoveServer(client.characterIdx, client.gotoCID);
    else
        PARTYMANAGER->Logout(client.characterIdx);
    PARTYMANAGER->ClearMatch(client.characterIdx, false);
}

// Runs one branch per call, the first whose bit is still set, so the order of the chain is the
// order of the save. A branch clears its bit itself or leaves that to the request's result; a bit
// nobody clears would hold the chain there for good. With only gameIn and quest set, the first
// call leaves the grid, the second saves the quests and the third removes the player.
void cGameProcess::SaveStep(PerSocketContext* connection, cPlayer& player)
{
    clientInfo& client = Sessions().Session(connection);
    CompleteBits& done = client.complete;
    if (done.gameIn)
        Guarded(BitLine("gameIn"), [&] {
            // Off the grid before the player is removed: the grid and the monsters' targets must not keep him.
            if (cGridManager* grid = GRIDMANAGER)
                grid->RemovePlayer(&player);
            // His guild's members here and on the other channels see him go.
            if (cGuildManager* guilds = GUILDMANAGER; guilds && player.Character().GetGuildIdx() != 0)
            {
                guilds->SendGuildUserConnect(player.Character().GetGuildIdx(), player.GetCharacterIdx(), 0, 0, 1);
                guilds->SendSynUserConnect(player.Character().GetGuildIdx(), player.GetCharacterIdx(), 0, 0, 1);
            }
            done.gameIn = 0;
        });
    else if (done.pvpJoin)
        Guarded(BitLine("pvpJoin"), [&] {
            if (cPVPManager* pvp = PVPMANAGER)
                pvp->OutMemberById(player.Attack().GetPvPDMIdx(), player.GetObjectId(),
                                   player.Character().GetExrInfo().pvpTeam);
            // Cleared even without a PvP manager, since the chain could not otherwise move on.
            done.pvpJoin = 0;
        });
    else if (done.themeUser)
        Guarded(BitLine("themeUser"), [&] { LeaveTheme(connection); });
    else if (done.characterUpdate)
        Guarded(BitLine("characterUpdate"), [&] {
            const std::int64_t now = std::time(nullptr);
            // Only a real departure is logged, not a move to another channel. The hour must be
            // exceeded: with the last snapshot at 1000, a save at 4600 logs nothing and one at
            // 4601 does.
            if (client.gotoCID == 0 && now - player.Save().GetSnapshotTime() > SNAPSHOT_EVERY_S)
            {
                mLogWriter.LogInventorySnapshot(client.characterIdx, player.Inventory().Records());
                player.Save().SetSavePosition(now);
            }
            // The update's result clears the bit.
            player.Save().CharacterUpdate(1, CHARACTER_UPDATE_LOGOUT);
        });
    else if (done.skillInfluenceUpdate)
        // The save's answer ends the wait for it (IsInfluenceSaving).
        Guarded(StepLine("clientInfo->complete.skillInfluenceUpdate"), [&] {
            cGameInfluenceSaveLink leaving(connection);
            if (cSkillManager* skills = SKILLMANAGER)
                skills->InfluenceSaves().SaveAllPlayerInfluence(player.GetCharacterIdx(), leaving);
            done.skillInfluenceUpdate = 0;
        });
    else if (done.characterActiveWeapon)
        Guarded(BitLine("characterActiveWeapon"), [&] {
            const sCharacterActiveWeaponRecord record{client.characterIdx,
                                                      static_cast<std::int8_t>(player.GetActiveWeapon()), {}};
            // The bit is not cleared here, so this step stays current until something else clears
            // it.
            PostRequest<SQL_GAME_PROCESS_CHARACTER_ACTIVE_WEAPON>(connection, record, COMMONDB_ACTIVE_WEAPON);
        });
    else if (done.skillCoolTime)
        // The save's result clears the bit; with nothing saved it is cleared here.
        Guarded(BitLine("skillCoolTime"), [&] {
            if (!SaveSkillCoolTimes(*this, connection, player))
                done.skillCoolTime = 0;
        });
    else if (done.skillRelease)
        Guarded(BitLine("skillRelease"), [&] {
            // Placed after the skill cool times in the chain, so those are dealt with while the
            // player's skills are still held.
            if (cSkillManager* skills = SKILLMANAGER)
                skills->DeletePlayerHaveSkill(player.GetCharacterIdx());
            done.skillRelease = 0;
        });
    else if (done.influenceRelease)
        Guarded(BitLine("influenceRelease"), [&] {
            // Deleting is possible only now: SaveCharacter lets no step run while the influence
            // save is under way, so nothing is deleted before it has been written.
            player.DeleteAllInfluence(1);
            done.influenceRelease = 0;
        });
    else if (done.recipeCoolTime)
        // The save's result clears the bit; with nothing saved it is cleared here.
        Guarded(BitLine("recipeCoolTime"), [&] {
            if (!SaveRecipeCoolTimes(*this, connection, player))
                done.recipeCoolTime = 0;
        });
    else if (done.shortcut)
        Guarded(BitLine("shortcut"), [&] {
            sShortcutUpdateRecord record{static_cast<std::int32_t>(client.characterIdx), {}};
            // Copies the whole record field, so shortcutBlock must be at least that large.
            std::memcpy(record.shortcut, client.shortcutBlock, sizeof(record.shortcut));
            PostRequest<SQL_GAME_PROCESS_SHORTCUT_UPDATE>(connection, record, COMMONDB_SHORTCUT_UPDATE);
        });
    else if (done.quest)
        Guarded(BitLine("quest"), [&] {
            cGamePort posts = cGamePort::ForServer(this);
            // The progress is saved before the summoned monsters are killed, so their removal
            // comes too late to affect what is written.
            cQuestFlow(player).SaveQuestUpdate(posts, GetAccumTime());
            // The monsters his quests summoned leave with him.
            if (cQuestManager* quests = QUESTMANAGER)
                for (const std::uint32_t monster : quests->RemovePlayerQuestMonster(player.GetObjectId()))
                    OBJECTMANAGER->KillMonster(monster);
            done.quest = 0;
        });
    else if (done.fortuneData)
        Guarded(BitLine("fortuneData"), [&] {
            // No COMMONDB flag is passed and the bit is cleared right away, so the chain does not
            // wait for an answer.
            Post<SQL_GAME_PROCESS_FORTUNE_UPDATE>(
                connection, player.Looks().FortuneToSave(static_cast<std::int32_t>(client.characterIdx)));
            done.fortuneData = 0;
        });
    else if (done.inventoryCooltime)
        Guarded(BitLine("inventoryCooltime"),
                [&]
                {
                    SaveItemCoolTimes(*this, player);
                    done.inventoryCooltime = 0;
                });
    else if (!player.Disjoin().Results().Empty())
        // Results never taken would be lost with the character: the cash box keeps them.
        Guarded(StepLine("cPlayer::KeepDisjointResults"), [&] {
            cGamePort posts = cGamePort::ForServer(this);
            // This branch has no bit of its own. It is chosen again until Results() is empty, so
            // KeepResults has to empty it before the player can be removed.
            player.Disjoin().KeepResults(static_cast<std::int32_t>(client.characterIdx), posts);
        });
    else
        Guarded(StepLine("Remove Player"), [&] { RemovePlayer(connection, player); });
}

void cGameProcess::LeaveTheme(PerSocketContext* connection)
{
    clientInfo& client = Sessions().Session(connection);
    // Says that this type of server posts a delete, not that one has succeeded. If the post fails,
    // themeUser stays set and the step is tried again.
    const bool deleted = mServerType == _E_ST_ID_THEME_ || mServerType == _E_ST_ID_WAVE_;
    if (cThemeManager* themes = THEMEMANAGER)
        themes->ForgetRecords(client.characterIdx);
    // Only the low byte of the mode is sent: a themeMode of 258 goes out as 2.
    if (deleted)
        client.commonDb.themeUserDelete =
            PostThemeUserDelete(connection, static_cast<std::uint8_t>(client.themeMode));
    // On theme and wave servers the delete's result clears the bit.
    if (!deleted)
        client.complete.themeUser = 0;
}

bool cGameProcess::PostThemeUserDelete(PerSocketContext* connection, std::uint8_t mode)
{
    const clientInfo& client = Sessions().Session(connection);
    const ThemeUserDeleteRecord record{static_cast<std::uint16_t>(mInstanceChannel),
                                       mode,
                                       static_cast<std::uint16_t>(client.themeRoomIdx),
                                       0,
                                       client.characterIdx,
                                       0};
    // Posted without a COMMONDB flag, so both callers store the returned value in
    // commonDb.themeUserDelete themselves. A new caller must do the same or the save will not wait
    // for the answer.
    return PostRequest<SQL_GAME_PROCESS_THEME_USER_DELETE>(connection, record);
}

void cGameProcess::RemovePlayer(PerSocketContext* connection, cPlayer& player)
{
    clientInfo& client = Sessions().Session(connection);
    // Friends are told only of a real departure; a player on the way to another channel is not
    // shown as gone.
    if (client.gotoCID == 0)
    {
        player.Chat().SendFriendLogin(0);
        player.Chat().SendFriendStateToServers(0);
    }
    // While the character is loaded, PerformExits keeps renewing a ttl of 90000 ms with this
    // channel's number. Here both are posted as 0 instead of leaving the last one to run out.
    RequestCharacterTtl(client.characterIdx, 0, 0);
    if (cSkillManager* skills = SKILLMANAGER)
    {
        skills->InfluenceSaves().Forget(client.characterIdx);
        skills->ActInfluences().Forget(client.characterIdx);
    }
    // Needs the player object, so it must come before the removal.
    LeaveRoom(mServerType, client, player);
    // The reference must not be used after this call; the lines below touch only the session and
    // the count. The manager is not tested because SaveCharacter got the player from it.
    OBJECTMANAGER->RemovePlayer(client.characterIdx);
    // Sends the next UpdateComplete to SaveWithoutCharacter, which finishes the exit.
    client.complete.character = 0;
    if (mSaveCount > 0)
        --mSaveCount;
    client.saveCounted = 0;
}
