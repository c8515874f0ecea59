// A download's head file left by an earlier run (or a crash): read, checked, laid out.
#include "FuzzSupport.h"
#include "download/Default/MFSHeadHelper.h"

using Orbina::DownLoad::Default::MFSHeadHelper;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path =
        FuzzSupport::WriteScratch(std::string("target") + MFSHeadHelper::HEAD_FILE_SUFFIX, data, size);
    FuzzSupport::Expected([&] {
        auto head = MFSHeadHelper::Read(path);
        if (head && MFSHeadHelper::IsPlausible(*head))
            (void)MFSHeadHelper::Layout(head->ThreadCount(), head->Size());
    });
    return 0;
}
