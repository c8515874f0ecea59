/*
 * Merges partial module records field by field and keeps the records in a list searched by id.
 * Merge sends the two folder fields through JoinInto and JionPath, so a single folder merged twice
 * is listed once. The work is on memory alone; nothing here loads or stores the list.
 */
#include "subapps/core/StorageData.h"

#include <string_view>

#include "platform/runtime/Exceptions.h"

namespace Orbina::Modules::SubAppSys {

namespace {

// A folder list field: the new value when there is none yet, else joined with "|".
void JoinInto(std::string& field, const std::string& value) {
    // With "|" as the separator, "a|b" joined with "b" stays "a|b", and joined with "c" becomes
    // "a|b|c".
    if (value.empty())
        return;
    field = field.empty() ? value : StorageData::JionPath(field, value, '|');
}

void ReplaceWhenGiven(std::string& field, const std::string& value) {
    if (!value.empty())
        field = value;
}

} // namespace

void StorageData::StorageInfo::Merge(const StorageInfo& info) {
    ReplaceWhenGiven(name, info.name);
    ReplaceWhenGiven(iconPath, info.iconPath);
    ReplaceWhenGiven(isOpen, info.isOpen);
    ReplaceWhenGiven(parent, info.parent);
    JoinInto(subpkgPath, info.subpkgPath);
    JoinInto(subsoundPath, info.subsoundPath);
    // A child's entry time is its own, never its group's.
    if (info.parent.empty())
        ReplaceWhenGiven(timestamp, info.timestamp);
}

StorageData::StorageInfoPtr StorageData::GetStorageInfo(const std::string& id) const {
    for (const auto& info : storageInfos)
        if (info && info->id == id)
            return info;
    return nullptr;
}

void StorageData::AddStorageInfo(const StorageInfoPtr& info) {
    if (!info)
        return;
    for (auto& slot : storageInfos) {
        if (slot && slot->id == info->id) {
            // The list takes the caller's pointer, not a copy, so later changes made through that
            // pointer show in the list.
            slot = info;
            return;
        }
    }
    storageInfos.push_back(info);
}

std::string StorageData::JionPath(const std::string& str1, const std::string& str2, char separator) {
    std::string_view rest(str1);
    while (true) {
        const auto cut = rest.find(separator);
        // Whole pieces are compared, so "ab" is not found in "abc|d". At the last piece `cut` is
        // npos, and substr then takes all that is left.
        if (rest.substr(0, cut) == str2)
            return str1;
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    return str1 + separator + str2;
}

std::string StorageData::JionPathOfCode(const std::string& str1, const std::string& str2,
                                        std::int32_t separator) {
    // Only ASCII codes pass, so the cast to char keeps the value: 124 gives "|".
    if (separator < 0 || separator > 0x7F)
        throw Runtime::ArgumentOutOfRangeException("separator");
    return JionPath(str1, str2, static_cast<char>(separator));
}

} // namespace Orbina::Modules::SubAppSys
