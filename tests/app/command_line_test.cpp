// The command line and the script format: everything bad is refused with a clear message.
#include <gtest/gtest.h>

#include "app/command_line.hpp"
#include "app/script.hpp"

using app::ParseCommandLine;

TEST(CommandLineTest, ReadsEveryHeadlessFlag) {
    const auto r = ParseCommandLine({"--headless", "--scene", "2", "--settings", "s.db", "--config",
                                     "c.json", "--seed", "42", "--dt", "0.02", "--seconds", "600",
                                     "--script", "x.txt", "--dump", "d.json", "--log", "l.txt"});
    // Stops here on a refused command line, since the options would then mean nothing.
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.scene, "2");
    EXPECT_EQ(r.options.seed, 42u);
    EXPECT_FLOAT_EQ(r.options.dt, 0.02f);
    // The duration is held behind a dereference, unlike the frame step.
    EXPECT_DOUBLE_EQ(*r.options.seconds, 600.0);
    EXPECT_EQ(r.options.dumpPath, "d.json");
}

// Each case pairs the arguments with a part of the expected message. The cases cover a missing
// companion flag, a flag with no value, values out of range or not numeric, flags that exclude
// each other, and an unknown flag.
TEST(CommandLineTest, RefusesBadCommandLines) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--headless"}, "--headless needs --scene"},
        {{"--headless", "--scene"}, "--scene needs a value"},
        {{"--headless", "--scene", "a", "--seed", "-1"}, "--seed needs a whole number"},
        {{"--headless", "--scene", "a", "--dt", "0"}, "--dt needs a frame duration"},
        {{"--headless", "--scene", "a", "--frames", "ten"}, "--frames needs a whole number"},
        {{"--headless", "--scene", "a", "--frames", "1", "--seconds", "1"}, "not both"},
        {{"--headless", "--scene", "a", "--bogus"}, "unknown argument: --bogus"},
        {{"--script", "x"}, "--script needs --headless"},
    };
    for (const auto& [args, message] : cases) {
        const auto r = ParseCommandLine(args);
        // A substring search leaves the wording around the expected part free to change; an empty
        // error, meaning the line was accepted, fails too.
        EXPECT_NE(r.error.find(message), std::string::npos) << "got: " << r.error;
    }
}

// The text has seven lines, of which the comment and the blank line give no step. Between them the
// steps use the three ways of timing: frame number, game time and real time.
TEST(ScriptTest, ParsesTimelineSteps) {
    const auto r = app::ParseScript(
        "# comment\n\nframe 3 key press Q\nat 1.5 call Main GameController2.ExitCar\n"
        "real 2 set Main Stats.score 10\nframe 4 call A B.C 1 \"two\" [3, 4]\nframe 5 quit\n",
        "s.txt");
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.script.steps.size(), 5u);
    EXPECT_EQ(r.script.steps[0].when, app::When::Frame);
    // Skipped lines still count: the first step stands on the third line of the text, and that
    // number is what messages show.
    EXPECT_EQ(r.script.steps[0].line, 3);
    EXPECT_EQ(r.script.steps[1].when, app::When::GameTime);
    EXPECT_DOUBLE_EQ(r.script.steps[1].at, 1.5);
    // The values are 1, "two" and [3, 4]. The space inside the brackets does not split the last
    // one.
    EXPECT_EQ(r.script.steps[3].values.size(), 3u);
    EXPECT_EQ(r.script.steps[3].values[2], nlohmann::json::array({3, 4}));
}

TEST(ScriptTest, BadLinesNameTheLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"frame 0 quit", "s.txt:1: \"0\" is not a frame number"},
        {"\nsoon 3 quit", "s.txt:2: a step starts with frame, at or real"},
        {"frame 1 jump", "s.txt:1: unknown step \"jump\""},
        {"frame 1 key hold Q", "s.txt:1: \"hold\" is not down, up or press"},
        {"frame 1 set A B.c notjson", "s.txt:1: \"notjson\" is not a JSON value"},
        {"frame 1 call A NoMethod", "s.txt:1: \"NoMethod\" is not COMPONENT.METHOD"},
        {"frame 1 touch 0 hover 1 2", "s.txt:1: \"hover\" is not a touch phase"},
        {"frame 1 call A B.c [1, 2", "s.txt:1: a bracket is not closed"},
        {"at x quit", "s.txt:1: \"x\" is not a number of seconds"},
    };
    for (const auto& [text, message] : cases) {
        const auto r = app::ParseScript(text, "s.txt");
        // The script text is printed with the error, because the cases share one loop and the line
        // of the check would not tell them apart.
        EXPECT_NE(r.error.find(message), std::string::npos) << text << " → " << r.error;
    }
}
