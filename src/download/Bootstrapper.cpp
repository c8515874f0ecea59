/*
 * Hands the default statistics, file download and queue services to the DL facade, then registers
 * three checksum verifiers by name; no simple manager is installed here.
 */
#include "download/Bootstrapper.h"

#include <memory>

#include "download/DL.h"
#include "download/Default/ChecksumVerifyRegistry.h"
#include "download/Default/DownloadManagerComplex.h"
#include "download/Default/DownloadQueue.h"
#include "download/Default/DownloadStatistics.h"

namespace Orbina::DownLoad {

void Bootstrapper::Execute() {
    // Each cast names the interface, so the matching SetInstance overload is picked exactly
    // instead of through a conversion from the concrete class.
    DL::SetInstance(std::static_pointer_cast<DL::IDownloadStatistics>(Default::DownloadStatistics::Ins()));
    DL::SetInstance(std::static_pointer_cast<DL::IDownloadManagerComplex>(
        std::make_shared<Default::DownloadManagerComplex>()));
    DL::SetInstance(std::static_pointer_cast<DL::IDownloadManagerQueue>(
        std::make_shared<Default::DownloadManagerQueue>()));
    using Default::ChecksumVerifyRegistry;
    ChecksumVerifyRegistry::RegisterIfAbsent<Default::ChecksumVerifierMD5>("md5");
    ChecksumVerifyRegistry::RegisterIfAbsent<Default::ChecksumVerifierSHA1>("sha1");
    ChecksumVerifyRegistry::RegisterIfAbsent<Default::ChecksumVerifierCRC32>("crc32");
}

} // namespace Orbina::DownLoad
