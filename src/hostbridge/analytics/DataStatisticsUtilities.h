#pragma once
// DataStatisticsUtilities: the analytics glue. One analytics fact becomes the age-tagged event of
// the outside analytics service ("analysis/sendEventUMengWithAge") and the in-house record event
// ("analysis/torminRecordEvent"); the in-house track map has its own event. Two debug aids, both
// off, show recent events on screen and write a log line for each.
//
// What lives in higher libraries is reached through hooks installed at start-up: the child's age
// (the sub-app utilities; -1 until installed) and, for the on-screen list, the synchronous
// instantiation of an addressable object and the writing of a line's text (nothing is shown until
// both are installed).
//
// Main thread only.

#include <functional>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/runtime/Boxed.h"

namespace Orbina::Framework::Utilities {

class DataStatisticsUtilities {
public:
    DataStatisticsUtilities() = delete;

    static inline bool ENABLED_DS_UMENG = true;
    static inline bool ENABLED_EI_EXPERIENCE = false;
    static inline bool ENABLE_ADB_LOG = false;
    static inline int MAX_EXPERICE_TIP_COUNT = 20;
    // The on-screen list (its object "ExpericeTipNode"), made on first use.
    static inline Engine::Ref<Engine::GameObject> ExpericeTip;

    // Both events of one fact; nothing when str2 is empty while str3 is not.
    static void SendDataStatistics(const std::string& id, const std::string& eventName,
                                   const std::string& str2, const std::string& str3 = "");
    static void SendEventWithAge(const std::string& name, const std::string& desc = "",
                                 const std::string& explain = "");
    // The values go under "var1".."var3", stopping at the first empty one; nothing when str1 is empty.
    static void RecordEvent(const std::string& str1, const std::string& str2, const std::string& str3);
    // Nothing when str1 or str2 is empty; the object, when given, travels as its JSON text under "json".
    static void StartTrackMap(const std::string& str1, const std::string& str2,
                              const Runtime::Boxed& keyValueObject = nullptr);
    static void ShowExpericeTip(const std::string& name, const std::string& desc = "");

    // The debug log line of a tip text ("" when nothing is left to write).
    static std::string LogLineOf(const std::string& text);
};

} // namespace Orbina::Framework::Utilities
