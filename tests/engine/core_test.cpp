// The engine contract: frame order, lifecycle, activation, handles, failure containment,
// messages, routines, timed calls, time and random.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"

using namespace engine;

namespace {

// A recorder shared by the fake behaviours below: every callback appends "name:callback".
std::vector<std::string>* g_record = nullptr;
// Appends nothing while g_record is null. EngineTest sets the pointer in SetUp and clears it in
// TearDown, so callbacks fired while the engine itself is torn down go unrecorded.
void Record(const Component& c, std::string_view what) {
    if (g_record) g_record->push_back(c.gameObject().name() + ":" + std::string(what));
}

// Overrides all the callbacks whose order the tests check. For an active object Awake and OnEnable
// are recorded inside AddComponent itself, so a test that only cares about later calls empties the
// record first.
class Recorder : public Behaviour {
public:
    void Awake() override { Record(*this, "Awake"); }
    void OnEnable() override { Record(*this, "OnEnable"); }
    void Start() override { Record(*this, "Start"); }
    void FixedUpdate() override { Record(*this, "FixedUpdate"); }
    void Update() override { Record(*this, "Update"); }
    void LateUpdate() override { Record(*this, "LateUpdate"); }
    void OnGUI() override { Record(*this, "OnGUI"); }
    void OnDisable() override { Record(*this, "OnDisable"); }
    void OnDestroy() override { Record(*this, "OnDestroy"); }
};

// Spawns a Recorder object from its Update, once.
class Spawner : public Behaviour {
public:
    // The flag limits this to one child. Without it each frame would add another, and the exact
    // lists compared in the test would grow.
    void Update() override {
        if (spawned) return;
        spawned = true;
        CreateObject("child").AddComponent<Recorder>();
    }
    bool spawned = false;
};

// Fails on each frame it is updated, so the failure count also shows whether a component keeps
// being called after an error.
class Thrower : public Behaviour {
public:
    void Update() override { throw std::runtime_error("boom"); }
};

class Counter : public Behaviour {
public:
    void Update() override { ++updates; }
    int updates = 0;
};

class NoneUser : public Behaviour {
public:
    // The target is left unset, so going through the handle throws before gameObject() is reached.
    // The error comes from the engine's own handle check, unlike Thrower's.
    void Update() override { (void)target->gameObject(); }
    Ref<Counter> target;
};

class Receiver : public Behaviour {
public:
    // Makes the methods callable by name, as SendMessage and Invoke need. They cover the shapes a
    // receiver can have here: no argument, one int argument, and a Routine that has to be started
    // rather than just called.
    static void Reflect(TypeBuilder<Receiver>& t) {
        t.Method(ENGINE_NAMED(&Receiver::Ping))
            .Method(ENGINE_NAMED(&Receiver::Hit))
            .Method(ENGINE_NAMED(&Receiver::Blink))
            .Method(ENGINE_NAMED(&Receiver::Later));
    }
    void Ping() { ++pings; }
    void Hit(int amount) { hits += amount; }
    // The count tells how far a run got: one step before the wait, a second after it. A run
    // stopped during the wait leaves the count one short of a finished run.
    Routine Blink() {
        ++blinkSteps;
        co_await WaitForSeconds(1.0f);
        ++blinkSteps;
    }
    void Later() { ++laters; }
    int pings = 0, hits = 0, blinkSteps = 0, laters = 0;
};

class Waiter : public Behaviour {
public:
    // Notes the game time at the start and after each kind of wait. With frames of 0.125 s the
    // entries are 0, 0.5, 0.625 (one frame later) and 0.875 (after the 0.25 s spent in Inner).
    Routine Run() {
        steps.push_back(Time::Now());
        co_await WaitForSeconds(0.5f);
        steps.push_back(Time::Now());
        co_await NextFrame();
        steps.push_back(Time::Now());
        co_await Inner();
        steps.push_back(Time::Now());
    }
    Routine Inner() {
        co_await WaitForSeconds(0.25f);
        innerDone = true;
    }
    std::vector<double> steps;
    bool innerDone = false;
};

class RoutineThrower : public Behaviour {
public:
    Routine Run() {
        // Suspends first, so the exception is raised when the engine resumes the routine and not
        // inside the StartCoroutine call of the test.
        co_await NextFrame();
        throw std::runtime_error("routine boom");
    }
};

// Leaves its scene while the scene goes: for the keeper's scene, or under the keeper.
class Leaver : public Behaviour {
public:
    // Called while the scene is being unloaded, so the move changes the object tree in the middle
    // of that work. Without a keeper, owner must be set before this runs; with one, owner is not
    // used.
    void OnDisable() override {
        if (keeper == nullptr) {
            owner->DontDestroyOnLoad(gameObject());
        } else {
            transform().SetParent(&keeper->transform());
        }
    }
    Engine* owner = nullptr;
    GameObject* keeper = nullptr;
};

// Members are destroyed in reverse order, so the engine goes before the record its components
// write to. Keep record declared ahead of engine.
struct EngineTest : ::testing::Test {
    void SetUp() override {
        g_record = &record;
        // Receiver is the only type here that is called by name. The registry is global and
        // outlives a single test, so registering the same type again for the next test has to be
        // accepted.
        TypeRegistry::Global().Register<Receiver>();
    }
    void TearDown() override { g_record = nullptr; }
    // At the default step 60 frames make one second. Tests that compare times exactly pass a step
    // such as 0.125, which a float holds without rounding.
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
    // Returns what was recorded since the last call and leaves the record empty. A call whose
    // result is ignored just discards the entries made by the setup.
    std::vector<std::string> Take() { return std::exchange(record, {}); }

