// The header of a download's part file left by an earlier run (or a crash).
#include "FuzzSupport.h"
#include "download/Default/FileStream.h"
#include "download/Default/MFSPartHelper.h"

using namespace Orbina::DownLoad::Default;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = FuzzSupport::WriteScratch("target.part", data, size);
    FuzzSupport::Expected([&] {
        FileStream stream(path, FileStream::Mode::Open);
        (void)MFSPartHelper::ReadHeader(&stream);
    });
    return 0;
}
