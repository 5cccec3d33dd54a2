// The learned skills' load at the selection, the save of a learned step or of a game master's grant, and the cool
// times saved at logout.
#include "GameSrv/core/database/SkillResults.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// The list's count is one byte.
constexpr std::size_t SKILL_LIST_MOST = 255;

// The rows must be in the skill manager before the list goes out, because SendSkillList reads the
// list from the manager and not from this result. A failed request, a missing player or manager,
// and a refused restore all end the same way: one log line, then the connection is closed.
void SkillsLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    const std::vector<SkillCoolTimeEntry> rows =
        LoadedRows<SkillCoolTimeEntry>(record, r.context, "SQL_GAME_PROCESS_SKILL_SELECT", SKILL_SELECT_MAX_ROWS);
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    cSkillManager* skills = SKILLMANAGER;
    // A failed load would leave the character without his skills: he is sent away instead.
    if (r.context.requestResult != 0 || !player || !skills ||
        !skills->RestorePlayerSkill(player->GetCharacterIdx(), rows, r.game.GetServerType() == _E_ST_ID_TUTORIAL_))
    {
        cGameProcess::WriteLog("END TASK - SQL_GAME_PROCESS_SKILL_SELECT - CHARACTER_IDX(=%d)",
                               r.session->characterIdx);
        r.game.Sessions().CloseSocket(r.connection);
        return;
    }
    // Set only once the restore has succeeded; the failure path returns above without touching it.
    r.session->complete.skillRelease = 1;
    SendSkillList(r.game, r.connection, *player);
}

// The save of a learned skill (0x209B) or step (0x209C): confirmed to the client, or the learn is undone and the
// points come back.
template <class Record>
void LearnSaved(const Record& record, const GameResult& r)
{
    // The record type alone tells a new skill from a further step, so both saves share this body
    // and differ at compile time.
    constexpr bool insert = std::is_same_v<Record, sSkillInsertRecord>;
    // Cleared before the player is looked up, so the mark does not stay set when the player is
    // already gone and the function returns early.
    r.session->requestDb1.skill = 0;
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    if (!player)
        return;
    // Two kinds of failure become one value. A request that failed gives -1 whatever the record
    // says, since its result field is then no answer; otherwise the record's own result counts,
    // and only 0 is success.
    const std::int32_t result = r.context.requestResult != 0 ? -1 : record.result;
    const std::uint32_t skillIdx = record.skillIdx;
    std::uint8_t level = 0;
    // Discarded at compile time for the insert, so that record needs no level field and the level
    // stays 0.
    if constexpr (!insert)
        level = record.level;
    if (result == 0)
    {
        MsgRoot msg;
        // Without a message buffer only the confirmation is skipped; the skill points and the log
        // entry below still follow.
        if (char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_SKILL, NM_SKILL_ADD_ACK))
        {
            const MsgSkillAdded reply{{NM_SKILL, NM_SKILL_ADD_ACK}, skillIdx, level};
            std::memcpy(payload, &reply, sizeof(reply));
            r.game.Sessions().SendPacket(msg, sizeof(reply));
        }
        player->Experience().SendSkillPoint();
        // The client gets the level as the record counts it, while the log counts from one: an
        // insert sends 0 and logs 1, an update with level 3 sends 3 and logs 4.
        r.game.LogWriter().LogSkillEvent(player->GetCharacterIdx(), 0, skillIdx,
                                         static_cast<std::uint8_t>(insert ? 1 : level + 1));
    }
    else
    {
        // The client is told BUSY whatever the cause; the actual result number goes only to the
        // server log below.
        r.game.Sessions().SendResult(r.connection, NM_SKILL, NM_SKILL_ADD_FAIL,
                                     static_cast<std::uint32_t>(eSkillLearnCode::BUSY));
        // The amount comes from the record, so whoever posts the save must put the points spent
        // into it. They are returned even when there is no skill manager to undo the skill itself.
        player->Experience().AddSkillPoint(record.points);
        if (cSkillManager* skills = SKILLMANAGER)
            skills->RollBackPlayerHaveSkill(player->GetCharacterIdx(), skillIdx);
        if constexpr (insert)
            cGameProcess::WriteLog("SQL_GAME_PROCESS_SKILL_INSERT ERROR[%d][%d,%d,%d]", result, record.characterIdx,
                                   skillIdx, record.points);
        else
            cGameProcess::WriteLog("SQL_GAME_PROCESS_SKILL_UPDATE ERROR[%d][%d,%d,%d,%d]", result,
                                   record.characterIdx, skillIdx, level, record.points);
    }
    // Reached after both branches, so this entry marks the attempt; LogSkillEvent above is written
    // only for a stored step.
    player->Character().WriteCharacterLog(2, insert ? "Skill - Insert : SkillClassIdx=%d" : "Skill - Update : SkillClassIdx=%d",
                              skillIdx);
}

