/*
 * Turns the argument list into a RunOptions, or into a message naming what was wrong.
 * ParseCommandLine works in two stages: a loop checks each flag together with its value, then the
 * rules on combinations run once the whole list is known, so flags may come in any order.
 * ParseNumber and ParseMoment back the loop and take a text only when the whole of it fits the
 * form. The first problem found ends the parse.
 */
#include "app/command_line.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

namespace app {
namespace {

// Succeeds only when the whole text is a number, so "12x" and "" fail. Whole numbers go through
// from_chars, which takes no leading space or plus sign, refuses a minus for an unsigned T and
// reports overflow: 4294967296 fails for a 32-bit seed. After a failure `out` may already hold a
// parsed prefix.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
    if (text.empty()) return false;
    if constexpr (std::is_floating_point_v<T>) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // strtod accepts "inf" and "nan", and 1e999 overflows to infinity; isfinite turns all of
        // these away.
        if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
        out = static_cast<T>(v);
        return true;
    } else {
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc{} && ptr == text.data() + text.size();
    }
}

}  // namespace

std::optional<engine::DateTime> ParseMoment(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    char tail = 0;
    // %c asks for a seventh item, so a count of exactly six means nothing followed the seconds.
    // The length of 19 rules out short fields: "2024-1-2 3:4:5" has 14 characters and is refused.
    // Ranges, such as a month of 13, are not checked here.
    if (text.size() != 19 || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h,
                                         &mi, &sec, &tail) != 6)
        return std::nullopt;
    return engine::DateTime::FromParts(y, mo, d, h, mi, sec);
}

std::string Usage() {
    return "usage: hunt4x4 [--scene NAME_OR_INDEX] [--settings FILE] [--config FILE]\n"
           "               [--size WxH] [--screenshot FILE --frames N]\n"
           "       hunt4x4 --headless --scene NAME_OR_INDEX [--settings FILE] [--config FILE]\n"
           "               [--seed N] [--dt SECONDS] [--frames N | --seconds S]\n"
           "               [--script FILE | --autoplay] [--dump FILE] [--log FILE]\n"
           "       either: [--now \"YYYY-MM-DD HH:MM:SS\"] (the clock starts there) [--offline]\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    RunOptions& o = result.options;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Takes the next argument as the flag's value and moves `i` past it, so the loop does not
        // read it as a flag. An argument starting with "--" is never a value, but "-5" is, which
        // leaves negative numbers to the checks below.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--autoplay") {
            o.autoplay = true;
        } else if (flag == "--offline") {
            o.offline = true;
        } else if (flag == "--now") {
            if (!value(v) || !ParseMoment(v))
                return fail("--now needs a local date and time, \"YYYY-MM-DD HH:MM:SS\"");
            o.now = v;
        } else if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--scene" || flag == "--settings" || flag == "--config" ||
                   flag == "--script" || flag == "--dump" || flag == "--log" ||
                   flag == "--screenshot") {
            if (!value(v) || v.empty()) return fail(fmt::format("{0} needs a value", flag));
            if (flag == "--scene") o.scene = v;
            if (flag == "--settings") o.settingsPath = v;
            if (flag == "--config") o.configPath = v;
            if (flag == "--script") o.scriptPath = v;
            if (flag == "--dump") o.dumpPath = v;
            if (flag == "--log") o.logPath = v;
            if (flag == "--screenshot") o.screenshotPath = v;
        } else if (flag == "--size") {
            int w = 0, h = 0;
            std::size_t x = std::string::npos;
            // The order matters: `x` is set only after a value was found, and both substr calls
            // rely on it. "1280x720" splits at 4 into 1280 and 720; "1280x720x2" fails because
            // "720x2" is not a number.
            if (!value(v) || (x = v.find('x')) == std::string::npos ||
                !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 320 ||
                h < 240 || w > 16384 || h > 16384)
                return fail("--size needs the window's width and height in points, as 1280x720");
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (flag == "--seed") {
            if (!value(v) || !ParseNumber(v, o.seed))
                return fail("--seed needs a whole number from 0 to 4294967295");
        } else if (flag == "--dt") {
            // The range is tested on the float already stored, so a tiny value such as 1e-60,
            // which narrows to 0, is refused too.
            if (!value(v) || !ParseNumber(v, o.dt) || o.dt <= 0 || o.dt > 1)
                return fail("--dt needs a frame duration in seconds, above 0 and at most 1");
        } else if (flag == "--frames") {
            long long n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 0)
                return fail("--frames needs a whole number of frames, 0 or more");
            o.frames = n;
        } else if (flag == "--seconds") {
            double s = 0;
            if (!value(v) || !ParseNumber(v, s) || s < 0)
                return fail("--seconds needs a number of seconds, 0 or more");
            o.seconds = s;
        } else {
            return fail(fmt::format("unknown argument: {0}", flag));
        }
    }
    // Help skips the combination rules, so "--headless --help" works without a scene; a bad flag
    // anywhere in the list has still failed by now.
    if (o.help) return result;
    // Both are optionals, so this asks whether they were given, not whether they are nonzero:
    // "--frames 0 --seconds 5" is refused.
    if (o.frames && o.seconds) return fail("give --frames or --seconds, not both");
    if (!o.scriptPath.empty() && o.autoplay) return fail("give --script or --autoplay, not both");
    if (o.headless) {
        // Must come before the empty-scene check, which would otherwise refuse a bare "--headless
        // --autoplay".
        if (o.scene.empty() && o.autoplay)
            o.scene = "startup";  // the whole game, as a player starts it
        if (o.scene.empty()) return fail("--headless needs --scene");
        if (!o.screenshotPath.empty()) return fail("--screenshot needs the window (no --headless)");
        // A width above 0 stands for "--size was given", since accepted widths start at 320.
        if (o.windowWidth > 0) return fail("--size needs the window (no --headless)");
    } else {
        for (const char* f : {"--script", "--dump"}) {
            const bool given =
                (std::string(f) == "--script" ? !o.scriptPath.empty() : !o.dumpPath.empty());
            if (given) return fail(fmt::format("{0} needs --headless", f));
        }
        if (o.autoplay) return fail("--autoplay needs --headless");
    }
    return result;
}

}  // namespace app
