// Animation models: the animator's states, cross-fades and per-state callbacks, and the
// clip-based Animation component, advanced by the animation system in game time.
#include <gtest/gtest.h>

#include "engine/anim/anim_module.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"

using namespace engine;

namespace {

std::vector<std::string>* g_calls = nullptr;

// Records "enter:<state>", "exit:<state>" and counts updates for the state it belongs to.
class StateRecorder : public StateBehaviour {
public:
    void OnStateEnter(Animator&) override { Record("enter:" + stateName); }
    void OnStateExit(Animator&) override { Record("exit:" + stateName); }
    void OnStateUpdate(Animator&) override { ++updates; }
    static void Record(std::string what) {
        if (g_calls) g_calls->push_back(std::move(what));
    }
    int updates = 0;
};

class EnterThrower : public StateBehaviour {
public:
    void OnStateEnter(Animator&) override { throw std::runtime_error("no sound"); }
};

// Leaves its state as soon as it is entered.
class Bouncer : public StateBehaviour {
public:
    void OnStateEnter(Animator& a) override { a.CrossFade(target, 0); }
    std::string target;
};

struct AnimTest : ::testing::Test {
    void SetUp() override {
        g_calls = &calls;
        InstallAnim(engine);
    }
    void TearDown() override { g_calls = nullptr; }

    /// An animator with idle (loop 2 s), run (loop 1 s) and attack (once, 0.5 s), and a recorder
    /// for idle and one for attack; run has none.
    Animator& MakeAnimal() {
        GameObject& o = CreateObject("animal");
        Animator& a = o.AddComponent<Animator>();
        a.states = {{"idle", 2, true, 1}, {"run", 1, true, 1}, {"attack", 0.5f, false, 1}};
        o.AddComponent<StateRecorder>().stateName = "idle";
        o.AddComponent<StateRecorder>().stateName = "attack";
        return a;
    }
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }

    std::vector<std::string> calls;
    Engine engine;
    ScopedLogCapture log;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(AnimTest, DefaultStateIsEnteredOnTheFirstStep) {
    Animator& a = MakeAnimal();
    EXPECT_EQ(a.currentStateName(), "idle");
    EXPECT_TRUE(Take().empty());  // waits until every behaviour of the object is awake
    Frames(1);
    EXPECT_EQ(Take(), Calls{"enter:idle"});
    EXPECT_NEAR(a.normalizedTime(), 0.05f, 1e-5f);  // 0.1 s of a 2 s state
    Frames(1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(AnimTest, CrossFadeOfZeroSwitchesInsideTheCallAndCallsOnlyThatStatesBehaviours) {
    Animator& a = MakeAnimal();
    Frames(1);
    Take();
    a.CrossFade("attack", 0);
    EXPECT_EQ(Take(), (Calls{"exit:idle", "enter:attack"}));
    EXPECT_TRUE(a.IsName("attack"));
    EXPECT_FALSE(a.IsInTransition());
    EXPECT_EQ(a.normalizedTime(), 0.0f);

    a.CrossFade("run", 0);  // run has no behaviour: attack's exit only
    EXPECT_EQ(Take(), Calls{"exit:attack"});
    a.Play("idle");
    EXPECT_EQ(Take(), Calls{"enter:idle"});

    // Updates reach the current state's behaviours only.
    auto recorders = a.gameObject().GetComponents<StateRecorder>();
    Frames(3);
    EXPECT_EQ(recorders[0]->updates, 4);  // idle: the first frame, and these three
    EXPECT_EQ(recorders[1]->updates, 0);
}

TEST_F(AnimTest, RequestingThePlayingStateKeepsItUnlessItHasFinished) {
    Animator& a = MakeAnimal();
    a.CrossFade("attack", 0);
    Take();
    Frames(2);  // 0.2 of 0.5 s
    a.CrossFade("attack", 0);
    a.Play("attack");
    EXPECT_TRUE(Take().empty());
    EXPECT_NEAR(a.normalizedTime(), 0.4f, 1e-5f);
    EXPECT_FALSE(a.isFinished());

    Frames(4);  // past the end of a state that plays once
    EXPECT_TRUE(a.isFinished());
    EXPECT_EQ(a.normalizedTime(), 1.0f);
    EXPECT_TRUE(a.IsName("attack"));

    a.CrossFade("attack", 0);  // finished: plays again from the start
    EXPECT_EQ(Take(), (Calls{"exit:attack", "enter:attack"}));
    EXPECT_FALSE(a.isFinished());
    EXPECT_EQ(a.normalizedTime(), 0.0f);

    Frames(1);
    a.Play("attack", 0.5f);  // an explicit time always restarts
    EXPECT_EQ(Take(), (Calls{"exit:attack", "enter:attack"}));
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-5f);

    // A looping state asked for again keeps counting its passes.
    a.Play("run");
    Frames(25);
    a.CrossFade("run", 0);
    EXPECT_NEAR(a.normalizedTime(), 2.5f, 1e-4f);
    EXPECT_FALSE(a.isFinished());
}

TEST_F(AnimTest, CrossFadeBlendsOverItsDuration) {
    Animator& a = MakeAnimal();
    Frames(1);
    Take();
    a.CrossFade("attack", 0.4f);
    EXPECT_EQ(Take(), Calls{"enter:attack"});  // entered at once, left state exits at the end
    EXPECT_TRUE(a.IsName("attack"));
    EXPECT_TRUE(a.IsInTransition());
    EXPECT_EQ(a.previousStateName(), "idle");
    EXPECT_EQ(a.blendWeight(), 0.0f);
    Frames(2);
    EXPECT_NEAR(a.blendWeight(), 0.5f, 1e-5f);
    EXPECT_NEAR(a.previousNormalizedTime(), 0.15f, 1e-5f);  // idle goes on while it fades
    EXPECT_TRUE(Take().empty());
    Frames(2);
    EXPECT_FALSE(a.IsInTransition());
    EXPECT_EQ(a.blendWeight(), 1.0f);
    EXPECT_EQ(a.previousStateName(), "");
    EXPECT_EQ(Take(), Calls{"exit:idle"});

    // Asked for again while fading in: nothing changes.
    a.CrossFade("run", 1.0f);
    Frames(1);
    a.CrossFade("run", 1.0f);
    EXPECT_NEAR(a.blendWeight(), 0.1f, 1e-5f);
    // Another request during a blend drops the state fading out.
    Take();
    a.CrossFade("idle", 0);
    EXPECT_EQ(Take(), (Calls{"exit:attack", "enter:idle"}));
    EXPECT_FALSE(a.IsInTransition());
}

TEST_F(AnimTest, UnknownStateWarnsOnceAndChangesNothing) {
    Animator& a = MakeAnimal();
    Frames(1);
    Take();
    a.CrossFade("fly", 0);
    a.Play("fly");
    a.CrossFade("fly", 0.5f);
    a.CrossFade("swim", 0);
    EXPECT_TRUE(a.IsName("idle"));
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(a.HasState("fly"));
    EXPECT_TRUE(a.HasState("run"));
    int flyWarnings = 0;
    for (const LogLine& line : log->Lines()) {
        flyWarnings +=
            line.level == LogLevel::Warning && line.text.find("\"fly\"") != std::string::npos;
    }
    EXPECT_EQ(flyWarnings, 1);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Animator on \"animal\" has no state \"swim\""));
}

