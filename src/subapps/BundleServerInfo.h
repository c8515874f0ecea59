#pragma once
// The sub-app list request: where it goes, the query it carries, and how its reply becomes the
// local model.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json/OBJsonObject.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/TypeRegistry.h"
#include "subapps/BundleSubAppDataModel.h"

namespace Orbina::App {

// What a GET to the maker's server gives back: the reply's data, or the failure.
struct ServerResponse {
    std::optional<OBJsonObject> Result;
    std::exception_ptr Exception;
};

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// What the sub-app list takes from the request module: its GET to the maker's server. The start-up
// code installs it; until then every list request answers false (as when the request module
// cannot be started). Main thread only.
struct SubAppServerHooks {
    // (url, query pairs in order, time-out in seconds); the task gives the response, or null when
    // the request module cannot be started.
    std::function<Runtime::Task<std::shared_ptr<ServerResponse>>(const std::string& url,
                                                                 const QueryPairs& query, float timeout)>
        OBServerGetAsync{};

    // Replaces every hook.
    static void Install(SubAppServerHooks hooks);
    // Back to no hooks at all.
    static void Reset();
    static const SubAppServerHooks& Installed();
    // The names of the members left empty, in declaration order.
    std::vector<std::string> Missing() const;
};

// The query of one sub-app list request, members in the order they are sent. Built anew for each
// request and not changed afterwards.
class BundleServerQuery {
public:
    BundleServerQuery() = default;
    BundleServerQuery(std::string packageCode, const std::string& verCode, std::string lang)
        : PackageCode(std::move(packageCode)), GECocos2DVerCode(verCode), GeVireo2DVerCode(verCode),
          Lang(std::move(lang)) {}

    std::string PackageCode;
    std::int32_t DimensionID = 3;
    std::string GECocos2DVerCode;
    std::string GeVireo2DVerCode;
    std::string ResourceTypeCode = "X2";
    std::string Lang;
};

ORBINA_TYPE(BundleServerQuery, "Orbina.App.BundleServerInfo+Query", "orbina_subapps") {
    ORBINA_FIELD(PackageCode);
    ORBINA_FIELD(DimensionID);
    ORBINA_FIELD(GECocos2DVerCode);
    ORBINA_FIELD(GeVireo2DVerCode);
    ORBINA_FIELD(ResourceTypeCode);
    ORBINA_FIELD(Lang);
}

class IBundleServerInfo {
public:
    virtual ~IBundleServerInfo() = default;
    virtual std::string GetServerUrl() = 0;
    virtual std::shared_ptr<BundleServerQuery> GetParameters(const std::string& packageName) = 0;
    virtual std::shared_ptr<BundleSubAppDataModel> UnpackServerData(const ServerResponse& response) = 0;
};

class BundleServerInfo : public IBundleServerInfo {
public:
    static constexpr const char* kListPath = "/MosaixPackage/GetMosaixSubPackageData";
    static constexpr const char* kDefaultBaseUrl = "https://package.orbina-hub.example";

    // The base URL of the package-data server used when the host gives none: a setting.
    static const std::string& DefaultBaseUrl() { return defaultBaseUrl_; }
    static void SetDefaultBaseUrl(std::string url) { defaultBaseUrl_ = std::move(url); }

    // The host's base URL of that kind as the JSON text of its data ("" when the host gives none).
    std::string GetBaseUrl(std::int32_t type);
    std::string GetServerUrl() override;
    // The main module's version is parsed and printed back (1.02.3 is sent as 1.2.3); a malformed
    // one is an error raised to the caller.
    std::shared_ptr<BundleServerQuery> GetParameters(const std::string& packageName) override;
    // Null when the reply's data is missing or does not map (logged); a missing required member is
    // an error raised to the caller.
    std::shared_ptr<BundleSubAppDataModel> UnpackServerData(const ServerResponse& response) override;

    // The query as the request sends it: the record written as JSON and read back as text pairs.
    static QueryPairs ToQuery(const BundleServerQuery& query);

private:
    static inline std::string defaultBaseUrl_ = kDefaultBaseUrl;
};

} // namespace Orbina::App
