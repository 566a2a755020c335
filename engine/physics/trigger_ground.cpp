/*
 * Answers whether a box, sphere or capsule without contact response touches a heightfield, in
 * place of Bullet's full contact generation. The configuration returns a create function for such
 * shape pairs, which builds the touch algorithm for triggers and falls back to Bullet's for the
 * rest. The algorithm measures the shape, walks the ground triangles in the shape's own frame,
 * remembers the answer while nothing moves, and reports a touch as a single contact point. Two
 * separate functions tell whether a swept sphere stays clear of the ground, one from Bullet's
 * triangles and one from the height samples alone.
 */
#include "engine/physics/trigger_ground.hpp"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace engine::physics_detail {
namespace {

// -- Distances between primitives, in one frame ------------------------------------------------

btScalar Clamp01(btScalar v) noexcept { return std::min(std::max(v, btScalar(0)), btScalar(1)); }

// The point of triangle abc closest to p (by its Voronoi regions).
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                            const btVector3& c) noexcept {
    // The signs of these projections choose a corner, then an edge, then the face. With a (0,0,0),
    // b (4,0,0), c (0,0,4) and p (1,2,-3), d1 is 4, d3 is -12 and vc is -192, so edge ab wins at 4
    // / 16 of its length: the point (1,0,0).
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const btVector3 bp = p - b;
    const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Over the face, va, vb and vc are the weights of a, b and c once divided by their sum. A sum
    // of zero must leave before that division.
    const btScalar sum = va + vb + vc;
    if (!(sum > 0)) return a;  // no area (a heightfield never has such triangles)
    return a + ab * (vb / sum) + ac * (vc / sum);
}

btScalar PointTriangleDistance2(const btVector3& p, const btVector3& a, const btVector3& b,
                                const btVector3& c) noexcept {
    return (p - ClosestOnTriangle(p, a, b, c)).length2();
}

