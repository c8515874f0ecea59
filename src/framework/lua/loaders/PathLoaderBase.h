#pragma once
// A loader that turns a dotted module name into a path: prefix + the name with every "." made "/"
// + suffix ("Assets/" and ".lua.bytes" give Assets/GameEngine/Framework/LuaScripts/Init.lua.bytes
// for GameEngine.Framework.LuaScripts.Init).

#include <string>

#include "framework/lua/loaders/LoaderBase.h"

namespace Orbina::Framework::Lunexs::Loaders {

class PathLoaderBase : public LoaderBase {
public:
    // A prefix that is not empty gets "/" for every backslash and ends with "/".
    explicit PathLoaderBase(std::string prefix = std::string(), std::string suffix = ".lua.txt");

    // Nothing to release.
    virtual void Dispose();
    virtual std::string GetFullname(const std::string& name) const;

    const std::string& prefix() const { return prefix_; }
    const std::string& suffix() const { return suffix_; }

protected:
    virtual void Dispose(bool disposing);

    std::string prefix_;
    std::string suffix_;
};

} // namespace Orbina::Framework::Lunexs::Loaders
