/*
 * Brings module folders below the persistent folder up to date from two sources: the installed
 * package and the staging folders of updates. BuildInModulesCtrl::Initialize builds the module
 * list, then compares and, where needed, copies each launch-copy module; the outcome sets
 * _useStreamingAssets, which steers ResourceRoot and Version to one copy or the other.
 * CacheModulesCtrl finds staged folders on disk or in its registered list and merges the complete
 * ones over the installed folders. Both kinds of copy write the version record after the files,
 * because later checks take the record as proof of what the folder holds.
 */
#include "subapps/core/BuildInModule.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "foundation/app/config/CompositeConfiguration.h"
#include "foundation/app/info/AppConfig.h"
#include "foundation/logging/LogManager.h"
#include "framework/package/TessaloomLoader.h"
#include "hostbridge/native/NativeUtility.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/PathComponent.h"
#include "subapps/core/SubAppId.h"
#include "subapps/core/SubAppManageUtil.h"

namespace Orbina::App {

namespace fs = std::filesystem;
using StreamingAssets::TessaloomLoader;

namespace {

// The logger of each class; none of these paths is hot, so each use asks the log manager.
std::shared_ptr<Log::ILog> ModuleLog() {
    return Log::LogManager::GetLogger("Orbina.App.BuildInModule");
}
std::shared_ptr<Log::ILog> CtrlLog() {
    return Log::LogManager::GetLogger("Orbina.App.BuildInModulesCtrl");
}
std::shared_ptr<Log::ILog> CacheLog() {
    return Log::LogManager::GetLogger("Orbina.App.CacheModule");
}
std::shared_ptr<Log::ILog> CacheCtrlLog() {
    return Log::LogManager::GetLogger("Orbina.App.CacheModulesCtrl");
}

// Also the size every caller of CopyInto must allocate, since Read is told it may fill this much.
constexpr std::size_t kCopyBuffer = 256 * 1024;

// Streams a read stream into the file at target (created or cut to length 0).
// `buffer` (kCopyBuffer bytes) is the caller's, one for a whole folder.
void CopyInto(StreamingAssets::Stream& in, const std::string& target, char* buffer) {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out)
        throw Runtime::IOException("Cannot write " + target);
    // A read of 0 bytes marks the end. With full reads, a 600 KiB file goes out as 256, 256 and 88
    // KiB before the loop stops.
    while (true) {
        const size_t n = in.Read(buffer, kCopyBuffer);
        if (n == 0)
            break;
        out.write(buffer, static_cast<std::streamsize>(n));
        if (!out)
            throw Runtime::IOException("Cannot write " + target);
    }
    // Closing flushes what the stream still holds, so a full disk may show up only here. Without
    // the test after it, a cut-short file would pass as copied.
    out.close();
    if (!out)
        throw Runtime::IOException("Cannot write " + target);
}

bool EndsWith(std::string_view s, std::string_view tail) {
    // The size test comes first because the subtraction would wrap around for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Language folders below a copy's root: folders whose path relative to the root (with a leading
// "/") holds "/res", leaving out folders named "res#lang_zh".
int CountLanguageFolders(const std::string& root, bool isStreamingAssets) {
    int count = 0;
    for (const std::string& dir : SubAppManageUtil::GetDirectories(
             root, std::nullopt, SearchOption::AllDirectories, isStreamingAssets)) {
        std::string relative = dir.size() > root.size() ? dir.substr(root.size()) : std::string();
        if (relative.empty() || relative.front() != '/')
            relative.insert(relative.begin(), '/');
        const std::string name = relative.substr(relative.rfind('/') + 1);
        // Only the folder itself is left out. "/res#lang_zh/img" has the name "img" and still
        // holds "/res", so it counts, as does every other folder nested below a language folder.
        // The result is therefore useful for comparing two copies, not as a number of languages.
        if (name == "res#lang_zh")
            continue;
        if (relative.find("/res") != std::string::npos)
            ++count;
    }
    return count;
}

} // namespace

std::string BuildInModule::PackageRoot() const {
    return SubAppManageUtil::StreamingAssetDataPath() + "/" + FolderName;
}

std::string BuildInModule::PersistentRoot() const {
    return SubAppManageUtil::PersistantDataPath() + "/" + FolderName;
}

std::string BuildInModule::ResourceRoot() const {
    // The answer changes when a check or copy sets the flag, so ask again after one instead of
    // keeping the path.
    return _useStreamingAssets ? PackageRoot() : PersistentRoot();
}

SubAppSys::SubAppVersionInfo BuildInModule::Version() const {
    const std::string file = ResourceRoot() + "/" + SubAppManageUtil::FILE_NAME_VERSION;
    // A missing record gives a default version. Errors from reading or parsing an existing one are
    // not caught here and reach the caller.
    if (!SubAppManageUtil::FileExists(file, _useStreamingAssets))
        return SubAppSys::SubAppVersionInfo();
    return SubAppSys::SubAppVersionInfo::FromJson(
        OBJson::Deserialize(SubAppManageUtil::ReadAllText(file, _useStreamingAssets)));
}

bool BuildInModule::CheckPer2SteamVersion(bool isRevision, bool isLangCheck) const {
    const std::string persistent = PersistentRoot();
    const std::string package = PackageRoot();
    // This is the case on a first start: nothing usable has been copied yet, so the caller goes on
    // to copy.
    if (!SubAppManageUtil::DirectoryExists(persistent, false) ||
        !SubAppManageUtil::IsValid(persistent, false))
        return false;
    SubAppSys::SubAppVersionInfo mine;
    try {
        mine = SubAppManageUtil::LoadSubAppVersionInfo(persistent, false);
    } catch (const std::exception& e) {
        // A cut-short record must not lock the module out or stop the start: copy again.
        ModuleLog()->Warn(SubappID + ": unreadable record of the persistent copy, copying again", e);
        return false;
    }
    const auto shipped = SubAppManageUtil::LoadSubAppVersionInfo(package, true);
    bool current;
    if (isRevision) {
        // Revisions are tested for equality, not order: a persistent copy with a later revision
        // than the package is also replaced.
        current = mine.Revision() == shipped.Revision();
    } else if (!SubAppVersionComparer::IsValid(mine.VersionCode()) ||
               !SubAppVersionComparer::IsValid(shipped.VersionCode())) {
        // Both versions are tested before Compare is reached, because Compare throws on malformed
        // text.
        ModuleLog()->WarnFormat(
            "{0}: malformed version ({1} / {2}), the persistent copy counts as not current", SubappID,
            mine.VersionCode(), shipped.VersionCode());
        current = false;
    } else {
        // A persistent copy newer than the package stays: 2.0 beside a shipped 1.9 is current.
        current = SubAppVersionComparer::Compare(mine.VersionCode(), shipped.VersionCode()) >= 0;
    }
    if (!current || !isLangCheck)
        return current;
    // With no package folder the count is 0, which the persistent copy always meets.
    const int packageCount =
        SubAppManageUtil::DirectoryExists(package, true) ? CountLanguageFolders(package, true) : 0;
    // More folders than the package has are fine: 5 beside 3 passes, while 2 beside 3 asks for a
    // new copy even though the version matched.
    return CountLanguageFolders(persistent, false) >= packageCount;
}

// Without isCheck the copy is made whatever the persistent folder holds. CopyFromStreamingAssets
// returns true on failure, and that value goes straight into the flag, so a failed copy leaves the
// module running from the package.
void BuildInModule::CheckCopyFromStreamingAssets(bool isCheck, bool isRevision) {
    if (isCheck && CheckPer2SteamVersion(isRevision, true))
        _useStreamingAssets = false;
    else
        _useStreamingAssets = CopyFromStreamingAssets();
}

// The flag is set on this object after the await, so the module must stay alive until the task
// ends. The result is the flag itself: true means that the package copy is in use.
Runtime::Task<bool> BuildInModule::CheckCopyFromStreamingAssetsAsync(bool isCheck, bool isRevision) {
    if (isCheck && CheckPer2SteamVersion(isRevision, true))
        _useStreamingAssets = false;
    else
        _useStreamingAssets = co_await CopyFromStreamingAssetsAsync();
    co_return _useStreamingAssets;
}

void BuildInModule::CopyFolder() const {
    // A package without this folder counts as success: nothing is thrown, so the callers switch to
    // the persistent folder.
    if (!TessaloomLoader::DirectoryExists(FolderName))
        return;
    const std::string persistent = PersistentRoot();
    const auto files = TessaloomLoader::GetFiles(FolderName, std::nullopt, SearchOption::AllDirectories);
    // The copy is laid over what is there. Files found only in the persistent folder stay.
    fs::create_directories(persistent);
    const std::string lead = FolderName + "/";
    std::optional<std::string> record;
    // What the copy wrote or may have made: each file, and each folder from the file's own up to
    // the data folder, whose entries name what was made below it.
    std::vector<std::string> written;
    std::set<std::string> folders;
    const std::string top = SubAppManageUtil::PersistantDataPath();
    const auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBuffer);
    for (const std::string& file : files) {
        // Only the leading folder name goes: the same name deeper down is part of the path.
        const std::string relative =
            file.compare(0, lead.size(), lead) == 0 ? file.substr(lead.size()) : file;
        // The path is joined to the persistent folder below, so it must not be able to lead out of
        // it. Throwing ends the whole copy before the record is written.
        if (!Runtime::IsPlainRelativePath(relative))
            throw Runtime::IOException("Refusing the package path " + file);
        if (relative == SubAppManageUtil::FILE_NAME_VERSION) {
            record = file; // written last, so an interrupted copy keeps the old record
            continue;
        }
        const std::string target = persistent + "/" + relative;
        fs::create_directories(fs::path(target).parent_path());
        auto in = TessaloomLoader::OpenRead(file);
        CopyInto(*in, target, buffer.get());
        written.push_back(target);
        // Walks from the file's folder up to the data folder. With "/d" as the data folder,
        // "/d/V2dApp/Main/res/a.png" adds "/d/V2dApp/Main/res", "/d/V2dApp/Main", "/d/V2dApp" and
        // "/d". The next file in "res" stops at once, because a folder already in the set has had
        // its parents added too.
        for (fs::path folder = fs::path(target).parent_path(); folders.insert(folder.string()).second;
             folder = folder.parent_path()) {
            // Comparing lengths is enough, as each folder visited is a parent of the one before.
            // The test follows the insert, so the data folder itself is included.
            if (folder.string().size() <= top.size())
                break;
        }
    }
    // When the package has no record, nothing is synced and an older persistent record stays as it
    // is.
    if (record) {
        // The record says the copy is whole, so the copied files and the folder entries naming them
        // reach the disk first: a power cut must not leave the record beside empty or missing files.
        for (const std::string& path : written)
            Runtime::SyncToDisk(path);
        // A parent path is a prefix of its children and sorts before them, so the reverse order
        // syncs the deepest folders first.
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
            Runtime::SyncToDisk(*folder);
        const auto bytes = TessaloomLoader::ReadAllBytes(*record);
        Runtime::WriteFileAtomically(persistent + "/" + SubAppManageUtil::FILE_NAME_VERSION,
                                     std::span<const std::uint8_t>(bytes));
    }
    ModuleLog()->Info("CopyFromStreamingAssetsFolderTask: " + PackageRoot() + " to " + persistent);
}