TEST_F(AnimTest, StateCallbacksAreContainedAndMayRequestStates) {
    GameObject& o = CreateObject("bouncy");
    Animator& a = o.AddComponent<Animator>();
    a.states = {{"idle", 1, true, 1}, {"hit", 1, false, 1}};
    o.AddComponent<EnterThrower>().stateName = "hit";
    o.AddComponent<StateRecorder>().stateName = "hit";
    o.AddComponent<Bouncer>().stateName = "hit";
    o.GetComponent<Bouncer>()->target = "idle";
    o.AddComponent<StateRecorder>().stateName = "idle";
    Frames(1);
    Take();

    a.CrossFade("hit", 0);
    // The thrower is logged, the recorder still hears, the bouncer moves on to idle.
    EXPECT_EQ(Take(), (Calls{"exit:idle", "enter:hit", "exit:hit", "enter:idle"}));
    EXPECT_TRUE(a.IsName("idle"));
    EXPECT_EQ(engine.failureCount(), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "OnStateEnter of"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "no sound"));

    // Two states sending the animator to each other are stopped, not looped forever.
    o.GetComponents<Bouncer>()[0]->stateName = "idle";
    o.GetComponents<Bouncer>()[0]->target = "hit";
    o.AddComponent<Bouncer>().stateName = "hit";
    o.GetComponents<Bouncer>()[1]->target = "idle";
    a.CrossFade("hit", 0);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "keep requesting states"));
}

TEST_F(AnimTest, TimeScaleSlowsAndStopsAnimation) {
    Animator& a = MakeAnimal();
    a.Play("run");
    engine.SetTimeScale(0.5f);
    Frames(10);  // 1 s of real time, 0.5 s of game time
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-4f);
    engine.SetTimeScale(0);
    Frames(10);
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-4f);
    engine.SetTimeScale(1);
    a.speed = 2;  // the animator's speed and the state's multiply
    a.states[1].speed = 0.5f;
    Frames(2);
    EXPECT_NEAR(a.normalizedTime(), 0.7f, 1e-4f);
    // A disabled animator stands still and keeps its state.
    a.SetEnabled(false);
    Frames(3);
    a.SetEnabled(true);
    Frames(1);
    EXPECT_NEAR(a.normalizedTime(), 0.8f, 1e-4f);
    EXPECT_TRUE(a.IsName("run"));
}

