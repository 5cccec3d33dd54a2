#pragma once
// A player's influences across logins: the logout save of all of them, the single save of a paid one when it is
// added or ends, the periodic save of the paid ones, their restore at the selection and the database's answer to a
// save. The skill manager owns it; the game gives the posts and the paid-influence log.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "GameSrv/db/InfluenceRequestRecords.h"

class cInfluenceObject;
class cSkillInfluences;
struct sInfluenceInfo;

// Why paid influences are written to the log (kind 12).
enum eInfCashReason : std::uint8_t
{
    INFCASH_PERIODIC = 1,
    INFCASH_SINGLE = 2,
    INFCASH_SINGLE_ENDED = 3,
    INFCASH_LOGOUT = 4,
    INFCASH_REMOVED = 5,
};

// The 0x20A1 save kinds.
enum eInfluenceSaveKind : std::uint8_t
{
    INFLUENCE_SAVE_NORMAL = 0, // the logout save and the single saves
    INFLUENCE_SAVE_PERIODIC = 1,
};

inline constexpr std::uint32_t CASH_INFLUENCE_SAVE_MS = 600'000;
inline constexpr std::uint32_t INFLUENCE_UPDATE_MAX_ROWS =
    (SQL_REQUEST_BUFFER - sizeof(sInfluenceUpdateRecord)) / sizeof(InfluenceSaveRow);

// A player's saves in flight, counted per save kind: a save's answer must not free the logout while another of the
// same kind is still on its way.
struct InfluenceSaveState
{
    std::uint32_t normalSaves = 0;
    std::uint32_t periodicSaves = 0;
    // The logout save has written them: an influence ending afterwards is not saved again.
    bool savedAtLogout = false;
    std::uint32_t nextCashSave = 0;

    bool Saving() const { return normalSaves != 0 || periodicSaves != 0; }
};

// 0x20A1 as it is posted: its head, then its rows.
struct InfluenceUpdateRequest
{
    sInfluenceUpdateRecord head{};
    std::vector<InfluenceSaveRow> rows;

    std::vector<std::uint8_t> Bytes() const;
};

class cInfluenceSaveLink
{
public:
    virtual ~cInfluenceSaveLink() = default;
    // Posts the request for the player's connection; false when it did not go.
    virtual bool PostInfluenceUpdate(std::uint32_t playerId, const InfluenceUpdateRequest& request) = 0;
    virtual void LogInfCash(std::uint32_t playerId, std::uint8_t reason, std::span<const InfluenceSaveRow> rows) = 0;
};

class cInfluenceSaves
{
public:
    // Registers itself with the influences, which save a paid one added to a player at once.
    cInfluenceSaves(cSkillInfluences& influences, cInfluenceSaveLink& link);
    cInfluenceSaves(const cInfluenceSaves&) = delete;
    cInfluenceSaves& operator=(const cInfluenceSaves&) = delete;

    // The logout save: every influence the save test takes goes in one request, posted through `via` (the leaving
    // player's connection is closed already); false when the player or its list is missing or the request did not
    // go. Afterwards an ending influence is not saved again.
    bool SaveAllPlayerInfluence(std::uint32_t playerId, cInfluenceSaveLink& via);
    // One influence at once (periodic 1: it ends, and its row is stored ended).
    void SavePlayerInfluence(std::uint32_t playerId, std::uint32_t uniqueIdx, std::uint8_t periodic);
    // A paid influence its bearer ended himself goes to the log with its save row.
    void LogRemoved(std::uint32_t playerId, const cInfluenceObject& influence, const sInfluenceInfo& script);
    // Every ten minutes in the world: the paid influences that have a row; nothing is posted without one.
    void CycleSaveCashInfluence(std::uint32_t playerId);
    // The player's frame: the periodic save when it is due and none is on its way. Returns the time before which
    // the player need not ask again (`now` while a save is on its way), so that his frames skip the look-up.
    std::uint32_t CycleSaveIfDue(std::uint32_t playerId, std::uint32_t now);
    // The selection's rows become the player's influences, paused until he stands on the grid.
    void RestorePlayerInfluence(std::uint32_t playerId, std::span<const InfluenceSaveRow> rows);
    // The save's answer: each new row's index goes to its influence. False when the connection must close.
    bool InfluenceSaved(std::uint32_t playerId, const sInfluenceUpdateRecord& head,
                        std::span<const InfluenceSaveRow> rows, bool failed);

    // Whether a save of the player's is on its way (the logout waits for it).
    bool IsSaving(std::uint32_t playerId) const;
    bool IsSavedAtLogout(std::uint32_t playerId) const;
    // The player has left (or is selected anew): nothing of his saves is kept.
    void Forget(std::uint32_t playerId) { mStates.erase(playerId); }

private:
    bool Post(cInfluenceSaveLink& via, std::uint32_t playerId, const InfluenceUpdateRequest& request);

    cSkillInfluences& mInfluences;
    cInfluenceSaveLink& mLink;
    std::unordered_map<std::uint32_t, InfluenceSaveState> mStates;
};
