#pragma once
// What an end-to-end run changes before its programs start: a skill a new character has learned, and content
// tables with some columns changed (for the run's mContentFiles).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/tests/TestConnection.h"
#include "common/tests/TestPaths.h"

// A skill the new character will have learned (step 0) when it is chosen.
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

// The shipped text of a content table, to change for mContentFiles.
inline std::string ShippedContent(const std::string& name)
{
    std::ifstream in(std::filesystem::path(nyra::test::SourceDir()) / "data" / "Script" / "Resource" / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows with one column of the rows that start with `key` set to `value` (columns from 1, tab-separated).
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
            line.replace(start, end - start, value);
        }
        out += line + "\n";
    }
    return out;
}
