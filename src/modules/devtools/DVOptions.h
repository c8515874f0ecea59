#pragma once
// The developer options of the in-game debug console (it exists only when the host reports debug
// mode; the launcher's start-up creates it through OnStartup). It holds the sub-app system's MD5
// switch, which lasts for the run only: nothing of it is stored.

#include <memory>
#include <string>

class DVOptions {
public:
    // Category and labels in the console.
    static constexpr const char* kPackageConfigCategory = "子包配置";
    static constexpr const char* kIgnoreMD5CheckLabel = "忽略版本校验";

    // Creates the run's container (once) and registers its options with the console.
    static void OnStartup();
    // The run's container, or none before OnStartup.
    static const std::shared_ptr<DVOptions>& Current() { return current_; }

    bool IgnoreMD5Check() const { return _ignoreMD5Check; }
    // Stores the value, sets the sub-app system's MD5 switch to it and logs
    // "IgnoreMD5Check:    True" (or False) to the engine log.
    void SetIgnoreMD5Check(bool value);

private:
    void Register();

    static inline std::shared_ptr<DVOptions> current_;
    bool _ignoreMD5Check = false;
};
