#pragma once
// The two experience scales of a character: ExpTable.txt (character levels) and SxpTable.txt (SXP levels), each
// giving the experience needed from a level to the next.
#include <cstdint>
#include <unordered_map>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

// Table records live in memory only: they keep their file's column order and widths but are not packed, so
// every field can be read into and referenced where it stands.
struct LevelRecord
{
    uint8_t mLevel;
    uint32_t mExp;  // needed from this level to the next
};

class LevelScript : public cScriptError, public tSingleInstance<LevelScript>
{
public:
    using LevelMap = std::unordered_map<uint8_t, LevelRecord>;

    // The first instance becomes the global one (LEVELSCRIPT); a second one traces "LevelScript new error".
    LevelScript();
    LevelScript(const LevelScript&) = delete;
    LevelScript& operator=(const LevelScript&) = delete;

    // Both files are always tried; true only when both loaded. A failure is traced and alerted.
    bool Load();

    // Keyed by the level modulo 256.
    const LevelRecord* GetExp(uint32_t level) const;
    const LevelRecord* GetSxp(uint32_t level) const;

    size_t GetExpCount() const { return mExp.size(); }
    size_t GetSxpCount() const { return mSxp.size(); }

    // Highest levels filed; read by the player character to cap level-ups.
    uint8_t mMaxLevel = 0;
    uint8_t mMaxSxpLevel = 0;

private:
    bool LoadExpTable(const char* path);
    bool LoadSxpTable(const char* path);
    bool LoadLevels(const char* path, LevelMap& map, uint8_t& maxLevel);
    bool ReadLevels(cTableReader& reader, LevelMap& map, uint8_t& maxLevel);

    LevelMap mExp;
    LevelMap mSxp;
};

#define LEVELSCRIPT LevelScript::GetInstance()
