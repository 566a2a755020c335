// What the window draws, checked without a GPU: the shapes' tessellation (sizes, normals, the
// winding OpenGL culls by) and the outlines of filled images.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "frontend/fill_shape.hpp"
#include "frontend/mesh_builder.hpp"

using namespace engine;
using namespace frontend;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

/// Every triangle with an area faces its normals' side in the left-handed frame: its cross
/// product points away from them.
int BackwardTriangles(const MeshData& m) {
    int wrong = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // A collapsed triangle has no direction to compare, so it is left out. The length of the
        // cross product is twice the area, so the limit drops triangles below 5e-8 in area.
        if (glm::length(face) < 1e-7f) continue;
        // The sum of the corner normals stands in for the outward side, since corners of a smooth
        // shape may each point a little differently. A zero counts as wrong too: such a face is
        // edge-on to its normals.
        if (glm::dot(face, a.normal + b.normal + c.normal) >= 0) ++wrong;
    }
    return wrong;
}

// Adds up the triangles (0, i, i + 1) of the fan. The absolute value makes either winding count
// the same, but overlapping triangles would be counted twice. Fewer than three points give 0.
float Area(const std::vector<Vec2>& fan) {
    float area = 0;
    for (std::size_t i = 1; i + 1 < fan.size(); ++i) {
        const Vec2 u = fan[i] - fan[0], v = fan[i + 1] - fan[0];
        area += 0.5f * std::fabs(u.x * v.y - u.y * v.x);
    }
    return area;
}

// True when one of the fan's triangles holds the point. Accepting all-positive or all-negative
// sides makes the winding irrelevant, and a point on an edge counts as inside, so the "out" points
// in the tests must lie clear of the outline.
bool Inside(const std::vector<Vec2>& fan, Vec2 p) {
    for (std::size_t i = 1; i + 1 < fan.size(); ++i) {
        const Vec2 a = fan[0], b = fan[i], c = fan[i + 1];
        auto side = [](Vec2 o, Vec2 d, Vec2 q) { return d.x * (q.y - o.y) - d.y * (q.x - o.x); };
        const float s1 = side(a, b - a, p), s2 = side(b, c - b, p), s3 = side(c, a - c, p);
        if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) return true;
    }
    return false;
}

}  // namespace

