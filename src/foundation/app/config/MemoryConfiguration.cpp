/*
 * Map-backed configurations keep their entries in a single dictionary that reads, writes and key
 * listing all go through. One kind copies an existing map; the other parses properties text line
 * by line into text values while it is being constructed, so a malformed line means no object
 * comes into being.
 */
#include "foundation/app/config/MemoryConfiguration.h"

#include "foundation/app/config/AlreadyExistsException.h"
#include "platform/runtime/Text.h"

namespace Orbina::Modules::Configurations {

using Runtime::Boxed;
using Runtime::Text;

std::vector<std::string> DictionaryConfiguration::GetKeys() const {
    std::vector<std::string> keys;
    keys.reserve(dict.size());
    for (const auto& [key, value] : dict)
        keys.push_back(key);
    return keys;
}

Boxed DictionaryConfiguration::GetProperty(const std::string& key) const {
    Boxed value;
    dict.TryGetValue(key, value);
    return value;
}

// Unlike SetProperty, which overwrites, this refuses a key that is present and leaves its old
// value in place.
void DictionaryConfiguration::AddProperty(const std::string& key, const Boxed& value) {
    if (dict.ContainsKey(key))
        throw AlreadyExistsException(key);
    dict[key] = value;
}

void DictionaryConfiguration::SetProperty(const std::string& key, const Boxed& value) {
    dict[key] = value;
}

MemoryConfiguration::MemoryConfiguration(const Runtime::BoxedDictionary& entries) {
    for (const auto& [key, value] : entries)
        dict[key] = value;
}

PropertiesConfiguration::PropertiesConfiguration(std::string_view text) {
    Load(text);
}

void PropertiesConfiguration::Load(std::string_view text) {
    size_t pos = 0;
    // The bound is inclusive, so empty text makes one pass with an empty line and ends.
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = Text::Trim(text.substr(pos, end - pos));
        // Takes "\r\n" as one line end: in "a=1\r\nb=2" end moves from 3 to 4 and the next line
        // starts at 5.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        pos = end + 1;

        if (line.empty() || line.starts_with("#") || line.starts_with("//"))
            continue;
        // The first "=" splits, so "a=b=c" gives key "a" and value "b=c".
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0 || equals == line.size() - 1)
            throw Runtime::FormatException("This line is not formatted correctly.line:" + line);
        const std::string key = Text::Trim(std::string_view(line).substr(0, equals));
        const std::string value = Text::Trim(std::string_view(line).substr(equals + 1));
        if (dict.ContainsKey(key))
            throw AlreadyExistsException("This key already exists.line:" + line);
        dict[key] = Boxed(value);
    }
}

} // namespace Orbina::Modules::Configurations
