/*
 * Keeps typed preferences in memory and mirrors them in one text file in the persistent data
 * folder. Apart from ResetForTests, the operations open a Session, which locks the store and loads
 * the file when none is loaded or the folder has changed. Setting and deleting only change the map
 * and mark it dirty; the file is written by Save or when the folder changes. Log messages gather
 * while the lock is held and go out after its release.
 */
#include "platform/engine/PlayerPrefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <variant>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

namespace {

// File format, one entry a line after the header: "<type>\t<key>\t<value>\n" with type "i", "f"
// or "s"; in keys and string values "\\", "\t", "\n" and "\r" are written as \\, \t, \n and \r.
constexpr const char* kHeader = "orbina-playerprefs 1";

using Value = std::variant<int, float, std::string>;

// The mutex guards the other fields. `dirty` means there are changes that have not been written to
// the file yet.
struct Store {
    std::mutex mutex;
    bool loaded = false;
    bool dirty = false;
    std::string folder; // the persistent folder the values belong to
    std::map<std::string, Value> values;
};

Store& S() {
    static Store store;
    return store;
}

// Tabs separate fields and line breaks end entries, so neither may appear raw in a key or string.
// The backslash is doubled so that a real backslash followed by t does not read back as a tab.
std::string Escape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reverses Escape. A lone backslash at the end or an unknown escape gives false, and `out` then
// holds just the part read so far.
bool Unescape(std::string_view s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) {
            return false;
        }
        switch (s[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

std::string FilePath(const std::string& folder) {
    return (std::filesystem::path(folder) / PlayerPrefs::kFileName).string();
}

// Parses one entry line; false for a malformed one (which is skipped).
bool ParseLine(std::string_view line, std::string& key, Value& value) {
    // Splits at the first two tabs: type i, key score and text 42 make the integer entry score =
    // 42.
    std::size_t t1 = line.find('\t');
    if (t1 == std::string_view::npos) {
        return false;
    }
    std::size_t t2 = line.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) {
        return false;
    }
    std::string_view type = line.substr(0, t1);
    if (!Unescape(line.substr(t1 + 1, t2 - t1 - 1), key)) {
        return false;
    }
    std::string_view text = line.substr(t2 + 1);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (type == "i") {
        int v = 0;
        auto r = std::from_chars(first, last, v);
        // The whole text must be a number in range: 42x stops early and is refused, as is a value
        // too large for int.
        if (r.ec != std::errc{} || r.ptr != last) {
            return false;
        }
        value = v;
        return true;
    }
    if (type == "f") {
        float v = 0.0f;
        auto r = std::from_chars(first, last, v);
        if (r.ec != std::errc{} || r.ptr != last) {
            return false;
        }
        value = v;
        return true;
    }
    if (type == "s") {
        std::string v;
        if (!Unescape(text, v)) {
            return false;
        }
        value = std::move(v);
        return true;
    }
    return false;
}

// Log lines are written after the store's lock is released, so that a log listener may use
// the preferences itself.
using PendingLogs = std::vector<std::pair<LogType, std::string>>;

// The store is marked as loaded for this folder before the file is opened, so a missing or
// unreadable file leaves it empty and is not tried again on the next call. The caller holds the
// lock and writes out the logs later.
void LoadFrom(Store& s, const std::string& folder, PendingLogs& logs) {
    s.values.clear();
    s.dirty = false;
    s.folder = folder;
    s.loaded = true;
    // Without a folder the values live in memory alone.
    if (folder.empty()) {
        return;
    }
    // The file is the folder's own: a link in its place is not followed (the next save replaces it).
    const std::string path = FilePath(folder);
    // O_NONBLOCK keeps the open from hanging if a named pipe sits at this path; the fstat check
    // below then skips whatever is not a regular file.
    const Runtime::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        // O_NOFOLLOW reports a link this way. Other failures, such as no file on a first run, pass
        // silently as no preferences.
        if (errno == ELOOP) {
            logs.emplace_back(LogType::Warning,
                              "PlayerPrefs: the preferences file is a symbolic link and is not read: " +
                                  path);
        }
        return;
    }
    struct stat st {};
    std::string content;
    if (::fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
            // A signal interrupted the read before it delivered data; try again.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                // Gives up without parsing, so a partly read file does not pass for the full set.
                logs.emplace_back(LogType::Error,
                                  "PlayerPrefs: could not read " + path + ": " + std::strerror(errno));
                return;
            }
            if (n == 0) {
                break;
            }
            content.append(buffer, static_cast<std::size_t>(n));
        }
    }
    std::istringstream in(content);
    std::string line;
    // Content left empty by an empty or non-regular file also ends here.
    if (!std::getline(in, line) || line != kHeader) {
        logs.emplace_back(LogType::Warning,
                          "PlayerPrefs: unrecognised preferences file ignored: " + FilePath(folder));
        return;
    }
    while (std::getline(in, line)) {
        std::string key;
        Value value;
        // A malformed line costs only its own entry; when a key appears twice, the later line
        // wins.
        if (ParseLine(line, key, value)) {
            s.values[std::move(key)] = std::move(value);
        }
    }
}