TEST_F(AnimTest, AnimatorIsReflectedForSceneFiles) {
    TypeRegistry& registry = TypeRegistry::Global();
    RegisterAnimTypes(registry);
    const TypeInfo* info = registry.Find("Animator");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(registry.Find("Animation"), nullptr);
    for (const char* f : {"clip", "clips", "playAutomatically"}) {
        EXPECT_NE(registry.Find("Animation")->FindField(f), nullptr) << f;
    }

    GameObject& o = CreateObject("text");
    Animator& a = o.AddComponent<Animator>();
    // The states as a scene file gives them: a list of records (name, length, loop, speed).
    info->FindField("states")->set(a,
                                   Value(ValueList{Value(ValueList{"shown", 1.0, true, 1.0}),
                                                   Value(ValueList{"fadeOut", 0.5, false})}),
                                   ResolveContext{});
    ASSERT_EQ(a.states.size(), 2u);
    EXPECT_EQ(a.states[1].name, "fadeOut");
    EXPECT_FALSE(a.states[1].loop);
    EXPECT_EQ(a.states[1].speed, 1.0f);  // left out: the default

    const Value args[] = {"fadeOut", 0.0};
    EXPECT_TRUE(engine.CallMethod(a, "CrossFade", args));
    EXPECT_TRUE(a.IsName("fadeOut"));
    const Value play[] = {"shown"};
    EXPECT_TRUE(engine.CallMethod(a, "Play", play));
    EXPECT_TRUE(a.IsName("shown"));
}

TEST_F(AnimTest, ClipAnimationCrossFadesByClipName) {
    GameObject& o = CreateObject("creature");
    Animation& anim = o.AddComponent<Animation>();
    anim.clips = {{"Run", 1, true, 1}, {"death", 2, false, 1}};
    EXPECT_FALSE(anim.isPlaying());
    Frames(1);  // plays automatically: the first clip, as none is named
    EXPECT_TRUE(anim.IsPlaying("Run"));

    Frames(3);
    anim.CrossFade("Run", 0.3f);  // asked for every frame: keeps running, no restart
    EXPECT_NEAR(anim.ClipTime("Run"), 0.4f, 1e-5f);
    Frames(8);
    EXPECT_NEAR(anim.ClipTime("Run"), 0.2f, 1e-4f);  // looped

    anim.CrossFade("death", 0.5f);
    Frames(2);
    EXPECT_TRUE(anim.IsPlaying("Run"));
    EXPECT_TRUE(anim.IsPlaying("death"));
    EXPECT_NEAR(anim.ClipWeight("death"), 0.4f, 1e-5f);
    EXPECT_NEAR(anim.ClipWeight("Run"), 0.6f, 1e-5f);
    Frames(3);
    EXPECT_FALSE(anim.IsPlaying("Run"));
    EXPECT_EQ(anim.ClipWeight("death"), 1.0f);
    Frames(16);  // past its 2 s: played once, it stops
    EXPECT_FALSE(anim.IsPlaying("death"));
    EXPECT_FALSE(anim.isPlaying());

    anim.Play("death");  // finished clips start again
    EXPECT_TRUE(anim.IsPlaying("death"));
    EXPECT_EQ(anim.ClipTime("death"), 0.0f);

    anim.CrossFade("Walk", 0.3f);
    anim.Play("Walk");
    EXPECT_TRUE(anim.IsPlaying("death"));
    EXPECT_FALSE(anim.IsPlaying("Walk"));
    EXPECT_EQ(log->Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Animation on \"creature\" has no clip \"Walk\""));

    anim.Stop();
    EXPECT_FALSE(anim.isPlaying());
}

TEST_F(AnimTest, ClipAnimationPlaysItsDefaultClipAutomaticallyUnlessAsked) {
    struct Case {
        const char* name;
        bool automatic;
        std::string defaultClip;
        const char* request;  // made before the first frame, or nullptr
        const char* playing;  // expected after the first frame, or nullptr
    };
    const Case cases[] = {
        {"named default", true, "Idle", nullptr, "Idle"},
        {"first clip", true, "", nullptr, "Walk"},
        {"request first", true, "Idle", "Walk", "Walk"},
        {"not automatic", false, "Idle", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = CreateObject(c.name);
        Animation& anim = o.AddComponent<Animation>();
        anim.clips = {{"Walk", 1, true, 1}, {"Idle", 1, true, 1}};
        anim.clip = c.defaultClip;
        anim.playAutomatically = c.automatic;
        if (c.request != nullptr) anim.CrossFade(c.request, 0);
        Frames(1);
        for (const char* clip : {"Walk", "Idle"}) {
            EXPECT_EQ(anim.IsPlaying(clip), c.playing != nullptr && std::string(c.playing) == clip)
                << clip;
        }
        engine.Destroy(o);
    }
}