// Squared distance between segments p1q1 and p2q2.
btScalar SegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                          const btVector3& q2) noexcept {
    // A segment whose squared length is at most this counts as a point, which keeps a and e out of
    // the divisions below when they are near zero.
    constexpr btScalar kTiny = btScalar(1e-12);
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    if (a <= kTiny && e <= kTiny) return r.length2();
    if (a <= kTiny) {
        t = Clamp01(f / e);
    } else {
        const btScalar c = d1.dot(r);
        if (e <= kTiny) {
            s = Clamp01(-c / a);
        } else {
            const btScalar b = d1.dot(d2);
            // Parallel segments give a denom of zero; s may then start at 0, since t is worked out
            // from it. When t leaves 0..1 it is pinned to that end and s is found again for it.
            // From (0,0,0)-(4,0,0) to (6,1,0)-(6,3,0), s clamps from 1.5 to 1, t goes from -0.5 to
            // 0, and the result is 4 + 1 = 5.
            const btScalar denom = a * e - b * b;
            s = denom > 0 ? Clamp01((b * f - c * e) / denom) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = Clamp01(-c / a);
            } else if (t > 1) {
                t = 1;
                s = Clamp01((b - c) / a);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

// Whether segment pq passes through triangle abc (not lying in its plane).
bool SegmentCrossesTriangle(const btVector3& p, const btVector3& q, const btVector3& a,
                            const btVector3& b, const btVector3& c) noexcept {
    const btVector3 n = (b - a).cross(c - a);
    // Heights of both ends over the plane, scaled by the length of n; only their signs and ratio
    // are used, so n needs no normalizing. Equal heights mean a parallel segment and would divide
    // by zero below.
    const btScalar dp = n.dot(p - a), dq = n.dot(q - a);
    if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0) || dp == dq) return false;
    const btVector3 x = p + (q - p) * (dp / (dp - dq));
    // The crossing point is inside when it lies on the inner side of all three edges; a point
    // exactly on an edge counts as inside.
    return n.dot((b - a).cross(x - a)) >= 0 && n.dot((c - b).cross(x - b)) >= 0 &&
           n.dot((a - c).cross(x - c)) >= 0;
}

btScalar SegmentTriangleDistance2(const btVector3& p, const btVector3& q, const btVector3& a,
                                  const btVector3& b, const btVector3& c) noexcept {
    if (SegmentCrossesTriangle(p, q, a, b, c)) return 0;
    // With no crossing, the nearest pair has either an end of the segment or an edge of the
    // triangle in it, so two point tests and three edge tests are enough. This also covers a
    // segment lying in the triangle's plane, which the crossing test rejects.
    btScalar d = std::min(PointTriangleDistance2(p, a, b, c), PointTriangleDistance2(q, a, b, c));
    d = std::min(d, SegmentDistance2(p, q, a, b));
    d = std::min(d, SegmentDistance2(p, q, b, c));
    return std::min(d, SegmentDistance2(p, q, c, a));
}

// Whether the box of half extents h at the origin and the triangle overlap, by the 13
// separating axes (the box's faces, the triangle's face, their edges crossed).
bool BoxOverlapsTriangle(const btVector3& h, const btVector3 (&v)[3]) noexcept {
    // The box's face normals are the coordinate axes, so these three tests just compare the
    // triangle's bounds with the half extents.
    for (int i = 0; i < 3; ++i) {
        if (std::min({v[0][i], v[1][i], v[2][i]}) > h[i]) return false;
        if (std::max({v[0][i], v[1][i], v[2][i]}) < -h[i]) return false;
    }
    const btVector3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    auto separates = [&](const btVector3& axis) {
        // r is the box's half width along the axis. The axis need not have unit length, as both
        // sides scale alike. Two parallel edges give a zero axis, where all values are 0 and the
        // strict comparisons rightly find no separation.
        const btScalar r =
            h.x() * std::fabs(axis.x()) + h.y() * std::fabs(axis.y()) + h.z() * std::fabs(axis.z());
        const btScalar p0 = axis.dot(v[0]), p1 = axis.dot(v[1]), p2 = axis.dot(v[2]);
        return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
    };
    if (separates(edges[0].cross(edges[1]))) return false;
    for (const btVector3& f : edges) {
        if (separates(btVector3(0, -f.z(), f.y()))) return false;  // x × f
        if (separates(btVector3(f.z(), 0, -f.x()))) return false;  // y × f
        if (separates(btVector3(-f.y(), f.x(), 0))) return false;  // z × f
    }
    return true;
}

// Squared distance between the box of half extents h at the origin and a triangle apart from
// it: the nearest pair is a corner of one against the other, or an edge against an edge.
btScalar BoxTriangleDistance2(const btVector3& h, const btVector3 (&v)[3]) noexcept {
    // The pair must already be known to be apart: when a triangle cuts through the box between its
    // corners, the smallest of these candidates can still be above zero.
    btScalar best = SIMD_INFINITY;
    for (const btVector3& p : v) {
        btScalar d = 0;
        for (int i = 0; i < 3; ++i) {
            // Only the axes on which the vertex lies outside add to the distance. For half extents
            // of 1 and the vertex (3,0,-2) the excesses are 2, -1 and 1, giving 4 + 1 = 5.
            const btScalar out = std::fabs(p[i]) - h[i];
            if (out > 0) d += out * out;
        }
        best = std::min(best, d);
    }
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of corner picks the sign on one axis: 5 is binary 101, so +x, -y, +z.
        const btVector3 p((corner & 1) ? h.x() : -h.x(), (corner & 2) ? h.y() : -h.y(),
                          (corner & 4) ? h.z() : -h.z());
        best = std::min(best, PointTriangleDistance2(p, v[0], v[1], v[2]));
    }
    for (int axis = 0; axis < 3; ++axis) {
        // u and w are the two axes across the edge, and the bits of k choose their signs, giving
        // the four box edges parallel to axis. Each is paired with the triangle's three edges, 36
        // pairs in all.
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        for (int k = 0; k < 4; ++k) {
            btVector3 p0, p1;
            p0[axis] = -h[axis];
            p1[axis] = h[axis];
            p0[u] = p1[u] = (k & 1) ? h[u] : -h[u];
            p0[w] = p1[w] = (k & 2) ? h[w] : -h[w];
            for (int j = 0; j < 3; ++j)
                best = std::min(best, SegmentDistance2(p0, p1, v[j], v[(j + 1) % 3]));
        }
    }
    return best;
}

