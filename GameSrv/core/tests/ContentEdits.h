#pragma once
// What an end-to-end run sets up besides its programs: the shipped sample content's text tables and edits of their
// columns, for runs that read changed content (WorldProgramsRun::mContentFiles, the fight benchmarks), a content
// folder with such files, and skills a new character has learned.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/tests/TestConnection.h"
#include "common/tests/TestPaths.h"

// A shipped table of Script/Resource as text.
inline std::string Shipped(const std::string& name)
{
    std::ifstream in(std::filesystem::path(nyra::test::SourceDir()) / "data" / "Script" / "Resource" / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows with one column of the rows that start with `key` set to `value` (columns from 1).
inline std::string WithColumn(const std::string& text, const std::string& key, std::size_t column,
                              const std::string& value)
{
    std::istringstream lines(text);
    std::string out;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind(key, 0) == 0)
        {
            std::size_t start = 0;
            for (std::size_t i = 1; i < column; ++i)
                start = line.find('\t', start) + 1;
            const std::size_t end = line.find('\t', start);
            line.replace(start, end == std::string::npos ? std::string::npos : end - start, value);
        }
        out += line + "\n";
    }
    return out;
}

// `text` with its one occurrence of `from` replaced; unchanged (and the run fails) when it is not there.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A content folder at `to`: the shipped Script folder `shipped` as links, with `files` (Resource file name: text) in
// their place.
inline void WriteContent(const std::filesystem::path& shipped, const std::filesystem::path& to,
                         const std::map<std::string, std::string>& files)
{
    std::filesystem::create_directories(to / "Resource");
    for (const auto& entry : std::filesystem::directory_iterator(shipped))
        if (entry.path().filename() != "Resource")
            std::filesystem::create_symlink(entry.path(), to / entry.path().filename());
    for (const auto& entry : std::filesystem::directory_iterator(shipped / "Resource"))
        if (!files.contains(entry.path().filename().string()))
            std::filesystem::create_symlink(entry.path(), to / "Resource" / entry.path().filename());
    for (const auto& [name, text] : files)
        std::ofstream(to / "Resource" / name, std::ios::binary) << text;
}

// A skill a new character will have learned (at level 1) when it is chosen (run it from the kit's EnteredWorld's
// `beforeChoice`).
inline void LearnSkill(std::int32_t character, std::uint32_t skillIdx)
{
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string insert = "INSERT IGNORE INTO TB_CHARACTER_SKILL (character_idx, skill_idx, level) VALUES (" +
                               std::to_string(character) + ", " + std::to_string(skillIdx) + ", 1)";
    cSQLStatement& s = gameDb.Statement();
    s.Reset();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)insert.c_str(), SQL_NTS)));
    s.Reset();
}
