#include "engine/physics/still_batch.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/prefetch.hpp"

namespace engine::physics_detail {

namespace {

// A node as btDbvt makes its own (it frees them one by one with btAlignedFree).
btDbvtNode* NewNode(btDbvtNode* parent) {
    auto* node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
    node->parent = parent;
    return node;
}

// Bits of a 21-bit number spread to every third place.
std::uint64_t Spread(std::uint64_t x) {
    x &= 0x1fffff;
    x = (x | x << 32) & 0x1f00000000ffffULL;
    x = (x | x << 16) & 0x1f0000ff0000ffULL;
    x = (x | x << 8) & 0x100f00f00f00f00fULL;
    x = (x | x << 4) & 0x10c30c30c30c30c3ULL;
    x = (x | x << 2) & 0x1249249249249249ULL;
    return x;
}

// An entry's place along a curve that keeps near places near (its centre's bits interleaved),
// and its index in the batch.
using CurvePlace = std::pair<std::uint64_t, std::uint32_t>;

struct Entries {
    std::vector<btDbvtVolume> volumes;
    std::vector<btDbvtProxy*> proxies;
};

// Entries sorted along the curve, halved at the middle again and again: a balanced tree of
// compact halves. Its nodes are made as it goes, so they lie in memory in the order a walk of
// the tree takes.
btDbvtNode* BuildTree(const CurvePlace* first, const CurvePlace* last, btDbvtNode* parent,
                      const Entries& entries) {
    if (last - first == 1) {
        btDbvtNode* leaf = NewNode(parent);
        leaf->volume = entries.volumes[first->second];
        btDbvtProxy* proxy = entries.proxies[first->second];
        leaf->data = proxy;
        leaf->childs[1] = nullptr;
        proxy->leaf = leaf;
        return leaf;
    }
    const CurvePlace* mid = first + (last - first) / 2;
    btDbvtNode* node = NewNode(parent);
    node->childs[0] = BuildTree(first, mid, node, entries);
    node->childs[1] = BuildTree(mid, last, node, entries);
    Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
    return node;
}

btDbvtNode* BuildTree(const Entries& entries) {
    const std::size_t count = entries.volumes.size();
    btVector3 lo = entries.volumes[0].Center(), hi = lo;
    for (const btDbvtVolume& v : entries.volumes) {
        lo.setMin(v.Center());
        hi.setMax(v.Center());
    }
    const btVector3 extent = hi - lo;
    btVector3 scale;
    for (int k = 0; k < 3; ++k) scale[k] = extent[k] > 0 ? 2097151.0f / extent[k] : 0.0f;
    std::vector<CurvePlace> places(count);
    for (std::size_t i = 0; i < count; ++i) {
        const btVector3 q = (entries.volumes[i].Center() - lo) * scale;
        const auto cell = [&q](int k) {  // a bound that is not a number goes to 0
            return q[k] > 0.0f ? static_cast<std::uint64_t>(std::min(q[k], 2097151.0f))
                               : std::uint64_t{0};
        };
        places[i] = {Spread(cell(0)) | Spread(cell(1)) << 1 | Spread(cell(2)) << 2,
                     static_cast<std::uint32_t>(i)};
    }
    std::sort(places.begin(), places.end());
    return BuildTree(places.data(), places.data() + count, nullptr, entries);
}

// What the broadphase's own pair search does for a new entry: every entry of a tree whose
// bounds meet the new one's is offered to the pair cache (which asks the filter), and counted.
struct PairsOf final : btDbvt::ICollide {
    using btDbvt::ICollide::Process;
    PairsOf(btDbvtBroadphase& broadphase, btDbvtProxy& entry) : bp(broadphase), proxy(entry) {}
    void Process(const btDbvtNode* leaf) override {
        bp.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(leaf->data), &proxy);
        ++bp.m_newpairs;
    }
    btDbvtBroadphase& bp;
    btDbvtProxy& proxy;
};

}  // namespace

void AddStillBatch(btCollisionWorld& world, btDbvtBroadphase& bp, btCollisionObject* const* objects,
                   std::size_t count, int group, int mask) {
    if (count == 0) return;
    if ((group & mask) != 0) {
        // They could pair with each other: that search is Bullet's own.
        for (std::size_t i = 0; i < count; ++i) {
            world.addCollisionObject(objects[i], group, mask);
            objects[i]->setActivationState(ISLAND_SLEEPING);
        }
        return;
    }
    btDbvt& moving = bp.m_sets[0];
    btDbvt& still = bp.m_sets[1];
    const btDbvtNode* movingRoot = moving.m_root;
    const btDbvtNode* stillRoot = still.m_root;
    btCollisionObjectArray& list = world.getCollisionObjectArray();
    list.reserve(list.size() + static_cast<int>(count));
    Entries entries;
    entries.volumes.resize(count);
    entries.proxies.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Each object is read once, and asked for ahead: they lie all over the pool.
        if (i + kPrefetchAhead < count)
            Prefetch(objects[i + kPrefetchAhead], sizeof(btCollisionObject));
        if (i + kPrefetchNear < count)
            Prefetch(objects[i + kPrefetchNear]->getCollisionShape(), 64);
        btCollisionObject* object = objects[i];
        object->setWorldArrayIndex(list.size());
        list.push_back(object);
        const btTransform pose = object->getWorldTransform();
        btVector3 lo, hi;
        object->getCollisionShape()->getAabb(pose, lo, hi);
        auto* proxy =
            new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(lo, hi, object, group, mask);
        const btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
        proxy->stage = btDbvtBroadphase::STAGECOUNT;
        proxy->m_uniqueId = ++bp.m_gid;
        btDbvtProxy*& stage = bp.m_stageRoots[btDbvtBroadphase::STAGECOUNT];
        proxy->links[0] = nullptr;
        proxy->links[1] = stage;
        if (stage != nullptr) stage->links[0] = proxy;
        stage = proxy;
        if (!bp.m_deferedcollide) {
            PairsOf pairs(bp, *proxy);
            moving.collideTV(movingRoot, volume, pairs);
            still.collideTV(stillRoot, volume, pairs);
        }
        object->setBroadphaseHandle(proxy);
        object->setActivationState(ISLAND_SLEEPING);  // bodies asleep on it are not tested
        entries.volumes[i] = volume;
        entries.proxies[i] = proxy;
    }
    // Entries of the batch that meet each other are not counted as new pairs, as they would be
    // one by one (the filter refuses them): the count only sets how many pairs the next step's
    // clean-up looks over.
    btDbvtNode* root = BuildTree(entries);
    if (still.m_root == nullptr) {
        still.m_root = root;
    } else {
        btDbvtNode* top = NewNode(nullptr);
        top->childs[0] = still.m_root;
        top->childs[1] = root;
        still.m_root->parent = top;
        root->parent = top;
        Merge(top->childs[0]->volume, root->volume, top->volume);
        still.m_root = top;
        bp.m_fixedleft = still.m_leaves + static_cast<int>(count);  // as after Bullet's own move
    }
    still.m_leaves += static_cast<int>(count);
}

}  // namespace engine::physics_detail
