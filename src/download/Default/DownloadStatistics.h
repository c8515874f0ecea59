#pragma once
// The traffic statistics: one process-wide instance whose event the connection downloaders raise
// with the number of bytes just read from a response body.
//
// Threads: the event is raised on the reading threads of single-connection downloads and on the
// job's thread for multi-connection ones; handlers run on the raising thread and may be added and
// removed from any thread (Runtime::Event).

#include <cstdint>
#include <memory>

#include "download/DL.h"
#include "platform/runtime/Event.h"

namespace Orbina::DownLoad::Default {

class DownloadStatistics : public DL::IDownloadStatistics {
public:
    using DataTrafficEvent = Runtime::Event<std::int32_t>;

    // The one instance, made on first use (concurrent first uses still make one).
    static const std::shared_ptr<DownloadStatistics>& Ins();

    Runtime::Event<std::int32_t>& OnDataTraffic() override { return _onDataTraffic; }

private:
    DataTrafficEvent _onDataTraffic;
};

} // namespace Orbina::DownLoad::Default
