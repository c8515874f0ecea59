/*
 * Writes log lines and a progress bar to one shared output, which each public method locks for its
 * whole run so that text from different threads does not mix. ShowProgress stores the label and
 * percent, and WriteLine uses them to redraw the bar below a new line. An empty label means that
 * no bar is showing.
 */
#include "startup/HubConsole.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace Orbina::Startup {

namespace {

constexpr int kCells = 20;
// Back to the start of the line, and the line cleared.
constexpr std::string_view kClearLine = "\r\x1b[K";

// The methods here take no lock: callers hold the mutex already, and locking it twice in one
// thread would hang.
struct Output {
    std::mutex mutex;
    std::FILE* file = stdout;
    // Unset: asked of the system at the first use.
    std::optional<bool> terminal;
    // The bar showing (on a terminal) or being reported (elsewhere); empty when none.
    std::string label;
    int percent = 0;
    // Last tenth reported off a terminal; -1 lets 0% count as progress and be printed.
    int tenths = -1;

    bool Terminal() {
        if (!terminal)
            terminal = ::isatty(::fileno(file)) == 1;
        return *terminal;
    }
    void Put(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fflush(file);
    }
    // Needs percent within 0 to 100, or the padding and dot counts would wrap. At 45, 45 * 20 /
    // 100 gives 9 marks, 11 dots and " 45%".
    std::string Bar() const {
        const int filled = percent * kCells / 100;
        std::string count = std::to_string(percent);
        count.insert(0, 3 - count.size(), ' ');
        return label + " [" + std::string(filled, '#') + std::string(kCells - filled, '.') + "] " + count +
               "%";
    }
};

Output& State() {
    static Output output;
    return output;
}

} // namespace

bool HubConsole::IsTerminal() {
    auto& out = State();
    std::lock_guard lock(out.mutex);
    return out.Terminal();
}

void HubConsole::ShowProgress(const std::string& label, float progress) {
    auto& out = State();
    std::lock_guard lock(out.mutex);
    const bool terminal = out.Terminal();
    const float clamped = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    // Rounded down, so 0.999 shows 99% and the bar ends only at a full 1.
    const int percent = static_cast<int>(std::floor(clamped * 100.0f));
    const bool fresh = out.label != label;
    if (fresh) {
        // An unfinished bar has left the cursor on its line; a finished one already wrote its
        // newline and cleared the label.
        if (terminal && !out.label.empty())
            out.Put("\n");
        out.label = label;
        out.tenths = -1;
    }
    if (terminal) {
        if (fresh || percent != out.percent) {
            out.percent = percent;
            out.Put(std::string(kClearLine) + out.Bar() + (percent == 100 ? "\n" : ""));
        }
    } else if (percent / 10 > out.tenths) {
        out.percent = percent;
        out.tenths = percent / 10;
        out.Put(label + " " + std::to_string(out.tenths * 10) + "%\n");
    }
    // Clearing the label makes a later report start afresh, even under the same name.
    if (percent == 100)
        out.label.clear();
}

void HubConsole::WriteLine(std::string_view line) {
    auto& out = State();
    std::lock_guard lock(out.mutex);
    if (out.Terminal() && !out.label.empty()) {
        out.Put(std::string(kClearLine) + std::string(line) + "\n" + out.Bar());
    } else {
        out.Put(std::string(line) + "\n");
    }
}

void HubConsole::SetOutput(std::FILE* file, bool terminal) {
    auto& out = State();
    std::lock_guard lock(out.mutex);
    out.file = file;
    out.terminal = terminal;
    out.label.clear();
}

void HubConsole::ResetOutput() {
    auto& out = State();
    std::lock_guard lock(out.mutex);
    out.file = stdout;
    // Unset rather than false, so the next use asks the system about stdout again.
    out.terminal.reset();
    out.label.clear();
}

} // namespace Orbina::Startup
