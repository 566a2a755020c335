#include "app/script.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

namespace app {
namespace {

// Splits a line into words; a JSON value (string, array, object) stays one word.
bool Tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        const std::size_t start = i;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
            if (i >= line.size()) {
                error = "a quoted text is not closed";
                return false;
            }
            ++i;
        } else if (line[i] == '[' || line[i] == '{') {
            int depth = 0;
            bool inString = false;
            for (; i < line.size(); ++i) {
                const char c = line[i];
                if (inString) {
                    if (c == '\\') ++i;
                    else if (c == '"') inString = false;
                    continue;
                }
                if (c == '"') inString = true;
                if (c == '[' || c == '{') ++depth;
                if (c == ']' || c == '}') {
                    if (--depth == 0) {
                        ++i;
                        break;
                    }
                }
            }
            if (depth != 0) {
                error = "a bracket is not closed";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        }
        out.push_back(line.substr(start, i - start));
    }
    return true;
}

bool ParseDouble(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out);
}

bool ParseJson(const std::string& text, nlohmann::json& out) {
    try {
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::parse_error&) {
        return false;
    }
}

bool IsMember(const std::string& text) {
    const auto dot = text.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < text.size() &&
           text.find('.', dot + 1) == std::string::npos;
}

}  // namespace

ScriptParse ParseScript(const std::string& text, const std::string& source) {
    ScriptParse result;
    result.script.source = source;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        result.error = fmt::format("{0}:{1}: {2}", source, number, what);
        return result;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;

        std::vector<std::string> w;
        std::string error;
        if (!Tokenize(line, w, error)) return fail(error);
        if (w.size() < 3) return fail("a step is: frame N|at SECONDS|real SECONDS COMMAND ...");

        ScriptStep step;
        step.line = number;
        double at = 0;
        if (w[0] == "frame") {
            step.when = When::Frame;
            if (!ParseDouble(w[1], at) || at < 1 || std::floor(at) != at)
                return fail(fmt::format("\"{0}\" is not a frame number (1 or more)", w[1]));
        } else if (w[0] == "at" || w[0] == "real") {
            step.when = w[0] == "at" ? When::GameTime : When::RealTime;
            if (!ParseDouble(w[1], at) || at < 0)
                return fail(fmt::format("\"{0}\" is not a number of seconds", w[1]));
        } else {
            return fail(fmt::format("a step starts with frame, at or real, not \"{0}\"", w[0]));
        }
        step.at = at;
        step.command = w[2];
        step.words.assign(w.begin() + 3, w.end());
        const auto& a = step.words;
        const std::string& c = step.command;
        auto need = [&](std::size_t n, const char* form) -> bool {
            if (a.size() == n) return true;
            result.error = fmt::format("{0}:{1}: usage: {2}", source, number, form);
            return false;
        };
        auto json = [&](std::size_t i) -> bool {
            nlohmann::json v;
            if (!ParseJson(a[i], v)) {
                result.error = fmt::format("{0}:{1}: \"{2}\" is not a JSON value (texts need quotes)", source, number, a[i]);
                return false;
            }
            step.values.push_back(std::move(v));
            return true;
        };
        static const std::set<std::string> kPhases = {"began", "moved", "stationary", "ended", "canceled"};
        static const std::set<std::string> kActions = {"down", "up", "press"};
        double x = 0;
        if (c == "key" || c == "button") {
            if (c == "key" ? !need(2, "key down|up|press KEY") : !need(2, "button NAME down|up|press"))
                return result;
            const std::string& action = c == "key" ? a[0] : a[1];
            if (!kActions.contains(action)) return fail(fmt::format("\"{0}\" is not down, up or press", action));
        } else if (c == "axis") {
            if (!need(2, "axis NAME VALUE")) return result;
            if (!ParseDouble(a[1], x)) return fail(fmt::format("\"{0}\" is not a number", a[1]));
        } else if (c == "touch") {
            if (!need(4, "touch FINGER PHASE X Y")) return result;
            if (!ParseDouble(a[0], x) || x < 0) return fail("the finger must be a number, 0 or more");
            if (!kPhases.contains(a[1])) return fail(fmt::format("\"{0}\" is not a touch phase", a[1]));
            if (!ParseDouble(a[2], x) || !ParseDouble(a[3], x)) return fail("the position must be two numbers");
        } else if (c == "drag") {
            if (!need(5, "drag X0 Y0 X1 Y1 FRAMES")) return result;
            for (int i = 0; i < 4; ++i) {
                if (!ParseDouble(a[static_cast<std::size_t>(i)], x)) return fail("the positions must be numbers");
            }
            if (!ParseDouble(a[4], x) || x < 1 || std::floor(x) != x) return fail("FRAMES must be a whole number, 1 or more");
        } else if (c == "click") {
            if (!need(1, "click PATH")) return result;
        } else if (c == "call") {
            if (a.size() < 2) return fail("usage: call PATH COMPONENT.METHOD [ARG...]");
            if (!IsMember(a[1])) return fail(fmt::format("\"{0}\" is not COMPONENT.METHOD", a[1]));
            for (std::size_t i = 2; i < a.size(); ++i) {
                if (!json(i)) return result;
            }
        } else if (c == "set" || c == "expect") {
            if (!need(3, c == "set" ? "set PATH COMPONENT.FIELD VALUE" : "expect PATH COMPONENT.FIELD VALUE"))
                return result;
            if (!IsMember(a[1])) return fail(fmt::format("\"{0}\" is not COMPONENT.FIELD", a[1]));
            if (!json(2)) return result;
        } else if (c == "send") {
            if (a.size() != 2 && a.size() != 3) return fail("usage: send PATH MESSAGE [ARG]");
            if (a.size() == 3 && !json(2)) return result;
        } else if (c == "dump") {
            if (!need(1, "dump FILE")) return result;
        } else if (c == "log") {
            if (a.empty()) return fail("usage: log TEXT");
        } else if (c == "quit") {
            if (!need(0, "quit")) return result;
        } else {
            return fail(fmt::format("unknown step \"{0}\"", c));
        }
        result.script.steps.push_back(std::move(step));
    }
    return result;
}

ScriptParse LoadScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScriptParse r;
        r.error = fmt::format("{0}: cannot open the script", path);
        return r;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseScript(text.str(), path);
}

}  // namespace app
