/*
 * Turns script text into a list of checked steps, in two passes. ParseScript splits each line into
 * words, reads the clock and time, then checks the arguments by the step's kind and stops at the
 * first bad line. CheckScript runs on the parsed result and needs the component types registered
 * beforehand, because it looks names up in the global registry. The step table ties both the
 * parser's lookup and its usage messages to one place. Later code indexes the words and values
 * without checking their number again, so it relies on these checks.
 */
#include "app/script.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "engine/core/json_text.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"

namespace app {
namespace {

// Splits a line into words; a JSON value (string, array, object) stays one word.
bool Tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
    // Each round skips blanks and takes one word, its kind decided by the first character. A quote
    // or bracket in the middle of a bare word has no special meaning.
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        const std::size_t start = i;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
            // An escape moves two characters on, so a backslash at the end of the line can carry i
            // past the end; hence >= and not ==.
            if (i >= line.size()) {
                error = "a quoted text is not closed";
                return false;
            }
            ++i;
        } else if (line[i] == '[' || line[i] == '{') {
            // Both bracket kinds share one depth, so [1} passes here and is left for the JSON
            // parser to refuse. Brackets inside a string are not counted: ["]"] is a single word.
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
            // Reached with a depth above 0 when the line ran out, also when the cause was a string
            // left open inside the brackets.
            if (depth != 0) {
                error = "a bracket is not closed";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        }
        // Quotes and brackets stay in the word, so that it can go to the JSON parser as it stands.
        out.push_back(line.substr(start, i - start));
    }
    return true;
}

// The whole word must be a finite number: "2.5x" stops early, and "nan", "inf" and 1e999 fail the
// last test.
bool ParseDouble(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out);
}

bool ParseJson(const std::string& text, nlohmann::json& out, std::string& why) {
    try {
        out = engine::ParseJsonText(text);
        return true;
    } catch (const engine::JsonTextError& e) {
        why = e.what();
        return false;
    }
}

// A new step needs an entry here, a case in ParseScript's switch and one in ScriptRunner::Run.
constexpr StepName kSteps[] = {
    {"key", StepKind::Key, "key down|up|press KEY"},
    {"button", StepKind::Button, "button NAME down|up|press"},
    {"axis", StepKind::Axis, "axis NAME VALUE"},
    {"touch", StepKind::Touch, "touch FINGER PHASE X Y"},
    {"drag", StepKind::Drag, "drag X0 Y0 X1 Y1 FRAMES"},
    {"click", StepKind::Click, "click PATH"},
    {"call", StepKind::Call, "call PATH COMPONENT.METHOD [ARG...]"},
    {"set", StepKind::Set, "set PATH COMPONENT.FIELD VALUE"},
    {"send", StepKind::Send, "send PATH MESSAGE [ARG]"},
    {"expect", StepKind::Expect, "expect PATH COMPONENT.FIELD VALUE"},
    {"dump", StepKind::Dump, "dump FILE"},
    {"log", StepKind::Log, "log TEXT"},
    {"quit", StepKind::Quit, "quit"},
};

// Accepts exactly one dot with text on both sides: "Car.speed" passes, ".speed", "Car." and
// "A.B.c" do not. CheckScript and the runner split at the first dot without testing for it, and
// depend on this.
bool IsMember(const std::string& text) {
    const auto dot = text.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < text.size() &&
           text.find('.', dot + 1) == std::string::npos;
}

}  // namespace

std::span<const StepName> StepNames() { return kSteps; }

// The result points into the static table, so it stays valid for the whole run.
const StepName* FindStep(std::string_view name) {
    for (const StepName& step : kSteps) {
        if (step.name == name) return &step;
    }
    return nullptr;
}

