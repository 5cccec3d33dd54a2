#pragma once
// Status and formula-constant tables of a test's own, written to a temporary folder and loaded; the first table
// constructed is also the global one that the player's calculation reads.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GameSrv/data/StatusTable.h"
#include "common/FileSystem.h"
#include "common/tests/TempFolder.h"

// Two lines: 1000 with its second job 1100 (1200 has no rows of its own and is in no line).
struct StatusTableFiles
{
    std::string base = "1000 10 8 6 5 4\n1100 10 8 6 5 4\n";
    std::string multipl = "1000 1 1 1 1 1\n1100 2 2 2 2 2\n";
    std::string jobTree = "jobtree 2\n{\n1000 1100\n}\n";
    // Melee attack 5, maximum HP 100, maximum MP 30, carry limit 500, move speed 300.
    std::string extBase = "0 1000 5\n7 1000 100\n8 1000 30\n14 1000 500\n19 1000 300\n";
    // Melee attack +1 per STR (row 0, input 0), maximum HP +10 per CON (row 13, input 3), maximum MP +2 per WIS
    // (row 14, input 4).
    std::string extMultipl = "0 0 1.0\n13 3 10\n14 4 2\n";
    // Maximum HP 10 per level, melee attack 2 per level, the divisors of the defences 1.
    std::string constants = "20 10\n301 2\n401 1\n402 1\n431 1\n432 1\n";
};

class cTestStatusTables
{
public:
    void Load(const StatusTableFiles& files = {})
    {
        ASSERT_TRUE(table.LoadStatusBase(Write("statusbase.txt", files.base).c_str()));
        ASSERT_TRUE(table.LoadStatusMultipl(Write("statusmultipl.txt", files.multipl).c_str()));
        ASSERT_TRUE(table.LoadJobTree(Write("PlayerJobTree.txt", files.jobTree).c_str()));
        ASSERT_TRUE(table.LoadStatusExtBase(Write("statusextbase.txt", files.extBase).c_str()));
        ASSERT_TRUE(table.LoadStatusExtMultipl(Write("statusextmultipl.txt", files.extMultipl).c_str()));
        ASSERT_TRUE(table.LoadDamageCalc(Write("DamageCalc.txt", files.constants).c_str())) << table.GetLoadError();
    }

    cFileSystem fileSystem;
    cStatusTable table;

private:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (mFolder.Path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    cTempFolder mFolder{"nyra_status"};
};
