// Single server files into the cache folder and server requests through the host, driven from a
// real Lua machine against nginx and a loopback server behind the desktop host's relay.

#include "modules/subappsys/ServerFileDownload.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "SubAppSysTestSupport.h"
#include "foundation/scheduler/Bootstrapper.h"
#include "framework/resources/AysncLoaderManger.h"
#include "hostbridge/HostBridgeHooks.h"
#include "net/Bootstrapper.h"
#include "net/Default/OBServerDataRequest.h"
#include "platform/engine/Application.h"
#include "platform/engine/CoroutineRunner.h"
#include "support/EchoServer.h"

namespace {

using namespace SubAppSysTests;
using Orbina::Modules::SubAppSys::ServerFileDownload;
using Orbina::Modules::SubAppSys::ServerInfoData;

// Drives the file downloader and the server request from Lua and C++ and checks what their
// callbacks report. ServerFilesTest starts the web loaders, then registers a script callback that
// writes one line per report into `ended`; a test starts a download, steps the engine with
// RunUntil and compares those lines with the files on disk or the server's access log.
// ServerInfoTest sends its requests through the host to a small server whose handler a test can
// replace. Both build on ManagerFixture for the Lua machine, so its set-up comes before any script
// and its tear-down comes last.
class ServerFilesTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        auto loaders = Orbina::Modules::Addressable::AsyncLoader::AysncLoaderManger::Instance();
        // Downloads go through the loader manager, so its start-up coroutine begins here, before a
        // test asks for a file. The empty weak pointer names no owner object.
        Engine::CoroutineRunner::Instance().Start(std::weak_ptr<void>(), loaders->Initialize());
        lua->DoString(R"(
            Files = CS.Orbina.Modules.SubAppSys.ServerFileDownload.Instance
            ended = {}
            Files:RegisterCallback(function(url, item)
                ended[#ended + 1] = item.key .. ' ' .. tostring(item.success) .. ' ' .. tostring(item.isDone)
            end)
        )");
    }
    void TearDown() override {
        // Released before the base fixture is torn down, since the singleton holds a callback into
        // the Lua machine.
        ServerFileDownload::Release();
        ManagerFixture::TearDown();
    }
    // The script's reports as "<key> <success> <isDone>", in order. The key of an item is the url
    // it was asked for.
    std::vector<std::string> Ended() {
        const std::string all = lua->DoString("return table.concat(ended, ';')").at(0).ToString();
        std::vector<std::string> out;
        // No reports give an empty text, which skips the loop and returns an empty list instead of
        // one empty entry. For the last piece `cut` is npos, and substr clamps the huge length to
        // the end of the text.
        for (std::size_t start = 0; !all.empty();) {
            const auto cut = all.find(';', start);
            out.push_back(all.substr(start, cut - start));
            if (cut == std::string::npos)
                break;
            start = cut + 1;
        }
        return out;
    }
    std::shared_ptr<ServerFileDownload> Files() { return ServerFileDownload::Instance(); }
};

