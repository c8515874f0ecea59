#include <gtest/gtest.h>

#include "PackageFixture.h"

namespace Orbina::StreamingAssets::Testing {
namespace {

class SamplePackageTest : public PackageTest {};

TEST_F(SamplePackageTest, TheSampleScriptZipsAPackageTheReaderReads) {
    const fs::path source = ORBINA_SOURCE_DIR;
    RunCommand(Quote((source / "scripts" / "make-sample-package.sh").string()) + " " +
               Quote(Base().string()) + " " + Quote(ORBINA_BUNDLE_TOOL));
    Index();
    const std::string path = "V2dApp/Config/application.properties.txt";
    ASSERT_TRUE(TessaloomLoader::FileExists(path));
    EXPECT_EQ(TessaloomLoader::ReadAllText(path),
              ReadFile(source / "samples" / "package" / "assets" / "V2dApp" / "Config" /
                       "application.properties.txt"));
    EXPECT_TRUE(TessaloomLoader::DirectoryExists("V2dApp/Config"));
}

} // namespace
} // namespace Orbina::StreamingAssets::Testing
