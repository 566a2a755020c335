// hunt4x4: the game, in a window or headless.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "app/scene_list.hpp"
#include "app/windowed.hpp"
#include "engine/platform/application.hpp"

// A bad command line answers with the usage on standard error and status 2, --help with its text
// on standard output and status 0. Both return before either run function is entered; otherwise
// the exit status is whatever the chosen run returns.
int main(int argc, char** argv) {
    engine::Application::SetName(app::kGameName);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const app::ParseResult parsed = app::ParseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "hunt4x4: %s\n%s", parsed.error.c_str(), app::Usage().c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(app::HelpText(app::DataRoot().string()).c_str(), stdout);
        return 0;
    }
    return parsed.options.headless ? app::RunHeadless(parsed.options)
                                   : app::RunWindowed(parsed.options);
}