TEST_F(ServerFilesTest, NamesAndTheAddressPattern) {
    const std::string save = ServerFileDownload::SavePath();
    EXPECT_EQ(save, (fs::path(Engine::Application::TemporaryCachePath()) / "ServerFiles_v2d").string());
    struct Case {
        std::string name, path;
    } cases[] = {
        {"http://cdn.example.com/a/b/pic.png?x=1&y=2", save + "/pic.png"},
        {"https://cdn.example.com/a/dir/", save + "/dir"},
        {"plain.txt", save + "/plain.txt"},
        {"../up.txt", ""},
        {"..", ""},
        {"a/b.txt", ""},
        {"", ""},
        // Not an address by the pattern (a port), and no plain name either.
        {"http://127.0.0.1:8080/x.png", ""},
    };
    // The query is cut off and the last part of the path names the file, so an address with a
    // trailing slash still gives `dir`. A text that is neither an address nor a plain name gets an
    // empty path.
    for (const auto& c : cases)
        EXPECT_EQ(Files()->GetFilePath(c.name), c.path) << c.name;
    EXPECT_FALSE(Files()->IsExist("../up.txt"));
    // The pattern wants a scheme it knows, a dot in the host and ASCII text: `localhost` has no
    // dot, and `ä` or `é` rules an address out in the host as well as in the path.
    for (const auto& [text, url] : std::vector<std::pair<std::string, bool>>{{"http://a.b", true},
                                                                             {"ws://a.b-c.d/x y", true},
                                                                             {"file://a.b/%20", true},
                                                                             {"http://localhost/x", false},
                                                                             {"gopher://a.b/", false},
                                                                             {"http://ä.b/", false},
                                                                             {"http://a.b/é", false},
                                                                             {"", false}})
        EXPECT_EQ(ServerFileDownload::IsURL(text), url) << text;
    EXPECT_EQ(ServerFileDownload::GetStringMD5(std::string("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(ServerFileDownload::GetStringMD5(std::nullopt), std::nullopt);
}

TEST_F(ServerFilesTest, AFileIsFetchedOnceAndWrittenIntoTheCache) {
    Orbina::StreamingAssets::Testing::WriteFile(Server().FilesDir() / "pic.png", "picture bytes");
    const std::string url = Server().Url("/files/pic.png");
    lua->DoString("Files:DownloadWebResource(...)", "chunk", nullptr,
                  std::vector<Runtime::Boxed>{Runtime::Boxed(url), Runtime::Boxed("pic.png")});
    // DownloadWebResource only starts the transfer; it moves on when RunUntil steps the engine.
    EXPECT_FALSE(Files()->GetDownloadStatus(url)) << "running";
    // Asking again for a url that is still running reports the running item at once, with both
    // flags false, and starts no second transfer.
    lua->DoString("Files:DownloadWebResource(...)", "chunk", nullptr,
                  std::vector<Runtime::Boxed>{Runtime::Boxed(url), Runtime::Boxed("pic.png")});
    EXPECT_EQ(Ended(), std::vector<std::string>{url + " false false"}) << "the second ask joins the first";
    ASSERT_TRUE(RunUntil([&] { return Files()->GetDownloadStatus(url); }));
    EXPECT_EQ(Ended(), (std::vector<std::string>{url + " false false", url + " true true"}));
    EXPECT_TRUE(Files()->IsExist("pic.png"));
    EXPECT_EQ(Orbina::Testing::ReadFileBytes(Files()->GetFilePath("pic.png")), "picture bytes");
    // One GET stands for both asks.
    EXPECT_EQ(Server().AccessLog("GET").size(), 1u);
}

TEST_F(ServerFilesTest, FailuresEndWithTheCallbackAndNoFile) {
    Orbina::StreamingAssets::Testing::WriteFile(Server().FilesDir() / "ok.txt", "ok");
    const std::string missing = Server().Url("/files/none.txt");
    const std::string ok = Server().Url("/files/ok.txt");
    Files()->DownloadWebResource(missing, "none.txt");
    Files()->DownloadWebResource(ok, "../escape.txt");
    // The missing file was asked for first, yet the second request is reported first: its name is
    // refused before a transfer starts, while the first has to wait for the server's answer.
    EXPECT_EQ(Ended(), std::vector<std::string>{ok + " false true"}) << "an unsafe name fails at once";
    ASSERT_TRUE(RunUntil([&] { return Ended().size() == 2; }));
    // isDone tells that the item has ended and success whether it worked, so a failure reads
    // "false true".
    EXPECT_EQ(Ended().back(), missing + " false true");
    EXPECT_FALSE(Files()->IsExist("none.txt"));
    // `../escape.txt` would land beside the cache folder, so that is where the test looks for it.
    EXPECT_FALSE(fs::exists(fs::path(ServerFileDownload::SavePath()).parent_path() / "escape.txt"));

    // A cache folder that cannot be written: the item fails and the callback still comes.
    fs::create_directories(fs::path(ServerFileDownload::SavePath()).parent_path());
    // A plain file under the folder's own name keeps the folder from being made, so the transfer
    // itself can succeed and the write is what fails.
    Orbina::StreamingAssets::Testing::WriteFile(ServerFileDownload::SavePath(),
                                                "a file in the folder's place");
    Files()->DownloadWebResource(ok, "ok.txt");
    ASSERT_TRUE(RunUntil([&] { return Ended().size() == 3; }));
    EXPECT_EQ(Ended().back(), ok + " false true");
    EXPECT_TRUE(HasLog("Could not write"));
}

TEST_F(ServerFilesTest, AnEndedItemKeepsItsOutcomeWhileItsRequesterServesTheNextDownload) {
    using Orbina::Modules::Addressable::AsyncLoader::AysncLoaderManger;
    using Orbina::Modules::Addressable::AsyncLoader::ResourceWebRequester;
    Orbina::StreamingAssets::Testing::WriteFile(Server().FilesDir() / "ok.txt", "ok");
    const std::string missing = Server().Url("/files/none.txt");
    // `kept` holds on to the item past its callback, `atEnd` freezes its values as text, and Now()
    // reads the same fields later, so the two texts differ if the item changes after its end.
    lua->DoString(R"(
        Files:RegisterCallback(function(url, item)
            kept = item
            atEnd = tostring(item.errorCode) .. ' ' .. tostring(item.isDone) .. ' ' .. item.progress
        end)
        function Now() return tostring(kept.errorCode) .. ' ' .. tostring(kept.isDone) .. ' ' .. kept.progress end
    )");
    Files()->DownloadWebResource(missing, "none.txt");
    const auto loaders = AysncLoaderManger::Instance();
    // The requester stands in the processing list only while it works, so it is picked up there
    // before the end of the download is awaited.
    ASSERT_TRUE(RunUntil([&] { return !loaders->prosessingWebRequester().empty(); }));
    // A weak pointer watches the requester without owning it, so use_count tells the other
    // holders: 1 when it is back in its pool, more while a download uses it.
    const std::weak_ptr<ResourceWebRequester> requester = loaders->prosessingWebRequester().back();
    ASSERT_TRUE(RunUntil([&] { return Files()->GetDownloadStatus(missing); }));
    ASSERT_EQ(requester.use_count(), 1) << "back in its pool, and only there";

    // The next download takes the recycled requester; the script's item is not its view.
    const std::string atEnd = lua->DoString("return atEnd").at(0).ToString();
    // Done and progress 1 are required even for a failure; the error code in front of them is left
    // open.
    EXPECT_NE(atEnd.find(" true 1"), std::string::npos) << atEnd;
    const std::string ok = Server().Url("/files/ok.txt");
    Files()->DownloadWebResource(ok, "ok.txt");
    EXPECT_GT(requester.use_count(), 1) << "serving the next download";
    // The requester is busy with ok.txt by now. An item that read through to it would show the new
    // download's state in place of its own.
    EXPECT_EQ(lua->DoString("return Now()").at(0).ToString(), atEnd);
    ASSERT_TRUE(RunUntil([&] { return Files()->GetDownloadStatus(ok); }));

    // Collected by the script, the item takes nothing away from the pool.
    lua->DoString("kept = nil; collectgarbage(); collectgarbage()");
    // With the item collected, the requester must still be alive and have the pool as its one
    // owner.
    ASSERT_FALSE(requester.expired());
    EXPECT_EQ(requester.use_count(), 1);
}

class ServerInfoTest : public ManagerFixture {
protected:
    // The host's base address points at the test's own server, which is a member and so is already
    // built when SetUp runs.
    std::string HostSettings() const override { return R"({"baseUrl":")" + server.Url("/api") + "\"}"; }
    void SetUp() override {
        // The reply repeats the request's target in `data`, so a test can read from the answer
        // which address and query arrived.
        server.SetHandler([](const Orbina::Testing::EchoRequest& request) {
            return Orbina::Testing::EchoResponse{200, "application/json",
                                                 R"({"status":1,"message":"","data":{"target":")" +
                                                     request.target + R"("}})"};
        });
        ManagerFixture::SetUp();
        Orbina::HostBridge::HostBridgeHooks hooks;
        // Replies come back from the host as text, and this hook hands them to the request class;
        // without it a waiting request would not hear of its answer.
        hooks.HandleServerMessage = [](const std::string& text) {
            Orbina::Net::Default::OBServerDataRequest::HandleMessageCallback(text);
        };
        Orbina::HostBridge::HostBridgeHooks::Install(std::move(hooks));
        Orbina::App::Util::Bootstrapper::AddBootstrapper("Request",
                                                         std::make_shared<Orbina::Net::Bootstrapper>());
    }
    void TearDown() override {
        // The hooks are installed for the whole process, so they are taken out again before the
        // base fixture goes.
        Orbina::HostBridge::HostBridgeHooks::Reset();
        ManagerFixture::TearDown();
    }
    Orbina::Testing::EchoServer server;
};

