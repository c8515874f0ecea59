/*
 * Loads resource catalogs per sub-app and turns bundle ids such as "#Main#/a.bundle" into real
 * paths. Loading checks the bundle ids, hands the locator to Addressables and records the
 * catalog's folder under the sub-app id. When Addressables later asks for a location's id, the
 * hook runs the transformer chain, in which CatalogKit swaps the "#key#" marker for the recorded
 * folder. Initialize has to put CatalogKit into the chain before keyed ids can resolve, and a
 * catalog has to be registered before its key is known.
 */
#include "framework/addressable/CatalogKit.h"

#include <algorithm>
#include <regex>

#include "foundation/logging/LogManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/addressables/Addressables.h"
#include "platform/engine/addressables/ContentCatalogData.h"
#include "platform/engine/addressables/ResourceManager.h"
#include "platform/runtime/Exceptions.h"
#include "subapps/core/SubAppManageUtil.h"

namespace Orbina::Modules::Addressable {

namespace AA = Engine::AddressableAssets;

namespace {

const std::shared_ptr<Log::ILog>& KitLog() {
    static const auto log = Log::LogManager::GetLogger("CatalogKit");
    return log;
}

const std::shared_ptr<Log::ILog>& TransformerLog() {
    static const auto log = Log::LogManager::GetLogger("AddressablesIdTransformer");
    return log;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, so the loop would never end.
    if (from.empty()) {
        return text;
    }
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Whether `rest` (what follows "#key#" in a bundle id) names a file inside the key's folder: a
// separator, then plain path components; no "..", no backslash, no NUL.
bool StaysInside(std::string_view rest) {
    if (rest.empty() || rest.front() != '/' || rest.find('\\') != std::string_view::npos ||
        rest.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string_view::npos) {
            end = rest.size();
        }
        // Whole components are compared: "/a/../b" is refused, while "/a..b" passes.
        if (rest.substr(start, end - start) == "..") {
            return false;
        }
        // When the last component ends at rest.size(), this moves start past the end and stops the
        // loop.
        start = end + 1;
    }
    return true;
}

// The key of a bundle id ("#Main#/a.bundle" gives "Main"), or nothing without two hash signs.
std::optional<std::string> KeyOf(const std::string& internalId) {
    // The lazy group stops at the second hash sign, so "#Main#/a#b.bundle" still gives "Main".
    static const std::regex pattern("^#(.*?)#");
    std::smatch match;
    if (!std::regex_search(internalId, match, pattern)) {
        return std::nullopt;
    }
    return match[1].str();
}

// Whether a catalog's bundle id is "#<key>#/" followed by a plain relative path.
bool IsKeyedInside(const std::string& internalId) {
    const auto key = KeyOf(internalId);
    // The 2 counts both hash signs: for "#Main#/a.bundle" it skips 4 + 2 characters and tests
    // "/a.bundle".
    return key && StaysInside(std::string_view(internalId).substr(key->size() + 2));
}

Runtime::UnauthorizedAccessException NotInsideError(const std::string& catalogPath,
                                                    const std::string& internalId) {
    return Runtime::UnauthorizedAccessException("The catalog \"" + catalogPath + "\" names the bundle \"" +
                                                internalId +
                                                "\", which is not a file inside a catalog's folder");
}

// The folder part of a catalog path, "file:/" turned into "file:///" unless already so.
std::string LoadDirectoryOf(const std::string& catalogPath) {
    auto slash = catalogPath.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? std::string() : catalogPath.substr(0, slash);
    if (dir.find("file:///") == std::string::npos) {
        dir = ReplaceAll(dir, "file:/", "file:///");
    }
    return dir;
}

// One shared hook with a fixed identity: the address of tag serves as its key, so AddTransformer
// can tell whether the installed function is still this one.
const AA::InternalIdTransform& Hook() {
    static const char tag = 0;
    static const AA::InternalIdTransform hook(
        [](const ResourceLocation& location) { return AddressablesIdTransformer::Transform(location); },
        Runtime::DelegateKey{&tag, {}});
    return hook;
}

} // namespace

// --- the transformer chain -------------------------------------------------------------------

void AddressablesIdTransformer::AddTransformer(std::shared_ptr<ICustomIdTransormer> transformer) {
    const auto current = AA::Addressables::InternalIdTransformFunc();
    // Before the first call a foreign function is expected and not reported. Later it means that
    // somebody replaced the hook; that is logged, and the hook is installed again over it.
    if (_inited && !(current == Hook())) {
        TransformerLog()->Error("");
        TransformerLog()->Error(std::string("Addressables.InternalIdTransformFunc ") +
                                (current ? "(another transform)" : "(none)") + " 被复写，请检查代码！");
    }
    _inited = true;
    AA::Addressables::SetInternalIdTransformFunc(Hook());
    // A null transformer still installs the hook but adds nothing to the chain. Duplicates are
    // kept, and RemoveTransformer erases all of them at once.
    if (transformer) {
        _transformers.push_back(std::move(transformer));
    }
}

void AddressablesIdTransformer::RemoveTransformer(const std::shared_ptr<ICustomIdTransormer>& transformer) {
    std::erase(_transformers, transformer);
}

std::string AddressablesIdTransformer::Transform(const ResourceLocation& location) {
    // A transformer may change the chain while it answers: a lone one is held for its answer, a
    // longer chain is walked over a copy (every asset load asks, so the lone case copies nothing).
    if (_transformers.size() == 1) {
        const auto only = _transformers.front();
        if (auto answer = only->Transform(location); answer && !answer->empty()) {
            return *answer;
        }
        return location.InternalId();
    }
    // The first non-empty answer in order of adding wins; an empty text counts as no answer. If
    // nobody answers, the id stays as it is.
    const auto chain = _transformers;
    for (const auto& t : chain) {
        if (auto answer = t->Transform(location); answer && !answer->empty()) {
            return *answer;
        }
    }
    return location.InternalId();
}

// The hook stays installed in Addressables, where an empty chain passes ids through unchanged.
// With _inited cleared, the next AddTransformer does not report a foreign function.
void AddressablesIdTransformer::Reset() {
    _transformers.clear();
    _inited = false;
}

// --- the registry ------------------------------------------------------------------------------

void CatalogKit::Initialize() {
    // Each call adds another instance to the chain, so call it once per Reset of the chain.
    AddressablesIdTransformer::AddTransformer(std::make_shared<CatalogKit>());
}

// Returning nothing passes the question on to the next transformer; that happens for locations
// without data, ids without a key and unknown keys.
std::optional<std::string> CatalogKit::Transform(const ResourceLocation& location) {
    if (!location.Data()) {
        return std::nullopt;
    }
    const std::string& id = location.InternalId();
    const auto key = KeyOf(id);
    if (!key) {
        return std::nullopt;
    }
    const std::string marker = "#" + *key + "#";
    // Checks the path again at the time of use, since a location may come from a locator that was
    // not loaded through this class. With the folder "/data/main", "#Main#/a.bundle" becomes
    // "/data/main/a.bundle".
    auto resolve = [&](const std::string& folder) {
        if (!StaysInside(std::string_view(id).substr(marker.size()))) {
            throw Runtime::UnauthorizedAccessException("The bundle \"" + id +
                                                       "\" leads out of the folder of its catalog");
        }
        return ReplaceAll(id, marker, folder);
    };
    if (auto it = _loadPathDic.find(*key); it != _loadPathDic.end()) {
        std::string path = resolve(it->second);
        // A bundle absent from the Common folder is taken from the Framework folder if it exists
        // there. If neither has it, the Common path is returned. The fallback needs no check of
        // its own, because resolve has already tested the same remainder.
        if (*key == "Common") {
            auto framework = _loadPathDic.find("Framework");
            if (framework != _loadPathDic.end() && !App::SubAppManageUtil::FileExists(path, true)) {
                std::string fallback = ReplaceAll(id, marker, framework->second);
                if (App::SubAppManageUtil::FileExists(fallback, true)) {
                    return fallback;
                }
            }
        }
        return path;
    }
    // Reached only when no loaded catalog has this key, so a catalog's folder takes precedence
    // over a custom one.
    if (auto it = _custormPathDic.find(*key); it != _custormPathDic.end()) {
        return resolve(it->second);
    }
    return std::nullopt;
}

// The texts are taken by value so that the coroutine owns them. An empty path, a sub-app id
// already in use or an unparsable catalog gives null; a refused bundle id throws instead.
Runtime::Task<std::shared_ptr<ResourceLocationMap>>
CatalogKit::LoadCatalog(std::string catalogPath, std::string subAppId, bool isStreamingAssets) {
    if (catalogPath.empty()) {
        co_return nullptr;
    }
    // The catalog already registered is kept and not returned; RemoveCatalog must come first to
    // replace it.
    if (_catalogDic.count(subAppId)) {
        KitLog()->Warn("添加重复的SubAppId: " + subAppId);
        co_return nullptr;
    }
    const std::string text = App::SubAppManageUtil::ReadAllText(catalogPath, isStreamingAssets);
    auto catalog = AA::ContentCatalogData::FromJson(text);
    if (!catalog) {
        co_return nullptr;
    }
    // Moves some bundles from Common to Framework: "#Common#/framework_ui.bundle" becomes
    // "#Framework#/framework_ui.bundle", with $1 putting the matched prefix back. This has to
    // precede the check and CreateLocator, so that both see the final ids.
    static const std::regex commonToFramework("#Common#/(framework|module|v2d_)");
    for (auto& internalId : catalog->InternalIds) {
        if (internalId.ends_with(".bundle")) {
            internalId = std::regex_replace(internalId, commonToFramework, "#Framework#/$1");
        }
    }
    // Every bundle must be keyed and stay inside its key's folder; checked before anything is
    // added to the store, so a refused catalog leaves nothing behind.
    for (const auto& entry : catalog->Entries) {
        if (!entry.Data) {
            continue;
        }
        // An index outside the table, a negative one included after the cast, makes at() throw.
        const auto& internalId = catalog->InternalIds.at(static_cast<std::size_t>(entry.InternalId));
        if (!IsKeyedInside(internalId)) {
            throw NotInsideError(catalogPath, internalId);
        }
    }
    // The locator is added only after the providers have been created, so a provider that fails to
    // build leaves no locator behind.
    auto locator = catalog->CreateLocator(subAppId);
    for (const auto& data : catalog->ResourceProviderData) {
        AA::ResourceManager::AddResourceProvider(data.CreateInstance());
    }
    AA::Addressables::AddResourceLocator(locator);
    Register(subAppId, locator, catalogPath);
    co_return locator;
}

// Lets Addressables read the catalog, so ids keep their Common key here and rely on the fallback
// in Transform. Unlike in LoadCatalog, a failure is logged and gives null.
Runtime::Task<std::shared_ptr<ResourceLocationMap>> CatalogKit::LoadCatalogAsync(std::string catalogPath,
                                                                                 std::string subAppId) {
    if (catalogPath.empty()) {
        co_return nullptr;
    }
    if (_catalogDic.count(subAppId)) {
        KitLog()->Warn("添加重复的SubAppId: " + subAppId);
        co_return nullptr;
    }
    auto handle = AA::Addressables::LoadContentCatalogAsync(catalogPath);
    std::shared_ptr<ResourceLocationMap> result;
    std::exception_ptr failure;
    try {
        auto locator = co_await handle.Task();
        result = std::dynamic_pointer_cast<ResourceLocationMap>(locator);
        if (!result) {
            result = std::make_shared<ResourceLocationMap>(subAppId);
        }
        // The same bundle rule as a catalog read here; the store has added the locator already.
        auto check = [&](const std::shared_ptr<const ResourceLocation>& location) {
            if (location && location->Data() && !IsKeyedInside(location->InternalId())) {
                // Taken out before throwing, or the refused catalog would go on answering lookups.
                AA::Addressables::RemoveResourceLocator(locator);
                throw NotInsideError(catalogPath, location->InternalId());
            }
        };
        for (const auto& [_, locations] : result->Locations()) {
            for (const auto& location : locations) {
                if (!location) {
                    continue;
                }
                check(location);
                // Bundles are often reached only as dependencies of an asset, so these are checked
                // along with the location itself.
                for (const auto& dependency : location->Dependencies()) {
                    check(dependency);
                }
            }
        }
        Register(subAppId, result, catalogPath);
    } catch (...) {
        // Held rather than handled here, so that the single Release below runs after success and
        // failure alike.
        failure = std::current_exception();
    }
    AA::Addressables::Release(handle);
    if (failure) {
        KitLog()->Warn(Runtime::ExceptionText(failure));
        co_return nullptr;
    }
    co_return result;
}

// Writes both maps together, as RemoveCatalog erases them together. The id doubles as the key in
// bundle ids: a catalog registered as "Main" serves "#Main#/".
void CatalogKit::Register(const std::string& subAppId, const std::shared_ptr<ResourceLocationMap>& locator,
                          const std::string& catalogPath) {
    _catalogDic[subAppId] = locator;
    _loadPathDic[subAppId] = LoadDirectoryOf(catalogPath);
}

bool CatalogKit::RemoveCatalog(const std::string& subAppId) {
    auto it = _catalogDic.find(subAppId);
    if (it == _catalogDic.end()) {
        return false;
    }
    // Addressables must drop the locator while the iterator is still valid. Resource providers
    // added by LoadCatalog stay.
    AA::Addressables::RemoveResourceLocator(it->second);
    _catalogDic.erase(it);
    _loadPathDic.erase(subAppId);
    return true;
}

bool CatalogKit::HasCatelog(const std::string& subAppId) {
    return _catalogDic.count(subAppId) != 0;
}

std::optional<std::string> CatalogKit::LoadPath(const std::string& subAppId) {
    auto it = _loadPathDic.find(subAppId);
    return it == _loadPathDic.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// Locators are withdrawn from Addressables before the map that names them is cleared. The
// transformer chain is untouched and has its own Reset.
void CatalogKit::Reset() {
    for (const auto& [_, locator] : _catalogDic) {
        AA::Addressables::RemoveResourceLocator(locator);
    }
    _catalogDic.clear();
    _loadPathDic.clear();
    _custormPathDic.clear();
    RetainCatalogs.clear();
}

} // namespace Orbina::Modules::Addressable
