#pragma once
// Arabic text prepared for text renderers that draw code points left to right as they come: the
// letters take their joined presentation forms and each line is put in display order (right to
// left), through fribidi. Diacritics are dropped unless shown, a shadda and the vowel mark next to
// it can be drawn as one combined mark, and Western digits can become Eastern Arabic ones.

#include <optional>
#include <string>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Localization {

class ArabicSupport {
public:
    ArabicSupport() = delete;

    // The shaper's switches, read by every line it shapes.
    static inline bool showTashkeel = false;
    static inline bool combineTashkeel = true;
    static inline bool useHinduNumbers = true;

    // Diacritics off, Eastern Arabic digits on.
    static std::optional<std::string> Fix(const std::optional<std::string>& str);
    // Shapes each line alone (lines split at "\n", empty lines kept).
    static std::optional<std::string> Fix(const std::optional<std::string>& str, bool showTashkeel,
                                          bool useHinduNumbers);
    // Sets the combine-diacritics switch first; it stays for later calls.
    static std::optional<std::string> Fix(const std::optional<std::string>& str, bool showTashkeel,
                                          bool combineTashkeel, bool useHinduNumbers);
    // With rtl false, words whose middle letter is a lower-case letter stay where they are and
    // only the runs of other words between them are shaped, each as one text; with rtl true, as
    // Fix(str).
    static std::optional<std::string> Fix(const std::optional<std::string>& str, bool rtl);

private:
    static std::string ShapeLine(const std::string& line);
};

ORBINA_TYPE(ArabicSupport, "Orbina.Modules.Localization.ArabicSupport", "orbina_modules_localization") {
    t.Method<static_cast<std::optional<std::string> (*)(const std::optional<std::string>&)>(
        &ArabicSupport::Fix)>("Fix");
    t.Method<static_cast<std::optional<std::string> (*)(const std::optional<std::string>&, bool, bool)>(
        &ArabicSupport::Fix)>("Fix");
    t.Method<static_cast<std::optional<std::string> (*)(const std::optional<std::string>&, bool, bool, bool)>(
        &ArabicSupport::Fix)>("Fix");
    t.Method<static_cast<std::optional<std::string> (*)(const std::optional<std::string>&, bool)>(
        &ArabicSupport::Fix)>("Fix");
}

} // namespace Orbina::Modules::Localization