// The save of a game master's grant (0x209E, 0x209F): confirmed to him, or the skill is back as it was held.
template <std::uint32_t Code>
void CheatSaved(const sSkillCheatRecord& record, const GameResult& r)
{
    // Both grants use the same record type, so the request code has to tell them apart, unlike in
    // LearnSaved.
    constexpr bool insert = Code == SQL_GAME_PROCESS_SKILL_CHEAT_INSERT;
    r.session->requestDb1.skill = 0;
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    if (!player)
        return;
    const std::int32_t result = r.context.requestResult != 0 ? -1 : record.result;
    const std::uint32_t skillIdx = record.skillIdx;
    const std::uint8_t level = record.level;
    if (result == 0)
    {
        MsgRoot msg;
        if (char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_CHEAT, NM_CHEAT_SKILL_DONE))
        {
            // Same message layout as a learned skill, under the cheat protocol's head. The level
            // is taken from the record for an insert as well.
            const MsgSkillAdded reply{{NM_CHEAT, NM_CHEAT_SKILL_DONE}, skillIdx, level};
            std::memcpy(payload, &reply, sizeof(reply));
            r.game.Sessions().SendPacket(msg, sizeof(reply));
        }
        r.game.LogWriter().LogSkillEvent(player->GetCharacterIdx(), 0, skillIdx, static_cast<std::uint8_t>(level + 1));
    }
    else
    {
        r.game.Sessions().SendResult(r.connection, NM_CHEAT, NM_CHEAT_SKILL_FAIL,
                                     static_cast<std::uint32_t>(eSkillCheatCode::BUSY));
        // The undo needs the level carried in the record as heldLevel, because the grant has
        // already changed what the manager holds. No skill points are given back here, unlike
        // after a failed learn.
        if (cSkillManager* skills = SKILLMANAGER)
            skills->RollBackPlayerHaveSkillByCheat(player->GetCharacterIdx(), skillIdx, record.heldLevel);
        if constexpr (insert)
            cGameProcess::WriteLog("SQL_GAME_PROCESS_SKILL_CHEAT_INSERT ERROR[%d][%d,%d]", result,
                                   record.characterIdx, skillIdx);
        else
            cGameProcess::WriteLog("SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE ERROR[%d][%d,%d,%d]", result,
                                   record.characterIdx, skillIdx, level);
    }
    player->Character().WriteCharacterLog(2, insert ? "Skill - Insert(Cheat) : SkillClassIdx=%d"
                                        : "Skill - Update(Cheat) : SkillClassIdx=%d",
                              skillIdx);
}

// A failure is logged but not retried.
void CoolTimesSaved(const sSkillCoolTimeRecord& record, const GameResult& r)
{
    // The request's own error takes precedence in the log; the record's result is shown only when
    // the request went through, so 0 with a record result of 7 logs 7.
    if (r.context.requestResult != 0 || record.result != 0)
        cGameProcess::WriteLog("SKILL COOLTIME ERROR - DB[%d]",
                               r.context.requestResult != 0 ? static_cast<std::int32_t>(r.context.requestResult)
                                                            : record.result);
    // Cleared on failure too, so a save that went wrong still ends its step.
    r.session->complete.skillCoolTime = 0;
}
} // namespace

// Without a skill manager the list stays empty and is still sent, with a count of 0.
void SendSkillList(cGameProcess& game, PerSocketContext* connection, cPlayer& player)
{
    std::vector<SkillHaveEntry> entries;
    if (const cSkillManager* skills = SKILLMANAGER)
        entries = skills->PlayerHaveSkillList(player.GetCharacterIdx());
    // Must come before the cast to one byte: 300 entries are cut to 255 here, whereas casting 300
    // directly would give a count of 44. The minimum also means that resize never adds blank
    // entries.
    entries.resize(std::min(entries.size(), SKILL_LIST_MOST));
    const auto count = static_cast<std::uint8_t>(entries.size());
    MsgRoot msg;
    if (char* payload = game.Sessions().GetMsgRoot(msg, connection, NM_SKILL, NM_SKILL_HAVE_LIST))
    {
        // The payload is the head, one count byte, then the entries with no gap. It is filled by
        // copying because the entries' offset need not suit their alignment.
        std::memcpy(payload + sizeof(MsgHead), &count, sizeof(count));
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (count > 0)
            std::memcpy(payload + sizeof(MsgHead) + sizeof(count), entries.data(), count * sizeof(SkillHaveEntry));
        game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(MsgHead) + sizeof(count) +
                                                                   count * sizeof(SkillHaveEntry)));
    }
    // Outside the buffer check, so the points are sent even if the list could not be.
    player.Experience().SendSkillPoint();
}

bool SaveSkillCoolTimes(cGameProcess& game, PerSocketContext* connection, const cPlayer& player)
{
    const cSkillManager* skills = SKILLMANAGER;
    // On a tutorial server nothing is posted, and the load passes the same server test to
    // RestorePlayerSkill.
    if (!skills || game.GetServerType() == _E_ST_ID_TUTORIAL_)
        return false;
    const std::vector<SkillCoolTimeEntry> entries = skills->SaveSkillCoolTime(player.GetCharacterIdx());
    // With no entries the request is never posted, so CoolTimesSaved will not run and the caller
    // must not wait for it. The pointer refers to a local vector and is valid only until this
    // function returns.
    return !entries.empty() &&
           game.RequestCharacterSkillCooltime(connection, player.GetCharacterIdx(), entries.data(),
                                              static_cast<std::uint32_t>(entries.size()));
}

// Ties each request code to its handler. The code given to CheatSaved must repeat the one it is
// registered under, and LearnSaved's record type must match its request, since each handler picks
// its insert or update branch from that argument alone.
GAME_RESULTS(gSkillResults, LoadingRequest<SQL_GAME_PROCESS_SKILL_SELECT, SkillsLoaded>(3),
             ConnectionRequest<SQL_GAME_PROCESS_SKILL_INSERT, LearnSaved<sSkillInsertRecord>>(),
             ConnectionRequest<SQL_GAME_PROCESS_SKILL_UPDATE, LearnSaved<sSkillUpdateRecord>>(),
             ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_SKILL_COOLTIME, CoolTimesSaved>(),
             ConnectionRequest<SQL_GAME_PROCESS_SKILL_CHEAT_INSERT, CheatSaved<SQL_GAME_PROCESS_SKILL_CHEAT_INSERT>>(),
             ConnectionRequest<SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE, CheatSaved<SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE>>());
