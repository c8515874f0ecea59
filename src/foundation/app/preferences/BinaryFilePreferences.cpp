/*
 * Preferences live in memory as a map from key to serialized text, and a whole set is read from or
 * written to one binary file. Loading opens the folder, reads all bytes, decodes them if an
 * encryptor is set and parses the entries; saving runs the same steps backwards and replaces the
 * file atomically. Getters and setters touch only the map, converting through the serializer. File
 * access goes through a folder descriptor opened from the root, with symbolic links refused. One
 * process-wide hook can observe a save just before the replacement.
 */
#include "foundation/app/preferences/BinaryFilePreferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/logging/LogManager.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/PathComponent.h"
#include "platform/runtime/Text.h"

namespace Orbina::Prefs {
ORBINA_TYPE(BinaryFilePreferences, "Orbina.Prefs.BinaryFilePreferences", "orbina_foundation_app") {}

using Runtime::Boxed;

namespace {

const std::shared_ptr<Log::ILog>& log() {
    static const std::shared_ptr<Log::ILog> logger = Log::LogManager::GetLogger<BinaryFilePreferences>();
    return logger;
}

// A set name is a relative path of plain components; the last one names the file.
std::vector<std::string> CheckedParts(const std::string& name) {
    auto parts = Runtime::SplitPlainRelativePath(name);
    if (!parts)
        throw Runtime::ArgumentException(
            "A preference set name must be a relative path of plain names (no empty part, \".\", \"..\", "
            "\"\\\" or NUL): \"" +
                name + "\"",
            "name");
    return std::move(*parts);
}

[[noreturn]] void ThrowLink(const std::string& path) {
    throw Runtime::UnauthorizedAccessException(
        "Preference files are not read or written through a symbolic link: " + path);
}

// Looks at the entry itself and not at what it points to. A missing entry, or one that cannot be
// examined, counts as no link.
bool IsLinkAt(int folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// A cursor over the decoded bytes. It keeps only a reference, so the vector must outlive it and
// stay unchanged. Each read checks the remaining length first, so truncated data ends in an
// exception.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::int32_t ReadInt32() {
        Need(4);
        std::uint32_t v = 0;
        // Lowest byte first, whatever the machine's byte order: 02 01 00 00 gives 2 + 256 = 258.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(bytes_[pos_ + static_cast<size_t>(i)]) << (8 * i);
        pos_ += 4;
        return static_cast<std::int32_t>(v);
    }
    std::string ReadString() {
        std::uint32_t length = 0;
        // Each byte carries seven bits and its high bit says that another follows: AC 02 gives 44
        // + (2 << 7) = 300.
        for (int shift = 0;; shift += 7) {
            Need(1);
            const std::uint8_t b = bytes_[pos_++];
            // Five bytes at most, the fifth giving the top four bits of 32.
            if (shift == 28 && b > 0x0F)
                throw Runtime::FormatException(
                    "Too many bytes in what should have been a 7-bit encoded integer.");
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                break;
        }
        // Keeps the length within what a signed 32-bit integer can hold.
        if (length > 0x7FFFFFFF)
            throw Runtime::IOException("Invalid string length in the preference file.");
        Need(length);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return s;
    }

private:
    void Need(size_t n) const {
        // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n might for a
        // huge length where size_t has 32 bits.
        if (bytes_.size() - pos_ < n)
            throw Runtime::EndOfStreamException("Read past the end of the data.");
    }
    const std::vector<std::uint8_t>& bytes_;
    size_t pos_ = 0;
};

void WriteInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Mirror of Reader::ReadString. A length of 300 is written as AC 02: the low seven bits with the
// continuation bit, then 300 >> 7 = 2.
void WriteString(std::vector<std::uint8_t>& out, const std::string& s) {
    auto length = static_cast<std::uint32_t>(s.size());
    while (length >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), s.begin(), s.end());
}

std::function<void(const std::string&)>& BeforeReplaceHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

} // namespace

void BinaryFilePreferences::SetBeforeReplaceHook(std::function<void(const std::string&)> hook) {
    BeforeReplaceHook() = std::move(hook);
}