TEST(MeshBuilder, ShapesHaveTheirSizeUnitNormalsAndFrontFacesOutward) {
    struct Case {
        const char* name;
        std::function<MeshData()> build;
        Vec3 size;
    };
    // A capsule's height includes its round ends, hence 3 and not 4. One shorter than its diameter
    // still measures 1, the two caps being the least it can be.
    const Case cases[] = {
        {"box", [] { return BuildBox(); }, {1, 1, 1}},
        {"sphere", [] { return BuildSphere(); }, {1, 1, 1}},
        {"cylinder", [] { return BuildCylinder(); }, {1, 1, 1}},
        {"plane", [] { return BuildPlane(); }, {1, 0, 1}},
        {"quad", [] { return BuildQuad(); }, {1, 1, 0}},
        {"capsule", [] { return BuildCapsule(0.5f, 3.0f); }, {1, 3, 1}},
        {"short capsule", [] { return BuildCapsule(0.5f, 0.4f); }, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshData m = c.build();
        // An empty mesh would pass the loops below without checking anything.
        ASSERT_FALSE(m.indices.empty());
        EXPECT_EQ(m.indices.size() % 3, 0u);
        // Asserted, not just expected: BackwardTriangles indexes the vertices without a range
        // check.
        for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        const Bounds b = m.bounds();
        ExpectNear(b.center, Vec3(0), 1e-4f);
        ExpectNear(b.size(), c.size, 1e-3f);
        for (const MeshVertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        EXPECT_EQ(BackwardTriangles(m), 0);
    }
}

TEST(MeshBuilder, SphereNormalsPointAwayFromTheCentre) {
    const MeshData m = BuildSphere(12, 8);
    for (const MeshVertex& v : m.vertices) {
        // A vertex at the centre has no direction, and normalizing it would divide by almost zero.
        if (glm::length(v.position) > 1e-4f)
            ExpectNear(v.normal, glm::normalize(v.position), 1e-3f);
    }
}

TEST(MeshBuilder, HeightfieldFollowsTheGridAndThinsLargeOnes) {
    // 3 × 3 samples, a ridge along x = 1.
    const std::vector<float> heights = {0, 2, 0, 0, 2, 0, 0, 2, 0};
    // Cells are 5 wide in x and 10 in z, starting at the origin, not centred. Vertex z * 3 + x
    // holds sample (x, z), so vertex 4 is (1, 1) at (5, 2, 10). The 2 × 2 cells give two triangles
    // each.
    const MeshData m = BuildHeightfield(heights, 3, 5.0f, 10.0f);
    ASSERT_EQ(m.vertices.size(), 9u);
    EXPECT_EQ(m.triangleCount(), 8u);
    ExpectNear(m.vertices[4].position, {5, 2, 10});
    ExpectNear(m.vertices[8].position, {10, 0, 20});
    // The ridge's top is flat across, its sides slope toward ±x.
    EXPECT_NEAR(m.vertices[4].normal.x, 0.0f, 1e-5f);
    // Vertex 3 is at x = 0, where the ground rises toward +x, so its normal leans back to -x;
    // vertex 5 mirrors it.
    EXPECT_LT(m.vertices[3].normal.x, 0.0f);
    EXPECT_GT(m.vertices[5].normal.x, 0.0f);
    EXPECT_EQ(BackwardTriangles(m), 0);

    const std::vector<float> big(129u * 129u, 1.0f);
    // At most 65 samples a side: every second one of 129 is kept, and 64 cells of 2 still span the
    // full 128.
    const MeshData thin = BuildHeightfield(big, 129, 1.0f, 1.0f, 65);
    EXPECT_EQ(thin.vertices.size(), 65u * 65u);
    ExpectNear(thin.bounds().size(), {128, 0, 128});

    EXPECT_TRUE(BuildHeightfield(heights, 4, 1, 1).vertices.empty());  // too few samples
}

TEST(FillPolygon, LinearFillsKeepTheirShareFromTheOriginEdge) {
    const Rect r{10, 20, 100, 50};
    std::vector<Vec2> fan;
    // The rect spans x 10 to 110 and y 20 to 70. A quarter from the left ends at x = 35; from the
    // right it would begin at x = 85.
    FillPolygon(r, FillMethod::Horizontal, 0, true, 0.25f, fan);
    EXPECT_NEAR(Area(fan), 0.25f * 5000, 1e-2f);
    EXPECT_TRUE(Inside(fan, {12, 40}));
    EXPECT_FALSE(Inside(fan, {100, 40}));
    FillPolygon(r, FillMethod::Horizontal, 1, true, 0.25f, fan);
    EXPECT_TRUE(Inside(fan, {100, 40}));
    FillPolygon(r, FillMethod::Vertical, 1, true, 0.5f, fan);
    // The same vector is passed again, so this area also shows that a call replaces the previous
    // outline.
    EXPECT_NEAR(Area(fan), 2500, 1e-2f);
    EXPECT_TRUE(Inside(fan, {50, 65}));
    EXPECT_FALSE(Inside(fan, {50, 25}));
    FillPolygon(r, FillMethod::Vertical, 0, true, 0, fan);
    EXPECT_TRUE(fan.empty());
}

TEST(FillPolygon, RadialFillsSweepFromTheirOrigin) {
    const Rect unit{0, 0, 1, 1};
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        // Equals the amount just because these sweeps end on symmetry lines of the square. A 360
        // sweep of 0.1 from the top, 36 degrees, would cover about 0.091.
        float area;
        Vec2 in, out;
    };
    const Case cases[] = {
        // A clock from twelve: a quarter is the top-right quadrant.
        {"360 top cw",
         FillMethod::Radial360,
         2,
         true,
         0.25f,
         0.25f,
         {0.75f, 0.75f},
         {0.25f, 0.75f}},
        {"360 top ccw",
         FillMethod::Radial360,
         2,
         false,
         0.25f,
         0.25f,
         {0.25f, 0.75f},
         {0.75f, 0.75f}},
        {"360 bottom cw half",
         FillMethod::Radial360,
         0,
         true,
         0.5f,
         0.5f,
         {0.25f, 0.5f},
         {0.75f, 0.5f}},
        {"360 full", FillMethod::Radial360, 1, true, 1.0f, 1.0f, {0.05f, 0.95f}, {2, 2}},
        // About the bottom-left corner: half the turn is the triangle below the diagonal (ccw).
        {"90 bottom-left ccw",
         FillMethod::Radial90,
         0,
         false,
         0.5f,
         0.5f,
         {0.8f, 0.2f},
         {0.2f, 0.8f}},
        {"90 bottom-left cw",
         FillMethod::Radial90,
         0,
         true,
         0.5f,
         0.5f,
         {0.2f, 0.8f},
         {0.8f, 0.2f}},
        // About the middle of the bottom edge: clockwise starts at the left.
        {"180 bottom cw", FillMethod::Radial180, 0, true, 0.5f, 0.5f, {0.25f, 0.5f}, {0.75f, 0.5f}},
        {"180 left ccw", FillMethod::Radial180, 1, false, 0.5f, 0.5f, {0.5f, 0.25f}, {0.5f, 0.75f}},
    };
    std::vector<Vec2> fan;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillPolygon(unit, c.method, c.origin, c.clockwise, c.amount, fan);
        EXPECT_NEAR(Area(fan), c.area, 1e-4f);
        // The area can't tell a sweep from its mirror image, so one point on each side settles the
        // direction.
        EXPECT_TRUE(Inside(fan, c.in));
        EXPECT_FALSE(Inside(fan, c.out));
        // Points where the sweep cuts the border must stay on the rect, give or take rounding.
        for (const Vec2& p : fan) {
            EXPECT_GE(p.x, -1e-5f);
            EXPECT_LE(p.x, 1 + 1e-5f);
            EXPECT_GE(p.y, -1e-5f);
            EXPECT_LE(p.y, 1 + 1e-5f);
        }
    }
}