TEST_F(ServerInfoTest, TheMembersGoAsTheQueryAndTheDataComesBackAsJsonText) {
    const Runtime::Boxed args[] = {Runtime::Boxed(server.Url("/api/v1/info"))};
    // One proper call, one without an address and one with broken JSON. The last two answer before
    // the script returns, so they stand first in `answers`.
    lua->DoString(R"(
        local url = ...
        answers = {}
        local function record(ok, result) answers[#answers + 1] = tostring(ok) .. ' ' .. result end
        local Info = CS.Orbina.Modules.SubAppSys.ServerInfoData
        Info.RequestAsync(url, '{"a":"x y","n":2}', record)
        Info.RequestAsync('', '{}', record)
        Info.RequestAsync(url, '{broken', record)
    )",
                  "chunk", nullptr, args);
    auto answers = [&] {
        return lua->DoString("return table.concat(answers, ';')").at(0).ToString();
    };
    EXPECT_EQ(answers(), "false ;false ") << "no address, and text that is no JSON, answer at once";
    // "序列化json失败" stands on its own line, the exception on the next.
    const auto log = Engine().Log();
    const auto line = std::find_if(log.begin(), log.end(), [](const auto& l) {
        return l.message.ends_with("ServerInfoData - 序列化json失败");
    });
    ASSERT_NE(line, log.end());
    ASSERT_NE(line + 1, log.end());
    EXPECT_EQ((line + 1)->type, Engine::LogType::Error);
    EXPECT_NE((line + 1)->message.find("{broken"), std::string::npos) << (line + 1)->message;
    // "false ;false " is 13 characters long, so more than 14 means that the third answer has come.
    ASSERT_TRUE(RunUntil([&] { return answers().size() > 14; }, 15));
    // The two refused calls sent nothing; the proper one is the single request.
    ASSERT_EQ(server.Requests().size(), 1u);
    // The space in `x y` is sent as %20 and the number as plain digits.
    EXPECT_EQ(server.Requests()[0].target, "/api/v1/info?a=x%20y&n=2") << "both members, in order";
    EXPECT_EQ(answers(), R"(false ;false ;true {"target":"/api/v1/info?a=x%20y&n=2"})");

    // A failing reply: false and "".
    server.SetHandler([](const Orbina::Testing::EchoRequest&) {
        return Orbina::Testing::EchoResponse{200, "application/json",
                                             R"({"status":0,"message":"no","data":null})"};
    });
    auto task = ServerInfoData::RequestForSuccess(server.Url("/api/v1/info"), std::string("{}"));
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }, 15));
    // HTTP status 200 alone is no success: `status` 0 in the body makes the request fail, and the
    // null data becomes an empty text.
    EXPECT_FALSE(task.Result()->Success);
    EXPECT_EQ(task.Result()->Result, "");
}

} // namespace
