// The application properties files ("key = value" lines) and the typed reads over them.
#include "FuzzSupport.h"
#include "foundation/app/config/MemoryConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = FuzzSupport::Text(data, size);
    FuzzSupport::Expected([&] {
        Orbina::Modules::Configurations::PropertiesConfiguration config(text);
        // The keys come from the parsed text itself, so the reads ask for names the configuration
        // reported; text that yields no keys ends here.
        for (const std::string& key : config.GetKeys()) {
            // Each key is read as six types whatever its value looks like, so a word goes through
            // the number conversions too.
            FuzzSupport::Expected([&] { (void)config.GetString(key); });
            FuzzSupport::Expected([&] { (void)config.GetInt(key); });
            FuzzSupport::Expected([&] { (void)config.GetBoolean(key); });
            FuzzSupport::Expected([&] { (void)config.GetDouble(key); });
            FuzzSupport::Expected([&] { (void)config.GetLong(key); });
            FuzzSupport::Expected([&] { (void)config.GetArray<std::string>(key); });
        }
    });
    return 0;
}
