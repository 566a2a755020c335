// The outside world pinned for repeatable runs: web requests answered by a stand-in, and the
// mouse wheel in the input model.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_module.hpp"
#include "engine/platform/platform_module.hpp"
#include "engine/platform/web_request.hpp"

using namespace engine;

TEST(WebStandInTest, AnswersAtOnceWithoutTheNetworkUntilRemoved) {
    ScopedLogCapture log;
    Engine engine;
    WebSystem& web = InstallPlatform(engine);
    struct Case {
        WebSystem::StandInAnswer answer;
        bool error;
        long status;
        const char* reason;
    };
    const Case cases[] = {
        {{200, "pong", ""}, false, 200, ""},
        {{0, "", "offline"}, true, 0, "offline"},
        {{503, "busy", ""}, true, 503, "HTTP 503"},
    };
    std::vector<std::string> asked;
    for (const Case& c : cases) {
        web.SetStandIn([&](std::string_view url) {
            asked.emplace_back(url);
            return c.answer;
        });
        auto request = WebRequest::Get("http://192.0.2.1/probe", 5.0f);
        EXPECT_TRUE(request->isDone());
        EXPECT_EQ(request->hasError(), c.error);
        // A 503 counts as an error although an answer came, and its body stays readable; status 0
        // stands for no answer at all.
        EXPECT_EQ(request->status(), c.status);
        EXPECT_NE(request->error().find(c.reason), std::string::npos) << request->error();
        EXPECT_EQ(request->text(), c.answer.body);
    }
    EXPECT_EQ(asked.size(), 3u);
    // Addresses the network would refuse are refused before the stand-in is asked.
    auto refused = WebRequest::Get("file:///etc/passwd", 5.0f);
    EXPECT_TRUE(refused->hasError());
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(web.runningCount(), 0u);
    web.SetStandIn({});
    EXPECT_FALSE(web.hasStandIn());
}

TEST(MouseWheelTest, NotchesAddUpWithinAFrameAndLastOneFrame) {
    ScopedLogCapture log;
    Engine engine;
    InputSystem& input = InstallInput(engine);
    // Two events before one frame sum to 1 + 2 = 3; the next frame has no events and reads 0.
    input.QueueMouseWheel(1);
    input.QueueMouseWheel(2);
    engine.Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Input::MouseScrollDelta(), 3);
    engine.Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Input::MouseScrollDelta(), 0);
    // One NaN would turn the frame's whole sum into NaN, so it is dropped with a warning.
    input.QueueMouseWheel(std::numeric_limits<float>::quiet_NaN());
    engine.Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Input::MouseScrollDelta(), 0);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "not a number"));
}
