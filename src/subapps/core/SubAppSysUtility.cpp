/*
 * Keeps the host's module records as one JSON list under a single preference key, and passes other
 * requests on to the host bridge. The two setters parse and convert their input first; then
 * ReadStorageData loads the list, MergeSubModuleInfo changes it in memory and WriteStorageData
 * stores it whole, so refused input leaves the stored data untouched. ModuleEnter and ModuleExit
 * build a small JSON text and take the same route. No copy of the list stays in memory between
 * calls. CopyBuildInModule stands apart and works on the built-in module object.
 */
#include "subapps/core/SubAppSysUtility.h"

#include <exception>

#include "foundation/json/OBJson.h"
#include "foundation/logging/LogManager.h"
#include "hostbridge/native/NativeProtocol.h"
#include "hostbridge/native/OpenProtocol.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppInfo.h"

namespace Orbina::Modules::SubAppSys {

namespace {

using Native::NativeProtocol;
using Native::OpenProtocol;
using StorageInfo = StorageData::StorageInfo;

const std::shared_ptr<Log::ILog>& UtilityLog() {
    static const auto log = Log::LogManager::GetLogger("Orbina.Modules.SubAppSys.SubAppSysUtility");
    return log;
}

// Values are boxed as strings, numbers too, so a timestamp or a flag reaches the JSON as quoted
// text, such as "isOpen":"1".
Runtime::Boxed TextMap(std::initializer_list<std::pair<const char*, std::string>> entries) {
    Runtime::BoxedDictionary map;
    for (const auto& [key, value] : entries)
        map.Set(key, Runtime::Boxed(value));
    return Runtime::Boxed::NewDictionary(std::move(map));
}

// The parsed record texts; nothing when one of them is not JSON (logged).
std::optional<std::vector<OBJsonObject>> ParseRecords(const std::vector<const std::string*>& texts) {
    // Results keep the order of the input texts; SetSubModuleInfos relies on this to match them to
    // ids by position.
    std::vector<OBJsonObject> parsed;
    for (const std::string* text : texts) {
        try {
            // The lenient reader gives nothing for a text it cannot read.
            auto json = OBJson::Deserialize(*text);
            // Thrown into the catch just below, so an empty parser answer and a parser exception
            // are logged and refused in the same way.
            if (!json)
                throw Runtime::FormatException("Not a JSON text: " + *text);
            parsed.push_back(*json);
        } catch (const std::exception& e) {
            UtilityLog()->Error("序列化json失败");
            UtilityLog()->Error(Runtime::ExceptionText(e));
            return std::nullopt;
        }
    }
    return parsed;
}

// A partial record: the members of a JSON object by name; anything but an object is refused.
std::shared_ptr<StorageInfo> ToRecord(const OBJsonObject& json) {
    if (!json.IsDictionary())
        throw Runtime::InvalidCastException("A module record must be a JSON object: " + json.ToString());
    return Runtime::Unbox<std::shared_ptr<StorageInfo>>(
        json.To(Runtime::TypeOf<std::shared_ptr<StorageInfo>>()));
}

// Replaces the whole stored list, so the data passed in must come from a fresh ReadStorageData
// with the changes merged into it; a partial list would drop the other records.
void WriteStorageData(const StorageData& data) {
    NativeProtocol::SetSharedPreferences(SubAppSysUtility::kStorageKey, OBJson::Serialize(data.storageInfos));
}

// Only a missing id selects the current module. An empty string is passed on as it is, and
// SetSubModuleInfo later refuses it.
std::string ModuleOrCurrent(const std::optional<std::string>& moduleId) {
    return moduleId ? *moduleId : SubAppInfo::CurrentModuleKey;
}

} // namespace

void SubAppSysUtility::ShowToast(const std::string& value) {
    NativeProtocol::ShowToast(value);
}

void SubAppSysUtility::ShowVerify(std::int32_t kind, const std::string& place, VerifyCallback callback) {
    // The host gets one JSON text with both members as strings: kind 2 and place "home" become
    // "kind":"2" and "place":"home".
    NativeProtocol::ShowVerify(OBJson::Serialize(TextMap({{"kind", std::to_string(kind)}, {"place", place}})),
                               std::move(callback));
}

std::int32_t SubAppSysUtility::GetAge4Umeng() {
    auto [ok, data] = OpenProtocol::Invoke("util/getAge4Umeng");
    if (!ok || !data || data->Raw().IsNull()) {
        return -1;
    }
    return data->AsInt();
}

float SubAppSysUtility::GetSDAvailableSizeByte() {
    return static_cast<float>(GetSDAvailableBytes());
}

double SubAppSysUtility::GetSDAvailableBytes() {
    auto [ok, data] = OpenProtocol::Invoke("util/getSDAvailableSizeByte");
    if (!ok || !data || data->Raw().IsNull())
        return -1.0;
    try {
        // The host may answer with a number or with text; only text needs the parsing below.
        if (!data->Raw().IsString())
            return data->Raw().ToDouble();
        const std::string text = *data->AsString();
        std::size_t used = 0;
        const double bytes = std::stod(text, &used);
        // std::stod stops quietly at the first character that does not fit, so the whole length is
        // compared: "123MB" uses 3 of 5 characters and is refused. Text without a leading number
        // makes stod itself throw; both cases end in the catch and give -1.
        if (used != text.size())
            throw Runtime::FormatException("Not a number: " + text);
        return bytes;
    } catch (const std::exception& e) {
        UtilityLog()->Warn("The host's free storage is not a number: " + data->ToString(), e);
        return -1.0;
    }
}

std::string SubAppSysUtility::GetSharedPreferences(const std::string& key, const std::string& defaultValue) {
    return NativeProtocol::GetSharedPreferences(key, defaultValue);
}

void SubAppSysUtility::SetSharedPreferences(const std::string& key, const std::string& value) {
    NativeProtocol::SetSharedPreferences(key, value);
}

std::shared_ptr<StorageData> SubAppSysUtility::ReadStorageData() {
    auto data = std::make_shared<StorageData>();
    // The default "[]" makes a key that was never written read as an empty list, without the error
    // logged below.
    const std::string text = GetSharedPreferences(kStorageKey, "[]");
    std::optional<OBJsonObject> json;
    try {
        json = OBJson::Deserialize(text);
    } catch (const std::exception&) {
        json.reset();
    }
    const auto list = json ? json->AsList() : nullptr;
    // The whole list is checked before any item is converted, because ToRecord throws on an item
    // that is not an object. One bad item discards them all: an array of two objects and the
    // number 5 gives no records, not two.
    bool records = list != nullptr;
    if (list) {
        for (const auto& item : *list)
            records = records && item.IsDictionary();
    }
    if (!records) {
        UtilityLog()->Error("The stored module records are not a list of records; they read as none: " +
                            text);
        return data;
    }
    for (const auto& item : *list)
        data->storageInfos.push_back(ToRecord(item));
    return data;
}

std::shared_ptr<StorageData>
SubAppSysUtility::MergeSubModuleInfo(const std::string& id, const std::shared_ptr<StorageInfo>& newItem,
                                     const std::shared_ptr<StorageData>& storageData) {
    if (!newItem || !storageData)
        throw Runtime::ArgumentNullException(!newItem ? "newItem" : "storageData");
    // Finds a record or makes one that carries only its id. A new one is not part of storageData
    // until AddStorageInfo is called further down.
    auto recordOf = [&](const std::string& recordId) {
        auto record = storageData->GetStorageInfo(recordId);
        if (!record) {
            record = std::make_shared<StorageInfo>();
            record->id = recordId;
        }
        return record;
    };
    auto record = recordOf(id);
    record->Merge(*newItem);
    // A child that names a parent also updates the parent's record, which is created if missing.
    // The values come from newItem, not from the merged record, so only what this partial record
    // brings is passed up.
    if (!newItem->parent.empty()) {
        auto parent = recordOf(newItem->parent);
        // The pairs hold pointers because the elements of an initializer list are const copies;
        // through the pointers the loop can still write to the parent's fields.
        for (auto [field, value] : {std::pair{&parent->subpkgPath, &newItem->subpkgPath},
                                    std::pair{&parent->subsoundPath, &newItem->subsoundPath}}) {
            // An empty child path leaves the parent's field alone. The first path is stored bare,
            // and later ones are joined to it with '|', so no separator is passed along with an
            // empty field.
            if (!value->empty())
                *field = field->empty() ? *value : StorageData::JionPath(*field, *value, '|');
        }
        // The parent follows the child's state both ways: "1" opens it and "0" closes it. An empty
        // isOpen means the partial record says nothing about it.
        if (!newItem->isOpen.empty())
            parent->isOpen = newItem->isOpen;
        storageData->AddStorageInfo(parent);
    }
    storageData->AddStorageInfo(record);
    return storageData;
}

bool SubAppSysUtility::SetSubModuleInfo(const std::string& id,
                                        const std::optional<std::string>& keyValueObject) {
    if (id.empty() || !keyValueObject)
        return false;
    const auto parsed = ParseRecords({&*keyValueObject});
    if (!parsed)
        return false;
    // JSON that is not an object, such as [1], throws here instead of returning false. This comes
    // before the read and the write, so the stored records stay as they were.
    auto item = ToRecord(parsed->front());
    auto data = ReadStorageData();
    MergeSubModuleInfo(id, item, data);
    WriteStorageData(*data);
    return true;
}

bool SubAppSysUtility::SetSubModuleInfos(const std::optional<StringMap>& infos) {
    if (!infos)
        throw Runtime::ArgumentNullException("infos");
    if (infos->Count() == 0)
        return false;
    std::vector<const std::string*> texts;
    for (const auto& [id, text] : *infos)
        texts.push_back(&text);
    const auto parsed = ParseRecords(texts);
    if (!parsed)
        return false;
    // All texts are converted before the records are read, so an exception at the last one still
    // leaves nothing half merged.
    std::vector<std::shared_ptr<StorageInfo>> items;
    for (const auto& json : *parsed)
        items.push_back(ToRecord(json));
    auto data = ReadStorageData();
    // Pairs each id with its record by position, which holds because infos is walked in the same
    // order as when the texts were collected. The merges share one data object, so later ones
    // build on earlier ones before the single write.
    std::size_t i = 0;
    for (const auto& [id, text] : *infos)
        MergeSubModuleInfo(id, items[i++], data);
    WriteStorageData(*data);
    return true;
}

void SubAppSysUtility::ModuleEnter(const std::optional<std::string>& moduleId) {
    const std::string id = ModuleOrCurrent(moduleId);
    if (App::BuildInModulesCtrl::IsBuildInModule(id))
        return;
    // Whole seconds since 1970 in UTC, so the stamp does not depend on the device's time zone.
    const auto now = Runtime::DateTime::UtcNow().ToUnixTimeSeconds();
    SetSubModuleInfo(id, OBJson::Serialize(TextMap({{"timestamp", std::to_string(now)}, {"isOpen", "1"}})));
}

void SubAppSysUtility::ModuleExit(const std::optional<std::string>& moduleId) {
    const std::string id = ModuleOrCurrent(moduleId);
    if (App::BuildInModulesCtrl::IsBuildInModule(id))
        return;
    // The text holds no timestamp, so leaving a module sends no new time into the merge.
    SetSubModuleInfo(id, OBJson::Serialize(TextMap({{"isOpen", "0"}})));
}

// An unknown id, or a module that already reads outside the package, needs no copy. Otherwise the
// module's own version check decides, and a failed check means copy.
bool SubAppSysUtility::IsNeedCopyBuildInModule(const std::string& moduleId) {
    const auto module = App::BuildInModulesCtrl::GetBuildInModule(moduleId);
    if (!module || !module->UseStreamingAssetsPath())
        return false;
    return !module->CheckPer2SteamVersion(true, true);
}

Runtime::Task<bool> SubAppSysUtility::CopyBuildInModule(std::string moduleId, CopyCallback onComplete) {
    // Stays true when no copy is needed, an unknown module id included.
    bool result = true;
    if (IsNeedCopyBuildInModule(moduleId)) {
        // Not null here, since IsNeedCopyBuildInModule has just answered true only after finding
        // the module.
        const auto module = App::BuildInModulesCtrl::GetBuildInModule(moduleId);
        // The answer tells whether the module must go on reading the package, so it is stored as
        // it is and inverted for the result: true leaves the package flag on and reports false.
        const bool readsPackage = co_await module->CopyFromStreamingAssetsAsync();
        module->SetUseStreamingAssetsPath(readsPackage);
        result = !readsPackage;
    }
    // The callback is optional and runs before the task completes, so it sees the result ahead of
    // an awaiting caller.
    if (onComplete)
        onComplete(result);
    co_return result;
}

void SubAppSysUtility::OpenCocosData(const StringMap& infos) {
    Runtime::BoxedDictionary map;
    for (const auto& [key, value] : infos)
        map.Set(key, Runtime::Boxed(value));
    // The map is serialized to text first and that text becomes the single "params" value, so the
    // host receives JSON inside a string, not a nested object.
    const std::string params = OBJson::Serialize(Runtime::Boxed::NewDictionary(std::move(map)));
    const auto [ok, data] = OpenProtocol::Invoke("orbina://game/openGame", TextMap({{"params", params}}));
    UtilityLog()->Info(ok ? "OpenModule success " : "OpenModule fail ");
}

} // namespace Orbina::Modules::SubAppSys
