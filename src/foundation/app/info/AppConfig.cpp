/*
 * Configuration files are read from the package, parsed and stacked into one composite, which is
 * cached together with its "application" view in two static pointers. Reads fill each pointer on
 * demand, while a reset replaces both. JSON files from the same folder are parsed anew on each
 * call and not cached.
 */
#include "foundation/app/info/AppConfig.h"

#include "framework/package/TessaloomLoader.h"

namespace Orbina::App {

using Modules::Configurations::CompositeConfiguration;
using Modules::Configurations::IConfiguration;
using Modules::Configurations::PropertiesConfiguration;

std::shared_ptr<CompositeConfiguration> AppConfig::Load() {
    auto composite = std::make_shared<CompositeConfiguration>();
    composite->AddConfiguration(
        std::make_shared<PropertiesConfiguration>(ReadAllText("application.properties.txt")));
    composite->AddConfiguration(
        std::make_shared<PropertiesConfiguration>(ReadAllText("application.android.properties.txt")));
    return composite;
}

std::shared_ptr<CompositeConfiguration> AppConfig::config() {
    if (!_config)
        _config = Load();
    return _config;
}

std::shared_ptr<IConfiguration> AppConfig::App() {
    // Built from the cached composite, so asking for the view first also triggers the load.
    if (!_App)
        _App = config()->Subset("application");
    return _App;
}

std::shared_ptr<CompositeConfiguration> AppConfig::ReSet() {
    // Loads into a local first: if a file is malformed, the error leaves before either cached
    // pointer changes. Callers holding the former pointers keep the old objects.
    auto fresh = Load();
    _config = fresh;
    _App = fresh->Subset("application");
    return fresh;
}

std::string AppConfig::ReadAllText(const std::string& fileName, bool /*isStreamingAssets*/) {
    const std::string path = ConfigFolder() + fileName;
    // The empty text parses to a configuration without entries, so Load needs no special case for
    // a missing file.
    if (!StreamingAssets::TessaloomLoader::FileExists(path))
        return std::string();
    return StreamingAssets::TessaloomLoader::ReadAllText(path);
}

std::optional<OBJsonObject> AppConfig::JsonDecode(const std::string& fileName, const OBJson::Options& options,
                                                  bool savemode) {
    const std::string path = ConfigFolder() + fileName;
    if (!StreamingAssets::TessaloomLoader::FileExists(path))
        return std::nullopt;
    const std::string text = StreamingAssets::TessaloomLoader::ReadAllText(path);
    return savemode ? OBJson::Deserialize(text, options) : OBJson::DeserializeSafeMode(text, options);
}

} // namespace Orbina::App
