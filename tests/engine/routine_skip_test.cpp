// The scheduler skips a pass that no waiting routine can leave (no wait of its kind, or only
// waits for times not reached). These pin that every wait still ends on the frame it always
// did, whatever else waits beside it and however waits come and go.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.hpp"

using namespace engine;

namespace {

constexpr float kDt = 0.125f;  // exact in binary: the times a wait ends at are known

class Sleeper : public Behaviour {
public:
    Routine Sleep(float seconds, int times) {
        for (int i = 0; i < times; ++i) {
            co_await WaitForSeconds(seconds);
            woke.push_back(Time::Now());
        }
    }
    Routine SleepReal(float seconds) {
        co_await WaitForSecondsRealtime(seconds);
        woke.push_back(Time::Now());
    }
    Routine Ends(int times) {
        for (int i = 0; i < times; ++i) {
            co_await WaitForEndOfFrame();
            ++ends;
        }
    }
    Routine Steps(int times) {
        for (int i = 0; i < times; ++i) {
            co_await WaitForFixedStep();
            ++steps;
        }
    }
    std::vector<double> woke;
    int ends = 0, steps = 0;
};

struct RoutineSkipTest : ::testing::Test {
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kDt);
    }
    Engine engine;
};

}  // namespace

TEST_F(RoutineSkipTest, AShortWaitBesideALongOneEndsOnTime) {
    auto& slow = CreateObject("slow").AddComponent<Sleeper>();
    slow.StartCoroutine(slow.Sleep(10.0f, 1), "Sleep");
    Frames(8);  // 1 s: the passes have seen only the long wait
    auto& quick = CreateObject("quick").AddComponent<Sleeper>();
    quick.StartCoroutine(quick.Sleep(0.25f, 3), "Sleep");  // waits again each time it wakes
    quick.StartCoroutine(quick.SleepReal(0.5f), "SleepReal");
    Frames(8);
    EXPECT_EQ(quick.woke, (std::vector<double>{1.25, 1.5, 1.5, 1.75}));
    EXPECT_TRUE(slow.woke.empty());
    Frames(64);
    EXPECT_EQ(slow.woke, std::vector<double>{10.0});
}

TEST_F(RoutineSkipTest, EndOfFrameAndStepWaitsEndInTheirPasses) {
    auto& slow = CreateObject("slow").AddComponent<Sleeper>();
    slow.StartCoroutine(slow.Sleep(10.0f, 1), "Sleep");
    auto& s = CreateObject("s").AddComponent<Sleeper>();
    s.StartCoroutine(s.Ends(3), "Ends");
    s.StartCoroutine(s.Steps(2), "Steps");
    Frames(1);
    EXPECT_EQ(s.ends, 1);
    EXPECT_GE(s.steps, 1);
    Frames(4);
    EXPECT_EQ(s.ends, 3);
    EXPECT_EQ(s.steps, 2);
}

// A wait stopped with its object counts no more, and one started later still ends.
TEST_F(RoutineSkipTest, AStoppedWaitLeavesTheOthersTheirPass) {
    GameObject& gone = CreateObject("gone");
    auto& first = gone.AddComponent<Sleeper>();
    first.StartCoroutine(first.Ends(5), "Ends");
    first.StartCoroutine(first.Steps(5), "Steps");
    gone.SetActive(false);  // both routines stop
    auto& s = CreateObject("s").AddComponent<Sleeper>();
    s.StartCoroutine(s.Ends(2), "Ends");
    s.StartCoroutine(s.Steps(1), "Steps");
    Frames(2);
    EXPECT_EQ(first.ends, 0);
    EXPECT_EQ(s.ends, 2);
    EXPECT_EQ(s.steps, 1);
}
