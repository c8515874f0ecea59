#include "modules/devtools/DVOptions.h"

#include "platform/console/ConsoleOptions.h"
#include "platform/engine/Debug.h"
#include "subapps/core/SubAppSystem.h"

void DVOptions::OnStartup() {
    if (current_)
        return;
    current_ = std::make_shared<DVOptions>();
    current_->Register();
}

void DVOptions::SetIgnoreMD5Check(bool value) {
    _ignoreMD5Check = value;
    Orbina::SubAppSys::SubAppSystem::ignoreCheckMD5 = value;
    Engine::Debug::Log(std::string("IgnoreMD5Check:    ") + (value ? "True" : "False"));
}

void DVOptions::Register() {
    std::weak_ptr<DVOptions> self = current_;
    Console::ConsoleOptions::AddSwitch(Console::BoolOption{kIgnoreMD5CheckLabel, kPackageConfigCategory,
                                                           [self] {
                                                               const auto options = self.lock();
                                                               return options && options->IgnoreMD5Check();
                                                           },
                                                           [self](bool value) {
                                                               if (const auto options = self.lock())
                                                                   options->SetIgnoreMD5Check(value);
                                                           }});
}