    std::vector<std::string> record;
    Engine engine;
    ScopedLogCapture log;
};

}  // namespace

TEST_F(EngineTest, FrameRunsCallbacksInTheDocumentedOrder) {
    CreateObject("a").AddComponent<Recorder>();
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    // Start comes even before FixedUpdate, so a component is ready by the time its first physics
    // step runs.
    engine.Frame(0.02f);  // exactly one fixed step
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Start", "a:FixedUpdate", "a:Update",
                                                "a:LateUpdate", "a:OnGUI"}));
    // The 0.01 s is carried over, not dropped: the next frame's 0.05 s alone would give two steps
    // of 0.02 s, and only with the remainder does it give three.
    engine.Frame(0.01f);  // not enough game time for a step
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Update", "a:LateUpdate", "a:OnGUI"}));
    engine.Frame(0.05f);  // 0.06 gathered: three steps
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:FixedUpdate", "a:FixedUpdate", "a:FixedUpdate",
                                                "a:Update", "a:LateUpdate", "a:OnGUI"}));
}

TEST_F(EngineTest, ObjectCreatedMidFrameGetsStartBeforeItsFirstUpdate) {
    CreateObject("spawner").AddComponent<Spawner>();
    // Both frames together make 0.01 s, less than one fixed step, which keeps FixedUpdate out of
    // the expected lists.
    engine.Frame(0.005f);
    // Created during Update: created and enabled at once, no Update this frame.
    EXPECT_EQ(Take(), (std::vector<std::string>{"child:Awake", "child:OnEnable"}));
    engine.Frame(0.005f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"child:Start", "child:Update", "child:LateUpdate",
                                                "child:OnGUI"}));
}

TEST_F(EngineTest, ActivationCascadesToChildren) {
    GameObject& parent = CreateObject("parent");
    GameObject& child = CreateObject("child");
    child.transform().SetParent(&parent.transform());
    child.AddComponent<Recorder>();
    Take();

    parent.SetActive(false);
    // The child's own flag stays true while the parent switches it off. That is what lets it come
    // back by itself when the parent is activated again.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_EQ(Take(), (std::vector<std::string>{"child:OnDisable"}));

    // A child activated under an inactive parent stays inactive: no callback.
    child.SetActive(false);
    child.SetActive(true);
    EXPECT_TRUE(Take().empty());

    // The child's own flag was set back to true while the parent was inactive, so the parent's
    // activation now enables it, and the OnEnable held back above arrives here.
    parent.SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"child:OnEnable"}));

    // Created inactive: Awake waits until the object is first active.
    GameObject& late = CreateObject("late");
    // Has to come before AddComponent: on an active object Awake would already run inside that
    // call.
    late.SetActive(false);
    late.AddComponent<Recorder>();
    EXPECT_TRUE(Take().empty());
    late.SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"late:Awake", "late:OnEnable"}));

    // A disabled behaviour is created but not enabled; Start waits for its enabling.
    auto& quiet = CreateObject("quiet").AddComponent<Recorder>();
    Take();
    // Disabled before its first frame, so Start is still pending. Only Start is counted below,
    // because the switch itself and the frames record other callbacks.
    quiet.SetEnabled(false);
    Frames(1);
    EXPECT_EQ(std::count(record.begin(), record.end(), "quiet:Start"), 0);
    quiet.SetEnabled(true);
    Frames(1);
    EXPECT_EQ(std::count(record.begin(), record.end(), "quiet:Start"), 1);
}