// -- The shapes a trigger may have ------------------------------------------------------------

enum class Kind { Box, Sphere, Capsule };

// A trigger shape as a core (a box, a point or a segment) grown by margin. Touching then means
// that the core comes within margin, plus the ground's own margin, of a triangle.
struct Convex {
    Kind kind = Kind::Sphere;
    btVector3 inner{0, 0, 0};  // box: half extents inside the margin
    btScalar margin = 0;       // box: its margin; sphere, capsule: the radius
    btVector3 tip{0, 0, 0};    // capsule: one end of its core segment (the other is −tip)
};

// Fills out from the Bullet shape, or returns false for a type it does not know. Handled and
// IsTriggerShape list the same types and must stay in step with it: a type they let through but
// this refuses would never report a touch.
bool Describe(const btCollisionShape& shape, Convex& out) {
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto& box = static_cast<const btBoxShape&>(shape);
            out.kind = Kind::Box;
            out.inner = box.getHalfExtentsWithoutMargin();
            out.margin = box.getMargin();
            return true;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            out.kind = Kind::Sphere;
            out.margin = static_cast<const btSphereShape&>(shape).getRadius();
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            out.kind = Kind::Capsule;
            out.margin = capsule.getRadius();
            out.tip = btVector3(0, 0, 0);
            // The half height leaves out the round caps, which the radius adds back. With half
            // height 1 and radius 0.5 on the y axis, the tip is (0,1,0) and the capsule ends at y
            // = 1.5.
            out.tip[capsule.getUpAxis()] = capsule.getHalfHeight();
            return true;
        }
        default: return false;
    }
}

// Bullet picks a create function by shape type alone, so whether the object is a trigger has to be
// asked here, of the object itself.
bool IsTriggerShape(const btCollisionObjectWrapper& w) {
    const int type = w.getCollisionShape()->getShapeType();
    return !w.getCollisionObject()->hasContactResponse() &&
           (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE ||
            type == CAPSULE_SHAPE_PROXYTYPE);
}

// Visits the heightfield's triangles under the shape (Bullet's own walk, so the very triangles
// its contact path would test) until one is touched.
class TouchProbe final : public btTriangleCallback {
public:
    // groundToShape takes the heightfield's local points into the shape's frame, where the core is
    // centred on the origin. The probe keeps a reference to shape, which must outlive it.
    TouchProbe(const Convex& shape, const btTransform& groundToShape, btScalar groundMargin)
        : shape_(shape), toShape_(groundToShape), reach_(shape.margin + groundMargin) {}

    void processTriangle(btVector3* triangle, int /*partId*/, int /*index*/) override {
        // The callback cannot end Bullet's walk, so once a touch is found the remaining triangles
        // are passed over here.
        if (touched) return;
        const btVector3 v[3] = {toShape_(triangle[0]), toShape_(triangle[1]),
                                toShape_(triangle[2])};
        switch (shape_.kind) {
            case Kind::Sphere:
                touched =
                    PointTriangleDistance2(btVector3(0, 0, 0), v[0], v[1], v[2]) <= reach_ * reach_;
                break;
            case Kind::Capsule:
                touched = SegmentTriangleDistance2(-shape_.tip, shape_.tip, v[0], v[1], v[2]) <=
                          reach_ * reach_;
                break;
            case Kind::Box: {
                // The box is rounded by its margin: its inner box grown by that distance.
                const btVector3 grow(reach_, reach_, reach_);
                // The grown box has square corners and so encloses the rounded one: a miss here is
                // final, a hit is not. With inner half extents of 1 and a reach of 0.1, a triangle
                // whose nearest point is (1.09,1.09,1.09) passes, yet its squared distance of
                // 0.0243 exceeds 0.01.
                if (!BoxOverlapsTriangle(shape_.inner + grow, v)) break;
                // The overlap test has to come first, because the distance function is valid only
                // for a box and triangle that are apart.
                touched = BoxOverlapsTriangle(shape_.inner, v) ||
                          BoxTriangleDistance2(shape_.inner, v) <= reach_ * reach_;
                break;
            }
        }
    }

