/*
 * Copies a loaded level's terrain, static colliders and animals into a separate Bullet world, then
 * wanders the animals there without touching the level again. Building reads the engine's
 * components once: terrain first, then colliders that belong to no rigidbody, then one compound
 * body per animal. Each frame first moves the herd by teleport and then runs as many fixed physics
 * steps as the gathered time allows. In Ground mode every step ends by setting the moving animals
 * on the terrain's surface; in Dynamic mode gravity and contacts hold them up.
 */
#include "bench/raw_herd.hpp"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <random>

#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/terrain.hpp"
#include "hunt/enemy2.hpp"

namespace bench {

using namespace engine;

namespace {

constexpr float kStep = 0.02f;
// Bits 0 to 5 are Bullet's built-in filter groups, so these start at the first free one.
constexpr int kGroupTerrain = 1 << 6;
// The herd skips itself, as the game's ground-following bodies do.
constexpr int kGroupHerd = 1 << 7;
// Standing animals are kinematic and get a group of their own; kHerd joins both so that one term
// in a mask excludes the whole herd.
constexpr int kGroupStandingHerd = 1 << 8;
constexpr int kHerd = kGroupHerd | kGroupStandingHerd;

btVector3 Bt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }

// Bakes the collider's world scale into the shape, since the bodies carry only position and
// rotation. Returns null for a collider that is not a box, sphere or capsule, and then leaves
// center unset, so callers must test the result first.
std::unique_ptr<btCollisionShape> ShapeOf(const Collider& c, Vec3& center) {
    const Vec3 s = glm::abs(c.transform().lossyScale());
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        center = box->center() * s;
        // Bullet takes half extents: a side of 1.2 at scale 1 becomes 0.6.
        return std::make_unique<btBoxShape>(Bt(box->size() * s * 0.5f));
    }
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        center = sphere->center() * s;
        return std::make_unique<btSphereShape>(sphere->radius() *
                                               std::max(s.x, std::max(s.y, s.z)));
    }
    if (const auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        center = cap->center() * s;
        const int axis = cap->direction();
        // The radius follows the larger scale of the two axes across the capsule; for axis 1 these
        // are 2 and 0.
        const float r = cap->radius() * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        // Bullet's capsule height leaves out the caps: height 1.8 with radius 0.4 gives 1.0. A
        // capsule shorter than its diameter is clamped to 0 and becomes a sphere.
        const float cyl = std::max(cap->height() * s[axis] - 2 * r, 0.0f);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
        return std::make_unique<btCapsuleShape>(r, cyl);
    }
    return nullptr;
}

}  // namespace

// Member order matters. Destruction runs backwards, so bodies and statics go before the shapes
// they point to, and the world goes before the solver, broadphase and dispatcher it uses.
struct RawHerd::Impl {
    struct Animal {
        std::unique_ptr<btCompoundShape> shape;
        std::unique_ptr<btRigidBody> body;
        // Kept beside the body, because standing sets the body's mass to zero and AddBody needs
        // the real values to restore it.
        btVector3 inertia{1, 1, 1};
        float mass = 1, walk = 3, run = 5;
        float timethink = 0, speed = 0;
        btVector3 target{0, 0, 0};
        bool kinematic = false;
    };

    Mode mode;
    std::mt19937 rng;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<Animal> herd;
    std::shared_ptr<const TerrainData> terrain;
    Vec3 terrainOrigin{0.0f};
    // Time not yet simulated; below kStep whenever Frame returns.
    float gathered = 0;

