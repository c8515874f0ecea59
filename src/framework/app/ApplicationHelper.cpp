/*
 * Writes engine log messages to a file and runs external programs with posix_spawn. OnEnable
 * subscribes a handler that hands each message to Append, which formats it, copies the path under
 * one mutex and then writes under another, so the two locks are never held together.
 * ExecuteCommand stands apart and shares no state with the log.
 */
#include "framework/app/ApplicationHelper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

extern char** environ;

namespace Orbina::Framework::App {

namespace {

// A function-local static is built on first use, so logging from another file's static initialiser
// still finds a ready mutex.
std::mutex& PathMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::string>& StoredPath() {
    static std::optional<std::string> p;
    return p;
}

// The one writer of the log file: one append of a whole message at a time.
std::mutex& WriterMutex() {
    static std::mutex m;
    return m;
}

// The file is opened and closed for each message, so a log file deleted meanwhile is created anew
// by the next one. O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
bool AppendAll(const std::string& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked: if 60 of 100 go out, the next round sends the
        // remaining 40.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a delayed write error only at close, so a failing close also counts
    // as a failed append.
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

std::string ApplicationHelper::path() {
    std::lock_guard<std::mutex> lock(PathMutex());
    auto& p = StoredPath();
    if (!p)
        p = Engine::Application::IsMobilePlatform() ? Engine::Application::PersistentDataPath() + "/app.log"
                                                    : std::string("app.log");
    return *p;
}

// Takes effect from the next path() call; a message whose path was already copied still goes to
// the former file.
void ApplicationHelper::SetPath(std::string value) {
    std::lock_guard<std::mutex> lock(PathMutex());
    StoredPath() = std::move(value);
}

bool ApplicationHelper::Append(const std::string& message, const std::string& stackTrace,
                               Engine::LogType type) {
    // A skipped warning reports success, so it does not raise the failure count.
    if (type == Engine::LogType::Warning)
        return true;
    std::string text = "[" + Runtime::DateTime::Now().ToString("MM/dd/yyyy HH:mm:ss") + " " +
                       Engine::LogTypeName(type) + "] " + message + "\n" +
                       (type == Engine::LogType::Log ? std::string() : stackTrace) + "\n";
    const std::string file = path();
    bool ok = false;
    try {
        std::lock_guard<std::mutex> lock(WriterMutex());
        ok = AppendAll(file, text);
    } catch (...) {
        ok = false;
    }
    if (!ok)
        failedAppends_.fetch_add(1);
    return ok;
}

void ApplicationHelper::OnEnable() {
    // The delegate is made once and kept, so OnDisable hands Remove the same one that Add
    // received.
    if (!handler_)
        handler_ = [](const std::string& message, const std::string& stackTrace, Engine::LogType type) {
            Append(message, stackTrace, type);
        };
    Engine::Application::LogMessageReceived().Add(handler_);
}

void ApplicationHelper::OnDisable() {
    Engine::Application::LogMessageReceived().Remove(handler_);
}

std::string ApplicationHelper::ExecuteCommand(const std::string& input,
                                              const std::optional<std::string>& workspace) {
    // Quotes have no meaning here: tool "a b" becomes the three pieces tool, "a and b".
    std::vector<std::string> pieces;
    std::istringstream words(input);
    for (std::string w; words >> w;)
        pieces.push_back(w);
    if (pieces.empty())
        throw Runtime::InvalidOperationException("No program to run.");
    // argv points into the strings of pieces, so pieces must stay unchanged until the spawn is
    // done.
    std::vector<char*> argv;
    for (auto& p : pieces)
        argv.push_back(p.data());
    argv.push_back(nullptr);

    int out[2];
    // With O_CLOEXEC both pipe ends close in the child at exec, while the copy that dup2 puts on
    // its standard output stays open.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw Runtime::InvalidOperationException("The program's output could not be redirected.");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (workspace && !workspace->empty())
        posix_spawn_file_actions_addchdir_np(&actions, workspace->c_str());
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end has to be closed before reading, or read would never see the end of
    // the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw Runtime::InvalidOperationException("The program \"" + pieces[0] + "\" could not be started.");
    }
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    // The wait comes after the reading: a child with more output than the pipe holds would block,
    // and waiting for it first would hang both. The status is collected but does not affect the
    // result.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return output;
}

bool ApplicationHelper::AddSceneToBuildSettings(const std::string& scenePath) {
    (void)scenePath;
    return Engine::Application::IsEditor();
}

} // namespace Orbina::Framework::App
