// Application services: opening an address in the browser, quitting, the application's
// identifier, the background-loading priority, and where the user's data lives. Process-wide
// and thread-safe; the app sets the values at start.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/reflect.hpp"

namespace engine {

/// How much of the frame background loading may take (read by the scene manager).
enum class ThreadPriority { Low, BelowNormal, Normal, High };

namespace Application {

/// Starts a program: the argument vector, argv[0] being the program looked up on PATH. True
/// when it started.
using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

/// Opens an http or https address in the user's browser (xdg-open, started without a shell with
/// the address as one argument). Any other scheme ("javascript:", "file:", "market:"…), an
/// address with control characters or without a host part is refused with a warning and nothing
/// starts. In headless runs the address is only logged. True when the address was accepted.
bool OpenURL(std::string_view url);
/// Whether OpenURL would accept the address.
[[nodiscard]] bool IsOpenableURL(std::string_view url) noexcept;
/// Replaces the way programs are started (tests capture the argument vector); an empty
/// function restores posix_spawnp.
void SetLauncher(Launcher launcher);

/// Headless runs open no browser (set by the app from its command line).
void SetHeadless(bool headless);
[[nodiscard]] bool isHeadless() noexcept;

/// Asks the runner to end the game after the current frame.
void Quit();
[[nodiscard]] bool quitRequested() noexcept;
/// Forgets a quit request (a runner that starts over, tests).
void ClearQuitRequest() noexcept;

/// The application's name: the folder of its data under the user's data folder, and its name on
/// the web. The game sets it at start-up ("game" until then).
[[nodiscard]] std::string name();
/// Sets the name; an empty one, or one that is not a plain folder name, is refused with a warning.
void SetName(std::string_view name);

/// The running application's identifier, as the store knows it ("local.game" until set).
[[nodiscard]] std::string identifier();
/// Sets the identifier; an empty one is refused with a warning.
void SetIdentifier(std::string_view identifier);

[[nodiscard]] ThreadPriority backgroundLoadingPriority() noexcept;
void SetBackgroundLoadingPriority(ThreadPriority priority) noexcept;

/// "Linux" on Linux.
[[nodiscard]] std::string_view platformName() noexcept;
/// The folder of the user's data: $XDG_DATA_HOME/NAME when that is an absolute path, else
/// ~/.local/share/NAME, NAME being name(). Not created here.
[[nodiscard]] std::string userDataFolder();

}  // namespace Application
}  // namespace engine

ENGINE_ENUM(engine::ThreadPriority, "Low", "BelowNormal", "Normal", "High");
