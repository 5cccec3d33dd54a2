#pragma once
// A monster test world whose sample monster fights with the attacks the test writes: the sample skill tables with
// the sample monster's rows replaced and the test's influences added, and its dramas loaded.
#include <map>
#include <sstream>

#include "GameSrv/skill/DramaturgyScript.h"
#include "GameSrv/world/tests/MonsterTestWorld.h"

// One row of the monster skill table: the given columns (1-based) over a plain melee attack of the sample monster.
inline std::string MonsterSkillRow(std::uint32_t slot, const std::map<int, std::string>& columns)
{
    std::map<int, std::string> row = {
        {1, std::to_string(TEST_MONSTER)}, {2, std::to_string(slot)}, {3, "Drama_Attack.txt"}, {4, "10"}, {5, "10"},
        {6, "1"}, {7, "1"}, {8, "0"}, {9, "1000"}, {10, "0"}, {11, "0"}, {12, "1000"}, {13, "1000"}, {14, "100"},
        {15, "1"}, {16, "0"}, {17, "10"}, {18, "1"}, {19, "0"}, {20, "0"}, {21, "0"}, {22, "1"}, {23, "2"},
        {24, "0"}, {25, "401"}, {26, "0"}, {27, "401"}, {28, "0"}, {29, "0"}, {30, "0"}};
    for (const auto& [column, value] : columns)
        row[column] = value;
    std::string text;
    for (const auto& [column, value] : row)
        text += value + (column == 30 ? "\n" : "\t");
    return text;
}

inline constexpr std::uint32_t INFLUENCE_LASTS = 5'000;

// One influence row: kind 1 buff or 2 debuff, lasting INFLUENCE_LASTS ms unless said, with up to two status
// entries.
inline std::string Influence(std::uint32_t id, int kind, std::uint16_t code1, int value1, std::uint16_t code2 = 0,
                             int value2 = 0, std::uint32_t dispelGroup = 0, int dieRule = 0,
                             std::uint32_t lasts = INFLUENCE_LASTS)
{
    std::ostringstream row;
    row << id << "\ttest_" << id << "\t0\t0\t0\t" << kind << "\t0\t0\t" << dispelGroup << "\t" << dieRule
        << "\t0\t1\t0\t0\t0\t" << lasts << "\t0\t" << code1 << "\t0\t" << value1 << "\t" << code2 << "\t0\t"
        << value2 << "\t0\t0\n";
    return row.str();
}

class MonsterFightWorld : public MonsterWorld
{
protected:
    // Reloads the skill tables with the sample monster's attacks replaced by the rows and the influence rows added,
    // and the monster dramas.
    void LoadMonsterSkills(const std::string& rows, const std::string& influenceRows = "")
    {
        const std::filesystem::path source = std::filesystem::current_path() / "Script" / "Resource";
        const std::filesystem::path target = mSkillFolder.Path() / "Script" / "Resource";
        std::filesystem::create_directories(target);
        for (const auto& entry : std::filesystem::directory_iterator(source))
        {
            const std::string name = entry.path().filename().string();
            const bool wanted = name.rfind("SkillList_", 0) == 0 || name.rfind("skilllist_", 0) == 0 ||
                                name.rfind("Drama_", 0) == 0 || name == "Path_SkillTree.txt";
            if (wanted && name != "SkillList_Mon.txt")
                std::filesystem::copy_file(entry.path(), target / name,
                                           std::filesystem::copy_options::overwrite_existing);
        }
        std::ofstream(target / "SkillList_Effect.txt", std::ios::app) << influenceRows;
        std::ifstream sample(source / "SkillList_Mon.txt");
        std::ofstream mon(target / "SkillList_Mon.txt");
        for (std::string line; std::getline(sample, line);)
            if (line.rfind(std::to_string(TEST_MONSTER) + "\t", 0) != 0)
                mon << line << "\n";
        mon << rows;
        mon.close();
        const std::filesystem::path data = std::filesystem::current_path();
        std::filesystem::current_path(mSkillFolder.Path());
        ASSERT_TRUE(skills.Load()) << skills.GetLoadError();
        ASSERT_TRUE(dramas.LoadMonster(skills));
        std::filesystem::current_path(data);
    }

    cDramaturgyScript dramas;

private:
    cTempFolder mSkillFolder{"monsterskills"};
};