    Impl(const Engine& level, Mode m, unsigned seed) : mode(m), rng(seed) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        for (TerrainCollider* tc : level.FindObjectsOfType<TerrainCollider>()) AddTerrain(*tc);
        for (Collider* c : level.FindObjectsOfType<Collider>()) {
            // Terrain is already in, and colliders attached to a rigidbody are not static; the
            // herd's come in through AddAnimal.
            if (c->attachedRigidbody() == nullptr && !c->isTrigger() && c->enabled() &&
                dynamic_cast<TerrainCollider*>(c) == nullptr)
                AddStatic(*c);
        }
        for (game::Enemy2* e : level.FindObjectsOfType<game::Enemy2>()) AddAnimal(*e);
    }

    // The world holds plain pointers, so everything must leave it while the objects still exist.
    ~Impl() {
        for (Animal& a : herd) world.removeRigidBody(a.body.get());
        for (auto& o : statics) world.removeCollisionObject(o.get());
    }

    void AddTerrain(const TerrainCollider& tc) {
        std::shared_ptr<const TerrainData> data = tc.terrainData();
        if (!data) {
            if (const Terrain* t = tc.GetComponent<Terrain>()) data = t->terrainData;
        }
        if (!data) return;
        // Keeps the height range above zero on perfectly flat terrain.
        const float lo = data->minHeight(), hi = std::max(data->maxHeight(), lo + 1e-3f);
        // Bullet reads the heights in place without copying them, so the terrain data must outlive
        // the shape. The 1 makes y the up axis.
        auto hf = std::make_unique<btHeightfieldTerrainShape>(
            data->resolution(), data->resolution(), data->heights().data(), lo, hi, 1, false);
        hf->setLocalScaling(btVector3(data->cellSizeX(), 1, data->cellSizeZ()));
        hf->buildAccelerator();
        terrainOrigin = tc.transform().position();
        const Vec3 size = data->size();
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(hf.get());
        // Bullet centres a heightfield on the middle of its extents and height range. With a size
        // of 500 × 500 and heights from 2 to 30, the object sits at the origin plus (250, 16,
        // 250).
        o->setWorldTransform(
            btTransform(btQuaternion::getIdentity(),
                        Bt(terrainOrigin) + btVector3(size.x / 2, (lo + hi) / 2, size.z / 2)));
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(o.get(), kGroupTerrain, btBroadphaseProxy::AllFilter);
        // Asleep, it is passed over when Bullet refreshes bounding boxes each step, since forced
        // updates are off.
        o->setActivationState(ISLAND_SLEEPING);
        statics.push_back(std::move(o));
        shapes.push_back(std::move(hf));
        terrain = std::move(data);
    }

    void AddStatic(const Collider& c) {
        Vec3 center;
        std::unique_ptr<btCollisionShape> shape = ShapeOf(c, center);
        if (!shape) return;
        const Transform& t = c.transform();
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape.get());
        o->setWorldTransform(btTransform(Bt(t.rotation()), Bt(t.position())) *
                             btTransform(btQuaternion::getIdentity(), Bt(center)));
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        o->setActivationState(ISLAND_SLEEPING);
        statics.push_back(std::move(o));
        shapes.push_back(std::move(shape));
    }

    void AddAnimal(const game::Enemy2& e) {
        const Rigidbody* rb = e.GetComponent<Rigidbody>();
        if (rb == nullptr) return;
        Animal a;
        // No bounding tree over the children, as an animal has few shapes; 3 is only the initial
        // capacity.
        a.shape = std::make_unique<btCompoundShape>(false, 3);
        const Transform& root = e.transform();
        for (Collider* c : e.GetComponentsInChildren<Collider>()) {
            if (c->isTrigger()) continue;
            Vec3 center;
            std::unique_ptr<btCollisionShape> shape = ShapeOf(*c, center);
            if (!shape) continue;
            const Vec3 local =
                &c->transform() == &root ? center : c->transform().localPosition() + center;
            a.shape->addChildShape(btTransform(btQuaternion::getIdentity(), Bt(local)),
                                   shape.get());
            // The compound stores only a pointer to its child, so ownership goes here.
            shapes.push_back(std::move(shape));
        }
        a.mass = rb->mass();
        a.walk = e.walkSpeed;
        a.run = e.runSpeed;
        a.shape->calculateLocalInertia(a.mass, a.inertia);
        // Without a motion state the body's own world transform is the only pose, which Wander and
        // Frame read and write directly.
        btRigidBody::btRigidBodyConstructionInfo info(a.mass, nullptr, a.shape.get(), a.inertia);
        a.body = std::make_unique<btRigidBody>(info);
        a.body->setWorldTransform(btTransform(Bt(root.rotation()), Bt(root.position())));
        // Contacts can turn an animal about the vertical axis but never tip it over.
        a.body->setAngularFactor(btVector3(0, 1, 0));
        a.body->setDamping(0.02f, 0.01f);
        a.body->setSleepingThresholds(0.1f, 0.1f);
        herd.push_back(std::move(a));
        Animal& added = herd.back();
        AddBody(added);
    }

    // The body must be outside the world when this is called: group and mask are fixed on adding.
    // XOR clears bits here because AllFilter has them all set.
    void AddBody(Animal& a) {
        if (a.kinematic) {
            a.body->setCollisionFlags(a.body->getCollisionFlags() |
                                      btCollisionObject::CF_KINEMATIC_OBJECT);
            a.body->setMassProps(0, btVector3(0, 0, 0));
            a.body->forceActivationState(DISABLE_DEACTIVATION);
            // Terrain, statics and both herd groups are masked out, so a standing animal pairs
            // with nothing in this world.
            world.addRigidBody(a.body.get(), kGroupStandingHerd,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter ^
                                   btBroadphaseProxy::KinematicFilter ^ kGroupTerrain ^ kHerd);
            return;
        }
        a.body->setCollisionFlags(a.body->getCollisionFlags() &
                                  ~btCollisionObject::CF_KINEMATIC_OBJECT);
        a.body->setMassProps(a.mass, a.inertia);
        // Forced, because a plain state change is ignored while deactivation is disabled, as it is
        // after standing.
        a.body->forceActivationState(ACTIVE_TAG);
        int mask = btBroadphaseProxy::AllFilter ^ kHerd;
        if (mode == Mode::Ground) {
            mask ^= kGroupTerrain;
            // Needed before adding, or addRigidBody would give the body the world's gravity again.
            a.body->setFlags(a.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            a.body->setGravity(btVector3(0, 0, 0));
        } else {
            a.body->setGravity(world.getGravity());
        }
        world.addRigidBody(a.body.get(), kGroupHerd, mask);
    }

    // Called every frame by Wander, so an unchanged state returns at once. A change takes the body
    // out and adds it again to get its new group and mask, with its velocities cleared.
    void SetKinematic(Animal& a, bool kinematic) {
        if (a.kinematic == kinematic) return;
        world.removeRigidBody(a.body.get());
        a.kinematic = kinematic;
        a.body->setLinearVelocity(btVector3(0, 0, 0));
        a.body->setAngularVelocity(btVector3(0, 0, 0));
        AddBody(a);
    }

    // Needs a terrain; Frame checks for one before calling.
    float Ground(const btVector3& p) const {
        return terrainOrigin.y +
               terrain->SampleHeight(p.x() - terrainOrigin.x, p.z() - terrainOrigin.z);
    }

    // Runs once per frame, not per physics step. The timer starts at zero, so the first call
    // already picks a target, a pace and a thinking time.
    void Wander(Animal& a, float dt) {
        if (a.timethink <= 0) {
            std::uniform_int_distribution<int> coord(0, 499);
            std::uniform_real_distribution<float> think(2.1f, 10.0f);
            std::uniform_int_distribution<int> state(0, 4);  // idle1, idle2, walk, walk, run
            a.target = btVector3(static_cast<float>(coord(rng)), 0, static_cast<float>(coord(rng)));
            a.timethink = think(rng);
            const int s = state(rng);
            // Of five equally likely draws, two stand, two walk and one runs.
            a.speed = s < 2 ? 0 : s < 4 ? a.walk : a.run;
        } else {
            a.timethink -= dt;
        }
        SetKinematic(a, a.speed == 0);
        if (a.speed == 0) return;
        btTransform pose = a.body->getWorldTransform();
        btVector3 to = a.target - pose.getOrigin();
        // Distance is measured on the level, so the move leaves the height to the physics.
        to.setY(0);
        const float distance = to.length();
        const float step = a.speed * dt;
        if (distance > 1e-6f) {
            // The last step lands on the target instead of passing it. At speed 3 and 1/60 s a
            // step is 0.05, so a target 0.03 away is reached exactly; the animal then stays there
            // until the timer runs out.
            pose.setOrigin(pose.getOrigin() + (distance <= step ? to : to * (step / distance)));
            pose.setRotation(btQuaternion(btVector3(0, 1, 0), std::atan2(to.x(), to.z())));
        }
        a.body->setWorldTransform(pose);  // a teleport that keeps the velocity
        a.body->setInterpolationWorldTransform(pose);
        a.body->activate(true);
        // The broadphase would otherwise keep the box of the old place until the next step.
        world.updateSingleAabb(a.body.get());
    }

    void Frame(float dt) {
        for (Animal& a : herd) Wander(a, dt);
        gathered += dt;
        // Frames of 1/60 s give no step at first (0.0167), then one at 0.0333 with 0.0133 carried
        // over: about five steps in six frames.
        while (gathered >= kStep) {
            gathered -= kStep;
            // Zero substeps makes Bullet advance by exactly this time, leaving its own time
            // accumulator unused.
            world.stepSimulation(kStep, 0, kStep);
            if (mode != Mode::Ground || !terrain) continue;
            for (Animal& a : herd) {
                if (a.kinematic) continue;
                btTransform pose = a.body->getWorldTransform();
                btVector3 o = pose.getOrigin();
                // Nothing else sets the height in this mode, as terrain contacts and gravity are
                // both off.
                o.setY(Ground(o) + 0.05f);
                pose.setOrigin(o);
                a.body->setWorldTransform(pose);
                btVector3 v = a.body->getLinearVelocity();
                // Drops any vertical speed from contacts, which would otherwise build up with no
                // gravity or ground to stop it.
                v.setY(0);
                a.body->setLinearVelocity(v);
            }
        }
    }
};

RawHerd::RawHerd(const Engine& level, Mode mode, unsigned seed)
    : impl_(std::make_unique<Impl>(level, mode, seed)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
RawHerd::~RawHerd() = default;

void RawHerd::Frame(float dt) { impl_->Frame(dt); }

int RawHerd::animals() const noexcept { return static_cast<int>(impl_->herd.size()); }

// Counts manifolds that hold at least one point, not the points. Bullet keeps manifolds for pairs
// whose boxes merely overlap, so the bare number would be too high.
int RawHerd::contacts() const noexcept {
    int n = 0;
    for (int i = 0; i < impl_->dispatcher.getNumManifolds(); ++i)
        n += impl_->dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0 ? 1 : 0;
    return n;
}

}  // namespace bench
