#pragma once
// The loaded character (Player.cpp, PlayerLoad.cpp): its stored records as selected and loaded, the values set on
// them afterwards, its guild's looks and the character log.
#include <cstdint>
#include <string>

#include <sqltypes.h>

#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/PlayerProtocol.h"

class cPlayer;
struct sCharacterSelectRecord;

class cPlayerCharacter
{
public:
    cPlayerCharacter(cPlayer& player, PlayerCharacterRecord& character, PlayerRecordExtension& extension,
                     PlayerExrInfo& exr, PlayerProgress& progress, const std::string& accountName)
        : mPlayer(player), mCharacter(character), mExtension(extension), mExr(exr), mProgress(progress),
          mAccountName(accountName)
    {
    }

    const std::string& GetAccountName() const { return mAccountName; }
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
    // The death-match team (2: none, a spectator).
    void SetPvPTeam(std::uint8_t team) { mExr.pvpTeam = team; }
    const PlayerProgress& GetProgress() const { return mProgress; }
    void SetName(const char16_t* name);
    void SetLevel(std::uint8_t level) { mCharacter.level = level; }
    void SetClass(std::uint8_t group, std::uint8_t variant);
    void SetAppearance(std::uint32_t hair1, std::uint32_t hair2, std::uint32_t face);
    void SetTitle(std::uint32_t title) { mExr.title = title; }
    void SetPvPRecord(std::uint32_t wins, std::uint32_t losses, std::uint32_t points);
    void SetVehicleIdx(std::uint32_t vehicle) { mExr.vehicleIdx = vehicle; }
    void SetChgMonsterIdx(std::uint32_t monster) { mExr.chgMonsterIdx = monster; }
    // The position the character is placed at (and saved with while no instanced room holds it).
    void SetLoginPosition(std::uint16_t map, float x, float y);
    // A PvP server raised the level to its level block's highest at selection: the real level, which every save there
    // writes.
    void SetUncappedLevel(std::uint8_t level) { mUncappedLevel = level; }
    std::uint8_t GetUncappedLevel() const { return mUncappedLevel; }
    // The stored map was 0 and the character was placed on the fixed position: saved once after entry.
    void SetMap0Login(bool set) { mMap0Login = set; }
    bool IsMap0Login() const { return mMap0Login; }
    // The gathering point joined (0 none).
    void SetGatheringIdx(std::uint32_t gathering) { mGatheringIdx = gathering; }
    std::uint32_t GetGatheringIdx() const { return mGatheringIdx; }
    // A character log record with the character's level, experience and skill points and the formatted text.
    void WriteCharacterLog(std::uint8_t reason, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // ---- The guild ----
    std::uint32_t GetGuildIdx() const { return mExr.guildIdx; }
    void SetGuild(std::uint32_t guildIdx, std::uint8_t grade);
    // The guild leave time, as loaded.
    void SetGuildLeaveTime(const TIMESTAMP_STRUCT& time) { mGuildLeaveTime = time; }
    const TIMESTAMP_STRUCT& GetGuildLeaveTime() const { return mGuildLeaveTime; }
    // What viewers are shown of the guild: its name, kind, mark step and mark date (nine i32 fields and a flag).
    void SetGuildLooks(const char16_t* name, std::uint8_t kind, std::uint8_t markStep, const void* markDate,
                       std::uint8_t markValid);
    // Tells those in sight of the character (not himself) of his guild looks: all of them (NM_PLAYER 101), the
    // mark date (102), the mark step (103).
    void ShowGuildAround();
    void ShowGuildMarkDateAround();
    void ShowGuildMarkStepAround();

private:
    cPlayer& mPlayer;
    PlayerCharacterRecord& mCharacter;
    PlayerRecordExtension& mExtension;
    PlayerExrInfo& mExr;
    PlayerProgress& mProgress;
    const std::string& mAccountName;
    std::uint8_t mUncappedLevel = 0;
    bool mMap0Login = false;
    TIMESTAMP_STRUCT mGuildLeaveTime{};
    std::uint32_t mGatheringIdx = 0;
};