// Through a handle the active flag is read from the handle's table entry: the entry must follow
// every change of the flag, however it was made, and a slot reused by another object starts
// from that object's own flag.
TEST_F(EngineTest, ActivationThroughAHandleFollowsEveryChangeOfTheFlag) {
    GameObject& icon = CreateObject("icon");
    icon.AddComponent<Recorder>();
    const Ref<GameObject> handle(icon);
    Take();
    using Calls = std::vector<std::string>;

    GameObject::SetActive(handle, false);
    EXPECT_FALSE(icon.activeSelf());
    EXPECT_EQ(Take(), Calls{"icon:OnDisable"});
    // The flag is already false, so this is a repeat and must not call OnDisable a second time.
    GameObject::SetActive(handle, false);
    EXPECT_TRUE(Take().empty());

    icon.SetActive(true);  // behind the handle's back
    EXPECT_EQ(Take(), Calls{"icon:OnEnable"});
    GameObject::SetActive(handle, true);
    EXPECT_TRUE(Take().empty());
    // Depends on the direct change above having reached the entry. An entry still saying false
    // would make this look like a repeat, and the OnDisable would be lost.
    GameObject::SetActive(handle, false);
    EXPECT_EQ(Take(), Calls{"icon:OnDisable"});
    // Leaves the flag true at the moment of destruction, the opposite of what the object named
    // hidden starts with.
    icon.SetActive(true);

    engine.Destroy(icon);
    Take();
    GameObject::SetActive(handle, false);  // none: nothing happens
    EXPECT_TRUE(Take().empty());
    Frames(1);  // released: its slot is free for the next object

    GameObject& hidden = CreateObject("hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Recorder>();
    GameObject& shown = CreateObject("shown");
    shown.AddComponent<Recorder>();
    Take();
    // If this object had taken over the slot with the old flag, true, the call would count as a
    // repeat and Awake would never come. The object named shown is active already, so its call
    // adds nothing to the list.
    GameObject::SetActive(Ref<GameObject>(hidden), true);
    GameObject::SetActive(Ref<GameObject>(shown), true);
    EXPECT_EQ(Take(), (Calls{"hidden:Awake", "hidden:OnEnable"}));
    EXPECT_TRUE(hidden.activeSelf());
}

TEST_F(EngineTest, HandlesReadAsNoneAfterDestruction) {
    GameObject& object = CreateObject("target");
    GameObject& child = CreateObject("child");
    child.transform().SetParent(&object.transform());
    auto& counter = child.AddComponent<Counter>();
    Take();
    // Handles of three kinds, to an object, a transform and a component, taken on both the parent
    // and the child, so one Destroy has to invalidate them all.
    ObjectRef objectRef = object;
    Ref<Transform> childTransform = child.transform();
    Ref<Counter> counterRef = counter;
    Ref<Counter> unset;
    EXPECT_TRUE(objectRef && childTransform && counterRef);
    EXPECT_TRUE(unset.IsNone());

    engine.Destroy(object);
    // Gone at once, for handles and lookups; children with it.
    EXPECT_TRUE(objectRef.IsNone());
    EXPECT_TRUE(childTransform.IsNone());
    EXPECT_TRUE(counterRef.IsNone());
    EXPECT_EQ(engine.Find("target"), nullptr);
    // Reading through a dead handle throws instead of touching the destroyed component. This is
    // the error that a failing callback reports in the containment test.
    EXPECT_THROW((void)counterRef->updates, MissingReferenceError);
    Frames(1);
    // A new object may reuse the slot; the old handle still reads as none.
    CreateObject("newcomer").AddComponent<Counter>();
    EXPECT_TRUE(objectRef.IsNone());
    EXPECT_TRUE(counterRef.IsNone());
}

TEST_F(EngineTest, DestroyRunsDisabledThenDestroyedCallbacks) {
    CreateObject("a").AddComponent<Recorder>();
    Frames(1);
    Take();
    engine.Destroy(*engine.Find("a"));
    // Both callbacks run inside Destroy, not at the end of the frame, and the frame that follows
    // must not call them again.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:OnDisable", "a:OnDestroy"}));
    Frames(1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(EngineTest, FailingCallbackIsLoggedAndTheOthersStillRun) {
    auto& before = CreateObject("before").AddComponent<Counter>();
    CreateObject("bad").AddComponent<Thrower>();
    // Created after the failing object, to show that an exception ends only its own callback and
    // not the whole Update pass.
    auto& after = CreateObject("after").AddComponent<Counter>();
    auto& noneUser = CreateObject("user").AddComponent<NoneUser>();
    (void)noneUser;
    Frames(2);
    EXPECT_EQ(before.updates, 2);
    EXPECT_EQ(after.updates, 2);
    // Two failing components over two frames: 2 x 2 = 4. A component that throws stays enabled and
    // fails again on the next frame.
    EXPECT_EQ(engine.failureCount(), 4);
    // Named: callback, component, object, error.
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Update of Thrower on \"bad\" failed: boom"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Update of NoneUser on \"user\" failed"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "is none"));
}

TEST_F(EngineTest, MessagesReachActiveObjectsOnly) {
    GameObject& object = CreateObject("r");
    auto& receiver = object.AddComponent<Receiver>();
    object.SendMessage("Ping");
    object.SendMessage("Hit", 7);
    object.SendMessage("Ping", 1000);  // an argument to a receiver without one is dropped
    object.SendMessage("Nobody");      // no receiver: not an error
    // One plain call plus the one whose argument was dropped. The 1000 must not reach Hit either,
    // so hits stays at 7.
    EXPECT_EQ(receiver.pings, 2);
    EXPECT_EQ(receiver.hits, 7);
    EXPECT_EQ(engine.failureCount(), 0);

    object.SetActive(false);
    object.SendMessage("Ping");
    EXPECT_EQ(receiver.pings, 2);
}

TEST_F(EngineTest, RoutineReceiverStartsTheRoutine) {
    GameObject& object = CreateObject("r");
    auto& receiver = object.AddComponent<Receiver>();
    object.SendMessage("Blink");
    EXPECT_EQ(receiver.blinkSteps, 1);  // first step at once
    // 59 frames are about 0.983 s, still inside the one second wait; the 60th frame completes it.
    Frames(59);
    EXPECT_EQ(receiver.blinkSteps, 1);
    Frames(1);  // one second of game time
    EXPECT_EQ(receiver.blinkSteps, 2);
}

TEST_F(EngineTest, RoutineWaitsInGameTimeAndNests) {
    auto& w = CreateObject("w").AddComponent<Waiter>();
    w.StartCoroutine(w.Run(), "Run");
    ASSERT_EQ(w.steps.size(), 1u);
    // Four frames of 0.125 s add up to exactly 0.5 s, so the routine resumes on the fourth frame
    // and the recorded time can be compared for equality.
    Frames(4, 0.125f);  // 0.5 s
    ASSERT_EQ(w.steps.size(), 2u);
    EXPECT_DOUBLE_EQ(w.steps[1], 0.5);
    Frames(1, 0.125f);
    ASSERT_EQ(w.steps.size(), 3u);
    // The nested wait starts at 0.625 s and needs 0.25 s, which is two more frames. The outer
    // routine continues in the same frame in which Inner ends, hence the fourth entry.
    Frames(2, 0.125f);
    EXPECT_TRUE(w.innerDone);
    EXPECT_EQ(w.steps.size(), 4u);
}

TEST_F(EngineTest, RoutineStandsStillAtTimeScaleZero) {
    auto& r = CreateObject("r").AddComponent<Receiver>();
    r.StartCoroutine(r.Blink(), "Blink");
    engine.SetTimeScale(0);
    // 600 frames are ten seconds of real time, far beyond the wait, yet no game time passes. The
    // bound of 9.9 below leaves room for rounding in the sum.
    Frames(600);
    EXPECT_EQ(r.blinkSteps, 1);
    EXPECT_DOUBLE_EQ(Time::Now(), 0.0);
    EXPECT_GT(Time::RealTime(), 9.9);
    engine.SetTimeScale(1);
    Frames(60);
    EXPECT_EQ(r.blinkSteps, 2);
}

TEST_F(EngineTest, RoutineStopsWhenItsObjectIsDeactivated) {
    GameObject& object = CreateObject("r");
    auto& r = object.AddComponent<Receiver>();
    r.StartCoroutine(r.Blink(), "Blink");
    // Deactivation drops the routine for good. Activating the object again does not resume it,
    // although the 120 frames that follow are twice as long as its wait.
    object.SetActive(false);
    object.SetActive(true);
    Frames(120);
    EXPECT_EQ(r.blinkSteps, 1);
    // Disabling the behaviour alone does not stop its routines.
    r.StartCoroutine(r.Blink(), "Blink");
    r.SetEnabled(false);
    Frames(60);
    // One step from the run that was stopped, then two from the run that finished while the
    // behaviour was disabled.
    EXPECT_EQ(r.blinkSteps, 3);
}

TEST_F(EngineTest, RoutineErrorIsContained) {
    auto& t = CreateObject("t").AddComponent<RoutineThrower>();
    t.StartCoroutine(t.Run(), "Run");
    // The routine throws when resumed after its first wait. The spare frames show that a failed
    // routine is dropped and does not fail again.
    Frames(3);
    EXPECT_EQ(engine.failureCount(), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Error,
                              "routine Run of RoutineThrower on \"t\" failed: routine boom"));
}