// The map is sorted by key, so equal contents give equal text. to_chars writes no terminator,
// hence the strings built up to r.ptr.
std::string Serialize(const Store& s) {
    std::string out = kHeader;
    out += '\n';
    for (const auto& [key, value] : s.values) {
        char buf[64];
        if (const int* i = std::get_if<int>(&value)) {
            auto r = std::to_chars(buf, buf + sizeof(buf), *i);
            out += "i\t" + Escape(key) + "\t" + std::string(buf, r.ptr);
        } else if (const float* f = std::get_if<float>(&value)) {
            // Shortest text that reads back as the same float.
            auto r = std::to_chars(buf, buf + sizeof(buf), *f);
            out += "f\t" + Escape(key) + "\t" + std::string(buf, r.ptr);
        } else {
            out += "s\t" + Escape(key) + "\t" + Escape(std::get<std::string>(value));
        }
        out += '\n';
    }
    return out;
}

// The caller must hold the lock. Writes nothing when the store is unloaded, unchanged or has no
// folder.
void SaveLocked(Store& s, PendingLogs& logs) {
    if (!s.loaded || !s.dirty || s.folder.empty()) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(s.folder, ec);
    try {
        Runtime::WriteFileAtomically(FilePath(s.folder), Serialize(s));
    } catch (const Runtime::Exception& e) {
        // `dirty` stays set, so a later Save tries again.
        logs.emplace_back(LogType::Error, "PlayerPrefs: the values were not saved. " + e.Message());
        return;
    }
    s.dirty = false;
}

// Holds the store's lock, with the values of the current persistent folder loaded.
class Session {
public:
    // The folder is asked for before locking, which keeps that call outside the lock. On a folder
    // change the old folder's unsaved values must be written first, since LoadFrom clears them; on
    // a first load SaveLocked returns at once.
    Session() {
        Store& s = S();
        std::string folder = Application::PersistentDataPath();
        lock_ = std::unique_lock(s.mutex);
        if (!s.loaded || s.folder != folder) {
            SaveLocked(s, logs);
            LoadFrom(s, folder, logs);
        }
    }
    ~Session() {
        // Unlocked by hand because the member would release the mutex only after this body, and a
        // log listener using the preferences on this thread would then wait on itself.
        lock_.unlock();
        for (auto& [type, text] : logs) {
            if (type == LogType::Error) {
                Debug::LogError(text);
            } else {
                Debug::LogWarning(text);
            }
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    PendingLogs logs;

private:
    std::unique_lock<std::mutex> lock_;
};

// The stored type must match exactly: after SetInt, GetFloat returns its default, with no
// conversion. The result is copied out before the Session releases the lock.
template <class T>
T GetTyped(const std::string& key, const T& defaultValue) {
    Session session;
    auto it = S().values.find(key);
    if (it == S().values.end()) {
        return defaultValue;
    }
    if (const T* v = std::get_if<T>(&it->second)) {
        return *v;
    }
    return defaultValue;
}

void SetValue(const std::string& key, Value value) {
    // Must come before the change: opening it may reload the store, which would wipe a value set
    // earlier.
    Session session;
    S().values[key] = std::move(value);
    S().dirty = true;
}

} // namespace

void PlayerPrefs::SetInt(const std::string& key, int value) {
    SetValue(key, value);
}
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    return GetTyped<int>(key, defaultValue);
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    SetValue(key, value);
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    return GetTyped<float>(key, defaultValue);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    SetValue(key, value);
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return GetTyped<std::string>(key, defaultValue);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    Session session;
    return S().values.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Session session;
    // Deleting an unknown key leaves `dirty` alone and so causes no needless write.
    if (S().values.erase(key) != 0) {
        S().dirty = true;
    }
}

// The file keeps its old entries until the next save, which then writes the header alone.
void PlayerPrefs::DeleteAll() {
    Session session;
    if (!S().values.empty()) {
        S().values.clear();
        S().dirty = true;
    }
}

void PlayerPrefs::Save() {
    Session session;
    SaveLocked(S(), session.logs);
}

// Takes the lock directly, because a Session could save or load first. Unsaved changes are
// dropped, the file stays as it is, and the next operation loads it afresh.
void PlayerPrefs::ResetForTests() {
    std::lock_guard lock(S().mutex);
    S().values.clear();
    S().dirty = false;
    S().loaded = false;
    S().folder.clear();
}

} // namespace Engine
