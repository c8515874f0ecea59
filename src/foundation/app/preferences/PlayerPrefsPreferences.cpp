/*
 * Stores each value of a set as text in the engine's player preferences and keeps a list of the
 * set's keys beside them. Getters and setters for objects and arrays convert through the
 * serializer, then go through ReadText and WriteText, which apply the optional encryptor. The key
 * list is loaded on construction and written again when a key joins or leaves it. RemoveAll
 * depends on that list to find the entries it deletes.
 */
#include "foundation/app/preferences/PlayerPrefsPreferences.h"

#include <algorithm>

#include "platform/engine/PlayerPrefs.h"
#include "platform/runtime/Base64.h"
#include "platform/runtime/Text.h"

namespace Orbina::Prefs {

using Engine::PlayerPrefs;
using Runtime::Boxed;
using Runtime::Text;

PlayerPrefsPreferences::PlayerPrefsPreferences(const std::string& name,
                                               std::shared_ptr<ISerializer> serializer_,
                                               std::shared_ptr<IEncryptor> encryptor_)
    : Preferences(name), serializer(std::move(serializer_)), encryptor(std::move(encryptor_)) {
    // Virtual calls made during construction stop at this class, so a subclass's own Load or
    // LoadKeys does not run here.
    Load();
}

void PlayerPrefsPreferences::Load() {
    LoadKeys();
}

void PlayerPrefsPreferences::LoadKeys() {
    const std::string entry = Key(KEYS);
    if (!PlayerPrefs::HasKey(entry))
        return;
    const std::string text = PlayerPrefs::GetString(entry);
    if (text.empty())
        return;
    for (auto& key : Text::Split(text, U',', Runtime::StringSplitOptions::RemoveEmptyEntries))
        keys.push_back(std::move(key));
}

void PlayerPrefsPreferences::SaveKeys() {
    if (keys.empty()) {
        PlayerPrefs::DeleteKey(Key(KEYS));
        return;
    }
    std::string joined;
    for (const auto& key : keys) {
        if (key.empty())
            continue;
        // Testing the joined text rather than a position avoids a stray comma after a skipped
        // empty key: "", "a", "b" become "a,b".
        if (!joined.empty())
            joined += ',';
        joined += key;
    }
    PlayerPrefs::SetString(Key(KEYS), joined);
}

std::optional<std::string> PlayerPrefsPreferences::ReadText(const std::string& key) const {
    const std::string entry = Key(key);
    if (!PlayerPrefs::HasKey(entry))
        return std::nullopt;
    std::string text = PlayerPrefs::GetString(entry);
    // Tested before decryption. An empty value written through DefaultEncryptor is stored as
    // non-empty Base64, so it passes this test and comes back as an empty string.
    if (text.empty())
        return std::nullopt;
    if (encryptor) {
        const std::vector<std::uint8_t> plain = encryptor->Decode(Runtime::FromBase64String(text));
        text.assign(plain.begin(), plain.end());
    }
    return text;
}

void PlayerPrefsPreferences::WriteText(const std::string& key, const std::string& plain) {
    std::string text = plain;
    if (encryptor) {
        const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
        text = Runtime::ToBase64String(encryptor->Encode(bytes));
    }
    PlayerPrefs::SetString(Key(key), text);
    // Overwriting a listed key leaves the list and its stored copy untouched, which keeps the keys
    // in first-write order.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        keys.push_back(key);
        SaveKeys();
    }
}

Boxed PlayerPrefsPreferences::GetObject(const std::string& key, const Runtime::TypeInfo& type,
                                        const Boxed& defaultValue) {
    const std::optional<std::string> text = ReadText(key);
    if (!text)
        return defaultValue;
    return serializer->Deserialize(*text, type);
}

void PlayerPrefsPreferences::SetObject(const std::string& key, const Boxed& value) {
    // Null must bypass the serializer, since DefaultSerializer throws for it.
    WriteText(key, value.IsNull() ? std::string() : serializer->Serialize(value));
}

std::optional<BoxedArray> PlayerPrefsPreferences::GetArray(const std::string& key,
                                                           const Runtime::TypeInfo& elementType,
                                                           const std::optional<BoxedArray>& defaultValue) {
    const std::optional<std::string> text = ReadText(key);
    // The second test catches the encrypted empty text, which ReadText returns as an empty string
    // instead of nothing.
    if (!text || text->empty())
        return defaultValue;
    BoxedArray out;
    for (const auto& piece : Text::Split(*text, static_cast<char32_t>(ARRAY_SEPARATOR)))
        out.push_back(piece.empty() ? Boxed() : serializer->Deserialize(piece, elementType));
    return out;
}

void PlayerPrefsPreferences::SetArray(const std::string& key, const std::optional<BoxedArray>& values) {
    std::string text;
    if (values) {
        for (size_t i = 0; i < values->size(); ++i) {
            if (i > 0)
                text += ARRAY_SEPARATOR;
            text += serializer->Serialize((*values)[i]);
        }
    }
    // Written only once the whole text is built, so an element that fails to serialize leaves the
    // stored array as it was.
    WriteText(key, text);
}

bool PlayerPrefsPreferences::ContainsKey(const std::string& key) {
    return PlayerPrefs::HasKey(Key(key));
}

void PlayerPrefsPreferences::Remove(const std::string& key) {
    // The entry is deleted even when the key is not listed; the list is saved only if it changed,
    // and removing its last key deletes the list entry too.
    PlayerPrefs::DeleteKey(Key(key));
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it != keys.end()) {
        keys.erase(it);
        SaveKeys();
    }
}

void PlayerPrefsPreferences::RemoveAll() {
    // The entries must go before the list is cleared, because their names come from it.
    for (const auto& key : keys)
        PlayerPrefs::DeleteKey(Key(key));
    PlayerPrefs::DeleteKey(Key(KEYS));
    keys.clear();
}

void PlayerPrefsPreferences::Save() {
    PlayerPrefs::Save();
}

void PlayerPrefsPreferences::Delete() {
    RemoveAll();
    PlayerPrefs::Save();
}

} // namespace Orbina::Prefs