BinaryFilePreferences::BinaryFilePreferences(const std::string& name,
                                             std::shared_ptr<ISerializer> serializer_,
                                             std::shared_ptr<IEncryptor> encryptor_, std::string root_)
    : Preferences(name), root(std::move(root_)), serializer(std::move(serializer_)),
      encryptor(std::move(encryptor_)) {
    // The name is checked before Load because Load catches exceptions and only logs them; a bad
    // name must reach the caller. Load runs here as this class's own version, even when a derived
    // class overrides it.
    CheckedParts(Name());
    Load();
}

// With root "/r" and name "user/main" this gives "/r/user/", and GetFullFileName gives
// "/r/user/main.dat".
std::string BinaryFilePreferences::GetDirectory() const {
    std::vector<std::string> parts = CheckedParts(Name());
    std::string builder = root;
    builder += '/';
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        builder += parts[i];
        builder += '/';
    }
    return builder;
}

std::string BinaryFilePreferences::GetFullFileName() const {
    return GetDirectory() + CheckedParts(Name()).back() + ".dat";
}

std::string BinaryFilePreferences::FileName() const {
    return CheckedParts(Name()).back() + ".dat";
}

Runtime::FileDescriptor BinaryFilePreferences::OpenFolder(bool create) const {
    std::vector<std::string> parts = CheckedParts(Name());
    // The last component names the file, so only the ones before it are walked as folders.
    parts.pop_back();
    try {
        return Runtime::OpenDirectoryBeneath(root, parts, create);
    } catch (const Runtime::UnauthorizedAccessException&) {
        ThrowLink(GetDirectory());
    } catch (const Runtime::DirectoryNotFoundException&) {
        if (create)
            throw;
        // An empty descriptor tells Load and Delete that there is no file to work on. With create
        // set the error goes on to the caller, so Save always gets an open folder.
        return {};
    }
}