    bool touched = false;

private:
    const Convex& shape_;
    btTransform toShape_;
    btScalar reach_;
};

bool TouchesGround(const Convex& shape, const btCollisionObjectWrapper& convex,
                   const btCollisionObjectWrapper& ground) {
    // The cast is unchecked and relies on the configuration having chosen this algorithm for a
    // heightfield.
    const auto& field = *static_cast<const btHeightfieldTerrainShape*>(ground.getCollisionShape());
    const btTransform& shapePose = convex.getWorldTransform();
    const btTransform& groundPose = ground.getWorldTransform();
    const btScalar groundMargin = field.getMargin();
    btVector3 lo, hi;
    // The walk needs bounds in the ground's frame, while the probe needs triangles in the shape's
    // frame, hence the two opposite relative transforms. The bounds are widened by the ground's
    // margin, or triangles touched only through that margin would not be visited.
    convex.getCollisionShape()->getAabb(groundPose.inverseTimes(shapePose), lo, hi);
    const btVector3 extra(groundMargin, groundMargin, groundMargin);
    TouchProbe probe(shape, shapePose.inverseTimes(groundPose), groundMargin);
    field.processAllTriangles(&probe, lo - extra, hi + extra);
    return probe.touched;
}

// Compares exactly, without a tolerance: a needless mismatch only costs one more walk, while a
// loose match could keep an outdated answer.
bool SameConvex(const Convex& a, const Convex& b) noexcept {
    return a.kind == b.kind && a.inner == b.inner && a.margin == b.margin && a.tip == b.tip;
}

// Finds whether any triangle comes within `reach` of a segment.
class NearProbe final : public btTriangleCallback {
public:
    // The segment is given in the heightfield's own frame, so the triangles are used as they come.
    NearProbe(const btVector3& from, const btVector3& to, btScalar reach)
        : from_(from), to_(to), reach2_(reach * reach) {}
    void processTriangle(btVector3* t, int /*partId*/, int /*index*/) override {
        if (!near) near = SegmentTriangleDistance2(from_, to_, t[0], t[1], t[2]) <= reach2_;
    }
    bool near = false;

private:
    btVector3 from_, to_;
    btScalar reach2_;
};

// -- The algorithm ----------------------------------------------------------------------------

class TriggerGroundAlgorithm final : public btCollisionAlgorithm {
public:
    // swapped tells that the heightfield is body 0 and the trigger body 1.
    TriggerGroundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, bool swapped)
        : btCollisionAlgorithm(ci), swapped_(swapped) {}
    ~TriggerGroundAlgorithm() override {
        // The manifold was obtained from the dispatcher and has to go back to it.
        if (manifold_ != nullptr) m_dispatcher->releaseManifold(manifold_);
    }
    // A copy would hold the same manifold and release it a second time.
    TriggerGroundAlgorithm(const TriggerGroundAlgorithm&) = delete;
    TriggerGroundAlgorithm& operator=(const TriggerGroundAlgorithm&) = delete;

    void processCollision(const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, const btDispatcherInfo& /*info*/,
                          btManifoldResult* result) override {
        // Created on the first call and then kept for the algorithm's lifetime, with the bodies in
        // the order Bullet passed them, whatever swapped says.
        if (manifold_ == nullptr) {
            manifold_ = m_dispatcher->getNewManifold(body0->getCollisionObject(),
                                                     body1->getCollisionObject());
        }
        result->setPersistentManifold(manifold_);
        // Clearing comes before the early returns below, so that an earlier touch does not remain
        // after the trigger has left the ground.
        manifold_->clearManifold();  // it holds this call's answer only
        const btCollisionObjectWrapper& convex = swapped_ ? *body1 : *body0;
        const btCollisionObjectWrapper& ground = swapped_ ? *body0 : *body1;
        Convex shape;
        if (!Describe(*convex.getCollisionShape(), shape)) return;
        // A trigger at rest (a parked car, a carcass) keeps its answer until either side moves.
        const btTransform& shapePose = convex.getWorldTransform();
        const btTransform& groundPose = ground.getWorldTransform();
        // The answer is reused only if both poses, the shape's measurements and the heightfield
        // pointer are all unchanged. The heights themselves are not compared, so this relies on
        // them staying fixed for as long as the shape is in use.
        if (!known_ || !(shapePose == shapePose_) || !(groundPose == groundPose_) ||
            !SameConvex(shape, shape_) || ground.getCollisionShape() != field_) {
            touching_ = TouchesGround(shape, convex, ground);
            known_ = true;
            shapePose_ = shapePose;
            groundPose_ = groundPose;
            shape_ = shape;
            field_ = ground.getCollisionShape();
        }
        if (!touching_) return;
        // One point at no distance tells the pair touches; nothing responds to it.
        const btVector3 up = ground.getWorldTransform().getBasis().getColumn(1);
        // Bullet expects the normal to point from body 1 towards body 0, so it is turned round
        // when the ground is body 0. The position is merely the trigger's origin, not the place of
        // contact.
        result->addContactPoint(swapped_ ? -up : up, convex.getWorldTransform().getOrigin(), 0);
    }

    btScalar calculateTimeOfImpact(btCollisionObject* /*body0*/, btCollisionObject* /*body1*/,
                                   const btDispatcherInfo& /*info*/,
                                   btManifoldResult* /*result*/) override {
        // A fraction of 1 means the whole step is free: triggers never cut a movement short.
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        // The manifold is listed even when it is empty; its contact count is what tells whether
        // the pair touches.
        if (manifold_ != nullptr) manifolds.push_back(manifold_);
    }

