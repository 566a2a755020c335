// Headless scripts: a timeline of steps that drive a run.
//
//   # a comment; blank lines are ignored
//   frame 10 key down Q              before frame 10 runs (frames count from 1)
//   at 2.5 key up Q                  once game time reaches 2.5 s
//   real 4 click HUD/ExitCarBtn      once real (unscaled) time reaches 4 s
//
// Steps:
//   key down|up|press KEY                 a key; press is down now and up on the next frame
//   button NAME down|up|press             a named input button ("Jump")
//   axis NAME VALUE                       an analog axis (-1..1)
//   touch FINGER PHASE X Y                began|moved|stationary|ended|canceled, screen pixels
//   drag X0 Y0 X1 Y1 FRAMES               one finger from (X0,Y0) to (X1,Y1) over FRAMES frames
//   click PATH                            click the button at an object path (or tap the object)
//   call PATH COMPONENT.METHOD [ARG...]   call a method; arguments are JSON values
//   set PATH COMPONENT.FIELD VALUE        set a field; the value is JSON
//   send PATH MESSAGE [ARG]               send a message to an object
//   expect PATH COMPONENT.FIELD VALUE     fail the run unless the field holds VALUE (JSON)
//   dump FILE                             write the state as JSON
//   log TEXT                              write a line to the log
//   quit                                  end the run after this frame
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

enum class When { Frame, GameTime, RealTime };

/// What a step does; the parser and the runner both go by it.
enum class StepKind {
    Key,
    Button,
    Axis,
    Touch,
    Drag,
    Click,
    Call,
    Set,
    Send,
    Expect,
    Dump,
    Log,
    Quit
};

/// A step as it is written: its name in a script and the usage shown for a bad line.
struct StepName {
    std::string_view name;
    StepKind kind;
    std::string_view usage;
};

/// Every step a script may hold, in the order the script format lists them.
[[nodiscard]] std::span<const StepName> StepNames();
/// The step written `name`, or null.
[[nodiscard]] const StepName* FindStep(std::string_view name);

struct ScriptStep {
    int line = 0;
    When when = When::Frame;
    double at = 0;  // frame number, or seconds
    StepKind kind = StepKind::Log;
    std::string command;
    std::vector<std::string> words;      // the command's arguments, unparsed
    std::vector<nlohmann::json> values;  // JSON arguments where the command takes them
};

struct Script {
    std::string source;
    std::vector<ScriptStep> steps;  // in file order; each runs once when due
};

struct ScriptParse {
    Script script;
    std::string error;  // "file:line: what" when the script is bad
};

/// Reads a script's text. Every line is checked here, so a bad script fails before it runs.
[[nodiscard]] ScriptParse ParseScript(const std::string& text, const std::string& source);
[[nodiscard]] ScriptParse LoadScript(const std::string& path);

/// Checks the components, methods and fields a script names against the registered types
/// (objects exist only once the run has started). "file:line: what" for the first bad line,
/// empty when every line names what exists.
[[nodiscard]] std::string CheckScript(const Script& script);

}  // namespace app
