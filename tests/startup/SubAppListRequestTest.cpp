// The server's sub-app list asked with the hooks the start-up unit installs: the request module
// hands it to the recording desktop host, whose relay carries it to a loopback server, and the
// answer comes back through the host's callback into the stored list.

#include <gtest/gtest.h>

#include "framework/launcher/BootstrapStarter.h"
#include "hostbridge/events/NativePluginEventHandler.h"
#include "startup/HubStartup.h"
#include "subapps/SubAppTestSupport.h"
#include "support/EchoServer.h"

namespace {

using namespace Orbina::App;
using namespace Orbina::App::Testing;
using Orbina::OBJson;

class SubAppListRequestTest : public Orbina::Testing::EngineTest, public SubAppFixture {
protected:
    void SetUp() override {
        SetUpSubApps(Harness(), "2.01.0");
        Orbina::Startup::HubStartup::InstallHooks();
        BootstrapStarter::Execute();
        (void)NativePluginEventHandler::Instance();
    }
    void TearDown() override { TearDownSubApps(); }

    // A recording host whose relay sends the maker's server requests to `baseUrl`.
    void UseHostWithServer(const std::string& baseUrl) {
        host = Host::DesktopHost::Create(Host::HostSettings::Parse(R"({"baseUrl":")" + baseUrl + "\"}"));
        host->SetRecording(true);
        host->Install();
    }
};

TEST_F(SubAppListRequestTest, TheListRequestTravelsThroughTheHostAndIsStored) {
    Orbina::Testing::EchoServer server;
    const std::string list = Reply({SubAppEntry(
        "Dino", "1.0.0", "2.0.0",
        {{"base", "b1", 10, {"http://127.0.0.1/b.zip"}}, {"code", "c1", 20, {"http://127.0.0.1/c.zip"}}})});
    server.SetHandler([&](const Orbina::Testing::EchoRequest&) {
        return Orbina::Testing::EchoResponse{200, "application/json",
                                             R"({"status":1,"message":"","data":)" + list + "}"};
    });
    UseHostWithServer(server.Url("/api/"));

    auto task = BundleSubAppData::RequestAsync("");
    ASSERT_TRUE(Harness().RunUntil([&] { return task.IsCompleted(); }, 15));
    EXPECT_TRUE(task.Result());

    // The command the host was given: a GET of the exact address and query.
    const std::string expectedUrl = server.Url("/api/MosaixPackage/GetMosaixSubPackageData") +
                                    "?PackageCode=hub&DimensionID=3&GECocos2DVerCode=2.1.0"
                                    "&GeVireo2DVerCode=2.1.0&ResourceTypeCode=X2&Lang=en";
    std::vector<Host::HostCommand> requests;
    for (const auto& command : host->Commands())
        if (command.path == "base/getRequest")
            requests.push_back(command);
    ASSERT_EQ(requests.size(), 1u);
    const auto args = OBJson::Deserialize(requests[0].query);
    ASSERT_TRUE(args && args->IsDictionary());
    EXPECT_EQ(args->AsDictionary()->Find("url")->AsString(), expectedUrl)
        << "one slash after the base, key order, versions printed without leading zeros";

    // What reached the server, and what was kept of its answer.
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(server.Url(seen[0].target), expectedUrl);
    const auto stored = host->SharedPreference(BundleSubAppData::kPreferenceKey);
    ASSERT_TRUE(stored.has_value());
    EXPECT_NE(stored->find(R"("Id":"Dino")"), std::string::npos);
    BundleSubAppData::Reset();
    ASSERT_NE(BundleSubAppData::GetSubAppData("Dino"), nullptr);
    EXPECT_EQ(BundleSubAppData::GetSubAppData("Dino")->CodeResource()->FileHash(), "c1");
}

} // namespace
