#pragma once
// Launch procedures: each installs its loader, resource preloader and a new bundle sub-app manager
// into the sub-app registry's shell, then the built-in module table is built and staged module
// updates merged. The launcher keeps the one it built in Global::LaunchProcedure.

#include <memory>
#include <optional>
#include <string>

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
    std::optional<std::string> ProjectCode() const override { return std::nullopt; }
    void BuildStartup() override;
    void Launch() override {}

protected:
    virtual void Build() = 0;

private:
    void AfterBuild();
};

class BundleLaunchProcedure : public BasicLaunchProcedure {
protected:
    void Build() override;
};

class DevModeLaunchProcedure : public BasicLaunchProcedure {
public:
    static constexpr const char* NAME = "__dev__";
    std::optional<std::string> ProjectCode() const override { return NAME; }

protected:
    void Build() override;
};

} // namespace Orbina::Framework::Launcher
