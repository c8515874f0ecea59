/*
 * Turns logical-order Arabic text into shaped text in display order. The Fix overloads lead to the
 * one that stores the switches and splits the text into lines; ShapeLine then filters marks and
 * converts digits, ShapeAndOrder runs fribidi, and CombineShadda merges marks last. The switches
 * are static and shared, so each shaping call overwrites showTashkeel and useHinduNumbers for
 * whoever reads them next. A null text comes back as null.
 */
#include "modules/localization/ArabicSupport.h"

#include <fribidi.h>

#include <algorithm>
#include <vector>

#include "platform/runtime/Text.h"

namespace Orbina::Modules::Localization {

namespace {

// The platform's line break.
constexpr std::string_view kNewLine = "\n";

constexpr char32_t kShadda = 0x0651;

// The range includes the shadda (0x0651), so hiding diacritics removes it too.
bool IsTashkeel(char32_t c) {
    return (c >= 0x064B && c <= 0x065F) || c == 0x0670;
}

// The combined mark of a shadda with the mark next to it, or 0 when the two do not combine.
char32_t ShaddaWith(char32_t mark) {
    // A fathatan (0x064B) falls to the default and stays beside the shadda as a mark of its own.
    switch (mark) {
    case 0x064C:
        return 0xFC5E; // dammatan
    case 0x064D:
        return 0xFC5F; // kasratan
    case 0x064E:
        return 0xFC60; // fatha
    case 0x064F:
        return 0xFC61; // damma
    case 0x0650:
        return 0xFC62; // kasra
    case 0x0670:
        return 0xFC63; // superscript alef
    default:
        return 0;
    }
}

// Joins each shadda with a combining mark right before or after it.
void CombineShadda(std::u32string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (i + 1 < text.size()) {
            const char32_t next = text[i + 1];
            // Either order is accepted: 0651 064E and 064E 0651 both become FC60. The partner is
            // then skipped, so in 064E 0651 064F the first two join and 064F stays.
            const char32_t combined = c == kShadda ? ShaddaWith(next) : next == kShadda ? ShaddaWith(c) : 0;
            if (combined != 0) {
                out.push_back(combined);
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    text.swap(out);
}

// One line, joined and in display order, right to left.
std::u32string ShapeAndOrder(const std::u32string& logical) {
    const auto len = static_cast<FriBidiStrIndex>(logical.size());
    if (len == 0) {
        return {};
    }
    std::vector<FriBidiChar> text(logical.begin(), logical.end());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    std::vector<FriBidiArabicProp> joining(text.size());
    fribidi_get_bidi_types(text.data(), len, types.data());
    fribidi_get_bracket_types(text.data(), len, types.data(), brackets.data());
    // The direction is fixed, not detected, so a line that begins with a Latin word is still laid
    // out from the right.
    FriBidiParType direction = FRIBIDI_PAR_RTL;
    // Zero means fribidi failed; the text then goes back unshaped, in its logical order.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &direction, levels.data()) ==
        0) {
        return logical;
    }
    fribidi_get_joining_types(text.data(), len, joining.data());
    // Joining depends on a letter's logical neighbours, so letters get their forms before the line
    // is reordered. Reordering first would join them to the wrong sides.
    fribidi_join_arabic(types.data(), len, levels.data(), joining.data());
    const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
    fribidi_shape(flags, levels.data(), len, joining.data(), text.data());
    if (fribidi_reorder_line(flags, types.data(), len, 0, direction, levels.data(), text.data(), nullptr) ==
        0) {
        return logical;
    }
    std::u32string visual;
    visual.reserve(text.size());
    for (FriBidiChar c : text) {
        // A letter merged into a ligature leaves a filler behind.
        if (c != FRIBIDI_CHAR_FILL) {
            visual.push_back(static_cast<char32_t>(c));
        }
    }
    return visual;
}

// A lower-case letter: one that has an upper-case form.
bool IsLowerLetter(char16_t c) {
    return !Runtime::Text::IsSurrogate(c) && Runtime::Text::ToUpperInvariant(static_cast<char32_t>(c)) != c;
}

bool IsLatinWord(const std::string& word) {
    // An empty word has no middle letter and counts as not Latin, so its blank stays in the run.
    if (word.empty()) {
        return false;
    }
    // Lower-casing first lets capitals count: "OK" becomes "ok", whose middle unit, index 1, is
    // "k". "2024" has "2" there, which has no upper case, so it counts as not Latin. Any script
    // with letter case passes, not just Latin.
    const std::string lower = Runtime::Text::ToLowerInvariant(word);
    return IsLowerLetter(Runtime::Text::CharAt(lower, Runtime::Text::Utf16Length(lower) / 2));
}

} // namespace

std::string ArabicSupport::ShapeLine(const std::string& line) {
    std::u32string text = Runtime::Text::ToUtf32(line);
    if (!showTashkeel) {
        std::erase_if(text, IsTashkeel);
    }
    // Digits change before the bidi step, so fribidi orders them as Arabic digits. "7" (0x37)
    // becomes 0x0667.
    if (useHinduNumbers) {
        for (char32_t& c : text) {
            if (c >= U'0' && c <= U'9') {
                c = 0x0660 + (c - U'0');
            }
        }
    }
    std::u32string visual = ShapeAndOrder(text);
    // Needed only when marks are shown; otherwise the shadda is already gone.
    if (showTashkeel && combineTashkeel) {
        CombineShadda(visual);
    }
    std::string out;
    for (char32_t c : visual) {
        Runtime::Text::AppendCodePoint(out, c);
    }
    return out;
}

std::optional<std::string> ArabicSupport::Fix(const std::optional<std::string>& str) {
    return Fix(str, false, true);
}

std::optional<std::string> ArabicSupport::Fix(const std::optional<std::string>& str, bool showTashkeel,
                                              bool useHinduNumbers) {
    if (!str) {
        return std::nullopt;
    }
    // The parameters hide the static members of the same name, hence the qualified names.
    ArabicSupport::showTashkeel = showTashkeel;
    ArabicSupport::useHinduNumbers = useHinduNumbers;
    const std::string text = Runtime::Text::Replace(*str, "\n", kNewLine);
    if (text.find(kNewLine) != std::string::npos) {
        const auto lines = Runtime::Text::Split(text, kNewLine);
        if (lines.size() > 1) {
            std::vector<std::string> shaped;
            shaped.reserve(lines.size());
            // Each line is reordered on its own, which keeps the lines in their top to bottom
            // order.
            for (const auto& line : lines) {
                shaped.push_back(ShapeLine(line));
            }
            return Runtime::Text::Join(kNewLine, shaped);
        }
    }
    return ShapeLine(text);
}

std::optional<std::string> ArabicSupport::Fix(const std::optional<std::string>& str, bool showTashkeel,
                                              bool combineTashkeel, bool useHinduNumbers) {
    ArabicSupport::combineTashkeel = combineTashkeel;
    return Fix(str, showTashkeel, useHinduNumbers);
}

std::optional<std::string> ArabicSupport::Fix(const std::optional<std::string>& str, bool rtl) {
    if (rtl || !str) {
        return Fix(str);
    }
    std::string result;
    std::string run;
    // Words that are not Latin gather in run until a Latin word or the end flushes them. With
    // Arabic words A1, A2 and A3, "A1 A2 abc A3" shapes "A1 A2 ", adds "abc " untouched, and
    // shapes "A3 " after the loop.
    for (const auto& word : Runtime::Text::Split(*str, U' ')) {
        if (IsLatinWord(word)) {
            // Fix returns null only for null input and run is a plain string, so the dereference
            // holds. An empty run adds nothing.
            result += *Fix(run);
            result += word;
            result += ' ';
            run.clear();
        } else {
            run += word;
            run += ' ';
        }
    }
    if (!run.empty()) {
        result += *Fix(run);
    }
    return result;
}

} // namespace Orbina::Modules::Localization