ScriptParse ParseScript(const std::string& text, const std::string& source) {
    ScriptParse result;
    result.script.source = source;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Takes number by reference, so the message names the line being read. The result still holds
    // the steps parsed before the bad line: callers must look at error first.
    auto fail = [&](const std::string& what) {
        result.error = fmt::format("{0}:{1}: {2}", source, number, what);
        return result;
    };
    while (std::getline(in, line)) {
        ++number;
        // LoadScript reads in binary, so a Windows line end leaves a \r that would stick to the
        // last word and make "quit\r" an unknown step.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        // A # starts a comment only as the first character after blanks; further along it is an
        // ordinary argument.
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
            // Frames count from 1 and are whole, so 0 and 2.5 are both refused.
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
        const StepName* kind = FindStep(w[2]);
        if (kind == nullptr) return fail(fmt::format("unknown step \"{0}\"", w[2]));
        step.kind = kind->kind;
        step.command = w[2];
        // The clock, the time and the step's name are cut off: "frame 10 key down Q" leaves words
        // {"down", "Q"}, and a[0] below is "down".
        step.words.assign(w.begin() + 3, w.end());
        const auto& a = step.words;
        auto usage = [&]() { return fail(fmt::format("usage: {0}", kind->usage)); };
        // Appends to values in the order of the calls. For call, values[0] therefore belongs to
        // words[2], the first argument after the path and the member. On failure it has already
        // filled in the error, so the caller returns result as it is.
        auto json = [&](std::size_t i) -> bool {
            nlohmann::json v;
            std::string why;
            if (!ParseJson(a[i], v, why)) {
                result.error =
                    fmt::format("{0}:{1}: \"{2}\" is not a JSON value (texts need quotes): {3}",
                                source, number, engine::Printable(a[i], 64), why);
                return false;
            }
            step.values.push_back(std::move(v));
            return true;
        };
        static const std::set<std::string> kPhases = {"began", "moved", "stationary", "ended",
                                                      "canceled"};
        static const std::set<std::string> kActions = {"down", "up", "press"};
        double x = 0;
        switch (step.kind) {
            case StepKind::Key:
            case StepKind::Button: {
                if (a.size() != 2) return usage();
                // The action comes first for a key and second for a button. The key's name is not
                // checked here; an unknown one fails when the step runs.
                const std::string& action = step.kind == StepKind::Key ? a[0] : a[1];
                if (!kActions.contains(action))
                    return fail(fmt::format("\"{0}\" is not down, up or press", action));
                break;
            }
            case StepKind::Axis:
                if (a.size() != 2) return usage();
                if (!ParseDouble(a[1], x))
                    return fail(fmt::format("\"{0}\" is not a number", a[1]));
                break;
            case StepKind::Touch:
                if (a.size() != 4) return usage();
                // The limit of 1e6 lets the runner pass the number through a float to an int
                // without loss, as a float holds whole numbers exactly up to 16777216.
                if (!ParseDouble(a[0], x) || x < 0 || x > 1e6 || std::floor(x) != x)
                    return fail("the finger must be a whole number, 0 or more");
                if (!kPhases.contains(a[1]))
                    return fail(fmt::format("\"{0}\" is not a touch phase", a[1]));
                if (!ParseDouble(a[2], x) || !ParseDouble(a[3], x))
                    return fail("the position must be two numbers");
                break;
            case StepKind::Drag:
                if (a.size() != 5) return usage();
                for (int i = 0; i < 4; ++i) {
                    if (!ParseDouble(a[static_cast<std::size_t>(i)], x))
                        return fail("the positions must be numbers");
                }
                if (!ParseDouble(a[4], x) || x < 1 || x > 1e6 || std::floor(x) != x)
                    return fail("FRAMES must be a whole number, 1 or more");
                break;
            case StepKind::Click:
            case StepKind::Dump:
                if (a.size() != 1) return usage();
                break;
            case StepKind::Call:
                if (a.size() < 2) return usage();
                if (!IsMember(a[1]))
                    return fail(fmt::format("\"{0}\" is not COMPONENT.METHOD", a[1]));
                // Checks that the arguments are JSON; whether their number suits the method is
                // left to CheckScript, which knows the types.
                for (std::size_t i = 2; i < a.size(); ++i) {
                    if (!json(i)) return result;
                }
                break;
            case StepKind::Set:
            case StepKind::Expect:
                if (a.size() != 3) return usage();
                if (!IsMember(a[1]))
                    return fail(fmt::format("\"{0}\" is not COMPONENT.FIELD", a[1]));
                if (!json(2)) return result;
                break;
            case StepKind::Send:
                if (a.size() != 2 && a.size() != 3) return usage();
                if (a.size() == 3 && !json(2)) return result;
                break;
            case StepKind::Log:
                if (a.empty()) return usage();
                break;
            case StepKind::Quit:
                if (!a.empty()) return usage();
                break;
        }
        result.script.steps.push_back(std::move(step));
    }
    return result;
}

// Expects a script that parsed without error, since it reads words[1] and its dot unchecked.
std::string CheckScript(const Script& script) {
    const engine::TypeRegistry& types = engine::TypeRegistry::Global();
    for (const ScriptStep& step : script.steps) {
        // The other kinds name no component member: for send, words[1] is a message.
        if (step.kind != StepKind::Call && step.kind != StepKind::Set &&
            step.kind != StepKind::Expect)
            continue;
        auto fail = [&](const std::string& what) {
            return fmt::format("{0}:{1}: {2}", script.source, step.line, what);
        };
        const std::string& member = step.words[1];
        const auto dot = member.find('.');
        const std::string typeName = member.substr(0, dot);
        const std::string name = member.substr(dot + 1);
        const engine::TypeInfo* type = types.Find(typeName);
        if (type == nullptr)
            return fail(
                fmt::format("there is no component \"{0}\"", engine::Printable(typeName, 64)));
        if (step.kind == StepKind::Call) {
            const engine::MethodInfo* method = type->FindMethod(name);
            if (method == nullptr)
                return fail(fmt::format("{0} has no method \"{1}\"", typeName,
                                        engine::Printable(name, 64)));
            // Compares the number of arguments, not their types; the runner converts each one to
            // its parameter's type when the step runs.
            if (method->params.size() != step.values.size())
                return fail(fmt::format("{0}.{1} takes {2} argument(s), {3} given", typeName, name,
                                        method->params.size(), step.values.size()));
        } else if (type->FindField(name) == nullptr) {
            return fail(
                fmt::format("{0} has no field \"{1}\"", typeName, engine::Printable(name, 64)));
        }
    }
    return {};
}

ScriptParse LoadScript(const std::string& path) {
    // An empty file is no error: it gives a script without steps. A file that cannot be opened is
    // reported without a line number, since no line was read.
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