TEST_F(EngineTest, TimedCallsRunOnceAndCanBeCancelled) {
    auto& r = CreateObject("r").AddComponent<Receiver>();
    r.Invoke("Later", 0.5f);
    r.Invoke("Ping", 0.5f);
    // Cancels by name, so the call to Later made with the same delay stays pending.
    r.CancelInvoke("Ping");
    EXPECT_TRUE(r.IsInvoking("Later"));
    EXPECT_FALSE(r.IsInvoking("Ping"));
    // 29 frames are about 0.483 s, just short of the delay. The next frame reaches 0.5 s and makes
    // the call, and a further second shows that it does not repeat.
    Frames(29);
    EXPECT_EQ(r.laters, 0);
    Frames(1);
    EXPECT_EQ(r.laters, 1);
    Frames(60);
    EXPECT_EQ(r.laters, 1);
    EXPECT_EQ(r.pings, 0);

    r.InvokeRepeating("Ping", 0.0f, 0.25f);
    Frames(60);  // 1 s: at 0, 0.25, 0.5, 0.75, 1.0 (the first is on the next frame)
    // The call due at 1.0 s lies right on the last frame, where rounding of the summed steps
    // decides whether it still falls inside, so both four and five are accepted.
    EXPECT_GE(r.pings, 4);
    EXPECT_LE(r.pings, 5);
    // Dropped when the behaviour is destroyed.
    r.Invoke("Later", 0.1f);
    // Destroys the behaviour, not its object. The 30 frames run well past the 0.1 s delay, so a
    // call left in the queue would come due here.
    engine.Destroy(r);
    Frames(30);
    EXPECT_EQ(engine.failureCount(), 0);
}

