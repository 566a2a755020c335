#include "engine/physics/still_batch.hpp"

#include <algorithm>
#include <new>
#include <vector>

namespace engine::physics_detail {

namespace {

// A node as btDbvt makes its own (it frees them one by one with btAlignedFree).
btDbvtNode* NewNode(btDbvtNode* parent) {
    auto* node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
    node->parent = parent;
    return node;
}

struct Item {
    btVector3 centre;
    btDbvtNode* leaf;
};

// Halves at the median of the widest spread of the centres: a balanced tree of compact halves.
btDbvtNode* BuildTree(Item* first, Item* last, btDbvtNode* parent) {
    const auto count = last - first;
    if (count == 1) {
        first->leaf->parent = parent;
        return first->leaf;
    }
    btVector3 lo = first->centre, hi = first->centre;
    for (const Item* it = first + 1; it != last; ++it) {
        lo.setMin(it->centre);
        hi.setMax(it->centre);
    }
    const int axis = (hi - lo).maxAxis();
    Item* mid = first + count / 2;
    std::nth_element(first, mid, last, [axis](const Item& a, const Item& b) {
        return a.centre[axis] < b.centre[axis];
    });
    btDbvtNode* node = NewNode(parent);
    node->childs[0] = BuildTree(first, mid, node);
    node->childs[1] = BuildTree(mid, last, node);
    Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
    return node;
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

// Entries of the batch whose bounds meet: one by one each would have met the earlier ones in
// the tree (counted as new pairs, refused by the filter).
struct CountMeetings final : btDbvt::ICollide {
    using btDbvt::ICollide::Process;
    void Process(const btDbvtNode* /*a*/, const btDbvtNode* /*b*/) override { ++count; }
    int count = 0;
};

}  // namespace

void AddStillBatch(btCollisionWorld& world, btDbvtBroadphase& bp,
                   btCollisionObject* const* objects, std::size_t count, int group, int mask) {
    if (count == 0) return;
    if ((group & mask) != 0) {
        // They could pair with each other: that search is Bullet's own.
        for (std::size_t i = 0; i < count; ++i) world.addCollisionObject(objects[i], group, mask);
        return;
    }
    btDbvt& moving = bp.m_sets[0];
    btDbvt& still = bp.m_sets[1];
    const btDbvtNode* movingRoot = moving.m_root;
    const btDbvtNode* stillRoot = still.m_root;
    btCollisionObjectArray& list = world.getCollisionObjectArray();
    list.reserve(list.size() + static_cast<int>(count));
    std::vector<Item> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        btCollisionObject* object = objects[i];
        object->setWorldArrayIndex(list.size());
        list.push_back(object);
        const btTransform pose = object->getWorldTransform();
        btVector3 lo, hi;
        object->getCollisionShape()->getAabb(pose, lo, hi);
        auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
            btDbvtProxy(lo, hi, object, group, mask);
        const btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
        proxy->stage = btDbvtBroadphase::STAGECOUNT;
        proxy->m_uniqueId = ++bp.m_gid;
        btDbvtNode* leaf = NewNode(nullptr);
        leaf->volume = volume;
        leaf->data = proxy;
        leaf->childs[1] = nullptr;
        proxy->leaf = leaf;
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
        items[i] = {volume.Center(), leaf};
    }
    btDbvtNode* root = BuildTree(items.data(), items.data() + items.size(), nullptr);
    if (!bp.m_deferedcollide) {
        CountMeetings meetings;
        still.collideTT(root, root, meetings);
        bp.m_newpairs += meetings.count;
    }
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
