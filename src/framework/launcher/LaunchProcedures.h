#pragma once
// Launch procedures: each installs its loader, resource preloader and manager into the sub-app
// registry's shell, then the built-in module table is built and staged module updates merged.
// The launcher keeps the one it built in Global::LaunchProcedure.

#include <memory>
#include <optional>
#include <string>

#include "subapps/core/ISubAppManager.h"

namespace Orbina::Framework::Launcher {

class ILaunchProcedure {
public:
    virtual ~ILaunchProcedure() = default;
    virtual std::optional<std::string> ProjectCode() const = 0;
    virtual void BuildStartup() = 0;
    virtual void Launch() = 0;
};

class BasicLaunchProcedure : public ILaunchProcedure {
public:
    // `manager` is the sub-app manager the procedure installs.
    explicit BasicLaunchProcedure(std::shared_ptr<SubAppSys::ISubAppManager> manager)
        : manager_(std::move(manager)) {}
    std::optional<std::string> ProjectCode() const override { return std::nullopt; }
    void BuildStartup() override;
    void Launch() override {}

protected:
    virtual void Build() = 0;
    std::shared_ptr<SubAppSys::ISubAppManager> manager_;

private:
    void AfterBuild();
};

class BundleLaunchProcedure : public BasicLaunchProcedure {
public:
    using BasicLaunchProcedure::BasicLaunchProcedure;

protected:
    void Build() override;
};

class DevModeLaunchProcedure : public BasicLaunchProcedure {
public:
    static constexpr const char* NAME = "__dev__";
    using BasicLaunchProcedure::BasicLaunchProcedure;
    std::optional<std::string> ProjectCode() const override { return NAME; }

protected:
    void Build() override;
};

} // namespace Orbina::Framework::Launcher