private:
    btPersistentManifold* manifold_ = nullptr;
    bool swapped_;
    // The last answer and what it was worked out for.
    bool known_ = false;
    bool touching_ = false;
    btTransform shapePose_, groundPose_;
    Convex shape_;
    // Only compared with the current shape, never read through.
    const btCollisionShape* field_ = nullptr;
};

// Triggers of a handled shape get the algorithm above; every other pair what Bullet would use.
struct TriggerGroundCreateFunc final : btCollisionAlgorithmCreateFunc {
    // otherwise remains owned by Bullet's configuration. m_swapped is the base class's flag,
    // passed on to each algorithm built here.
    TriggerGroundCreateFunc(btCollisionAlgorithmCreateFunc* otherwise, bool swapped)
        : fallback(otherwise) {
        m_swapped = swapped;
    }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        if (!IsTriggerShape(m_swapped ? *body1 : *body0))
            return fallback->CreateCollisionAlgorithm(ci, body0, body1);
        // The memory comes from the dispatcher, which also destroys the algorithm and takes the
        // block back, so the object is built in place and must never be deleted.
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerGroundAlgorithm));
        return ::new (memory) TriggerGroundAlgorithm(ci, m_swapped);
    }
    btCollisionAlgorithmCreateFunc* fallback;
};

// Bullet's algorithm pool hands out blocks of one size without checking: make it fit ours.
btDefaultCollisionConstructionInfo WithRoomForOurs() {
    btDefaultCollisionConstructionInfo info;
    // Bullet takes the larger of this and its own algorithms' sizes as the block size, so setting
    // it cannot make the blocks too small for them.
    info.m_customCollisionAlgorithmMaxElementSize =
        static_cast<int>(sizeof(TriggerGroundAlgorithm));
    return info;
}

bool Handled(int proxyType) noexcept {
    return proxyType == BOX_SHAPE_PROXYTYPE || proxyType == SPHERE_SHAPE_PROXYTYPE ||
           proxyType == CAPSULE_SHAPE_PROXYTYPE;
}

}  // namespace

