// The animation system's list: animators advance in the order they were enabled; one disabled
// leaves the list and, enabled again, comes back at its end; one destroyed is dropped.
#include <gtest/gtest.h>

#include "engine/anim/anim_module.hpp"
#include "engine/core/engine.hpp"

using namespace engine;

namespace {

std::vector<std::string>* g_order = nullptr;

class Tick : public StateBehaviour {
public:
    void OnStateUpdate(Animator&) override {
        if (g_order) g_order->push_back(gameObject().name());
    }
};

TEST(AnimSweepTest, AnimatorsAdvanceInTheOrderTheyWereEnabled) {
    std::vector<std::string> order;
    g_order = &order;
    Engine engine;
    InstallAnim(engine);
    std::vector<GameObject*> objects;
    for (const char* name : {"a", "b", "c", "d"}) {
        GameObject& o = engine.CreateObject(name);
        Animator& a = o.AddComponent<Animator>();
        a.states = {{"idle", 1, true, 1}};
        o.AddComponent<Tick>().stateName = "idle";
        objects.push_back(&o);
    }
    auto frame = [&] {
        order.clear();
        engine.Frame(0.1f);
        return order;
    };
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

}  // namespace
