// orbina-hub run as a program on the sample package with the Java host in a Java VM: it must
// reach the game's start and exit cleanly, as the desktop run of the CI job does, and take the
// sample road into the downloaded sub-app, as ./run.sh does on the desktop host.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/package/PackageFixture.h"
#include "support/NginxServer.h"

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

// The host's settings give the sample server on loopback; the game asks it for the sub-app list
// through the Java host's relay, downloads "Balloons" and switches into it.
TEST_F(HubRunTest, TheSampleRoadReachesTheDownloadedSubAppOnTheJavaHost) {
    Orbina::Testing::NginxServer server;
    const fs::path source = ORBINA_SOURCE_DIR;
    RunCommand(Quote((source / "scripts" / "make-sample-server.sh").string()) + " " +
               Quote(server.FilesDir().string()) + " " + Quote(server.Url("/files")) + " " +
               Quote(ORBINA_BUNDLE_TOOL));
    RunCommand(Quote((source / "scripts" / "make-sample-package.sh").string()) + " " +
               Quote(Base().string()) + " " + Quote(ORBINA_BUNDLE_TOOL));
    const fs::path settings = Folder() / "host.json";
    WriteFile(settings, R"({"baseUrl": ")" + server.Url("/files") + R"(", "childAge": 6})");
    const std::string log =
        Hub("--package " + Quote(Base().string()) + " --data " + Quote((Folder() / "data").string()) +
                " --java-backend jni --classpath " + Quote(ORBINA_JAVA_HOST_CLASSES) + " --host " +
                Quote(settings.string()) + " --seconds 2 --await-module Balloons",
            0);
    EXPECT_THAT(log, HasSubstr("[lua] sub-app Balloons entered, entry scene Sky"));
    EXPECT_THAT(log, HasSubstr("quit after"));
    bool listAsked = false;
    for (const auto& entry : server.AccessLog("GET"))
        listAsked = listAsked || entry.uri.starts_with("/files/MosaixPackage/GetMosaixSubPackageData");
    EXPECT_TRUE(listAsked);
}

TEST_F(HubRunTest, TheJavaBackendNeedsAClassPath) {
    // Any file passes for the package and the host settings: the options are refused first.
    const std::string file = Quote(Base().string());
    WriteFile(Base(), "{}");
    struct Case {
        std::string arguments;
        const char* message;
    } const cases[] = {
        {"--java-backend jni", "--java-backend jni needs --classpath"},
        {"--java-backend jni --classpath x --host " + Quote((Folder() / "none.json").string()),
         "no host settings file at"},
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
