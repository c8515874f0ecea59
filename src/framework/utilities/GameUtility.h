#pragma once
// General utilities that scripts and the system's tools call: paths, the platform, pointer-over-UI
// tests, file operations that log and report failure instead of raising it, and the root-canvas
// choice. The guarded ("Safe") file operations catch every file-system error, log it through the
// engine's error log with the path and the error's message, and answer failure. Every other
// operation raises its error. Main thread only.

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Raycasters.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework {

class GameUtility {
public:
    GameUtility() = delete;
    using Text = std::optional<std::string>;
    using Files = std::optional<std::vector<std::string>>;
    using Bytes = std::vector<std::uint8_t>;

    static std::string FormatToVireoPath(const std::string& path);   // backslashes become "/"
    static std::string FormatToSysFilePath(const std::string& path); // "/" becomes a backslash
    // Separators turned into the system's, then each pair of backslashes into one; an empty or
    // missing path comes back as it is.
    static Text Normalize(const Text& path);
    // "Android" and "IOS" for those players, "Windows" for every other platform (the engine has no
    // macOS player, which would answer "OSX").
    static std::string GetPlatform();
    static bool IsMobile();
    // Not reachable 0, by carrier data 1, by local area network 2.
    static int GetInternet();
    static void NeverSleep();
    // The current UTC time as whole Unix seconds, in decimal text.
    static std::string GetTimeStamp();
    // Whether the first current touch is over a UI element; the engine's touch query fails without
    // a touch.
    static bool IsPointerOverGameObject();
    // The UI object under the first touch through `hit`, with true; false and none otherwise.
    static bool GetPointerOverGameObject(std::shared_ptr<Engine::GameObject>& hit);
    // The same for scripts: the object, or none.
    static std::shared_ptr<Engine::GameObject> PointerOverGameObject();
    // Depth first over the children in order; a matching child comes before its own children.
    static std::shared_ptr<Engine::Transform>
    FindChildRecursion(const std::shared_ptr<Engine::Transform>& parent, const std::string& name);
    // "Assets" + the rest of a path inside the application's data folder; none otherwise.
    static Text FullPathToAssetPath(const std::string& fullPath);
    // The extension with its dot, in lower case: from the file name's last dot on ("" when there
    // is none or it ends the name; ".hidden" is all extension).
    static std::string GetFileExtension(const std::string& path);
    // Every file below the folder, kept when its lower-case extension is listed (dropped instead
    // with exclude); every file without a list. None for an empty path.
    static Files GetSpecifyFilesInFolder(const std::string& path, const Files& extensions,
                                         bool exclude = false);
    // Every file below the folder whose name matches the pattern ("*" and "?" wildcards).
    static Files GetSpecifyFilesInFolder(const std::string& path, const std::string& pattern);
    static Files GetAllFilesInFolder(const std::string& path);
    static Files GetAllDirsInFolder(const std::string& path);
    static void CheckFileAndCreateDirWhenNeeded(const std::string& filePath);
    static void CheckDirAndCreateWhenNeeded(const std::string& folderPath);

    // Whole-file writes go through the atomic file write (the old content or the new, never a
    // mix); a full disk is logged as a warning instead of an error.
    static bool SafeWriteAllBytes(const std::string& file, const Bytes& bytes);
    static bool SafeWriteAllLines(const std::string& file, const std::vector<std::string>& lines);
    static bool SafeWriteAllText(const std::string& file, const std::string& text);
    static std::optional<Bytes> SafeReadAllBytes(const std::string& file);
    static Files SafeReadAllLines(const std::string& file);
    static Text SafeReadAllText(const std::string& file);
    // Deletes the folder's files, then each subfolder the same way, then the folder.
    static void DeleteDirectory(const std::string& folder);
    static bool SafeClearDir(const std::string& folder);
    static bool SafeDeleteDir(const std::string& folder);
    // True with nothing done for an empty path, a missing file or a folder.
    static bool SafeDeleteFile(const std::string& file);
    // The target is replaced in one step once the source is in place; it is never deleted first.
    static bool SafeRenameFile(const std::string& source, const std::string& target);
    static bool SafeCopyFile(const std::string& from, const std::string& to);

    // The canvas that UI goes under: among the enabled root canvases of the loaded scenes, the
    // screen-space overlay one with the greatest sorting order when there is an overlay one, else
    // the one whose camera has the greatest depth; the first found wins a tie; none without one.
    static std::shared_ptr<Engine::Canvas> GetRootCanvas();
    // The greatest sorting order among the enabled canvases of the loaded scenes; INT_MIN without one.
    static int GetMaxCanvasSortingOrder();
    // Puts the object above every other canvas: a canvas of its own sorting above the greatest
    // order (counted with the new canvas, so at least 1), and a UI ray-caster so that it receives
    // UI input; answers the ray-caster.
    static std::shared_ptr<Engine::GraphicRaycaster>
    AddMaxSortingOrderCanvas(const std::shared_ptr<Engine::GameObject>& go);
};

ORBINA_TYPE(GameUtility, "Orbina.Framework.GameUtility", "orbina_framework_utilities") {
    using G = GameUtility;
    using S = Runtime::MemberFlags;
    t.Method<&G::FormatToVireoPath>("FormatToVireoPath", S::Static);
    t.Method<&G::FormatToSysFilePath>("FormatToSysFilePath", S::Static);
    t.Method<&G::Normalize>("Normalize", S::Static);
    t.Method<&G::GetPlatform>("GetPlatform", S::Static);
    t.Method<&G::IsMobile>("IsMobile", S::Static);
    t.Method<&G::GetInternet>("GetInternet", S::Static);
    t.Method<&G::NeverSleep>("NeverSleep", S::Static);
    t.Method<&G::GetTimeStamp>("GetTimeStamp", S::Static);
    t.Method<&G::IsPointerOverGameObject>("IsPointerOverGameObject", S::Static);
    t.Method<&G::PointerOverGameObject>("GetPointerOverGameObject", S::Static);
    t.Method<&G::FindChildRecursion>("FindChildRecursion", S::Static);
    t.Method<&G::FullPathToAssetPath>("FullPathToAssetPath", S::Static);
    t.Method<&G::GetFileExtension>("GetFileExtension", S::Static);
    t.Method<static_cast<G::Files (*)(const std::string&, const G::Files&, bool)>(
        &G::GetSpecifyFilesInFolder)>("GetSpecifyFilesInFolder", S::Static)
        .Defaults({Runtime::Boxed(false)});
    t.Method<static_cast<G::Files (*)(const std::string&, const std::string&)>(&G::GetSpecifyFilesInFolder)>(
        "GetSpecifyFilesInFolder", S::Static);
    t.Method<&G::GetAllFilesInFolder>("GetAllFilesInFolder", S::Static);
    t.Method<&G::GetAllDirsInFolder>("GetAllDirsInFolder", S::Static);
    t.Method<&G::CheckFileAndCreateDirWhenNeeded>("CheckFileAndCreateDirWhenNeeded", S::Static);
    t.Method<&G::CheckDirAndCreateWhenNeeded>("CheckDirAndCreateWhenNeeded", S::Static);
    t.Method<&G::SafeWriteAllBytes>("SafeWriteAllBytes", S::Static);
    t.Method<&G::SafeWriteAllLines>("SafeWriteAllLines", S::Static);
    t.Method<&G::SafeWriteAllText>("SafeWriteAllText", S::Static);
    t.Method<&G::SafeReadAllBytes>("SafeReadAllBytes", S::Static);
    t.Method<&G::SafeReadAllLines>("SafeReadAllLines", S::Static);
    t.Method<&G::SafeReadAllText>("SafeReadAllText", S::Static);
    t.Method<&G::DeleteDirectory>("DeleteDirectory", S::Static);
    t.Method<&G::SafeClearDir>("SafeClearDir", S::Static);
    t.Method<&G::SafeDeleteDir>("SafeDeleteDir", S::Static);
    t.Method<&G::SafeDeleteFile>("SafeDeleteFile", S::Static);
    t.Method<&G::SafeRenameFile>("SafeRenameFile", S::Static);
    t.Method<&G::SafeCopyFile>("SafeCopyFile", S::Static);
    t.Method<&G::GetRootCanvas>("GetRootCanvas", S::Static);
    t.Method<&G::GetMaxCanvasSortingOrder>("GetMaxCanvasSortingOrder", S::Static);
    t.Method<&G::AddMaxSortingOrderCanvas>("AddMaxSortingOrderCanvas", S::Static);
}

} // namespace Orbina::Framework
