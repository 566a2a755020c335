// Names written once: a component registers under its class's name and names its fields and
// methods after its members; one name never means two types.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"

using namespace engine;

namespace {

// Checks that reflection registers a class under its own name and that a name and a type stay
// paired one to one. Door lists its members through Reflect, and the tests register it, look it up
// by name and by typeid, then read, write and call a live Door through the resulting TypeInfo. Two
// more empty behaviours, one of them also called Door in a nested namespace, provide the clashes
// that registration must refuse with std::logic_error.
class Door : public Behaviour {
public:
    static void Reflect(TypeBuilder<Door>& t) {
        // The first test reads the fields by index, so the order of these calls is part of what it
        // checks.
        t.Field(ENGINE_NAMED(&Door::locked))
            .Field(ENGINE_NAMED(&Door::timesOpened), FieldRole::Code)
            .Field("isOpen", &Door::open_, FieldRole::Code)
            .Method(ENGINE_NAMED(&Door::Open));
    }
    void Open() {
        // Opening a locked door leaves it closed and uncounted, while each call on an unlocked
        // door counts again, even if it is already open.
        open_ = !locked;
        if (open_) ++timesOpened;
    }
    bool locked = false;
    int timesOpened = 0;

private:
    bool open_ = false;
};

class Hatch : public Behaviour {};

namespace other {
class Door : public Behaviour {};  // another type that would be called "Door"
}  // namespace other

TEST(ReflectNames, MembersAndClassesNameThemselves) {
    TypeRegistry registry;
    const TypeInfo& door = registry.Register<Door>();
    EXPECT_EQ(door.name, "Door");
    EXPECT_EQ(registry.Find("Door"), &door);
    EXPECT_EQ(registry.Find(typeid(Door)), &door);
    ASSERT_EQ(door.fields.size(), 3u);
    EXPECT_EQ(door.fields[0].name, "locked");
    EXPECT_EQ(door.fields[1].name, "timesOpened");
    EXPECT_EQ(door.fields[1].role, FieldRole::Code);
    EXPECT_EQ(door.fields[2].name, "isOpen") << "a name of its own still works";
    ASSERT_NE(door.FindMethod("Open"), nullptr);

    // The named members are the real ones.
    Engine engine;
    Door& d = engine.CreateObject("door").AddComponent<Door>();
    const ResolveContext none{};
    (void)door.FindMethod("Open")->invoke(d, {}, none);
    // The new door is unlocked, so the one reflected call sets open_ and raises the count from 0
    // to 1.
    EXPECT_EQ(d.timesOpened, 1);
    EXPECT_EQ(*door.FindField("isOpen")->get(d).As<bool>(), true);
    door.FindField("locked")->set(d, Value(true), none);
    EXPECT_TRUE(d.locked);
}

TEST(ReflectNames, OneNameNeverMeansTwoTypes) {
    TypeRegistry registry;
    const std::string name = "Door";  // the string-named form, as scene-facing names may differ
    const TypeInfo& door = registry.Register<Door>(name);
    EXPECT_EQ(&registry.Register<Door>(), &door) << "the same type again keeps its registration";

    EXPECT_THROW(registry.Register<other::Door>(), std::logic_error) << "another class named Door";
    EXPECT_THROW(registry.Register<Hatch>("Door"), std::logic_error);
    EXPECT_THROW(registry.Register<Door>("Portal"), std::logic_error) << "one type, two names";

    EXPECT_EQ(registry.Find("Door"), &door) << "a refused registration changes nothing";
    EXPECT_EQ(registry.Find("Portal"), nullptr);
    EXPECT_EQ(registry.Find(typeid(Hatch)), nullptr);
    // Three registrations were refused above, yet Door is still the only entry.
    EXPECT_EQ(registry.types().size(), 1u);
    registry.Register<Hatch>();
    EXPECT_EQ(registry.types().size(), 2u);
}

}  // namespace
