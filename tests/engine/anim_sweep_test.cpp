// The animation system's list: animators advance in the order they were enabled; one disabled
// leaves the list and, enabled again, comes back at its end; one destroyed is dropped; the
// behaviours of a playing state are followed as they come and go.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/anim/anim_module.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/routine.hpp"

using namespace engine;

namespace {

std::vector<std::string>* g_order = nullptr;

class Tick : public StateBehaviour {
public:
    void OnStateUpdate(Animator&) override {
        if (g_order) g_order->push_back(gameObject().name());
    }
};

// One object per name, each with an animator playing "idle" and a Tick that names it.
std::vector<GameObject*> TickingObjects(Engine& engine, std::initializer_list<const char*> names) {
    std::vector<GameObject*> objects;
    for (const char* name : names) {
        GameObject& o = engine.CreateObject(name);
        o.AddComponent<Animator>().states = {{"idle", 1, true, 1}};
        o.AddComponent<Tick>().stateName = "idle";
        objects.push_back(&o);
    }
    return objects;
}

// The names of the objects whose Tick ran in one frame.
std::vector<std::string> TicksOfAFrame(Engine& engine, std::vector<std::string>& order) {
    order.clear();
    engine.Frame(0.1f);
    return order;
}

TEST(AnimSweepTest, AnimatorsAdvanceInTheOrderTheyWereEnabled) {
    std::vector<std::string> order;
    g_order = &order;
    Engine engine;
    InstallAnim(engine);
    const std::vector<GameObject*> objects = TickingObjects(engine, {"a", "b", "c", "d"});
    auto frame = [&] { return TicksOfAFrame(engine, order); };
    using Names = std::vector<std::string>;
    frame();  // the states are entered
    EXPECT_EQ(frame(), (Names{"a", "b", "c", "d"}));

    objects[1]->GetComponent<Animator>()->SetEnabled(false);
    EXPECT_EQ(frame(), (Names{"a", "c", "d"}));
    objects[1]->GetComponent<Animator>()->SetEnabled(true);
    EXPECT_EQ(frame(), (Names{"a", "c", "d", "b"}));

    // Out and back within one frame, before the system's turn: it keeps its place.
    objects[2]->SetActive(false);
    objects[2]->SetActive(true);
    EXPECT_EQ(frame(), (Names{"a", "c", "d", "b"}));

    engine.Destroy(*objects[0]);
    EXPECT_EQ(frame(), (Names{"c", "d", "b"}));
    EXPECT_EQ(frame(), (Names{"c", "d", "b"}));
    g_order = nullptr;
}

// Animators hold on to the behaviours of their state between steps: one added to the object
// while the state plays is reached from the next step on (also when the object only gains
// it after others changed elsewhere), one destroyed no more.
TEST(AnimSweepTest, StateBehavioursAddedOrRemovedWhileTheStatePlaysAreSeen) {
    std::vector<std::string> order;
    g_order = &order;
    Engine engine;
    InstallAnim(engine);
    GameObject& deer = engine.CreateObject("deer");
    deer.AddComponent<Animator>().states = {{"idle", 1, true, 1}};
    GameObject& other = engine.CreateObject("other");
    other.AddComponent<Animator>().states = {{"idle", 1, true, 1}};
    auto frame = [&] { return TicksOfAFrame(engine, order); };
    using Names = std::vector<std::string>;
    frame();
    EXPECT_EQ(frame(), Names{});
    deer.AddComponent<Tick>().stateName = "idle";
    EXPECT_EQ(frame(), Names{"deer"});
    other.AddComponent<Tick>().stateName = "walk";  // another object's list changes
    EXPECT_EQ(frame(), Names{"deer"});
    Tick& second = deer.AddComponent<Tick>();
    second.stateName = "idle";
    EXPECT_EQ(frame(), (Names{"deer", "deer"}));
    engine.Destroy(second);
    EXPECT_EQ(frame(), Names{"deer"});
    EXPECT_EQ(frame(), Names{"deer"});
    g_order = nullptr;
}

// An animator freed at the end of a frame, after the list was swept and renumbered, empties
// its own place: the passes after never reach freed memory (the sanitizer build would stop).
class EndOfFrameRemover : public Component {
public:
    Ref<GameObject> target;
    void Start() override { StartCoroutine(Remove()); }

private:
    Routine Remove() {
        co_await WaitForEndOfFrame();
        if (GameObject* t = target.Get()) Engine::Current().Destroy(*t);
    }
};

TEST(AnimSweepTest, AnimatorsFreedAfterASweepLeaveNoStalePlace) {
    std::vector<std::string> order;
    g_order = &order;
    Engine engine;
    InstallAnim(engine);
    const std::vector<GameObject*> objects = TickingObjects(engine, {"a", "b", "c", "d", "e"});
    auto frame = [&] { return TicksOfAFrame(engine, order); };
    using Names = std::vector<std::string>;
    frame();
    engine.Destroy(*objects[0]);
    EXPECT_EQ(frame(), (Names{"b", "c", "d", "e"}));  // swept: the rest move up a place
    engine.CreateObject("remover").AddComponent<EndOfFrameRemover>().target = objects[3];
    EXPECT_EQ(frame(), (Names{"b", "c", "d", "e"}));  // d goes at the end of this frame
    EXPECT_EQ(frame(), (Names{"b", "c", "e"}));
    objects[1]->GetComponent<Animator>()->SetEnabled(false);
    engine.CreateObject("remover").AddComponent<EndOfFrameRemover>().target = objects[2];
    EXPECT_EQ(frame(), (Names{"c", "e"}));
    EXPECT_EQ(frame(), Names{"e"});
    objects[1]->GetComponent<Animator>()->SetEnabled(true);
    EXPECT_EQ(frame(), (Names{"e", "b"}));
    g_order = nullptr;
}

}  // namespace
