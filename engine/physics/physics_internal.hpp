// Inside the physics world: the Bullet objects behind bodies and colliders. Included by the
// physics module's .cpp files only.
//
// Bullet objects per collider:
//   static solid        its own btCollisionObject (group Static, asleep: a body asleep on it
//                       costs nothing)
//   static trigger      its own btCollisionObject, no contact response (group StaticTrigger)
//   trigger on a body   its own btCollisionObject flagged kinematic and kept awake, placed on
//                       the body every step (group BodyTrigger)
//   solid on a body     a child of the body's compound shape (or the body's shape itself when
//                       it is the only one and sits at the centre of mass)
// Group masks let triggers see kinematic and static colliders (Bullet's defaults would not) and
// keep static-with-static pairs out; a pair filter drops pairs within one body.
#pragma once
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/block_pool.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/step_world.hpp"
#include "engine/physics/terrain.hpp"

namespace engine::physics_detail {

// -- Conversions ------------------------------------------------------------------------------

inline btVector3 ToBt(const Vec3& v) noexcept { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quat& q) noexcept { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBt(const btVector3& v) noexcept { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) noexcept { return Quat(q.w(), q.x(), q.y(), q.z()); }

// -- Kinds and groups -------------------------------------------------------------------------

/// btCollisionObject::getUserIndex(): what the user pointer points at.
enum ObjectKind : int {
    kKindSolid = 1,    // a static solid collider: ColliderEntry
    kKindBody = 2,     // a body: BodyEntry
    kKindTrigger = 3,  // a trigger, static or on a body: ColliderEntry
    kKindRetired = 4,  // the stand-in of static solids that left during a scene unload
};

enum Group : int {
    kGroupDynamic = 1 << 0,
    kGroupStatic = 1 << 1,
    kGroupKinematic = 1 << 2,
    kGroupStaticTrigger = 1 << 3,
    kGroupBodyTrigger = 1 << 4,
    kGroupTerrain = 1 << 5,  // heightfields: static, but skipped by ground-following bodies
    // Ground-following bodies (a herd) skip each other: on a crowded map their contact pairs
    // would grow with the square of their number.
    kGroupFollower = 1 << 6,           // dynamic, ground-following
    kGroupKinematicFollower = 1 << 7,  // kinematic, ground-following
    kGroupFollowers = kGroupFollower | kGroupKinematicFollower,
    kGroupSolids = kGroupDynamic | kGroupStatic | kGroupKinematic | kGroupTerrain | kGroupFollowers,
    kGroupTriggers = kGroupStaticTrigger | kGroupBodyTrigger,
    kGroupAll = kGroupSolids | kGroupTriggers,
};

inline constexpr int kMaskDynamic = kGroupAll;
inline constexpr int kMaskGroundFollower = kGroupAll & ~kGroupTerrain & ~kGroupFollowers;
inline constexpr int kMaskStatic = kGroupDynamic | kGroupFollower | kGroupBodyTrigger;
inline constexpr int kMaskKinematic = kGroupDynamic | kGroupFollower | kGroupTriggers;
inline constexpr int kMaskKinematicFollower = kGroupDynamic | kGroupTriggers;
inline constexpr int kMaskStaticTrigger =
    kGroupDynamic | kGroupFollower | kGroupKinematic | kGroupKinematicFollower | kGroupBodyTrigger;
inline constexpr int kMaskBodyTrigger = kGroupAll;

// -- Entries ----------------------------------------------------------------------------------

// A collider's Bullet object and shape, made in the engine's pool (block_pool.hpp): a scene's
// thousands of static props would otherwise be thousands of scattered heap blocks, each freed on
// its own at the unload. The size made goes with the pointer (a shape is held by its base).
struct SizedPoolDelete {
    std::size_t size = 0;
    template <typename T>
    void operator()(T* p) const noexcept {
        p->~T();
        detail::PoolFree(p, size);
    }
};
template <typename T>
using SizedPoolPtr = std::unique_ptr<T, SizedPoolDelete>;

// A T made in a block of the pool; the block goes back if the constructor throws.
template <typename T, typename... Args>
T* NewPooled(Args&&... args) {
    void* block = detail::PoolAllocate(sizeof(T));
    try {
        return ::new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        detail::PoolFree(block, sizeof(T));
        throw;
    }
}

template <typename T, typename... Args>
SizedPoolPtr<T> MakePooledSized(Args&&... args) {
    return SizedPoolPtr<T>(NewPooled<T>(std::forward<Args>(args)...), SizedPoolDelete{sizeof(T)});
}

struct BodyEntry;

enum class Role : std::uint8_t {
    None,  // joined but not in Bullet (no shape, or waiting to leave)
    StaticSolid,
    Trigger,        // static or following a body
    CompoundChild,  // a solid part of a body
};

struct ColliderEntry {
    ENGINE_POOLED_ALLOCATION
    // What a removal reads, in the first two cache lines; the poses after them.
    Collider* collider = nullptr;
    std::uint32_t serial = 0;  // join order
    Role role = Role::None;
    bool isTerrain = false;
    bool stranded = false;  // its body left while its object was going inactive
    bool warned = false;    // told once that it has no shape
    bool watched = false;   // a static one whose transform tells the world when it moves
    bool queued = false;    // in the list of moved statics
    bool pending = false;   // a static solid waiting to join Bullet, at pendingIndex
    std::size_t index = 0;  // place in WorldImpl::colliders
    BodyEntry* body = nullptr;
    SizedPoolPtr<btCollisionShape> shape;
    std::shared_ptr<const TerrainData> terrain;  // keeps a heightfield's heights alive
    SizedPoolPtr<btCollisionObject> object;      // StaticSolid and Trigger
    std::size_t pendingIndex = 0;
    std::uint32_t seenChange = 0;  // transform change count the world last matched
    std::uint32_t seenLocal = 0;   // local change counts from the collider up to its body, summed
    Vec3 terrainOrigin{0.0f};      // a heightfield's (0, 0) corner, world space
    float volume = 0.0f;           // for the centre of mass
    btTransform centerPose = btTransform::getIdentity();  // shape pose in the collider's frame
    btTransform local = btTransform::getIdentity();       // shape pose in the body's frame
};

// Bullet objects that the per-step walks read, made in the engine's pool (block_pool.hpp) so
// that those of a herd lie side by side.
struct PoolDelete {
    template <typename T>
    void operator()(T* p) const noexcept {
        p->~T();
        detail::PoolFree(p, sizeof(T));
    }
};
template <typename T>
using PoolPtr = std::unique_ptr<T, PoolDelete>;

template <typename T, typename... Args>
PoolPtr<T> MakePooled(Args&&... args) {
    return PoolPtr<T>(NewPooled<T>(std::forward<Args>(args)...));
}

struct BodyEntry {
    ENGINE_POOLED_ALLOCATION
    // What the per-step walks read of every body, standing or not, in the first cache line:
    // a body that nothing moved costs the walks this line and its transforms.
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;  // the body's own (its object's)
    PoolPtr<btRigidBody> body;
    // Parts on other objects than the body's (their pose relative to it may change).
    struct Remote {
        ColliderEntry* entry;
        const Transform* transform;
        std::uint32_t seenLocal;  // the entry's, beside the pointer the walk follows
        bool solid;
    };
    std::vector<Remote> remote;
    std::uint32_t seenChange = 0;
    bool kinematic = false;  // the component's flags as the body was last built
    bool follower = false;
    bool movePosition = false, moveRotation = false;
    bool walking = false;  // a ground follower walked by code: `walk` is this step's velocity
    bool groundPending =
        false;                 // a kinematic ground follower to put on the ground at the next sync
    bool hasTriggers = false;  // `triggers` is not empty

    std::uint32_t serial = 0;
    std::size_t index = 0;  // place in WorldImpl::bodies
    PoolPtr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderEntry*> solids;            // by serial; compound child i = solids[i]
    std::vector<ColliderEntry*> triggers;          // by serial
    bool direct = false;                           // solids[0]'s shape is the body's shape
    btTransform com = btTransform::getIdentity();  // centre of mass in the body's frame
    btTransform lastWritten = btTransform::getIdentity();
    btVector3 walk{0, 0, 0};
    TerrainCellCache ground;  // where a ground follower last measured the surface
    // The component's drag and ground offset as last applied, beside what the walk and the
    // ground placement read anyway: those then need nothing of the component.
    float drag = 0.0f;
    float groundOffset = 0.0f;
    Vec3 movePositionTo{0.0f};
    Quat moveRotationTo{1, 0, 0, 0};
    // The root transform's pose after the last two steps, for drawing between them.
    Vec3 stepPosition[2] = {Vec3(0.0f), Vec3(0.0f)};
    Quat stepRotation[2] = {Quat(1, 0, 0, 0), Quat(1, 0, 0, 0)};
    bool stepPoses = false;  // both are known
    bool presented = false;  // its transform holds a drawing pose right now
};
enum class NoticeKind : std::uint8_t { Enter, Stay, Exit };

/// A pair of colliders touching, lower join serial first.
struct PairRecord {
    std::uint64_t key = 0;
    ColliderEntry* a = nullptr;
    ColliderEntry* b = nullptr;
};

/// A notice waiting for delivery. Raw pointers are fine: the queue empties within the step or
/// the call that filled it, and components are released only at the end of the frame.
struct Notice {
    NoticeKind kind;
    std::uint64_t key;
    Collider* a;
    Collider* b;
    Rigidbody* bodyA;
    Rigidbody* bodyB;
};

/// Drops pairs by group and mask, and pairs within one body.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// -- The world --------------------------------------------------------------------------------

class WorldImpl final : public TransformWatcher {
public:
    WorldImpl();
    ~WorldImpl();
    WorldImpl(const WorldImpl&) = delete;
    WorldImpl& operator=(const WorldImpl&) = delete;

    // Membership (called from OnEnable / OnDisable).
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    /// A collider's shape or trigger flag changed.
    void ColliderChanged(Collider& c);
    /// A body's kinematic flag, mass or centre of mass changed: rebuilt and re-added.
    void BodyChanged(BodyEntry& be);
    /// Drag, gravity and constraints, applied in place.
    void ApplyBodySettings(BodyEntry& be);

    void Step(float dt);
    void SyncTransforms();

    // A scene unload (nested ones count): static solids leaving meanwhile are retired, their
    // broadphase entries removed together at the end.
    void BeginBatch() noexcept { ++batchDepth_; }
    void EndBatch();

    // Queries.
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                      QueryTriggers triggers, QueryIgnore ignore) const;
    List<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                QueryTriggers triggers, QueryIgnore ignore) const;
    std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction,
                                         float maxDistance, int layerMask, QueryTriggers triggers,
                                         QueryIgnore ignore) const;
    List<Collider*> OverlapSphere(Vec3 center, float radius, int layerMask,
                                  QueryTriggers triggers) const;
    Bounds ColliderBounds(const ColliderEntry& ce) const;

    /// The collider a Bullet object (and a compound child index) stands for.
    static ColliderEntry* Resolve(const btCollisionObject* object, int childIndex) noexcept;
    /// The serial a body's Bullet objects carry as user index 2, or −1 for none.
    static int BodySerial(const Rigidbody* rb) noexcept {
        return rb != nullptr && rb->entry_ != nullptr ? static_cast<int>(rb->entry_->serial) : -1;
    }
    /// The Bullet body of a Rigidbody in a world, or nullptr.
    static btRigidBody* BulletBody(const Rigidbody& rb) noexcept {
        return rb.entry_ != nullptr ? rb.entry_->body.get() : nullptr;
    }
    /// Body frame (the body's object pose) from Bullet's pose at the centre of mass.
    /// The centre of mass is an offset without a turn: these are the products with it (and with
    /// its inverse) without the matrix products, and to the bit the same.
    static btTransform BodyFrame(const BodyEntry& be) noexcept {
        const btTransform& pose = be.body->getWorldTransform();
        return btTransform(pose.getBasis(), pose(-be.com.getOrigin()));
    }
    /// Bullet's pose (at the centre of mass) of a body frame.
    static btTransform CentrePose(const BodyEntry& be, const btTransform& frame) noexcept {
        return btTransform(frame.getBasis(), frame(be.com.getOrigin()));
    }

    /// A watched static collider's transform moved: it is placed again at the next sync.
    void TransformMoved(Transform& t) override;
    /// The surface height of the highest heightfield under (x, z), or false when none is.
    /// `cache`: the caller's cell of the terrain, used while there is only one.
    bool GroundHeight(float x, float z, float& height, TerrainCellCache* cache = nullptr) const;

    Vec3 gravity{0.0f, -9.81f, 0.0f};
    // Join order; a slot of one that left is empty (nullptr) until the list is compacted.
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::size_t bodyHoles = 0, colliderHoles = 0;
    std::vector<PairRecord> current;  // sorted by key

