// The sample world's NPC content: it loads as shipped, and without NPCList.txt the NPC tables stop the start.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameSrv/data/NPCScript.h"
#include "TableFixture.h"
#include "common/tests/TestPaths.h"

namespace
{
class SampleContentTest : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        const std::filesystem::path source = std::filesystem::path(nyra::test::SourceDir()) / "data" / "Script" / "Resource";
        for (const auto& file : std::filesystem::directory_iterator(source))
            if (file.is_regular_file()) // the tables; the map folder holds navigation fields
                std::filesystem::copy_file(file.path(), mRoot / "Script" / "Resource" / file.path().filename());
    }
};

TEST_F(SampleContentTest, NpcTablesNeedTheirList)
{
    cNPCScript loaded;
    ASSERT_TRUE(loaded.Load()) << loaded.GetLoadError();
    ASSERT_TRUE(loaded.LoadRegen(0, 0)) << loaded.GetLoadError();
    EXPECT_GT(loaded.GetNpcCount(), 0u);

    Remove("NPCList.txt");
    cNPCScript missing;
    EXPECT_FALSE(missing.Load());
    EXPECT_EQ(missing.GetLoadError(), "./Script/Resource/NPCList.txt: cannot be opened");
}
} // namespace