TEST_F(EngineTest, TimeScaleScalesGameTimeButNotRealTime) {
    engine.SetTimeScale(0.5f);
    Frames(60);
    // The sum of 60 float steps is not exactly one second, hence the tolerance.
    EXPECT_NEAR(Time::Now(), 0.5, 1e-5);
    EXPECT_NEAR(Time::RealTime(), 1.0, 1e-5);
    // A negative scale leaves the previous value in force instead of being clamped to zero, which
    // would stop the game.
    engine.SetTimeScale(-1);  // refused
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
}

TEST_F(EngineTest, LookupsFindActiveObjectsOnly) {
    GameObject& a = CreateObject("a");
    a.SetTag("MAIN");
    GameObject& b = CreateObject("b");
    b.transform().SetParent(&a.transform());
    EXPECT_EQ(engine.Find("a/b"), &b);
    EXPECT_EQ(engine.FindWithTag("MAIN"), &a);
    // Only the parent is switched off. The child's own flag stays true, so the checks on it below
    // depend on its state in the hierarchy.
    a.SetActive(false);
    EXPECT_EQ(engine.Find("a"), nullptr);
    EXPECT_EQ(engine.FindWithTag("MAIN"), nullptr);
    EXPECT_EQ(engine.FindByPath("a/b"), &b);  // paths see inactive objects
    // Children lookups choose whether to include inactive ones.
    b.AddComponent<Counter>();
    EXPECT_EQ(a.GetComponentInChildren<Counter>(), nullptr);
    EXPECT_NE(a.GetComponentInChildren<Counter>(true), nullptr);
}

