/*
 * Turns one analytics fact into a host command for the outside service and one for the in-house
 * record, and mirrors both as debug text. SendDataStatistics feeds SendEventWithAge and
 * RecordEvent, and each of these calls ShowExpericeTip before it invokes its command.
 * ShowExpericeTip writes the log line built by LogLineOf and then adds or recycles a line of the
 * on-screen list held in ExpericeTip. StartTrackMap goes straight to the host and leaves no debug
 * text.
 */
#include "hostbridge/analytics/DataStatisticsUtilities.h"

#include <charconv>
#include <vector>

#include "foundation/json/OBJson.h"
#include "hostbridge/HostBridgeHooks.h"
#include "hostbridge/native/OpenProtocol.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"

namespace Orbina::Framework::Utilities {

namespace {

using Modules::Native::OpenProtocol;
using Runtime::Boxed;
using Runtime::Text;

// Counted in UTF-16 units together with the comma that LogLineOf appends: a piece of 29 units is
// still short, one of 30 is long.
constexpr std::size_t kShortPiece = 30;

// Keeps empty pieces and gives at least one: "a,,b" becomes "a", "", "b", and an empty text
// becomes one empty piece. LogLineOf relies on this when it reads pieces[0] and size() - 1.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Deletes the occurrences of from, which must not be empty: an empty one is found again at the
// same place and the loop would not end.
std::string ReplaceAll(std::string s, std::string_view from) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at))
        s.erase(at, from.size());
    return s;
}

// from_chars leaves n untouched when the name does not start with a number, so such a name counts
// as 0; "12" gives 12.
int LeadingNumber(const std::string& name) {
    int n = 0;
    std::from_chars(name.data(), name.data() + name.size(), n);
    return n;
}

} // namespace

void DataStatisticsUtilities::SendDataStatistics(const std::string& id, const std::string& eventName,
                                                 const std::string& str2, const std::string& str3) {
    // RecordEvent stops at the first empty value, so a lone str3 would be lost there.
    if (str2.empty() && !str3.empty())
        return;
    const std::string desc = str3.empty() ? str2 : str2 + "," + str3;
    SendEventWithAge(id, desc, eventName);
    RecordEvent(id, str2, str3);
}

void DataStatisticsUtilities::SendEventWithAge(const std::string& name, const std::string& desc,
                                               const std::string& explain) {
    // Switching this off also drops the tip of this event; RecordEvent does not look at the
    // switch.
    if (!ENABLED_DS_UMENG)
        return;
    const auto& age = HostBridge::HostBridgeHooks::Installed().GetAge;
    const int years = age ? age() : -1;
    std::string tipName = name;
    if (!explain.empty())
        tipName += ", 事件说明：" + Text::Trim(explain);
    // The age goes into the debug text only; the map below carries the bare name and desc.
    ShowExpericeTip(tipName, Runtime::Format("{0},,年龄：{1}", desc, years));
    Runtime::BoxedDictionary map;
    map.Set("eventName", Boxed(name));
    map.Set("eventDescription", Boxed(desc));
    OpenProtocol::Invoke("analysis/sendEventUMengWithAge", Boxed::NewDictionary(std::move(map)));
}

void DataStatisticsUtilities::RecordEvent(const std::string& str1, const std::string& str2,
                                          const std::string& str3) {
    if (str1.empty())
        return;
    Runtime::BoxedDictionary map;
    std::string joined;
    const std::pair<const char*, const std::string*> values[] = {
        {"var1", &str1}, {"var2", &str2}, {"var3", &str3}};
    // Stopping instead of skipping keeps the keys without a gap: ("a", "", "c") sends var1 alone.
    for (const auto& [key, value] : values) {
        if (value->empty())
            break;
        map.Set(key, Boxed(*value));
        if (!joined.empty())
            joined += ',';
        joined += *value;
    }
    ShowExpericeTip("经分", joined);
    OpenProtocol::Invoke("analysis/torminRecordEvent", Boxed::NewDictionary(std::move(map)));
}

