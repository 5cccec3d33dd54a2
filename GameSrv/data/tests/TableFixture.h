#pragma once
// Test fixture for the table loaders: a fresh working directory with an empty "Script/Resource" tree and the
// process's file system, so loaders open their usual relative paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/FileSystem.h"

class TableFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        char pattern[] = "/tmp/nyra_tables_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mRoot = pattern;
        std::filesystem::create_directories(mRoot / "Script" / "Resource");
        std::filesystem::current_path(mRoot);
    }

    void TearDown() override
    {
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(mRoot);
    }

    // Writes a file of the resource folder under its name as stored on disk.
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(mRoot / "Script" / "Resource" / name, std::ios::binary) << text;
    }

    void Remove(const std::string& name) { std::filesystem::remove(mRoot / "Script" / "Resource" / name); }

    cFileSystem mFileSystem;
    std::filesystem::path mRoot;
    std::filesystem::path mPrevious;
};
