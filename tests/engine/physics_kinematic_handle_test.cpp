// Rigidbody::SetIsKinematic through a handle reads the flag from the handle's table entry: the
// entry must follow every change of the flag, however it is made, and a slot reused by another
// body must start from that body's own flag.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include "engine/core/engine.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/bullet_access.hpp"
#include "engine/physics/physics_module.hpp"

namespace {

using namespace engine;

class KinematicHandleTest : public ::testing::Test {
protected:
    KinematicHandleTest() : world(InstallPhysics(engine)) {
        RegisterPhysicsTypes(TypeRegistry::Global());
    }

    Rigidbody& Body(const char* name) {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(Vec3(0, 5, 0));
        auto& rb = o.AddComponent<Rigidbody>();
        o.AddComponent<SphereCollider>().SetRadius(0.5f);
        return rb;
    }

    // The component and the simulated body agree with `kinematic`.
    static void ExpectKinematic(const Rigidbody& rb, bool kinematic, const char* when) {
        EXPECT_EQ(rb.isKinematic(), kinematic) << when;
        const btRigidBody* body = BulletBody(rb);
        ASSERT_NE(body, nullptr) << when;
        EXPECT_EQ(body->isKinematicObject(), kinematic) << when;
    }

    Engine engine;
    PhysicsWorld& world;
};

TEST_F(KinematicHandleTest, FollowsEveryChangeOfTheFlag) {
    Rigidbody& rb = Body("animal");
    const Ref<Rigidbody> handle(rb);
    const TypeInfo* type = TypeRegistry::Global().Find("Rigidbody");
    ASSERT_NE(type, nullptr);
    const FieldInfo* field = type->FindField("isKinematic");
    ASSERT_NE(field, nullptr);

    // Each step changes the flag some way (or not), then asks for `expected` through the handle.
    struct Case {
        const char* what;
        void (*change)(Rigidbody& rb, const FieldInfo& field);
        bool expected;
    };
    const Case cases[] = {
        {"through the handle", [](Rigidbody&, const FieldInfo&) {}, true},
        {"the same again", [](Rigidbody&, const FieldInfo&) {}, true},
        {"made dynamic on the body",
         [](Rigidbody& b, const FieldInfo&) { b.SetIsKinematic(false); }, true},
        {"made dynamic by its field",
         [](Rigidbody& b, const FieldInfo& f) { f.set(b, Value(false), ResolveContext{}); }, true},
        {"made kinematic on the body, dynamic through the handle",
         [](Rigidbody& b, const FieldInfo&) { b.SetIsKinematic(true); }, false},
        {"made kinematic by its field",
         [](Rigidbody& b, const FieldInfo& f) { f.set(b, Value(true), ResolveContext{}); }, false},
    };
    for (const Case& c : cases) {
        c.change(rb, *field);
        Rigidbody::SetIsKinematic(handle, c.expected);
        engine.Frame(0.02f);
        ExpectKinematic(rb, c.expected, c.what);
    }

    // A handle to a destroyed body is none, as `->` has it.
    Rigidbody::SetIsKinematic(handle, true);
    const Id old = rb.id();
    engine.Destroy(rb);
    EXPECT_THROW(Rigidbody::SetIsKinematic(handle, true), MissingReferenceError);
    engine.Frame(0.02f);  // released: its slot is free for the next component

    // A body in the old body's slot starts from its own flag (dynamic), whatever the old one's
    // entry said (kinematic).
    GameObject& o = engine.CreateObject("newcomer");
    o.transform().SetPosition(Vec3(3, 5, 0));
    auto& next = o.AddComponent<Rigidbody>();
    ASSERT_EQ(next.id().index, old.index) << "the slot was not reused: nothing is checked";
    o.AddComponent<SphereCollider>().SetRadius(0.5f);
    Rigidbody::SetIsKinematic(Ref<Rigidbody>(next), true);
    engine.Frame(0.02f);
    ExpectKinematic(next, true, "a new body in a reused slot");
    Rigidbody::SetIsKinematic(Ref<Rigidbody>(next), false);
    engine.Frame(0.02f);
    ExpectKinematic(next, false, "and back");
}

}  // namespace
