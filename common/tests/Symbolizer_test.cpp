/*
 * Looks up an address inside a function of this program and one outside every module. The first
 * must give module, section, function name and source line; the second must fail and clear the
 * module results.
 */
#include "common/platform/Symbolizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "common/platform/ProcessIdentity.h"

namespace
{
// Kept out of line so that the function has code of its own to look up.
[[gnu::noinline]] int KnownFunction(int value)
{
    return value * 3 + 1;
}
} // namespace

TEST(SymbolizerTest, NamesAnAddressOfThisProgram)
{
    cSymbolizer symbolizer;
    ASSERT_TRUE(symbolizer.IsValid());
    // Four bytes past the entry, so the lookup must find the enclosing function and return 4 as
    // the distance.
    auto address = reinterpret_cast<std::uintptr_t>(&KnownFunction) + 4;

    char module[260];
    std::uint32_t section = 0;
    std::uintptr_t offset = 0;
    ASSERT_TRUE(symbolizer.FindModuleSection(address, module, sizeof(module), section, offset));
    EXPECT_EQ(std::filesystem::path(module), std::filesystem::path(GetModuleFileName()));
    EXPECT_GT(section, 0u);
    EXPECT_GT(offset, 0u);

    std::uintptr_t within = 0;
    std::string name = symbolizer.FunctionName(address, within);
    // Searched for as a part, because the anonymous namespace puts a prefix before the name.
    EXPECT_NE(name.find("KnownFunction(int)"), std::string::npos) << name;
    EXPECT_EQ(within, 4u);

    std::string file;
    int line = 0;
    ASSERT_TRUE(symbolizer.SourceLine(address, file, line));
    EXPECT_EQ(std::filesystem::path(file).filename(), "Symbolizer_test.cpp");
    EXPECT_GT(line, 0);
    EXPECT_EQ(KnownFunction(1), 4);
}

TEST(SymbolizerTest, AddressOutsideEveryModule)
{
    cSymbolizer symbolizer;
    // Stale values go in so that the checks show they are cleared on failure.
    char module[260] = "stale";
    std::uint32_t section = 7;
    std::uintptr_t offset = 7;
    EXPECT_FALSE(symbolizer.FindModuleSection(0x10, module, sizeof(module), section, offset));
    EXPECT_STREQ(module, "");
    EXPECT_EQ(section, 0u);
    EXPECT_EQ(offset, 0u);
    std::uintptr_t within = 9;
    EXPECT_TRUE(symbolizer.FunctionName(0x10, within).empty());
    std::string file;
    int line = 0;
    EXPECT_FALSE(symbolizer.SourceLine(0x10, file, line));
}
