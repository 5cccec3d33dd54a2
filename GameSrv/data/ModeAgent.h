#pragma once
// The modes of one monster class, read from its mode file: the phases a monster passes through in a fight and
// what its death opens, spawns or removes. Nothing changes an agent after loading.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ModeRecords.h"

class cLexer;
class cParser;

inline constexpr const char* MODE_FILE_PATH = "./script/resource/m%d_mode.txt";

class cMode
{
public:
    std::int32_t mModeId = -1;
    // Every record of kinds 0 to 8 and 13, in file order.
    std::vector<std::unique_ptr<sModeInfoBase>> mGeneral;
    // Not owned: timed generations (monsters, totems, gathering points) and every call, in file order.
    std::vector<sModeInfoBase*> mMarked;
    std::vector<std::unique_ptr<sModeChange>> mChanges;
    std::vector<std::unique_ptr<sModeSkill>> mSkills;
    std::vector<std::unique_ptr<sModeImmune>> mImmunities;
};

class cModeAgent
{
public:
    cModeAgent();

    // The class's mode file; false for a missing file, a malformed block, an unknown token or a repeated mode
    // id (the caller then drops the agent).
    bool Load(std::uint32_t classIdx);
    // The same from a text in memory.
    bool LoadText(const char* text, std::uint32_t size);

    const cMode* GetMode(std::int32_t modeId) const;
    std::size_t GetModeCount() const { return mModes.size(); }
    const std::vector<std::uint32_t>& GetDeathList() const { return mDeathList; }
    const std::vector<std::unique_ptr<sDeathMonster>>& GetDeathMonsterList() const { return mDeathMonsters; }
    const std::vector<std::uint32_t>& GetPortalList() const { return mPortalList; }
    const std::vector<std::uint32_t>& GetDoorList() const { return mDoorList; }

private:
    // The sequence numbers count over the whole file: one counter for generated monsters, one for calls, one
    // shared by totems and gathering points.
    struct Sequences
    {
        std::uint32_t genMonster = 0;
        std::uint32_t callMonster = 0;
        std::uint32_t placement = 0;
    };

    bool ReadBlock(cLexer& lexer, cParser& parser, cMode* mode, Sequences& sequences);
    bool ReadHeaderEntry(std::int32_t keyword, cParser& parser, std::uint32_t& deathMonsterSequence);
    static bool ReadModeEntry(std::int32_t keyword, cParser& parser, cMode& mode, Sequences& sequences);

    std::vector<std::uint32_t> mDeathList;
    std::vector<std::unique_ptr<sDeathMonster>> mDeathMonsters;
    std::vector<std::uint32_t> mPortalList;
    std::vector<std::uint32_t> mDoorList;
    std::unordered_map<std::int32_t, std::unique_ptr<cMode>> mModes;
};
