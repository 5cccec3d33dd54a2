#pragma once
// The tables the table check loads, in load order. Each entry loads its table with the real loader and answers
// how many records it holds; the objects stay alive in the entry, so later tables can use earlier ones.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct TableResult
{
    bool mLoaded = false;
    size_t mCount = 0;
    std::string mDetail;  // per-file counts, shown after the total
    std::string mError;   // the loader's failure text
};

struct TableEntry
{
    std::string mName;
    std::function<TableResult()> mLoad;
};

using TableList = std::vector<TableEntry>;

// Status, monster, level and skill tables (CoreTables.cpp).
TableList CoreTables();
// The world's further tables: NPCs, stages, items and the rest (ContentTables.cpp).
TableList ContentTables();
