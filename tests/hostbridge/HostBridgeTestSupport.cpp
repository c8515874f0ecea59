#include "HostBridgeTestSupport.h"

#include "foundation/json/OBJson.h"
#include "platform/host/HostCallText.h"
#include "platform/java/JniTestSupport.h"
#include "platform/java/jni/JniBackend.h"

namespace HostBridgeTests {

std::string HostBridgeTest::Envelope(int status, const std::string& data) {
    Runtime::BoxedDictionary map;
    map.Set("status", Runtime::Boxed(status));
    map.Set("message", Runtime::Boxed(""));
    map.Set("data", Runtime::Boxed(data));
    return Orbina::OBJson::Serialize(Runtime::Boxed::NewDictionary(std::move(map)));
}

void HostBridgeTest::StartJavaHost() {
    const std::shared_ptr<Java::JniBackend> vm = JavaTests::TestJvm();
    Java::Bridge::SetBackend(vm);
    JavaTests::JavaHostRecord::Start();
    onJavaHost = true;
}

void HostBridgeTest::TearDown() {
    if (onJavaHost)
        JavaTests::JavaHostRecord::Reset();
    Java::Bridge::SetBackend(nullptr);
}

std::vector<std::string> HostBridgeTest::Urls() const {
    return onJavaHost ? JavaTests::JavaHostRecord::Urls() : host->Urls();
}

std::string HostBridgeTest::LastQuery() const {
    const std::string url = LastUrl();
    const std::size_t q = url.find('?');
    return q == std::string::npos ? std::string() : url.substr(q + 1);
}

std::vector<std::string> HostBridgeTest::Calls() const {
    if (onJavaHost)
        return JavaTests::JavaHostRecord::Calls();
    std::vector<std::string> out;
    for (const Host::HostCall& call : host->Calls())
        out.push_back(HostTests::CallText(call));
    return out;
}

void HostBridgeTest::ClearRecord() {
    if (onJavaHost)
        JavaTests::JavaHostRecord::Clear();
    else
        host->ClearRecord();
}

void HostBridgeTest::SetReply(const std::string& path, std::optional<std::string> reply) {
    if (onJavaHost)
        JavaTests::JavaHostRecord::SetReply(path, reply);
    else
        host->SetReply(path, std::move(reply));
}

void HostBridgeTest::FailCall(const std::string& member) {
    if (onJavaHost)
        JavaTests::JavaHostRecord::FailCall(member);
    else
        host->FailCall(member);
}

} // namespace HostBridgeTests
