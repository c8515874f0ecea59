// The hub's console: off a terminal a task's progress is one line per further tenth reached; on a
// terminal it is a bar redrawn in place, with lines written meanwhile put above it.

#include "startup/HubConsole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Orbina::Startup::HubConsole;

// The console writing into memory for the length of a test.
class Captured {
public:
    explicit Captured(bool terminal) : file_(::open_memstream(&text_, &size_)) {
        HubConsole::SetOutput(file_, terminal);
    }
    ~Captured() {
        HubConsole::ResetOutput();
        std::fclose(file_);
        std::free(text_);
    }
    std::string Text() {
        std::fflush(file_);
        return std::string(text_, size_);
    }

private:
    char* text_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

TEST(HubConsoleTest, OffATerminalEachFurtherTenthReachedIsOneLine) {
    using Reports = std::vector<std::pair<std::string, float>>;
    const std::vector<std::pair<Reports, std::string>> cases{
        {{{"t", 0.0f}, {"t", 0.05f}, {"t", 0.1f}, {"t", 0.37f}, {"t", 0.3f}, {"t", 1.0f}},
         "t 0%\nt 10%\nt 30%\nt 100%\n"},
        {{{"t", std::nanf("")}, {"t", -1.0f}, {"t", 2.0f}}, "t 0%\nt 100%\n"},
        // A finished task, then the same again and another: each counts from its start.
        {{{"t", 1.0f}, {"t", 0.5f}, {"u", 0.2f}}, "t 100%\nt 50%\nu 20%\n"},
    };
    for (const auto& [reports, expected] : cases) {
        Captured out(false);
        for (const auto& [label, progress] : reports)
            HubConsole::ShowProgress(label, progress);
        EXPECT_EQ(out.Text(), expected) << expected;
    }
}

TEST(HubConsoleTest, OnATerminalTheBarIsRedrawnInPlaceAndLinesGoAboveIt) {
    Captured out(true);
    EXPECT_TRUE(HubConsole::IsTerminal());
    HubConsole::ShowProgress("t", 0.25f);
    HubConsole::ShowProgress("t", 0.25f); // unchanged: not drawn again
    HubConsole::WriteLine("[Log] meanwhile");
    HubConsole::ShowProgress("t", 1.0f);
    HubConsole::WriteLine("after");
    const std::string clear = "\r\x1b[K";
    const std::string quarter = "t [#####...............]  25%";
    EXPECT_EQ(out.Text(), clear + quarter + clear + "[Log] meanwhile\n" + quarter + clear +
                              "t [####################] 100%\n" + "after\n");
}

} // namespace
