// The index of asset entries built over an installed package archive, and reads through it.
#include "FuzzSupport.h"
#include "framework/package/TessaloomLoader.h"

using Orbina::StreamingAssets::TessaloomLoader;

// Nothing is looked up until the archive has been written out and indexed: Initialize takes the
// path, while the later calls take none and work on the state it leaves behind.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = FuzzSupport::WriteScratch("base.apk", data, size);
    FuzzSupport::Expected([&] {
        TessaloomLoader::ApkImpl::Initialize(path);
        auto entries = TessaloomLoader::ApkImpl::StreamingAssets();
        std::size_t read = 0;
        for (const auto& entry : *entries) {
            // The seventeenth entry ends the loop, so one input causes at most 16 reads.
            if (++read > 16)
                break;
            // The first character of fullName is dropped before the lookup: "/a" is asked for as
            // "a".
            FuzzSupport::Expected(
                [&] { (void)TessaloomLoader::ApkImpl::ReadAllBytes(entry.fullName.substr(1)); });
        }
        FuzzSupport::Expected([&] {
            (void)TessaloomLoader::ApkImpl::GetFiles("", "*",
                                                     Orbina::StreamingAssets::SearchOption::AllDirectories);
        });
    });
    return 0;
}
