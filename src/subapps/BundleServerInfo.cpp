/*
 * Builds the sub-app list request and turns its reply into the local model, while BundleSubAppData
 * does the sending through the hook kept here. RequestForSuccess takes the query from
 * GetParameters and ToQuery, then the address from GetServerUrl, and passes the reply to
 * UnpackServerData. The hooks live in one table shared by the whole process, which Install and
 * Reset replace as a whole.
 */
#include "subapps/BundleServerInfo.h"

#include "foundation/app/config/IConfiguration.h"
#include "foundation/app/info/AppConfig.h"
#include "foundation/app/info/AppUtil.h"
#include "foundation/app/info/Info.h"
#include "foundation/json/OBJson.h"
#include "hostbridge/native/OpenProtocol.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/BoxedDictionary.h"
#include "subapps/core/BuildInModule.h"

namespace Orbina::App {

namespace {

// Without a "Main" module the default version stands in, so the query still carries a version.
std::string MainVersionCode() {
    const auto main = BuildInModulesCtrl::GetBuildInModule("Main");
    return main ? main->Version().VersionCode() : std::string(SubAppSys::SubAppVersionInfo::kDefaultVersion);
}

// The table is built on first use, so installing hooks does not depend on the order in which units
// initialise their statics.
SubAppServerHooks& Table() {
    static SubAppServerHooks hooks;
    return hooks;
}

// A member added without a line in Missing() fails here.
static_assert(sizeof(SubAppServerHooks) == sizeof(std::function<void()>));

} // namespace

void SubAppServerHooks::Install(SubAppServerHooks hooks) {
    Table() = std::move(hooks);
}

void SubAppServerHooks::Reset() {
    Table() = SubAppServerHooks();
}

const SubAppServerHooks& SubAppServerHooks::Installed() {
    return Table();
}

std::vector<std::string> SubAppServerHooks::Missing() const {
    std::vector<std::string> missing;
    if (!OBServerGetAsync)
        missing.emplace_back("OBServerGetAsync");
    return missing;
}

std::string BundleServerInfo::GetBaseUrl(std::int32_t type) {
    Runtime::OrderedDictionary<std::string, std::string> args;
    args.Set("type", std::to_string(type));
    const auto [ok, data] =
        Modules::Native::OpenProtocol::Invoke("orbina://base/getBaseUrl", Runtime::Box(args));
    if (!ok) {
        Engine::Debug::Log("url get fail!");
        return "";
    }
    return data ? data->ToString() : std::string();
}

std::string BundleServerInfo::GetServerUrl() {
    // Text shorter than two characters cannot hold both quotes and selects the default. Text of
    // five characters, abc inside quotes, gives substr(1, 3), which is abc; a quoted empty string
    // leaves nothing and selects the default on the return line.
    const std::string url = GetBaseUrl(2);
    // The data comes as JSON text: a string keeps its quotes, which are dropped here.
    const std::string base = url.size() < 2 ? DefaultBaseUrl() : url.substr(1, url.size() - 2);
    const std::vector<std::string> parts{kListPath};
    return AppUtil::UrlCombine(base.empty() ? DefaultBaseUrl() : base, parts);
}

std::shared_ptr<BundleServerQuery> BundleServerInfo::GetParameters(const std::string& packageName) {
    const std::string version = SubAppVersionComparer::Parse(MainVersionCode()).ToString();
    std::string package = packageName;
    // An empty name, which is what BundleSubAppData::Request passes, takes the application's
    // "project_name"; without that setting it stays empty.
    if (package.empty())
        package = AppConfig::App()->GetString("project_name").value_or("");
    return std::make_shared<BundleServerQuery>(package, version, Info::Lang);
}

std::shared_ptr<BundleSubAppDataModel> BundleServerInfo::UnpackServerData(const ServerResponse& response) {
    if (!response.Result)
        return nullptr;
    const auto data = response.Result->To<std::shared_ptr<BundleSubAppResponseData>>();
    if (!data)
        return nullptr;
    return data->ToDataModel();
}

QueryPairs BundleServerInfo::ToQuery(const BundleServerQuery& query) {
    QueryPairs out;
    // Going through JSON takes the pair names from the type registration, so they are not repeated
    // here.
    const auto json = OBJson::Deserialize(OBJson::Serialize(query));
    if (!json || !json->IsDictionary())
        return out;
    for (const auto& [key, value] : *json->AsDictionary())
        out.emplace_back(key, value.AsString().value_or(""));
    return out;
}

} // namespace Orbina::App
