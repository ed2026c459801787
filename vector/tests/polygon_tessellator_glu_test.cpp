// The polygon tessellator against the GLU tessellator: the area covered
// under each winding rule must agree for random, self-crossing and
// degenerate polygons.
#include <gtest/gtest.h>

#ifdef KMO_HAVE_GLU
#include <GL/glu.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "vector/mesh.h"
#include "vector/polygon_tessellator.h"

namespace qv {
namespace {

using Contour = std::vector<MeshPoint>;

struct GluRun {
    // A deque keeps its elements in place as it grows. GLU holds pointers to these coordinates
    // until the polygon ends, and the combine callback adds more meanwhile, so a vector that
    // reallocates would leave those pointers dangling.
    std::deque<std::array<double, 3>> store;
    std::vector<const double*> triangleVertices;
    bool error = false;
};

void gluBeginCb(GLenum, void*) {}
// Does nothing, but has to be registered: with an edge flag callback set, GLU emits separate
// triangles instead of fans and strips, which lets the vertex list be read in threes.
void gluEdgeFlagCb(GLboolean, void*) {}
void gluVertexCb(void* v, void* data) {
    static_cast<GluRun*>(data)->triangleVertices.push_back(static_cast<const double*>(v));
}
void gluEndCb(void*) {}
void gluErrorCb(GLenum, void* data) {
    static_cast<GluRun*>(data)->error = true;
}
// GLU calls this where edges cross or vertices merge, and reports an error at a crossing if no
// such callback is set. The new point goes into the store, so it outlives the call; the neighbours
// and their weights are ignored because position is all the area needs.
void gluCombineCb(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
    auto* r = static_cast<GluRun*>(data);
    r->store.push_back({coords[0], coords[1], coords[2]});
    *out = r->store.back().data();
}

double gluArea(const std::vector<Contour>& contours, int rule, double normalZ) {
    GluRun run;
    GLUtesselator* t = gluNewTess();
    using Fn = void (*)();
    gluTessCallback(t, GLU_TESS_BEGIN_DATA, reinterpret_cast<Fn>(&gluBeginCb));
    gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Fn>(&gluEdgeFlagCb));
    gluTessCallback(t, GLU_TESS_VERTEX_DATA, reinterpret_cast<Fn>(&gluVertexCb));
    gluTessCallback(t, GLU_TESS_END_DATA, reinterpret_cast<Fn>(&gluEndCb));
    gluTessCallback(t, GLU_TESS_ERROR_DATA, reinterpret_cast<Fn>(&gluErrorCb));
    gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<Fn>(&gluCombineCb));
    // The five GLU winding constants are consecutive, so rules 0 to 4 map by addition: 0 is odd, 1
    // non-zero, 2 positive, 3 negative, 4 magnitude two or more.
    gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD + rule);
    // The normal sets the side the polygon is seen from. With a negative z the winding numbers
    // change sign, which swaps the results of the positive and negative rules.
    gluTessNormal(t, 0, 0, normalZ);
    gluTessBeginPolygon(t, &run);
    for (const Contour& c : contours) {
        gluTessBeginContour(t);
        for (const MeshPoint& p : c) {
            run.store.push_back({p.x, p.y, 0.0});
            // The same pointer serves as the location GLU reads and as the data it hands back to
            // the vertex callback.
            gluTessVertex(t, run.store.back().data(), run.store.back().data());
        }
        gluTessEndContour(t);
    }
    gluTessEndPolygon(t);
    gluDeleteTess(t);
    EXPECT_FALSE(run.error);
    double sum = 0;
    for (size_t i = 0; i + 2 < run.triangleVertices.size(); i += 3) {
        const double* a = run.triangleVertices[i];
        const double* b = run.triangleVertices[i + 1];
        const double* c = run.triangleVertices[i + 2];
        sum += std::fabs(0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])));
    }
    return sum;
}

// Returns 0 with ok false when nothing was produced; the caller decides whether that is acceptable
// for the polygon.
double ourArea(const std::vector<Contour>& contours, int rule, float normalZ, bool& ok) {
    PolyAllocator heap{};
    PolygonTessellator* t = PolygonTessellator::create(heap);
    for (const Contour& c : contours) t->addContour(c.data(), sizeof(MeshPoint), uint32_t(c.size()));
    const float normal[3] = {0, 0, normalZ};
    ok = t->tessellate(rule, 0, 3, 2, normal);
    double sum = 0;
    if (ok) {
        const float* v = t->outVertices();
        for (uint32_t b = 0; b < t->outBatchCount(); ++b) {
            // A batch record holds the first vertex, vertex count, first triangle and triangle
            // count. Element indices count from the batch's first vertex, hence r[0] is added
            // below.
            const uint32_t* r = t->outBatches() + 4 * b;
            for (uint32_t k = r[2]; k < r[2] + r[3]; ++k) {
                const uint16_t* e = t->outElements() + 3 * k;
                const float* p0 = v + 2 * (r[0] + e[0]);
                const float* p1 = v + 2 * (r[0] + e[1]);
                const float* p2 = v + 2 * (r[0] + e[2]);
                sum += std::fabs(0.5 * ((double(p1[0]) - p0[0]) * (double(p2[1]) - p0[1]) -
                                        (double(p1[1]) - p0[1]) * (double(p2[0]) - p0[0])));
            }
        }
    }
    t->destroy();
    return sum;
}

// Kind 0 is a single contour, kind 1 one to three contours, and kind 2 the same on a 13 by 13 grid
// of integers.
std::vector<Contour> randomPolygon(std::mt19937& rng, int kind) {
    std::uniform_int_distribution<int> contourCount(1, 3), size(3, 40), grid(0, 12);
    std::uniform_real_distribution<float> coord(0.0f, 100.0f);
    std::vector<Contour> out;
    const int contours = kind == 0 ? 1 : contourCount(rng);
    for (int c = 0; c < contours; ++c) {
        Contour k;
        const int n = size(rng);
        for (int i = 0; i < n; ++i) {
            if (kind == 2) // integer grid: coincident vertices, collinear overlaps, equal x
                k.push_back({float(grid(rng)), float(grid(rng))});
            else
                k.push_back({coord(rng), coord(rng)});
        }
        out.push_back(k);
    }
    return out;
}

TEST(PolygonTessellatorReference, AreaMatchesGluUnderEveryRule) {
    std::mt19937 rng(20261221);
    int compared = 0;
    for (int i = 0; i < 300; ++i) {
        const auto polygon = randomPolygon(rng, i % 3);
        // Stops at rule 4 because GLU has no counterpart to rule 5.
        for (int rule = 0; rule <= 4; ++rule)
            for (float nz : {1.0f, -1.0f}) {
                bool ok = false;
                const double ours = ourArea(polygon, rule, nz, ok);
                const double ref = gluArea(polygon, rule, nz);
                // A failed run is accepted only where GLU finds exactly no area.
                ASSERT_TRUE(ok || ref == 0.0) << "polygon " << i << " rule " << rule;
                // Crossings are found in single precision here, in double in GLU.
                EXPECT_NEAR(ours, ref, 1e-3 * std::max(1.0, ref) + 1e-2)
                    << "polygon " << i << " rule " << rule << " normal " << nz;
                ++compared;
            }
    }
    // 300 polygons times 5 rules times 2 normals.
    EXPECT_EQ(compared, 3000);
}

} // namespace
} // namespace qv
#endif