void DataStatisticsUtilities::StartTrackMap(const std::string& str1, const std::string& str2,
                                            const Runtime::Boxed& keyValueObject) {
    if (str1.empty() || str2.empty())
        return;
    Runtime::BoxedDictionary map;
    map.Set("var1", Boxed(str1));
    map.Set("var2", Boxed(str2));
    if (!keyValueObject.IsNull())
        map.Set("json", Boxed(OBJson::Serialize(keyValueObject)));
    OpenProtocol::Invoke("analysis/torminStartTrackMap", Boxed::NewDictionary(std::move(map)));
}

// A record tip "经分,a,b" loses its first piece and gets the mark at the end, giving "a,b,经分". For
// an age event, "shop, 事件说明：open,buy,,年龄：7" becomes "shop,open,buy,友盟": the label is erased, the
// empty piece adds nothing and the age piece is replaced by the mark.
std::string DataStatisticsUtilities::LogLineOf(const std::string& text) {
    const std::vector<std::string> pieces = Split(text, ',');
    const bool inHouse = pieces[0].find("经分") != std::string::npos;
    const std::size_t last = pieces.size() - 1;
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string piece = pieces[i];
        if (!piece.empty())
            piece += ',';
        if (Text::Utf16Length(piece) <= kShortPiece) {
            if (inHouse) {
                if (i == 0)
                    piece.clear();
                else if (i == last)
                    piece += "经分";
            } else {
                piece = ReplaceAll(std::move(piece), "事件说明：");
                if (i == last)
                    piece = piece.find("年龄") != std::string::npos ? std::string("友盟") : piece + "友盟";
            }
        } else {
            if (i == 1)
                piece += "公共统计事件,";
            if (i == last)
                piece += "经分";
        }
        out += Text::Trim(piece);
    }
    return out;
}

void DataStatisticsUtilities::ShowExpericeTip(const std::string& name, const std::string& desc) {
    if (ENABLE_ADB_LOG || ENABLED_EI_EXPERIENCE) {
        const std::string line = LogLineOf(name + "," + desc);
        if (!line.empty())
            Engine::Debug::Log("UmengWriteToLocal:" + line);
    }
    if (!ENABLED_EI_EXPERIENCE || name.empty())
        return;
    const auto& hooks = HostBridge::HostBridgeHooks::Installed();
    if (!hooks.InstantiateTip || !hooks.SetTipText)
        return;

    Engine::Ref<Engine::GameObject> line;
    if (!ExpericeTip) {
        Engine::Ref<Engine::GameObject> node = hooks.InstantiateTip("ExpericeTipNode");
        auto made = node.Lock();
        if (!made)
            return;
        made->SetName("ExpericeTipNode");
        // The static ExpericeTip outlives a scene, so the node has to survive scene loads as well.
        Engine::Object::DontDestroyOnLoad(Engine::Ref<Engine::Object>(made));
        ExpericeTip = node;
        auto content = made->Transform()->Find("Content").Lock();
        if (!content || content->ChildCount() == 0)
            return;
        line = content->GetChild(0).Lock()->GameObject();
    } else {
        auto content = ExpericeTip.Lock()->Transform()->Find("Content").Lock();
        if (!content || content->ChildCount() == 0)
            return;
        const int count = content->ChildCount();
        auto first = content->GetChild(0).Lock();
        const int number =
            LeadingNumber(content->GetChild(count - 1).Lock()->GameObject().Lock()->Name()) + 1;
        if (count < MAX_EXPERICE_TIP_COUNT) {
            line = Engine::Object::Instantiate(first->GameObject(), Engine::Ref<Engine::Transform>(content));
        } else {
            first->SetAsLastSibling();
            line = first->GameObject();
        }
        line.Lock()->SetName(std::to_string(number));
    }
    auto target = line.Lock();
    if (!target)
        return;
    hooks.SetTipText(line, target->Name() + " - 事件名: " + name + ", 明细: " + desc + ".");
}

} // namespace Orbina::Framework::Utilities