private:
    // Placement of a collider in Bullet, by its role.
    void Place(ColliderEntry& ce);
    void Unstrand(ColliderEntry& ce);
    void Unplace(ColliderEntry& ce, bool rebuildBody);
    bool BuildShape(ColliderEntry& ce);
    void RebuildBody(BodyEntry& be);
    void RefreshRemote(BodyEntry& be);
    void AddBodyToWorld(BodyEntry& be);
    void DetachColliders(BodyEntry& be, std::vector<ColliderEntry*>& out);
    BodyEntry* FindBody(const Collider& c) const;
    btTransform ColliderWorldPose(const ColliderEntry& ce) const;
    void UpdateLocal(ColliderEntry& ce, const btTransform& bodyFrame);
    void PlaceFollowers(BodyEntry& be);
    void ForgetGroundCells();

    // The step.
    void SyncBodies();
    void SyncStatics();
    void Teleport(BodyEntry& be, const btTransform& frame);
    void WriteBack();
    void Ground(BodyEntry& be);
    void GroundKinematic(BodyEntry& be);
    bool Walk(BodyEntry& be, const btTransform& target);
    void ScanTriggers();
    void QueueExits(ColliderEntry& ce);
    void Flush();
    void Deliver(GameObject& object, Collider& other, NoticeKind kind);
    void SetDamping(BodyEntry& be) const;
    void Watch(ColliderEntry& ce);
    void AddStatic(ColliderEntry& ce) const;
    /// Static solids made since the last step or query join Bullet, all at once.
    void FlushStatics() const;
    void Unwatch(ColliderEntry& ce);
    void CompactBodies();
    void CompactColliders();
    [[nodiscard]] bool IsCurrent(std::uint64_t key) const noexcept;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<StepSolver> solver_;
    std::unique_ptr<StepWorld> world_;
    PairFilter filter_;
    std::uint32_t nextSerial_ = 1;
    float stepDt_ = 0.02f;           // the step damping is converted for
    std::vector<PairRecord> found_;  // scratch of the trigger scan
    std::vector<PairRecord> previous_;
    std::vector<Notice> queue_;
    std::vector<ColliderEntry*> movedStatics_;  // watched statics moved since the last sync
    mutable std::vector<ColliderEntry*> pendingStatics_;  // static solids not in Bullet yet
    std::vector<ColliderEntry*> stranded_;                // colliders whose body left without them
    std::vector<ColliderEntry*> terrains_;                // heightfields in the world, join order
    bool flushing_ = false;
    bool stepping_ = false;  // syncing right before a step, which refreshes the bounds

    // Broadphase entries of static solids that left (see BeginBatch), still in the tree. Their
    // objects are gone: each entry's client is one stand-in whose own entry every filter
    // refuses, since Bullet's queries read an entry's filter through its client.
    void Retire(ColliderEntry& ce);
    void RemoveRetired();
    int batchDepth_ = 0;
    std::vector<btBroadphaseProxy*> retired_;
    btBroadphaseProxy retiredProxy_;
    btCollisionObject retiredStandIn_;

    friend class ::engine::PhysicsWorld;
};

}  // namespace engine::physics_detail
