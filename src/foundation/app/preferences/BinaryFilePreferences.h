#pragma once
// A preference set kept whole in memory and stored as one file, root + "/" + the name's folder
// part (when it has one) + "/" + its file part + ".dat". Changes reach the file only through
// Save, which rewrites it whole (to a temporary file renamed over the old one).
//
// File content before encryption: the entry count (signed 32-bit, little-endian), then each key
// and value text as a string: its UTF-8 length as a 7-bit variable-length integer (lowest group
// first), then the bytes. With an encryptor the file is the encrypted content alone.
//
// Loading never fails outward: a missing or empty file is an empty set; any other failure logs
// "Load failed,<error>" as a warning and keeps the entries read before it. Saving logs
// input/output errors of the write to the engine's log and goes on; a folder that cannot be made,
// encryptor errors and a name that leaves the root or runs through a symbolic link reach the caller.

#include <functional>
#include <memory>
#include <string>

#include "foundation/app/preferences/IEncryptor.h"
#include "foundation/app/preferences/ISerializer.h"
#include "foundation/app/preferences/Preferences.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/BoxedDictionary.h"

namespace Orbina::Prefs {

class BinaryFilePreferences : public Preferences {
public:
    // Checks the name and loads the set. ArgumentException for a name that is no relative path of
    // plain components.
    BinaryFilePreferences(const std::string& name, std::shared_ptr<ISerializer> serializer,
                          std::shared_ptr<IEncryptor> encryptor, std::string root);

    using Preferences::GetArray;
    using Preferences::GetObject;
    using Preferences::SetArray;
    using Preferences::SetObject;

    void Load() override;
    Runtime::Boxed GetObject(const std::string& key, const Runtime::TypeInfo& type,
                             const Runtime::Boxed& defaultValue) override;
    // A null value removes the key.
    void SetObject(const std::string& key, const Runtime::Boxed& value) override;
    std::optional<BoxedArray> GetArray(const std::string& key, const Runtime::TypeInfo& elementType,
                                       const std::optional<BoxedArray>& defaultValue) override;
    // A null or empty array removes the key. Element texts are not escaped.
    void SetArray(const std::string& key, const std::optional<BoxedArray>& values) override;
    bool ContainsKey(const std::string& key) override { return dict.ContainsKey(key); }
    void Remove(const std::string& key) override { dict.Remove(key); }
    // Empties the memory only; the next Save deletes the file.
    void RemoveAll() override { dict.Clear(); }
    void Save() override;
    // Empties the memory and deletes the file.
    void Delete() override;

    // The folder of the file, ending with "/"; the file's full name.
    virtual std::string GetDirectory() const;
    virtual std::string GetFullFileName() const;

    // For tests of an interrupted save: called with the temporary file's path once the new
    // content is written to it and before it is renamed over the old file; what it throws ends the
    // save like a failed write. Empty (the default): nothing.
    static void SetBeforeReplaceHook(std::function<void(const std::string& temporaryFile)> hook);

protected:
    std::string root;
    Runtime::OrderedDictionary<std::string, std::string> dict;
    std::shared_ptr<ISerializer> serializer;
    std::shared_ptr<IEncryptor> encryptor;

private:
    // The file's folder, opened from the root down without following a symbolic link anywhere
    // (UnauthorizedAccessException at one) and made first when create is set; none when it is missing
    // and create is not set.
    Runtime::FileDescriptor OpenFolder(bool create) const;
    // The file's name inside that folder.
    std::string FileName() const;
};

} // namespace Orbina::Prefs
