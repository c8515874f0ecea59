// Arabic text against the presentation forms and joining rules of the Unicode data files (Debian's
// unicode-data), digits, diacritics, lines and the left-to-right mode.

#include "modules/localization/ArabicSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/Text.h"

namespace {

using Orbina::Modules::Localization::ArabicSupport;
using Runtime::Text;

// Compares ArabicSupport::Fix with results worked out separately from the Unicode data files.
// UnicodeData reads joining types and presentation forms into maps, and its Shaped method picks a
// form for each letter from its neighbours and reverses the word. The fixture loads those maps
// anew for each test and skips the test when the files are not installed. Digits, marks, ligatures
// and the left-to-right mode lie outside Shaped, so their expected strings are put together by
// hand around it.
const std::filesystem::path kUnicode = "/usr/share/unicode";

// Splits at semicolons and trims blanks: "0628; BEH; D; BEH" gives four fields, with the code
// first and the joining type third. An empty field after the last semicolon is not returned.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, ';'))
        out.push_back(Text::Trim(field));
    return out;
}

// Joining types, presentation forms and names from the Unicode data files.
class UnicodeData {
public:
    UnicodeData() {
        // A file that is missing leaves the stream failed and the maps empty, without an
        // exception. That matters because this runs before SetUp can skip the test.
        std::ifstream shaping(kUnicode / "ArabicShaping.txt");
        for (std::string line; std::getline(shaping, line);) {
            // Blank lines and comment lines have no fields, and reading a code from them would
            // throw.
            if (line.empty() || line[0] == '#')
                continue;
            auto f = Fields(line);
            // Codes are hexadecimal, and the joining type is a single letter such as D, R or U.
            joining_[std::stoul(f[0], nullptr, 16)] = f[2][0];
        }
        std::ifstream data(kUnicode / "UnicodeData.txt");
        for (std::string line; std::getline(data, line);) {
            auto f = Fields(line);
            if (f.size() < 6)
                continue;
            const char32_t cp = std::stoul(f[0], nullptr, 16);
            // Names that occur more than once, such as the one shared by the control characters,
            // keep their last code. Letter names are unique.
            byName_[f[1]] = cp;
            // The sixth field reads like "<final> 0628": this character is the final form of 0628.
            // The map turns that around, from letter and form to the character.
            for (const char* form : {"<isolated>", "<final>", "<initial>", "<medial>"}) {
                const std::string tag = std::string(form) + " ";
                // A second code after the tag means a ligature. Without this test "<final> 0644
                // 0627" would be read as the final form of 0644 alone and would replace the real
                // one.
                if (f[5].starts_with(tag) && f[5].find(' ', tag.size()) == std::string::npos)
                    forms_[{std::stoul(f[5].substr(tag.size()), nullptr, 16), form}] = cp;
            }
        }
    }
    // Both files must have given something. With empty maps Shaped would return letters unchanged
    // apart from their order.
    bool Loaded() const { return !joining_.empty() && !forms_.empty(); }
    // An unknown name throws, so a misspelt one fails the test instead of giving a wrong
    // character.
    char32_t Named(const std::string& name) const { return byName_.at(name); }

    // A word of letters shaped by the joining rules and put in display order (right to left).
    std::string Shaped(const std::string& word) const {
        const std::u32string letters = Text::ToUtf32(word);
        std::u32string shaped;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            // A join needs both sides: the earlier letter must connect onward and the later one
            // must accept it. In meem dal reh, dal joins meem but does not connect onward, so meem
            // is initial, dal final and reh starts afresh.
            const bool joinsBefore = i > 0 && CanJoinOn(letters[i - 1]) && Joins(letters[i]);
            const bool joinsAfter = i + 1 < letters.size() && CanJoinOn(letters[i]) && Joins(letters[i + 1]);
            const char* form = joinsBefore && joinsAfter ? "<medial>"
                               : joinsBefore             ? "<final>"
                               : joinsAfter              ? "<initial>"
                                                         : "<isolated>";
            auto it = forms_.find({letters[i], form});
            // Characters with no such form, a blank for instance, are kept as they are.
            shaped.push_back(it == forms_.end() ? letters[i] : it->second);
        }
        std::string out;
        // Letters are stored in reading order, while display order runs from the left, so the last
        // letter comes first.
        for (auto it = shaped.rbegin(); it != shaped.rend(); ++it)
            Text::AppendCodePoint(out, *it);
        return out;
    }