bool BuildInModule::CopyFromStreamingAssets() {
    try {
        CopyFolder();
        return false;
    } catch (const std::exception& e) {
        // Files already copied stay. The record is written last, so a check that found the old one
        // out of date finds it so again and repeats the copy.
        ModuleLog()->Warn("Copying " + FolderName + " from the package failed", e);
        return true;
    }
}

// Does not touch this object's flag: the worker changes only its snapshot, and
// CheckCopyFromStreamingAssetsAsync assigns the result.
Runtime::Task<bool> BuildInModule::CopyFromStreamingAssetsAsync() {
    // The worker copies from a snapshot of the module, so it never outlives what it reads.
    auto work = [snapshot = *this]() mutable {
        return snapshot.CopyFromStreamingAssets();
    };
    co_return co_await Runtime::Task<>::Run(work);
}

// Chooses a copy without making one. It goes by version, so a persistent copy with the same
// version but another revision is accepted.
bool BuildInModule::CheckUseSteam() {
    _useStreamingAssets = !CheckPer2SteamVersion(false, true);
    return _useStreamingAssets;
}

void BuildInModulesCtrl::Initialize() {
    // Has to come before any path is built, since the module roots are made from the folders it
    // sets up.
    SubAppManageUtil::CheckInit();
    const auto config = AppConfig::config();
    const auto ids = config->GetCocosArray<std::string>("BUILD_IN_MODULE");
    // Applies to the configured modules only. With false they are skipped at start-up and keep the
    // initial flag, so they run from the package until another call changes it.
    const bool copy = config->GetBoolean("isCopyBuildInModule", true);
    auto make = [](std::string id, std::string folder, bool launchCopy) {
        auto m = std::make_shared<BuildInModule>();
        m->SubappID = std::move(id);
        m->FolderName = std::move(folder);
        m->SetIsLaunchCopy(launchCopy);
        return m;
    };
    // A repeated call builds new objects. Module pointers handed out earlier stay valid but are no
    // longer the ones that lookups return or later checks update.
    buildInModules.clear();
    // These three are copied at launch whatever the configuration says.
    buildInModules.push_back(
        make("Main", std::string(SubAppManageUtil::SUB_APP_FOLDER_NAME) + "/Main", true));
    buildInModules.push_back(make("Framework", "V2dFramework/Framework", true));
    buildInModules.push_back(make("Common", "V2dApp/Common", true));
    for (const std::string& id : ids) {
        // Ids become folder names, so a bad one is dropped here and the rest of the list still
        // loads.
        if (!SubAppSys::SubAppId::Check(id, "BUILD_IN_MODULE"))
            continue;
        buildInModules.push_back(
            make(id, std::string(SubAppManageUtil::SUB_APP_FOLDER_NAME) + "/" + id, copy));
    }
    // Copies only where the revision differs, the persistent copy is unusable or it has fewer
    // language folders.
    CheckCopyFromStreamingAssets(true, true);
}

