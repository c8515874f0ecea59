// A download's head file left by an earlier run (or a crash): read, checked, laid out.
#include "FuzzSupport.h"
#include "download/Default/MFSHeadHelper.h"

using Orbina::DownLoad::Default::MFSHeadHelper;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path =
        FuzzSupport::WriteScratch(std::string("target") + MFSHeadHelper::HEAD_FILE_SUFFIX, data, size);
    FuzzSupport::Expected([&] {
        auto head = MFSHeadHelper::Read(path);
        // The layout's size follows the stored count (up to 2^31 sections); counts beyond what a
        // download uses are left out so the run measures faults, not allocation limits.
        if (head && MFSHeadHelper::IsPlausible(*head) && head->ThreadCount() <= 4096)
            (void)MFSHeadHelper::Layout(head->ThreadCount(), head->Size());
    });
    return 0;
}