private:
    // A character not listed counts as non-joining, so it breaks the connection on both sides.
    char Type(char32_t c) const {
        auto it = joining_.find(c);
        return it == joining_.end() ? 'U' : it->second;
    }
    // D letters connect on both sides. R letters connect to the one before them but not onward, so
    // they pass Joins and fail here.
    bool CanJoinOn(char32_t c) const { return Type(c) == 'D'; }
    bool Joins(char32_t c) const { return Type(c) == 'D' || Type(c) == 'R'; }

    std::map<char32_t, char> joining_;
    // The form is held as a string so that lookups compare its text. A bare char pointer would be
    // compared by address.
    std::map<std::pair<char32_t, std::string>, char32_t> forms_;
    std::map<std::string, char32_t> byName_;
};

std::string Utf8(std::u32string s) {
    std::string out;
    for (char32_t c : s)
        Text::AppendCodePoint(out, c);
    return out;
}

class ArabicSupportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also skips the test body, so a machine without the data reports a skip
        // and not a failure.
        if (!std::filesystem::exists(kUnicode / "ArabicShaping.txt"))
            GTEST_SKIP() << "unicode-data is not installed";
        ASSERT_TRUE(unicode.Loaded());
    }
    UnicodeData unicode;
};

// These words are written in reading order, first letter first. Kataba and bayt join throughout,
// while madrasa has dal and reh, which break the word in the middle.
const std::string kKataba = "\u0643\u062A\u0628";              // kaf teh beh
const std::string kBayt = "\u0628\u064A\u062A";                // beh yeh teh
const std::string kMadrasa = "\u0645\u062F\u0631\u0633\u0629"; // meem dal reh seen teh marbuta
const std::string kSalam = "\u0633\u0644\u0627\u0645";         // seen lam alef meem

TEST_F(ArabicSupportTest, LettersTakeTheirJoinedFormsInDisplayOrder) {
    for (const auto& word : {kKataba, kBayt, kMadrasa}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(ArabicSupport::Fix(word), unicode.Shaped(word));
    }
    // Lam and alef become one ligature.
    const std::string salam = Utf8({unicode.Named("ARABIC LETTER MEEM ISOLATED FORM"),
                                    unicode.Named("ARABIC LIGATURE LAM WITH ALEF FINAL FORM"),
                                    unicode.Named("ARABIC LETTER SEEN INITIAL FORM")});
    // Shaped knows no ligatures, so this word is written out. The ligature joins the seen before
    // it but not onward, which leaves meem isolated, and meem comes first in display order.
    EXPECT_EQ(ArabicSupport::Fix(kSalam), salam);
    // Two words: right to left, each word's letters too.
    EXPECT_EQ(ArabicSupport::Fix(kKataba + " " + kBayt),
              unicode.Shaped(kBayt) + " " + unicode.Shaped(kKataba));
}

TEST_F(ArabicSupportTest, DigitsBecomeEasternArabicUnlessAskedNotTo) {
    const std::string number = "\u0631\u0642\u0645 102"; // "number 102"
    const std::string word = unicode.Shaped("\u0631\u0642\u0645");
    // The word is reversed and the number moves to its left, but 1, 0, 2 still read from left to
    // right.
    EXPECT_EQ(ArabicSupport::Fix(number), "\u0661\u0660\u0662 " + word) << "digits keep their order";
    // The last argument turns the digit conversion off, and the order of the parts is the same
    // either way.
    EXPECT_EQ(ArabicSupport::Fix(number, false, false), "102 " + word);
    EXPECT_EQ(ArabicSupport::Fix(std::string("2026")), "\u0662\u0660\u0662\u0666");
}

