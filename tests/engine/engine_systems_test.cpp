// Systems an engine holds: each engine finds its own, also after an earlier one is gone.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

using namespace engine;

namespace {

class Counter final : public System {
public:
    explicit Counter(int v) : value(v) {}
    int value;
};

class Other final : public System {};

}  // namespace

TEST(EngineSystems, EachEngineFindsItsOwnSystemEvenAtTheAddressOfAnEarlierOne) {
    for (int round = 0; round < 4; ++round) {
        auto engine = std::make_unique<Engine>();
        EXPECT_EQ(engine->GetSystem<Counter>(), nullptr);  // not there yet
        engine->AddSystem(std::make_unique<Other>());
        Counter& added = engine->AddSystem(std::make_unique<Counter>(round));
        ASSERT_EQ(engine->GetSystem<Counter>(), &added);
        EXPECT_EQ(engine->GetSystem<Counter>()->value, round);
        engine->AddSystem(std::make_unique<Counter>(100));  // a later one never replaces it
        EXPECT_EQ(engine->GetSystem<Counter>(), &added);
    }
}

TEST(EngineSystems, TwoEnginesAtOnceEachFindTheirOwn) {
    ScopedLogCapture log;  // the second engine warns that it replaces the first as current
    Engine a;
    Counter& inA = a.AddSystem(std::make_unique<Counter>(1));
    Engine b;
    Counter& inB = b.AddSystem(std::make_unique<Counter>(2));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.GetSystem<Counter>(), &inA);
        EXPECT_EQ(b.GetSystem<Counter>(), &inB);
    }
}
