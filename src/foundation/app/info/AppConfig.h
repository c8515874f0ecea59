#pragma once
// The application's configuration: "application.properties.txt" and the platform file
// "application.android.properties.txt" (whose keys override) from the package folder
// "V2dApp/Config/", read through the package-file reader and stacked over one writable memory
// layer. App is the view of the keys under "application".
//
// Both load on first use and stay until ReSet. A malformed file makes the first read fail (the
// error reaches that caller and nothing is kept, so the next read tries again); a missing file is
// an empty configuration. The package-file reader must be initialised first. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "foundation/app/config/CompositeConfiguration.h"
#include "foundation/json/OBJson.h"

namespace Orbina::App {

class AppConfig {
public:
    AppConfig() = delete;

    static std::shared_ptr<Modules::Configurations::CompositeConfiguration> config();
    static std::shared_ptr<Modules::Configurations::IConfiguration> App();
    static std::string ConfigFolder() { return "V2dApp/Config/"; }

    // Loads the configuration again and makes a new App view; returns the new configuration.
    static std::shared_ptr<Modules::Configurations::CompositeConfiguration> ReSet();

    // The text of ConfigFolder() + fileName inside the package, or "" when there is no such file.
    // The flag has no effect.
    static std::string ReadAllText(const std::string& fileName, bool isStreamingAssets = false);
    // The file of the configuration folder parsed as JSON; nothing when there is no such file.
    // savemode false: a parse failure is logged and gives nothing; true: it throws.
    static std::optional<OBJsonObject>
    JsonDecode(const std::string& fileName, const OBJson::Options& options = nullptr, bool savemode = false);

private:
    static std::shared_ptr<Modules::Configurations::CompositeConfiguration> Load();

    static inline std::shared_ptr<Modules::Configurations::CompositeConfiguration> _config;
    static inline std::shared_ptr<Modules::Configurations::IConfiguration> _App;
};

} // namespace Orbina::App
