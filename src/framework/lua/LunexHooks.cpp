#include "framework/lua/LunexHooks.h"

namespace Orbina::Framework::Lunexs {

namespace {

LunexHooks& Table() {
    static LunexHooks hooks;
    return hooks;
}

// Every member is a std::function of the same size: a member added without a line in Missing()
// fails here instead of going unnoticed by the start-up check.
static_assert(sizeof(LunexHooks) == 6 * sizeof(std::function<void()>));

} // namespace

void LunexHooks::Install(LunexHooks hooks) {
    Table() = std::move(hooks);
}

void LunexHooks::Reset() {
    Table() = LunexHooks();
}

const LunexHooks& LunexHooks::Installed() {
    return Table();
}

std::vector<std::string> LunexHooks::Missing() const {
    std::vector<std::string> missing;
    const auto check = [&](bool set, const char* name) {
        if (!set)
            missing.emplace_back(name);
    };
    check(static_cast<bool>(IsBundle), "IsBundle");
    check(static_cast<bool>(CurrentModuleKey), "CurrentModuleKey");
    check(static_cast<bool>(MakeHotFixFileLoader), "MakeHotFixFileLoader");
    check(static_cast<bool>(MakeSubAppFileLoader), "MakeSubAppFileLoader");
    check(static_cast<bool>(DeleteAllLuaData), "DeleteAllLuaData");
    check(static_cast<bool>(GetKeyDown), "GetKeyDown");
    return missing;
}

bool LunexHooks::IsBundleRun() {
    const auto& hook = Table().IsBundle;
    return hook && hook();
}

std::string LunexHooks::ModuleKey() {
    const auto& hook = Table().CurrentModuleKey;
    return hook ? hook() : std::string();
}

bool LunexHooks::KeyDown(int keyCode) {
    const auto& hook = Table().GetKeyDown;
    return hook && hook(keyCode);
}

} // namespace Orbina::Framework::Lunexs