TEST_F(ArabicSupportTest, DiacriticsAreDroppedOrShownAndAShaddaCombinesWithItsVowel) {
    const std::string voweled = "\u0643\u064E\u062A\u064E\u0628\u064E"; // kataba with three fathas
    // Marks are dropped by default, and the letters must join as if the marks had never stood
    // between them.
    EXPECT_EQ(ArabicSupport::Fix(voweled), unicode.Shaped(kKataba));
    // With four arguments the second shows the marks, the third combines a shadda with its vowel
    // and the fourth converts digits.
    const std::string shown = *ArabicSupport::Fix(voweled, true, false, true);
    // Counting needs code points, because a mark takes two bytes in UTF-8.
    const std::u32string marks = Text::ToUtf32(shown);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), U'\u064E'), 3) << "the three fathas are kept";

    const std::string madda = "\u0645\u062F\u0651\u064E"; // meem dal shadda fatha
    // Combined, shadda and fatha become the single character U+FC60, so the separate shadda must
    // be gone.
    const std::string combined = *ArabicSupport::Fix(madda, true, true, true);
    EXPECT_NE(combined.find("\uFC60"), std::string::npos) << "shadda with fatha";
    EXPECT_EQ(combined.find("\u0651"), std::string::npos);
    EXPECT_TRUE(ArabicSupport::combineTashkeel);
    const std::string separate = *ArabicSupport::Fix(madda, true, false, true);
    EXPECT_NE(separate.find("\u0651"), std::string::npos);
    EXPECT_NE(separate.find("\u064E"), std::string::npos);
    EXPECT_FALSE(ArabicSupport::combineTashkeel) << "the switch stays for later calls";
    // The form with three arguments has no switch for combining and uses the static one. The call
    // before left it off, so the marks come out separate here.
    EXPECT_EQ(*ArabicSupport::Fix(madda, true, true), separate);
    EXPECT_EQ(*ArabicSupport::Fix(madda), unicode.Shaped("\u0645\u062F"));
}

TEST_F(ArabicSupportTest, EachLineIsShapedAloneAndNoTextStaysNoText) {
    // Words change places within a line, but the lines keep their order from top to bottom. If the
    // text were shaped as a whole, the second line would come first.
    EXPECT_EQ(ArabicSupport::Fix(kKataba + "\n" + kBayt),
              unicode.Shaped(kKataba) + "\n" + unicode.Shaped(kBayt));
    // An empty line between two others is kept.
    EXPECT_EQ(ArabicSupport::Fix(kKataba + "\n\n" + kBayt),
              unicode.Shaped(kKataba) + "\n\n" + unicode.Shaped(kBayt));
    EXPECT_EQ(ArabicSupport::Fix(std::string()), "");
    // No value is passed through as no value in each form of the call, distinct from the empty
    // string above.
    EXPECT_EQ(ArabicSupport::Fix(std::nullopt), std::nullopt);
    EXPECT_EQ(ArabicSupport::Fix(std::nullopt, false), std::nullopt);
    EXPECT_EQ(ArabicSupport::Fix(std::nullopt, true, true, true), std::nullopt);
}

TEST_F(ArabicSupportTest, TheLeftToRightModeShapesOnlyTheRunsBetweenLatinWords) {
    // Each word carries its following blank into the run. Reversing "kataba bayt " therefore puts
    // that blank in front, which is where the leading space comes from.
    const std::string unit = " " + unicode.Shaped(kBayt) + " " + unicode.Shaped(kKataba);
    // Latin words are copied with a blank after them, so the result has two blanks after "hello",
    // none before "World" and one at the end.
    EXPECT_EQ(ArabicSupport::Fix("hello " + kKataba + " " + kBayt + " World", false),
              "hello " + unit + "World ");
    EXPECT_EQ(ArabicSupport::Fix(kKataba + " " + kBayt, false), unit)
        << "a final run is shaped with its blank";
    // Passing true asks for the right-to-left mode, which is the default.
    EXPECT_EQ(ArabicSupport::Fix(kKataba + " " + kBayt, true), ArabicSupport::Fix(kKataba + " " + kBayt));
    // A word whose middle character is no lower-case letter is not Latin.
    EXPECT_EQ(ArabicSupport::Fix("a 102 b", false), "a  \u0661\u0660\u0662b ")
        << "the run's blank goes first";
    // Empty words count as not Latin: their blanks stay in the run.
    EXPECT_EQ(ArabicSupport::Fix("a  b", false), "a  b ");
    // The empty word before "a" leaves one blank as a run, and "a" then adds its own. In "a " the
    // empty word comes last, which makes two blanks at the end.
    EXPECT_EQ(ArabicSupport::Fix(" a", false), " a ");
    EXPECT_EQ(ArabicSupport::Fix("a ", false), "a  ");
}

} // namespace
