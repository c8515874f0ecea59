#pragma once
// The engine's key-value player preferences: int, float and string values under string keys.
// They live in memory and in the file "PlayerPrefs.txt" of the persistent data folder, which is
// read on first use and written (to a temporary file renamed over the old one) by Save; the
// player saves at quit. A symbolic link in the file's place is not read (the next save replaces
// the link, never writing through it). Reading a key stored with another type gives the default.
// Thread-safe. When the persistent folder changes, unsaved values are saved to the old folder and the new
// folder's file is read. With no persistent folder set, values stay in memory.

#include <string>

namespace Engine {

class PlayerPrefs {
public:
    static constexpr const char* kFileName = "PlayerPrefs.txt";

    static void SetInt(const std::string& key, int value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the values when they changed since the last load or save; a failure is logged.
    static void Save();

    // Forgets the values in memory without saving; the next use reads the file again.
    static void ResetForTests();
};

} // namespace Engine