// An object that a callback moves out of an unloading scene still goes with it, and leaves
// nothing of itself behind where it went.
TEST_F(EngineTest, AnObjectThatFleesAnUnloadingSceneGoesAndLeavesNoTrace) {
    Scene& level = engine.CreateScene("level");
    GameObject& keeper = CreateObject("keeper");
    engine.DontDestroyOnLoad(keeper);
    // Counted after the keeper has moved there, so any difference at the end comes from the object
    // that fled.
    const int persistentRoots = engine.persistentScene().rootCount();
    // The level ends up with eight roots: these six, then the two that leave during the unload.
    // The list of roots therefore changes while the scene is being taken apart.
    for (int i = 0; i < 6; ++i) engine.CreateObject("prop" + std::to_string(i), &level);
    auto& runner = engine.CreateObject("runner", &level).AddComponent<Leaver>();
    runner.owner = &engine;
    auto& climber = engine.CreateObject("climber", &level).AddComponent<Leaver>();
    climber.owner = &engine;
    climber.keeper = &keeper;
    ObjectRef runnerRef = runner.gameObject();
    ObjectRef climberRef = climber.gameObject();
    Frames(1);

    engine.UnloadScene(level);

    EXPECT_TRUE(runnerRef.IsNone());
    EXPECT_TRUE(climberRef.IsNone());
    EXPECT_EQ(engine.persistentScene().rootCount(), persistentRoots);
    EXPECT_TRUE(keeper.transform().children().empty());
    // Only the keeper is left. The handles alone would not show an object that reads as none but
    // is still held by the persistent scene or as a child of the keeper.
    EXPECT_EQ(engine.objectCount(), 1u);
    Frames(2);
}

TEST(MathTest, EulerConventions) {
    // Pitch 90 looks straight down; yaw 90 turns forward toward +x.
    const Vec3 down = math::Euler(90, 0, 0) * math::kForward;
    EXPECT_NEAR(down.y, -1.0f, 1e-6f);
    const Vec3 right = math::Euler(0, 90, 0) * math::kForward;
    EXPECT_NEAR(right.x, 1.0f, 1e-6f);
    // Roll first, then pitch, then yaw.
    const Quat q = math::Euler(30, 40, 50);
    // A quaternion product applies its rightmost factor first, so the roll of 50 stands last and
    // the yaw of 40 first.
    const Quat composed = math::AngleAxis(40, math::kUp) * math::AngleAxis(30, math::kRight) *
                          math::AngleAxis(50, math::kForward);
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::fabs(glm::dot(q, composed)), 1.0f, 1e-6f);

    struct Case {
        Vec3 in, out;
    };
    // The cases cover negative angles, which come back as 350, 340 and 330, a full turn too many,
    // and a pitch of 90, where yaw and roll turn about the same axis and the split between them
    // has to come out as zero for both.
    for (const Case& c : {Case{{30, 40, 50}, {30, 40, 50}}, Case{{-10, -20, -30}, {350, 340, 330}},
                          Case{{0, 370, 0}, {0, 10, 0}}, Case{{90, 0, 0}, {90, 0, 0}},
                          Case{{0, 0, 0}, {0, 0, 0}}}) {
        const Vec3 e = math::EulerAngles(math::Euler(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            EXPECT_NEAR(e[i], c.out[i], 1e-3f) << "axis " << i << " of " << c.in[i];
        }
    }
}