// Treats the sweep as a segment with a radius and returns true only if no triangle lies within
// radius, ground margin and clearance of it. False for any other shape means that nothing was
// shown, not that something was hit.
bool SweepClearsHeightfield(const btCollisionObject& field, const btVector3& from,
                            const btVector3& to, btScalar radius, btScalar clearance) {
    const btCollisionShape* shape = field.getCollisionShape();
    if (shape == nullptr || shape->getShapeType() != TERRAIN_SHAPE_PROXYTYPE) return false;
    const auto& heights = *static_cast<const btHeightfieldTerrainShape*>(shape);
    const btTransform& pose = field.getWorldTransform();
    // Moving the ends into the field's frame keeps distances, so reach needs no conversion.
    const btVector3 a = pose.invXform(from), b = pose.invXform(to);
    const btScalar reach = radius + heights.getMargin() + clearance;
    const btVector3 grow(reach, reach, reach);
    btVector3 lo = a, hi = a;
    lo.setMin(b);
    hi.setMax(b);
    NearProbe probe(a, b, reach);
    heights.processAllTriangles(&probe, lo - grow, hi + grow);
    return !probe.near;
}

// A cheaper test that needs no triangles: true proves the sweep clear, false only means that a
// closer test is needed. It subtracts corner and nothing else, so the terrain must be unrotated.
bool SweepAboveHeights(const TerrainData& data, const btVector3& corner, const btVector3& from,
                       const btVector3& to, btScalar reach) {
    // The lowest point of the sweep, relative to the terrain. Going from y = 12 to y = 10 with
    // reach 1 and the corner at y = 2 gives 7, so a terrain no higher than 6 is cleared at once.
    const float lowest = std::min(from.y(), to.y()) - reach - corner.y();
    if (lowest > data.maxHeight()) return true;
    // The samples of every cell the sweep's bounds touch: each triangle lies between them.
    const float last = static_cast<float>(data.resolution() - 1);
    // Rounds outwards, so that the cells partly covered are included whole. With cells of 2 units,
    // bounds of 3.1 to 4.5 become samples 1 to 3, which span 2 to 6. Bounds beyond the grid fall
    // back to its border samples.
    auto sample = [last](float v, float cell, bool up) {
        const float s = up ? std::ceil(v / cell) : std::floor(v / cell);
        return static_cast<int>(std::clamp(s, 0.0f, last));  // clamped first: no overflow
    };
    const int x0 = sample(std::min(from.x(), to.x()) - reach - corner.x(), data.cellSizeX(), false);
    const int x1 = sample(std::max(from.x(), to.x()) + reach - corner.x(), data.cellSizeX(), true);
    const int z0 = sample(std::min(from.z(), to.z()) - reach - corner.z(), data.cellSizeZ(), false);
    const int z1 = sample(std::max(from.z(), to.z()) + reach - corner.z(), data.cellSizeZ(), true);
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            // A flat triangle is never higher than its highest corner, so samples that all lie
            // below the sweep prove the surface does too. Equal height counts as not clear.
            if (data.HeightAt(x, z) >= lowest) return false;
        }
    }
    return true;
}

// The base class is built first, so its create functions exist to serve as fallbacks. Its lookup
// is named explicitly because the override would read convexGround_ and groundConvex_ before they
// are set. The box's entry stands in for spheres and capsules too, since Bullet uses one
// convex-against-concave function for them all.
TriggerGroundConfiguration::TriggerGroundConfiguration()
    : btDefaultCollisionConfiguration(WithRoomForOurs()),
      convexGround_(std::make_unique<TriggerGroundCreateFunc>(
          btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE,
                                                                           TERRAIN_SHAPE_PROXYTYPE),
          false)),
      groundConvex_(std::make_unique<TriggerGroundCreateFunc>(
          btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(TERRAIN_SHAPE_PROXYTYPE,
                                                                           BOX_SHAPE_PROXYTYPE),
          true)) {}

TriggerGroundConfiguration::~TriggerGroundConfiguration() = default;

// The order of the types decides which of the two functions is returned, and with it the swapped
// flag. The configuration keeps ownership of both, so it must outlive the dispatcher that uses
// them.
btCollisionAlgorithmCreateFunc* TriggerGroundConfiguration::getCollisionAlgorithmCreateFunc(
    int proxyType0, int proxyType1) {
    if (Handled(proxyType0) && proxyType1 == TERRAIN_SHAPE_PROXYTYPE) return convexGround_.get();
    if (proxyType0 == TERRAIN_SHAPE_PROXYTYPE && Handled(proxyType1)) return groundConvex_.get();
    return btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(proxyType0, proxyType1);
}

}  // namespace engine::physics_detail