void BinaryFilePreferences::Load() {
    try {
        const Runtime::FileDescriptor folder = OpenFolder(false);
        if (!folder)
            return;
        const std::string name = FileName();
        // Not blocking, so a pipe put in the file's place cannot hold the load up.
        const Runtime::FileDescriptor file(
            ::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file) {
            if (errno == ENOENT)
                return;
            // O_NOFOLLOW makes the open fail on a link; this check only picks the clearer error
            // for that case.
            if (IsLinkAt(folder.Get(), name))
                ThrowLink(GetFullFileName());
            throw Runtime::IOException("The preference file could not be opened: " + GetFullFileName());
        }
        struct stat st {};
        // A folder, pipe or device under the file's name is left unread, like a missing file.
        if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        std::vector<std::uint8_t> bytes;
        std::uint8_t buffer[16384];
        for (;;) {
            const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
            // A signal interrupted the read before it delivered data, so it is simply repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Runtime::IOException("The preference file could not be read: " + GetFullFileName());
            if (n == 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        // A zero-length file lacks even the entry count, which would otherwise fail as truncated
        // data.
        if (bytes.empty())
            return;
        if (encryptor)
            bytes = encryptor->Decode(bytes);
        // Cleared only after reading and decoding succeeded, so a failure before this point leaves
        // the entries in memory as they were.
        dict.Clear();
        Reader reader(bytes);
        const std::int32_t count = reader.ReadInt32();
        // A zero or negative count reads no entries.
        for (std::int32_t i = 0; i < count; ++i) {
            std::string key = reader.ReadString();
            std::string value = reader.ReadString();
            // A repeated key ends the load; the first value and the entries before it stay.
            if (dict.ContainsKey(key))
                throw Runtime::ArgumentException("Duplicate key: " + key);
            dict[std::move(key)] = std::move(value);
        }
    } catch (const std::exception& e) {
        if (log()->IsWarnEnabled())
            log()->WarnFormat("Load failed,{0}", Runtime::ExceptionText(e));
    }
}

Boxed BinaryFilePreferences::GetObject(const std::string& key, const Runtime::TypeInfo& type,
                                       const Boxed& defaultValue) {
    std::string text;
    // A stored empty text counts as absent, so the serializer is not given one.
    if (!dict.TryGetValue(key, text) || text.empty())
        return defaultValue;
    return serializer->Deserialize(text, type);
}

void BinaryFilePreferences::SetObject(const std::string& key, const Boxed& value) {
    if (value.IsNull()) {
        dict.Remove(key);
        return;
    }
    // Serialized before the map is touched, so an error from the serializer leaves the old entry
    // intact.
    std::string text = serializer->Serialize(value);
    dict[key] = std::move(text);
}

std::optional<BoxedArray> BinaryFilePreferences::GetArray(const std::string& key,
                                                          const Runtime::TypeInfo& elementType,
                                                          const std::optional<BoxedArray>& defaultValue) {
    std::string text;
    if (!dict.TryGetValue(key, text) || text.empty())
        return defaultValue;
    BoxedArray out;
    // An empty piece stands for a null element and skips the serializer.
    for (const auto& piece : Runtime::Text::Split(text, static_cast<char32_t>(ARRAY_SEPARATOR)))
        out.push_back(piece.empty() ? Boxed() : serializer->Deserialize(piece, elementType));
    return out;
}

void BinaryFilePreferences::SetArray(const std::string& key, const std::optional<BoxedArray>& values) {
    if (!values || values->empty()) {
        dict.Remove(key);
        return;
    }
    std::string text;
    for (size_t i = 0; i < values->size(); ++i) {
        // Separators go only between elements: three elements get two.
        if (i > 0)
            text += ARRAY_SEPARATOR;
        text += serializer->Serialize((*values)[i]);
    }
    dict[key] = std::move(text);
}

void BinaryFilePreferences::Save() {
    // An empty set is represented by having no file, which is how RemoveAll followed by Save
    // removes it.
    if (dict.empty()) {
        Delete();
        return;
    }
    // The folder is opened once, from the root down, and the file written inside it: a folder swapped
    // for a link after the walk cannot redirect the write.
    const Runtime::FileDescriptor folder = OpenFolder(true);
    const std::string name = FileName();
    if (IsLinkAt(folder.Get(), name))
        ThrowLink(GetFullFileName());
    std::vector<std::uint8_t> bytes;
    WriteInt32(bytes, static_cast<std::int32_t>(dict.size()));
    for (const auto& [key, value] : dict) {
        WriteString(bytes, key);
        WriteString(bytes, value);
    }
    // The encryptor gets the complete content, count included, matching the single Decode in Load.
    if (encryptor)
        bytes = encryptor->Encode(bytes);
    Runtime::BeforeReplace beforeReplace;
    if (BeforeReplaceHook())
        beforeReplace = [this](const std::string& temporary) {
            BeforeReplaceHook()(GetDirectory() + temporary);
        };
    try {
        Runtime::WriteFileAtomicallyAt(folder.Get(), name, bytes, GetFullFileName(), beforeReplace);
    } catch (const Runtime::IOException& e) {
        // A full disk is logged as a warning, other input/output errors as exceptions. In both
        // cases the map is unchanged, so a later Save can try again.
        if (Runtime::Text::ToLowerInvariant(e.Message()).starts_with("disk full"))
            Engine::Debug::LogWarning(e.Message() + "\n");
        else
            Engine::Debug::LogException(e);
    }
}

void BinaryFilePreferences::Delete() {
    // Memory is emptied first, so the set is empty even if removing the file throws.
    dict.Clear();
    // Opened without creating, so deleting a set that was never saved makes no folders.
    const Runtime::FileDescriptor folder = OpenFolder(false);
    if (!folder)
        return;
    const std::string name = FileName();
    if (IsLinkAt(folder.Get(), name))
        ThrowLink(GetFullFileName());
    // A file that is already gone counts as deleted.
    if (::unlinkat(folder.Get(), name.c_str(), 0) != 0 && errno != ENOENT)
        throw Runtime::IOException("The preference file could not be deleted: " +
                                   std::string(std::strerror(errno)));
}

} // namespace Orbina::Prefs