void BuildInModulesCtrl::CheckCopyFromStreamingAssets(bool isCheck, bool isRevision) {
    CtrlLog()->InfoFormat("try CheckCopyFromStreamingAssets isCheck:{0} isRevision:{1}", isCheck, isRevision);
    // A failed copy is caught inside the module, so the next one still gets its turn.
    for (const auto& m : buildInModules) {
        if (m->IsLaunchCopy())
            m->CheckCopyFromStreamingAssets(isCheck, isRevision);
    }
}

bool BuildInModulesCtrl::GetIsSupportBundle() {
    return Modules::Native::NativeUtility::GetIsSupportBundle();
}

std::shared_ptr<BuildInModule> BuildInModulesCtrl::GetBuildInModule(const std::string& supAppId) {
    // The first match wins. If the configuration lists "Main" again, lookups still return the
    // fixed module, which was added earlier.
    for (const auto& m : buildInModules) {
        if (m->SubappID == supAppId)
            return m;
    }
    return nullptr;
}

// Staged updates.

std::string CacheModule::ResourceRoot() const {
    return SubAppManageUtil::PersistantDataPath() + "/" + SubAppManageUtil::SUB_APP_FOLDER_NAME + "/" +
           FolderName;
}

// The folder carries the plain id as its name, which lets CheckCopyFromCacheDirs rebuild a module
// from a directory entry alone.
std::string CacheModule::TempResourceRoot() const {
    return SubAppManageUtil::SubAppCachePath() + "/" + FolderName;
}

