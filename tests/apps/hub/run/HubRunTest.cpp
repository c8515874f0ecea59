// orbina-hub run as a program on the sample package with the Java host in a Java VM: it must
// reach the game's start and exit cleanly, as the desktop run of the CI job does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/package/PackageFixture.h"

namespace Orbina::StreamingAssets::Testing {
namespace {

using ::testing::HasSubstr;

class HubRunTest : public PackageTest {
protected:
    std::string Hub(const std::string& arguments, int expectedExit) {
        return RunCommand(Quote(ORBINA_HUB) + " " + arguments + " 2>&1", expectedExit);
    }
};

TEST_F(HubRunTest, TheHubRunsTheSampleGameOnTheJavaHost) {
    const fs::path source = ORBINA_SOURCE_DIR;
    RunCommand(Quote((source / "scripts" / "make-sample-package.sh").string()) + " " +
               Quote(Base().string()) + " " + Quote(ORBINA_BUNDLE_TOOL));
    const std::string log =
        Hub("--package " + Quote(Base().string()) + " --data " + Quote((Folder() / "data").string()) +
                " --java-backend jni --classpath " + Quote(ORBINA_JAVA_HOST_CLASSES) + " --frames 600",
            0);
    EXPECT_THAT(log, HasSubstr("Java VM started, class path " + std::string(ORBINA_JAVA_HOST_CLASSES)));
    EXPECT_THAT(log, HasSubstr("GameBase.Start()"));
    EXPECT_THAT(log, HasSubstr("quit after"));
}

TEST_F(HubRunTest, TheJavaBackendNeedsAClassPathAndNoDesktopHost) {
    // Any file passes for the package and the host settings: the options are refused first.
    const std::string file = Quote(Base().string());
    WriteFile(Base(), "{}");
    struct Case {
        std::string arguments;
        const char* message;
    } const cases[] = {
        {"--java-backend jni", "--java-backend jni needs --classpath"},
        {"--java-backend jni --classpath x --host " + file, "which --java-backend jni does not run"},
        {"--java-backend desktop --classpath x", "--classpath is for --java-backend jni"},
        {"--java-backend jvm", "--java-backend takes desktop or jni"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_THAT(Hub("--package " + file + " " + c.arguments, 2), HasSubstr(c.message));
    }
}

} // namespace
} // namespace Orbina::StreamingAssets::Testing
