/*
 * Keeps the process-wide application settings and starts the browser for web addresses. The
 * strings and the launcher share one mutex in AppState, while the flags and the priority are
 * separate atomics. OpenURL validates the address, stops there in headless runs, and otherwise
 * hands an argument vector to the custom launcher or to Spawn. userDataFolder is worked out anew
 * on each call, so a changed name or environment shows in the next result.
 */
#include "engine/platform/application.hpp"

#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/log.hpp"

extern char** environ;

namespace engine {
namespace {

// `mutex` guards the other members. It is not recursive: code holding it must not call name(),
// identifier() or the setters.
struct AppState {
    std::mutex mutex;
    std::string name = "game";
    std::string identifier = "local.game";
    Application::Launcher launcher;
};

AppState& State() {
    static AppState state;
    return state;
}

std::atomic<bool> g_headless{false};
std::atomic<bool> g_quit{false};
std::atomic<ThreadPriority> g_priority{ThreadPriority::Normal};

bool HasControlCharacter(std::string_view text) noexcept {
    for (char c : text) {
        // Plain char may be signed: the UTF-8 byte 0xC3 would be -61 and pass for a control
        // character without the cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

bool HasSchemeNoCase(std::string_view url, std::string_view scheme) noexcept {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = url[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        if (lower != scheme[i]) return false;
    }
    return true;
}

// Starts argv[0] from PATH, without a shell; a small thread reaps the child so none is left a
// zombie (xdg-open hands the address to the browser and exits).
bool Spawn(const std::vector<std::string>& argv) {
    // The pointers borrow the strings of `argv`, which must hold at least the program and stay
    // unchanged until the spawn returns.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end with a null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        Log::Warning("could not start {0}: {1}", argv[0], std::strerror(rc));
        return false;
    }
    // The pid is captured by value because the thread outlives this call. The wait is repeated
    // when a signal interrupts it.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

}  // namespace

bool Application::IsOpenableURL(std::string_view url) noexcept {
    if (url.empty() || HasControlCharacter(url)) return false;
    std::size_t rest = 0;
    if (HasSchemeNoCase(url, "https://")) {
        rest = 8;
    } else if (HasSchemeNoCase(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    // A host must follow the scheme: "https://" alone or "http:///path" open nothing.
    return rest < url.size() && url[rest] != '/' && url[rest] != '?' && url[rest] != '#';
}

bool Application::OpenURL(std::string_view url) {
    if (!IsOpenableURL(url)) {
        Log::Warning("OpenURL refused \"{0}\": only http and https addresses are opened",
                     Printable(url));
        return false;
    }
    if (isHeadless()) {
        Log::Info("OpenURL (headless, not opened): {0}", url);
        return true;
    }
    Launcher launcher;
    {
        // The launcher is copied under the lock and called outside it, so it may use the locking
        // functions here without a deadlock, and a slow start blocks nobody.
        std::lock_guard lock(State().mutex);
        launcher = State().launcher;
    }
    const std::vector<std::string> argv{"xdg-open", std::string(url)};
    const bool started = launcher ? launcher(argv) : Spawn(argv);
    if (started) Log::Info("OpenURL: {0}", url);
    return started;
}

void Application::SetLauncher(Launcher launcher) {
    std::lock_guard lock(State().mutex);
    State().launcher = std::move(launcher);
}

void Application::SetHeadless(bool headless) { g_headless = headless; }
bool Application::isHeadless() noexcept { return g_headless; }

void Application::Quit() {
    // exchange returns the previous value, so repeated requests log once until ClearQuitRequest.
    if (!g_quit.exchange(true)) Log::Info("quit requested");
}
bool Application::quitRequested() noexcept { return g_quit; }
void Application::ClearQuitRequest() noexcept { g_quit = false; }

std::string Application::name() {
    std::lock_guard lock(State().mutex);
    return State().name;
}

void Application::SetName(std::string_view name) {
    // The name becomes one folder of a path: nothing that could climb out of it or split it.
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       name.find('/') == std::string_view::npos && !HasControlCharacter(name);
    if (!plain) {
        // Application::name() takes the mutex itself, so this branch must run before the lock
        // below is taken.
        Log::Warning("the application name \"{0}\" is refused; it stays \"{1}\"", Printable(name),
                     Application::name());
        return;
    }
    std::lock_guard lock(State().mutex);
    State().name = name;
}

std::string Application::identifier() {
    std::lock_guard lock(State().mutex);
    return State().identifier;
}

void Application::SetIdentifier(std::string_view identifier) {
    // Slashes are accepted here, unlike in SetName, because the identifier does not become part of
    // a path in this code.
    if (identifier.empty() || HasControlCharacter(identifier)) {
        Log::Warning("the application identifier \"{0}\" is refused; it stays \"{1}\"",
                     Printable(identifier), Application::identifier());
        return;
    }
    std::lock_guard lock(State().mutex);
    State().identifier = identifier;
}

ThreadPriority Application::backgroundLoadingPriority() noexcept { return g_priority; }
void Application::SetBackgroundLoadingPriority(ThreadPriority priority) noexcept {
    g_priority = priority;
}

std::string_view Application::platformName() noexcept { return "Linux"; }

std::string Application::userDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules ignore a relative path here.
    if (xdg != nullptr && xdg[0] == '/') return fmt::format("{0}/{1}", xdg, name());
    // Only a view: it points into the environment or into `buffer`, which is therefore declared
    // outside the branch that fills it.
    std::string_view home;
    passwd pw{};
    std::vector<char> buffer;  // holds the passwd entry's strings
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0') {
        home = h;
    } else {
        buffer.resize(16384);
        passwd* found = nullptr;
        // A return of 0 alone is not enough: a user without an entry also gives 0, with `found`
        // left null.
        if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr) {
            home = found->pw_dir;
        }
    }
    // Without any home folder the data goes below the current directory: "./.local/share/game".
    if (home.empty()) home = ".";
    return fmt::format("{0}/.local/share/{1}", home, name());
}

}  // namespace engine