TEST(MathTest, LookRotationMapsForwardOntoTheDirection) {
    // The last direction is parallel to the up axis, so up cannot fix the roll there and only the
    // forward direction is checked. The diagonal one is not of unit length, which LookRotation has
    // to accept.
    for (const Vec3 dir : {Vec3{1, 0, 0}, Vec3{0, 0, -1}, Vec3{1, 1, 1}, Vec3{0, -1, 0}}) {
        const Vec3 f = math::LookRotation(dir) * math::kForward;
        EXPECT_NEAR(glm::length(f - glm::normalize(dir)), 0.0f, 1e-5f);
    }
    const Quat r = math::LookRotation({1, 0, 0});
    EXPECT_NEAR((r * math::kUp).y, 1.0f, 1e-5f);  // keeps y up
    EXPECT_NEAR(math::EulerAngles(r).y, 90.0f, 1e-3f);
    // A zero vector has no direction and cannot be normalized; the result is the identity, not NaN
    // values.
    EXPECT_EQ(math::LookRotation({0, 0, 0}), math::Identity());
}

TEST(MathTest, MoveTowardsStopsExactlyOnTheTarget) {
    // The step of 5 is longer than the distance of 1, so the result must be the target itself,
    // compared without tolerance.
    EXPECT_EQ(math::MoveTowards(Vec3(0), Vec3(1, 0, 0), 5.0f), Vec3(1, 0, 0));
    EXPECT_NEAR(math::MoveTowards(Vec3(0), Vec3(10, 0, 0), 2.0f).x, 2.0f, 1e-6f);
    EXPECT_EQ(math::Lerp(0.0f, 10.0f, 3.0f), 10.0f);  // blend factors are clamped
}

TEST(RandomTest, RangesAndRepeatability) {
    RandomGenerator a(42), b(42);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 100000; ++i) {
        const int v = a.Range(0, 500);
        // Both generators must be drawn from exactly once per pass. One extra draw from either
        // would put the two sequences out of step.
        ASSERT_EQ(v, b.Range(0, 500));
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 500);  // the upper end is excluded
        sawLow |= v == 0;
        sawHigh |= v == 499;
    }
    // With 500 values and 100000 draws each value is expected about 200 times, so an even
    // generator practically cannot miss either end.
    EXPECT_TRUE(sawLow && sawHigh);
    // An empty range returns its lower end, although the upper end is otherwise excluded.
    EXPECT_EQ(a.Range(5, 5), 5);
    for (int i = 0; i < 1000; ++i) {
        const float f = a.Range(2.1f, 10.0f);
        ASSERT_GE(f, 2.1f);
        // Unlike the integer form, the float form may return its upper end.
        ASSERT_LE(f, 10.0f);
    }
}

TEST(TransformTest, WorldAndLocalPoses) {
    Engine engine;
    GameObject& parent = CreateObject("p");
    GameObject& child = CreateObject("c");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetEulerAngles({0, 90, 0});
    // False keeps the local pose, so the child takes on the parent's position and rotation. The
    // parent's yaw of 90 then turns the local offset of +z into +x, giving 10 + 1 = 11 in world
    // space.
    child.transform().SetParent(&parent.transform(), false);
    child.transform().SetLocalPosition({0, 0, 1});
    EXPECT_NEAR(glm::length(child.transform().position() - Vec3(11, 0, 0)), 0, 1e-5f);
    // Keeping the world pose when re-parenting.
    child.transform().SetParent(nullptr, true);
    EXPECT_NEAR(glm::length(child.transform().position() - Vec3(11, 0, 0)), 0, 1e-5f);
    // The child was never rotated itself: the 90 degrees are the parent's yaw, written into the
    // child's own pose when it was detached.
    EXPECT_NEAR(child.transform().eulerAngles().y, 90.0f, 1e-3f);
    // A parent cannot become its descendant's child.
    child.transform().SetParent(&parent.transform());
    {
        ScopedLogCapture log;
        // The child already hangs under this parent, so the call would close a loop. It is refused
        // with a warning and the parent stays a root.
        parent.transform().SetParent(&child.transform());
        EXPECT_TRUE(log->Contains(LogLevel::Warning, "descendant"));
    }
    EXPECT_EQ(parent.transform().parent(), nullptr);
    // Read before the parent moves. Nothing is set on the child itself, so a higher count can only
    // come from the parent's change.
    const auto before = child.transform().changeCount();
    parent.transform().SetPosition({0, 0, 0});
    EXPECT_GT(child.transform().changeCount(), before);  // world changes reach children
}
