/*
 * Gives one set of file operations over two sources: the read-only app package, reached through
 * TessaloomLoader, and ordinary disk folders. The isStreamingAssets flag picks the source, and
 * package paths lose their root in NormalizePath before they reach the loader. The version and
 * record readers are built on these operations; ReadData and SaveData work on disk only. CheckInit
 * has to run before absolute package paths are used, since it fills the root that is cut off and
 * put back.
 */
#include "subapps/core/SubAppManageUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/json/OBJson.h"
#include "foundation/logging/LogManager.h"
#include "framework/package/PathUtil.h"
#include "framework/package/TextReader.h"
#include "platform/engine/Application.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::App {

namespace fs = std::filesystem;
using StreamingAssets::TessaloomLoader;

namespace {

const std::shared_ptr<Log::ILog>& Logger() {
    static const auto log = Log::LogManager::GetLogger("Orbina.App.SubAppManageUtil");
    return log;
}

std::string Slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// A disk file as a read stream.
class FileStream final : public StreamingAssets::Stream {
public:
    explicit FileStream(const std::string& path) : in_(path, std::ios::binary) {
        // The two checks cover different cases: the first a file that cannot be opened, the second
        // a path that opens but has no file size, as a folder may on some platforms.
        if (!in_)
            throw Runtime::FileNotFoundException("File not found: '" + path + "'.");
        std::error_code ec;
        length_ = static_cast<int64_t>(fs::file_size(path, ec));
        if (ec)
            throw Runtime::IOException("Cannot read '" + path + "': " + ec.message());
    }
    size_t Read(void* buffer, size_t count) override {
        in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
        // Reaching the end sets only the eof and fail bits, so a short read is no error: it
        // returns the bytes it got, and 0 once nothing is left.
        if (in_.bad())
            throw Runtime::IOException("Read error");
        const auto n = static_cast<size_t>(in_.gcount());
        position_ += static_cast<int64_t>(n);
        return n;
    }
    int64_t Length() const override { return length_; }
    int64_t Position() const override { return position_; }

private:
    std::ifstream in_;
    int64_t length_ = 0;
    int64_t position_ = 0;
};

// The full paths (with "/") of the entries of one type below a disk folder, sorted. Links are not
// listed: what is copied out of a module folder stays inside it.
std::vector<std::string> ListDisk(const std::string& path, const std::optional<std::string>& pattern,
                                  SearchOption searchOption, fs::file_type type) {
    if (!fs::is_directory(path))
        throw Runtime::DirectoryNotFoundException("Folder not found: '" + path + "'.");
    std::optional<StreamingAssets::Tessaloom::PathUtil::Wildcard> wildcard;
    if (pattern)
        wildcard.emplace(*pattern);
    std::vector<std::string> out;
    auto take = [&](const fs::directory_entry& e) {
        // symlink_status looks at the link itself, so a link has neither of the two types asked
        // for and drops out. The pattern is matched against the last name only, never the folders
        // above it.
        if (e.symlink_status().type() == type &&
            (!wildcard || wildcard->IsMatch(e.path().filename().string())))
            out.push_back(Slashes(e.path().generic_string()));
    };
    if (searchOption == SearchOption::AllDirectories) {
        for (const auto& e : fs::recursive_directory_iterator(path))
            take(e);
    } else {
        for (const auto& e : fs::directory_iterator(path))
            take(e);
    }
    // Directory iteration has no fixed order; sorting makes the result the same on each run.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> EffectivePattern(const std::optional<std::string>& pattern) {
    // These forms all mean no filter. "*.*" is among them so that names without a dot are listed
    // too.
    if (!pattern || pattern->empty() || *pattern == "*" || *pattern == "*.*")
        return std::nullopt;
    return pattern;
}

} // namespace

std::string SubAppManageUtil::DownloadPath() {
    return Slashes(Engine::Application::TemporaryCachePath()) + "/dl_temp";
}

std::string SubAppManageUtil::SubAppCachePath() {
    return Slashes(Engine::Application::TemporaryCachePath()) + "/app_temp";
}