// The result is never null; the callers use it without a test.
std::shared_ptr<BundlesSubAppDataCache> CacheModule::ReadMD5(const std::string& resRoot) const {
    try {
        if (auto record = SubAppManageUtil::ReadData(resRoot))
            return record;
    } catch (const std::exception& e) {
        CacheLog()->Warn("Unreadable module record in " + resRoot, e);
    }
    return std::make_shared<BundlesSubAppDataCache>();
}

std::shared_ptr<BundlesSubAppDataCache> CacheModule::GetMergeBundlesSubAppDat() const {
    auto installed = ReadMD5(ResourceRoot());
    if (!SubAppManageUtil::DirectoryExists(TempResourceRoot(), false))
        return installed;
    const auto staged = ReadMD5(TempResourceRoot());
    // A staged record without a hash list adds nothing, not even its version or revision.
    if (!staged->KeyHashs())
        return installed;
    if (staged->VersionCode())
        installed->SetVersionCode(staged->VersionCode());
    if (staged->Revision())
        installed->SetRevision(staged->Revision());
    // Only the staged keys change. Installed base=a, en=b with staged en=c gives base=a, en=c. A
    // staged entry that has a key but no hash still replaces the installed hash.
    for (const auto& e : *staged->KeyHashs()) {
        if (e && e->Key())
            installed->SetMD5(*e->Key(), e->FileHash());
    }
    return installed;
}

bool CacheModule::CheckCache2UpdateVersion() const {
    if (!SubAppManageUtil::DirectoryExists(TempResourceRoot(), false))
        return false;
    const auto staged = ReadMD5(TempResourceRoot());
    // An unfinished download stays in staging; merging it would record hashes for files that may
    // not have arrived.
    return staged->IsDownloadDone != 0 && staged->KeyHashs() && !staged->KeyHashs()->empty();
}

