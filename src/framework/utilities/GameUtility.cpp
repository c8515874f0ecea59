/*
 * Implements static helpers over paths, the file system, UI raycasts and the scene's canvases,
 * with no state kept between calls. Most guarded file operations answer trivial input at once, do
 * the work in a try block, and in the catch turn the current exception into text with
 * ErrorMessage, log it and answer failure. The SafeRead functions share ReadWhole, the SafeWrite
 * functions share GuardedWrite and the file listings share FilesBelow, so a change in one of these
 * helpers reaches all its callers.
 */
#include "framework/utilities/GameUtility.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/InternetReachability.h"
#include "platform/engine/Object.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Input.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework {

namespace fs = std::filesystem;

namespace {

// Its length of three is written out again where SafeReadAllLines and SafeReadAllText cut the mark
// off.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The search yields weak references; one that no longer locks is dropped. The shared pointers
// returned keep the canvases alive while the caller compares them.
std::vector<std::shared_ptr<Engine::Canvas>> EnabledCanvases() {
    std::vector<std::shared_ptr<Engine::Canvas>> out;
    for (const auto& ref : Engine::Object::FindObjectsOfType<Engine::Canvas>())
        if (auto c = ref.Lock(); c && c->Enabled())
            out.push_back(std::move(c));
    return out;
}

// Works byte by byte, so it suits ASCII text such as extensions. The cast to unsigned char is
// needed because tolower is undefined for negative values other than EOF.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The length test comes first, so a text shorter than the prefix never matches. For "disk full: C"
// and "Disk Full" the first nine characters are compared in lower case and match.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// The message of whatever is being handled.
std::string ErrorMessage() {
    // A bare throw raises the current exception again so that the clauses below can sort it by
    // type. With no exception being handled it would end the program, so call this only from
    // inside a catch block.
    try {
        throw;
    } catch (const Runtime::Exception& e) {
        return e.Message();
    } catch (const fs::filesystem_error& e) {
        // This clause must stand before std::exception, the base of filesystem_error. The code's
        // message leaves out the paths that what() can add; the callers log the path themselves.
        return e.code().message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void LogFailure(const std::string& text) {
    Engine::Debug::LogError(text);
}

void EnsureParentFolder(const std::string& file) {
    const fs::path parent = fs::path(file).parent_path();
    // The parent is empty for a bare name such as "save.dat", which lies in the current folder and
    // needs none made.
    if (!parent.empty() && !fs::exists(parent))
        fs::create_directories(parent);
}

// The raycast hits under the first touch (the touch query fails without a touch).
std::vector<Engine::RaycastResult> UiHitsUnderFirstTouch() {
    // Read before the event system is looked up, so the failure without a touch comes even when
    // there is no event system.
    const Engine::Touch touch = Engine::Input::GetTouch(0);
    std::vector<Engine::RaycastResult> hits;
    auto system = Engine::EventSystem::current().Lock();
    if (!system)
        return hits;
    Engine::PointerEventData data{Engine::Ref<Engine::EventSystem>(system)};
    data.pointerId = touch.fingerId;
    data.position = touch.position;
    system->RaycastAll(data, hits);
    return hits;
}

// Matches the name from n on against the pattern from p on, case-sensitively and to the end of
// both. For "ab.txt" and "*.txt" the star first tries to cover nothing, then "a", and both fail on
// the dot; covering "ab" leaves ".txt" on both sides and matches.
bool Matches(const std::string& name, std::size_t n, const std::string& pattern, std::size_t p) {
    while (p < pattern.size()) {
        if (pattern[p] == '*') {
            // The bound includes name.size(), so a star can take the whole rest and a closing star
            // can also match nothing.
            for (std::size_t k = n; k <= name.size(); ++k)
                if (Matches(name, k, pattern, p + 1))
                    return true;
            return false;
        }
        if (n >= name.size() || (pattern[p] != '?' && pattern[p] != name[n]))
            return false;
        ++n;
        ++p;
    }
    // The pattern is used up here, so any name left over is a mismatch: "a?" does not match "abc".
    return n == name.size();
}

// None stands only for an empty path; a missing folder raises from the iterator, and a folder
// without matches gives an empty list. The iterator does not descend into linked folders, but a
// link to a regular file counts as a file.
template <class Keep>
GameUtility::Files FilesBelow(const std::string& path, Keep keep) {
    if (path.empty())
        return std::nullopt;
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file() && keep(entry.path()))
            out.push_back(entry.path().string());
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

// Raises on failure, so callers that promise not to must catch. The folder is made first because
// the write needs a place for the file.
void WriteBytes(const std::string& file, std::string_view bytes) {
    EnsureParentFolder(file);
    Runtime::WriteFileAtomically(file, bytes);
}

// None means either that there was nothing to read or that reading failed; only the second is
// logged, under the operation's name.
std::optional<std::string> ReadWhole(const std::string& file, const char* operation) {
    if (file.empty() || !fs::exists(file))
        return std::nullopt;
    try {
        // Some standard libraries open a folder as a stream without an error, so it is ruled out
        // beforehand.
        if (fs::is_directory(file))
            throw fs::filesystem_error("read", file, std::make_error_code(std::errc::is_a_directory));
        // Binary mode keeps line ends and all other bytes exactly as stored.
        std::ifstream in(file, std::ios::binary);
        if (!in)
            throw Runtime::IOException("The file could not be opened.");
        std::ostringstream content;
        content << in.rdbuf();
        if (in.bad())
            throw Runtime::IOException("The file could not be read.");
        // An empty file gives an empty string, not none, so callers can tell it from a missing
        // one.
        return content.str();
    } catch (...) {
        LogFailure(std::string(operation) + " failed! path = " + file + " with err = " + ErrorMessage());
        return std::nullopt;
    }
}

// diskFullWarns changes only the log level, and only for a message that starts with "Disk Full";
// the answer is false either way. SafeWriteAllBytes is the one caller that sets it.
bool GuardedWrite(const std::string& file, std::string_view bytes, const char* operation,
                  bool diskFullWarns) {
    if (file.empty())
        return false;
    try {
        WriteBytes(file, bytes);
        return true;
    } catch (...) {
        const std::string message = ErrorMessage();
        if (diskFullWarns && StartsWithIgnoringCase(message, "Disk Full"))
            Engine::Debug::LogWarning(message + "\n");
        else
            LogFailure(std::string(operation) + " failed! path = " + file + " with err = " + message);
        return false;
    }
}

} // namespace

std::string GameUtility::FormatToVireoPath(const std::string& path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string GameUtility::FormatToSysFilePath(const std::string& path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

GameUtility::Text GameUtility::Normalize(const Text& path) {
    if (!path || path->empty())
        return path;
    std::string out =
        fs::path::preferred_separator == '/' ? FormatToVireoPath(*path) : FormatToSysFilePath(*path);
    // Each pass removes one backslash and searches from the start again, so longer runs shrink
    // too: three become two, then one. Where the system's separator is "/", no backslash is left
    // by now and the loop does nothing.
    for (std::size_t at; (at = out.find("\\\\")) != std::string::npos;)
        out.erase(at, 1);
    return out;
}

std::string GameUtility::GetPlatform() {
    switch (Engine::Application::Platform()) {
    case Engine::RuntimePlatform::Android:
        return "Android";
    case Engine::RuntimePlatform::IPhonePlayer:
        return "IOS";
    case Engine::RuntimePlatform::OSXPlayer:
        return "OSX";
    default:
        return "Windows";
    }
}

bool GameUtility::IsMobile() {
    return Engine::Application::IsMobilePlatform();
}

int GameUtility::GetInternet() {
    // The enum's own numbers are the answer, so they must keep the meaning the header gives them.
    return static_cast<int>(Engine::InternetReachability::Get());
}

void GameUtility::NeverSleep() {
    Engine::Screen::SetSleepTimeout(Engine::SleepTimeout::NeverSleep);
}

std::string GameUtility::GetTimeStamp() {
    // Both values are ticks, and the whole division below drops the fraction: 1.5 seconds after
    // the epoch gives "1".
    const auto ticks = Runtime::DateTime::UtcNow().Ticks() - Runtime::DateTime::UnixEpochTicks;
    return std::to_string(ticks / Runtime::TimeSpan::TicksPerSecond);
}

bool GameUtility::IsPointerOverGameObject() {
    return !UiHitsUnderFirstTouch().empty();
}

bool GameUtility::GetPointerOverGameObject(std::shared_ptr<Engine::GameObject>& hit) {
    // Cleared first, so a caller's old object does not survive a false answer.
    hit = nullptr;
    for (const auto& h : UiHitsUnderFirstTouch()) {
        hit = h.gameObject.Lock();
        // Leaves on the first pass: only the first hit counts, so the result follows the order in
        // which RaycastAll lists them.
        return true;
    }
    return false;
}

// This is the form scripts see, registered under the name GetPointerOverGameObject, since the
// other one answers through a reference parameter.
std::shared_ptr<Engine::GameObject> GameUtility::PointerOverGameObject() {
    std::shared_ptr<Engine::GameObject> hit;
    GetPointerOverGameObject(hit);
    return hit;
}

// The parent's own name is not tested, only those below it.
std::shared_ptr<Engine::Transform>
GameUtility::FindChildRecursion(const std::shared_ptr<Engine::Transform>& parent, const std::string& name) {
    if (!parent)
        throw Runtime::NullReferenceException("No object: the transform is null.");
    for (int i = 0; i < parent->ChildCount(); ++i) {
        auto child = parent->GetChild(i).Lock();
        // A child that no longer locks is skipped; passed on, it would raise the null error above
        // and end the whole search.
        if (!child)
            continue;
        if (child->Name() == name)
            return child;
        if (auto found = FindChildRecursion(child, name))
            return found;
    }
    return nullptr;
}

GameUtility::Text GameUtility::FullPathToAssetPath(const std::string& fullPath) {
    const std::string path = FormatToVireoPath(fullPath);
    const std::string data = FormatToVireoPath(Engine::Application::DataPath());
    if (path.compare(0, data.size(), data) != 0)
        return std::nullopt;
    return "Assets" + path.substr(data.size());
}

std::string GameUtility::GetFileExtension(const std::string& path) {
    // From the file name's last dot on, unless that dot ends the name: ".hidden" is all extension,
    // "name." has none.
    for (std::size_t i = path.size(); i-- > 0;) {
        // The file name starts after this slash, so a dot in a folder's name does not count:
        // "a.b/c" has no extension.
        if (path[i] == '/')
            break;
        if (path[i] == '.')
            return i + 1 < path.size() ? Lower(path.substr(i)) : std::string();
    }
    return std::string();
}

GameUtility::Files GameUtility::GetSpecifyFilesInFolder(const std::string& path, const Files& extensions,
                                                        bool exclude) {
    return FilesBelow(path, [&](const fs::path& file) {
        if (!extensions)
            return true;
        const std::string ext = GetFileExtension(file.string());
        // The extension is already lower case and has its dot, so list entries must look like
        // ".png"; "png" or ".PNG" never match. A file without an extension is compared as an empty
        // string.
        const bool listed = std::find(extensions->begin(), extensions->end(), ext) != extensions->end();
        return exclude ? !listed : listed;
    });
}

GameUtility::Files GameUtility::GetSpecifyFilesInFolder(const std::string& path, const std::string& pattern) {
    // Only the file's own name is matched, not the folders leading to it.
    return FilesBelow(path,
                      [&](const fs::path& file) { return Matches(file.filename().string(), 0, pattern, 0); });
}

GameUtility::Files GameUtility::GetAllFilesInFolder(const std::string& path) {
    // std::nullopt converts to Files but not to a string, which selects the extension overload;
    // without a list it keeps every file.
    return GetSpecifyFilesInFolder(path, std::nullopt);
}

GameUtility::Files GameUtility::GetAllDirsInFolder(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (entry.is_directory() && !entry.is_symlink())
            out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

void GameUtility::CheckFileAndCreateDirWhenNeeded(const std::string& filePath) {
    // Makes the folders above the file, not the file itself; an error is raised to the caller.
    if (!filePath.empty())
        EnsureParentFolder(filePath);
}

void GameUtility::CheckDirAndCreateWhenNeeded(const std::string& folderPath) {
    if (!folderPath.empty() && !fs::exists(folderPath))
        fs::create_directories(folderPath);
}

bool GameUtility::SafeWriteAllBytes(const std::string& file, const Bytes& bytes) {
    // The size is passed along, so zero bytes inside the data do not cut it short.
    return GuardedWrite(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        "SafeWriteAllBytes", true);
}

bool GameUtility::SafeWriteAllLines(const std::string& file, const std::vector<std::string>& lines) {
    std::string text;
    // The last line gets its line feed too, and an empty list writes an empty file.
    // SafeReadAllLines does not count that final line feed as an extra empty line.
    for (const auto& line : lines)
        text += line + "\n";
    return GuardedWrite(file, text, "SafeWriteAllLines", false);
}

bool GameUtility::SafeWriteAllText(const std::string& file, const std::string& text) {
    return GuardedWrite(file, text, "SafeWriteAllText", false);
}

std::optional<GameUtility::Bytes> GameUtility::SafeReadAllBytes(const std::string& file) {
    auto content = ReadWhole(file, "SafeReadAllBytes");
    if (!content)
        return std::nullopt;
    // The bytes are returned as stored, including a byte-order mark, which the two text readers
    // remove.
    return Bytes(content->begin(), content->end());
}

GameUtility::Files GameUtility::SafeReadAllLines(const std::string& file) {
    auto content = ReadWhole(file, "SafeReadAllLines");
    if (!content)
        return std::nullopt;
    // Lines end at a line feed, a carriage return, or both in that order; a UTF-8 byte-order mark
    // is not part of the first line.
    const std::string_view text = std::string_view(*content).substr(content->starts_with(kUtf8Bom) ? 3 : 0);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        // Steps over the second half of a pair so that it does not end another, empty line. For
        // "a\r\nb" the return at 1 ends "a", i moves to 2, start becomes 3, and "b" is added after
        // the loop.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Adds a last line that has no line end. Text that finishes with a line end adds nothing here,
    // while blank lines in between are kept: "a\n\nb" gives three lines.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

GameUtility::Text GameUtility::SafeReadAllText(const std::string& file) {
    auto content = ReadWhole(file, "SafeReadAllText");
    if (content && content->starts_with(kUtf8Bom))
        content->erase(0, 3);
    return content;
}

// Raises at the first entry that cannot be deleted, leaving the rest in place; SafeClearDir and
// SafeDeleteDir turn that into false.
void GameUtility::DeleteDirectory(const std::string& folder) {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // A link to a folder goes to the other branch: the link itself is removed and the folder
        // it leads to keeps its content.
        if (entry.is_directory() && !entry.is_symlink())
            folders.push_back(entry.path());
        else
            fs::remove(entry.path());
    }
    for (const auto& sub : folders)
        DeleteDirectory(sub.string());
    // fs::remove takes only an empty folder, so this has to come after the files and subfolders.
    fs::remove(folder);
}

bool GameUtility::SafeClearDir(const std::string& folder) {
    if (folder.empty())
        return true;
    try {
        // A missing folder is no failure: it is simply created below, so success leaves an
        // existing, empty folder. An error part way can leave it partly emptied.
        if (fs::exists(folder))
            DeleteDirectory(folder);
        fs::create_directories(folder);
        return true;
    } catch (...) {
        LogFailure("SafeClearDir failed! path = " + folder + " with err = " + ErrorMessage());
        return false;
    }
}

bool GameUtility::SafeDeleteDir(const std::string& folder) {
    // A missing path or one that is not a folder counts as done, with nothing touched.
    if (folder.empty() || !fs::is_directory(folder))
        return true;
    try {
        DeleteDirectory(folder);
        return true;
    } catch (...) {
        LogFailure("SafeDeleteDir failed! path = " + folder + " with err: " + ErrorMessage());
        return false;
    }
}

bool GameUtility::SafeDeleteFile(const std::string& file) {
    // A folder (or a link to one) is no file: there is nothing to delete.
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing and gets removed. status follows the link, which is how a link to a folder is
    // recognised.
    if (file.empty() || !fs::exists(fs::symlink_status(file)) || fs::is_directory(fs::status(file, ec)))
        return true;
    try {
        fs::remove(file);
        return true;
    } catch (...) {
        LogFailure("SafeDeleteFile failed! path = " + file + " with err: " + ErrorMessage());
        return false;
    }
}

bool GameUtility::SafeRenameFile(const std::string& source, const std::string& target) {
    if (source.empty())
        return false;
    // No regular file at the source means nothing to rename, which is answered as success; only an
    // empty path gives false.
    if (!fs::is_regular_file(source))
        return true;
    try {
        std::error_code ec;
        // The error code form lets a move between file systems be told apart from real failures
        // without an exception. Unlike the write and copy functions, this one does not create the
        // target's folder.
        fs::rename(source, target, ec);
        if (ec == std::errc::cross_device_link) {
            // Another file system: the copy replaces the target in one step, then the source goes.
            auto content = ReadWhole(source, "SafeRenameFile");
            // ReadWhole has already logged the cause if the read failed; this exception brings the
            // rename to its own log line and false.
            if (!content)
                throw Runtime::IOException("The source could not be read.");
            Runtime::WriteFileAtomically(target, *content);
            // Comes last, so a failed write to the target leaves the source in place.
            fs::remove(source);
        } else if (ec) {
            throw fs::filesystem_error("rename", source, target, ec);
        }
        return true;
    } catch (...) {
        LogFailure("SafeRenameFile failed! path = " + source + " with err: " + ErrorMessage());
        return false;
    }
}

bool GameUtility::SafeCopyFile(const std::string& from, const std::string& to) {
    // A missing source is a failure here, unlike in SafeRenameFile, but it is not logged.
    if (from.empty() || !fs::is_regular_file(from))
        return false;
    try {
        std::ifstream in(from, std::ios::binary);
        if (!in)
            throw Runtime::IOException("The source could not be opened.");
        std::ostringstream content;
        content << in.rdbuf();
        // Holds the whole file in memory, then writes it like the other guarded writes: the parent
        // folder is made if needed and the target is replaced atomically.
        WriteBytes(to, content.str());
        return true;
    } catch (...) {
        LogFailure("SafeCopyFile failed! formFile = " + from + ", toFile = " + to +
                   ", with err = " + ErrorMessage());
        return false;
    }
}

std::shared_ptr<Engine::Canvas> GameUtility::GetRootCanvas() {
    std::shared_ptr<Engine::Canvas> overlay;
    std::shared_ptr<Engine::Canvas> byCamera;
    float bestDepth = 0.0f;
    for (const auto& c : EnabledCanvases()) {
        if (!c->isRootCanvas())
            continue;
        if (c->renderMode == Engine::RenderMode::ScreenSpaceOverlay) {
            // The strict comparison keeps the earlier canvas on a tie.
            if (!overlay || c->sortingOrder > overlay->sortingOrder)
                overlay = c;
        } else if (auto camera = c->worldCamera.Lock()) {
            // The null test accepts the first camera canvas at any depth, even a negative one, so
            // the starting value of bestDepth never decides. A canvas that is not an overlay and
            // has no camera is never a candidate.
            if (!byCamera || camera->depth > bestDepth) {
                byCamera = c;
                bestDepth = camera->depth;
            }
        }
    }
    return overlay ? overlay : byCamera;
}

int GameUtility::GetMaxCanvasSortingOrder() {
    int best = INT_MIN;
    // Nested canvases count here too, while GetRootCanvas looks at root canvases only.
    for (const auto& c : EnabledCanvases())
        best = std::max(best, c->sortingOrder);
    return best;
}

std::shared_ptr<Engine::GraphicRaycaster>
GameUtility::AddMaxSortingOrderCanvas(const std::shared_ptr<Engine::GameObject>& go) {
    if (!go || go->IsDestroyed())
        throw Runtime::NullReferenceException("No object: the scene object is null.");
    auto canvas = go->AddComponent<Engine::Canvas>().Lock();
    // Lets the canvas sort by its own order even when it lies below another canvas.
    canvas->overrideSorting = true;
    // The order is worked out at the time of the call: if the greatest is 7, this canvas gets 8. A
    // canvas raised later can still go above it.
    canvas->sortingOrder = GetMaxCanvasSortingOrder() + 1;
    return go->AddComponent<Engine::GraphicRaycaster>().Lock();
}

} // namespace Orbina::Framework