void SubAppManageUtil::CheckInit() {
    // The root is stored with "/" because NormalizePath compares plain text; a package path
    // written with "\" would not match it.
    streamingAssetDataPath_ = Slashes(Engine::Application::PackageDataPath());
    persistantDataPath_ = Slashes(Engine::Application::PersistentDataPath());
}

std::string SubAppManageUtil::NormalizePath(const std::string& path) {
    const std::string& prefix = streamingAssetDataPath_;
    // With the root "/pkg", "/pkg/mods/a" becomes "mods/a"; the extra 1 drops the slash. A path
    // that does not start with the root, such as one already relative, is returned as it is, and
    // so is every path while the root is still empty.
    if (!prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size() + 1);
    return path;
}

bool SubAppManageUtil::FileExists(const std::string& path, bool isStreamingAssets) {
    if (isStreamingAssets) {
        try {
            return TessaloomLoader::FileExists(NormalizePath(path));
        } catch (const Runtime::Exception&) {
            // An error from the loader counts as "not there", so callers need no handler of their
            // own for this query.
            return false;
        }
    }
    // The error_code form reports a failed lookup as false instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool SubAppManageUtil::DirectoryExists(const std::string& path, bool isStreamingAssets) {
    if (isStreamingAssets) {
        try {
            return TessaloomLoader::DirectoryExists(NormalizePath(path));
        } catch (const Runtime::Exception&) {
            return false;
        }
    }
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::unique_ptr<StreamingAssets::Stream> SubAppManageUtil::OpenRead(const std::string& path,
                                                                    bool isStreamingAssets) {
    if (isStreamingAssets)
        return TessaloomLoader::OpenRead(NormalizePath(path));
    // Both sources throw for a file they cannot open, unlike the existence checks, so test with
    // FileExists first where absence is normal.
    return std::make_unique<FileStream>(path);
}

std::string SubAppManageUtil::ReadAllText(const std::string& path, bool isStreamingAssets) {
    StreamingAssets::TextReader reader(OpenRead(path, isStreamingAssets));
    return reader.ReadToEnd();
}

std::vector<std::string> SubAppManageUtil::GetFiles(const std::string& path, bool isStreamingAssets,
                                                    const std::optional<std::string>& searchPattern,
                                                    SearchOption searchOption) {
    const std::optional<std::string> pattern = EffectivePattern(searchPattern);
    if (isStreamingAssets) {
        StreamingAssets::PathArg arg = pattern ? StreamingAssets::PathArg(*pattern) : std::nullopt;
        // Package results are handed on as the loader gives them, without the root in front,
        // whereas disk results start with the folder passed in.
        return TessaloomLoader::GetFiles(NormalizePath(path), arg, searchOption);
    }
    return ListDisk(path, pattern, searchOption, fs::file_type::regular);
}

std::vector<std::string> SubAppManageUtil::GetFiles(const std::string& path, bool isStreamingAssets) {
    return GetFiles(path, isStreamingAssets, std::nullopt, SearchOption::TopDirectoryOnly);
}

std::vector<std::string> SubAppManageUtil::GetDirectories(const std::string& path,
                                                          const std::optional<std::string>& searchPattern,
                                                          SearchOption searchOption, bool isStreamingAssets) {
    const std::optional<std::string> pattern = EffectivePattern(searchPattern);
    std::vector<std::string> out;
    if (isStreamingAssets) {
        StreamingAssets::PathArg arg = pattern ? StreamingAssets::PathArg(*pattern) : std::nullopt;
        for (const std::string& rel : TessaloomLoader::GetDirectories(NormalizePath(path), arg, searchOption))
            out.push_back(streamingAssetDataPath_ + "/" + rel.substr(0, rel.empty() ? 0 : rel.size() - 1));
        return out;
    }
    return ListDisk(path, pattern, searchOption, fs::file_type::directory);
}

bool SubAppManageUtil::IsValid(const std::string& folder, bool isStreamingAssets) {
    // A folder counts as a module only with both files present. The version file is not part of
    // this test, so a folder can be valid and still report the default version.
    return FileExists(folder + "/" + FILE_NAME_ENTRIES, isStreamingAssets) &&
           FileExists(folder + "/" + FILE_NAME_CATALOG, isStreamingAssets);
}

std::string SubAppManageUtil::LoadVersion(const std::string& folder, bool isStreamingAssets) {
    const std::string file = folder + "/" + FILE_NAME_VERSION;
    // The version of an incomplete folder is not read even when its version file exists: it
    // reports the default.
    if (!IsValid(folder, isStreamingAssets) || !FileExists(file, isStreamingAssets))
        return SubAppSys::SubAppVersionInfo::kDefaultVersion;
    const auto json = OBJson::Deserialize(ReadAllText(file, isStreamingAssets));
    if (json && json->IsDictionary()) {
        const auto dict = json->AsDictionary();
        for (const char* key : {"VersionCode", "version"}) {
            // The first key present decides. If "VersionCode" is there but yields no string, the
            // result is the default, and "version" is not tried. Text that is no dictionary also
            // ends at the default.
            if (const OBJsonObject* v = dict->Find(key))
                return v->AsString().value_or(SubAppSys::SubAppVersionInfo::kDefaultVersion);
        }
    }
    return SubAppSys::SubAppVersionInfo::kDefaultVersion;
}

SubAppSys::SubAppVersionInfo SubAppManageUtil::LoadSubAppVersionInfo(const std::string& folder,
                                                                     bool isStreamingAssets) {
    const std::string file = folder + "/" + FILE_NAME_VERSION;
    // Same conditions as in LoadVersion, with a default-built info in place of the default version
    // text.
    if (!IsValid(folder, isStreamingAssets) || !FileExists(file, isStreamingAssets))
        return SubAppSys::SubAppVersionInfo();
    return SubAppSys::SubAppVersionInfo::FromJson(OBJson::Deserialize(ReadAllText(file, isStreamingAssets)));
}

std::shared_ptr<BundlesSubAppDataCache> SubAppManageUtil::ReadData(const std::string& resRoot) {
    const std::string file = resRoot + "/" + FILE_NAME_VERSION;
    // A missing file, an empty one and JSON that yields no value all mean "no record" and give
    // null. Text that cannot be parsed throws instead; ReadDataOrWarn turns that into a warning
    // and null.
    if (!FileExists(file, false))
        return nullptr;
    const std::string text = ReadAllText(file, false);
    if (text.empty())
        return nullptr;
    const auto json = OBJson::Deserialize(text);
    if (!json)
        return nullptr;
    return json->To<std::shared_ptr<BundlesSubAppDataCache>>();
}

std::shared_ptr<BundlesSubAppDataCache> SubAppManageUtil::ReadDataOrWarn(const std::string& resRoot) {
    try {
        return ReadData(resRoot);
    } catch (const std::exception& e) {
        Logger()->Warn("Unreadable module record in " + resRoot + ", read as none", e);
        return nullptr;
    }
}

std::string SubAppManageUtil::Serialize(const BundlesSubAppDataCache& record) {
    return OBJson::Serialize(record);
}

void SubAppManageUtil::SaveData(const std::string& resRoot, const BundlesSubAppDataCache& record) {
    // The text is built before the disk is touched, so a failure to serialise leaves the folder
    // and the old record as they were.
    const std::string text = Serialize(record);
    fs::create_directories(resRoot);
    // Written atomically so that a reader finds either the old record or the new one, never part
    // of one.
    Runtime::WriteFileAtomically(resRoot + "/" + FILE_NAME_VERSION, text);
}

std::string SubAppManageUtil::GetResFolder(const std::optional<std::string>& code) {
    // A null code gives the bare prefix, so a caller can append a language or match on it.
    if (!code)
        return "res#lang_";
    if (*code == "en")
        return "res";
    if (*code == "zh")
        return "res#lang_zh/zh";
    if (*code == "zh-Hant")
        return "res#lang_zh/zht";
    if (*code == "id")
        return "res#lang_in";
    if (*code == "x2" || *code == "x4")
        return "";
    // Other codes are appended unchanged, so "fr" gives "res#lang_fr". The comparisons above are
    // case-sensitive: "EN" ends here as "res#lang_EN", not as "res".
    return "res#lang_" + *code;
}

} // namespace Orbina::App
