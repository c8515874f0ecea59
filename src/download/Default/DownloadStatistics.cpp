/*
 * Holds the shared statistics object in a function-local static, so callers receive a reference to
 * one lasting pointer.
 */
#include "download/Default/DownloadStatistics.h"

namespace Orbina::DownLoad::Default {

const std::shared_ptr<DownloadStatistics>& DownloadStatistics::Ins() {
    static const std::shared_ptr<DownloadStatistics> instance = std::make_shared<DownloadStatistics>();
    return instance;
}

} // namespace Orbina::DownLoad::Default