void CacheModule::TryCopyFromCacheAssetsFolderTask() {
    const std::string staging = TempResourceRoot();
    const std::string installed = ResourceRoot();
    if (!SubAppManageUtil::DirectoryExists(staging, false))
        return;
    const auto merged = GetMergeBundlesSubAppDat();
    // The merged record goes into the staging folder first: an interrupted merge repeated later
    // merges the same record again. The installed record is replaced last.
    SubAppManageUtil::SaveData(staging, *merged);
    fs::create_directories(installed);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBuffer);
    for (const std::string& file :
         SubAppManageUtil::GetFiles(staging, false, std::string("*.*"), SearchOption::AllDirectories)) {
        // Records are not copied as files. The merged one is written after the loop, once the
        // files it describes are in place.
        if (EndsWith(file, SubAppManageUtil::FILE_NAME_VERSION))
            continue;
        // The extra 1 drops the separator: staging "/c/shop" and file "/c/shop/res/a.png" give
        // "res/a.png".
        const std::string relative = file.substr(staging.size() + 1);
        if (!Runtime::IsPlainRelativePath(relative))
            throw Runtime::IOException("Refusing the staged path " + file);
        // A staged file replaces its installed counterpart, and installed files without one stay,
        // so an update may hold just the files that changed.
        const std::string target = installed + "/" + relative;
        fs::create_directories(fs::path(target).parent_path());
        auto in = SubAppManageUtil::OpenRead(file, false);
        CopyInto(*in, target, buffer.get());
    }
    SubAppManageUtil::SaveData(installed, *merged);
    // Staging goes last: until the installed record is saved, it is the source for another
    // attempt.
    fs::remove_all(staging);
    CacheLog()->Info("CopyFromStreamingAssetsFolderTask: " + staging + " to " + installed);
}

void CacheModule::CheckCopyFromCacheAssets() {
    if (CheckCache2UpdateVersion())
        TryCopyFromCacheAssetsFolderTask();
}

// Not a coroutine: the merge runs on the calling thread before the return, and an exception is
// thrown straight at the caller instead of being held in the task.
Runtime::Task<> CacheModule::CheckCopyFromCacheAssetsAsync() {
    CheckCopyFromCacheAssets();
    return Runtime::Task<>::CompletedTask();
}

void CacheModulesCtrl::AddCacheModules(const std::vector<std::string>& ids) {
    for (const auto& id : ids)
        AddCacheModule(id);
}

void CacheModulesCtrl::AddCacheModule(const std::string& id) {
    // Duplicates are ignored, so an id has one registered object at most.
    if (!SubAppSys::SubAppId::Check(id, "AddCacheModule") || IsCacheModule(id))
        return;
    auto m = std::make_shared<CacheModule>();
    m->SubappID = id;
    m->FolderName = id;
    cacheModules_.push_back(std::move(m));
}

void CacheModulesCtrl::RemoveCacheModules(const std::vector<std::string>& ids) {
    for (const auto& id : ids)
        RemoveCacheModule(id);
}

void CacheModulesCtrl::RemoveCacheModule(const std::string& id) {
    // Ends the registration only. The staging folder stays on disk, and a later Initialize still
    // merges it if it is complete.
    std::erase_if(cacheModules_, [&](const auto& m) { return m->SubappID == id; });
}

std::shared_ptr<CacheModule> CacheModulesCtrl::GetCacheModule(const std::string& supAppId) {
    for (const auto& m : cacheModules_) {
        if (m->SubappID == supAppId)
            return m;
    }
    return nullptr;
}

void CacheModulesCtrl::Initialize() {
    CheckCopyFromCacheDirs();
}

// Works from the folders on disk and not from cacheModules_, so updates staged in an earlier run
// are merged although nothing has registered them yet.
void CacheModulesCtrl::CheckCopyFromCacheDirs() {
    CacheCtrlLog()->Debug("try CheckCopyFromCacheDirsAsync");
    const std::string root = SubAppManageUtil::SubAppCachePath();
    std::error_code ec;
    // With the error code, a staging root that does not exist simply means there is nothing to do.
    if (!fs::is_directory(root, ec))
        return;
    for (const auto& e : fs::directory_iterator(root)) {
        if (!e.is_directory() || e.is_symlink())
            continue;
        const std::string name = e.path().filename().string();
        if (!SubAppSys::SubAppId::Check(name, "CheckCopyFromCacheDirs"))
            continue;
        // A temporary module, not added to the registered list.
        CacheModule m;
        m.SubappID = name;
        m.FolderName = name;
        m.CheckCopyFromCacheAssets();
    }
}

void CacheModulesCtrl::CheckCopyFromCacheAssetsAsync() {
    CacheCtrlLog()->Info("try CheckCopyFromCacheAssetsAsync");
    try {
        // Loops over a copy of the list, so a change to the registrations during a merge cannot
        // break the iteration, and the copied pointers keep the modules alive.
        for (const auto& m : std::vector(cacheModules_))
            m->CheckCopyFromCacheAssets();
    } catch (const std::exception& e) {
        // The pass ends here; the remaining modules merge on a later pass.
        CacheCtrlLog()->Error(Runtime::ExceptionText(e));
    }
}

} // namespace Orbina::App
