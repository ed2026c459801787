#pragma once
// VectorPath: the outline of one path as flat polylines in path coordinates.
// Curves, arcs, ellipses and rounded corners are flattened when they are
// added, with a segment count that follows the drawing scale (device units
// per path unit) and the flattening tolerance (device units).
//
// Non-finite coordinates, radii and angles never enter the path: a point
// that is not finite is dropped, a shape with a non-finite measure adds
// nothing, and every segment count is bounded.
#include <cstdint>

#include "base/vgu_allocator.h"
#include "vector/mesh.h"

namespace qv {

struct SubPath {
    uint32_t firstPoint;
    uint32_t pointCount;
    uint8_t closed;
};

class VectorPath {
public:
    static VectorPath* create(vgu::AllocatorI* allocator);
    void destroy();

    void reset(float scale, float tolerance);

    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void quadTo(float cx, float cy, float x, float y);
    void addArc(float cx, float cy, float r, float a0, float a1, int dir);
    void arcTo(float x1, float y1, float x2, float y2, float r);
    void rect(float x, float y, float w, float h);
    void roundedRect(float x, float y, float w, float h, float r);
    void roundedRectVarying(float x, float y, float w, float h, float rTopLeft, float rTopRight,
                            float rBottomRight, float rBottomLeft);
    void circle(float cx, float cy, float r);
    void ellipse(float cx, float cy, float rx, float ry);
    void polygon(const MeshPoint* pts, uint32_t count);
    void close();

    uint32_t subPathCount() const { return subPathCount_; }
    uint32_t pointCount() const { return pointCount_; }
    const MeshPoint* points() const { return points_; }
    const SubPath* subPaths() const { return subPaths_; }
    float scale() const { return scale_; }
    float tolerance() const { return tolerance_; }
    float minPointDistanceSq() const { return minPointDistanceSq_; }

    // Most segments a quarter turn of any curve is cut into.
    static constexpr uint32_t kMaxQuarterSegments = 1024;

private:
    VectorPath() = default;

    MeshPoint* reservePoints(uint32_t n);
    void newSubPath();
    void addPoint(float x, float y);
    float segmentAngle(float r) const; // half angle of one flattening segment
    uint32_t cornerSegments(float r) const;
    void appendCorner(float cx, float cy, float r, int startQuarter, uint32_t k, double cosStep,
                      double sinStep);
    void flattenCubic(float x0, float y0, float c1x, float c1y, float c2x, float c2y, float x, float y);

    vgu::AllocatorI* allocator_ = nullptr;
    MeshPoint* points_ = nullptr;
    SubPath* subPaths_ = nullptr;
    SubPath* currentSubPath_ = nullptr;
    uint32_t pointCount_ = 0;
    uint32_t pointCapacity_ = 0;
    uint32_t subPathCount_ = 0;
    uint32_t subPathCapacity_ = 0;
    float scale_ = 1.0f;
    float tolerance_ = 0.25f;
    float minPointDistanceSq_ = 0.0f;
    // The last few segmentAngle answers and the radius, scale and tolerance
    // each was worked out for: a panel's shapes repeat a handful of radii
    // (a plate's corners and its arcs, say), taken in turn.
    struct AngleMemo {
        float r = __builtin_nanf(""), scale = 0.0f, tolerance = 0.0f; // NaN: matches nothing
        float angle = 0.0f;
    };
    static constexpr uint32_t kAngleMemos = 4;
    mutable AngleMemo angles_[kAngleMemos];
    mutable uint32_t nextAngle_ = 0;
    // The cosines and sines of the last few angles: a panel's arcs and
    // corners repeat their start angles and steps from shape to shape (the
    // steps of corners and ellipses kept apart from the arcs' angles), the
    // least recently used given up first.
    template <class T> struct TurnMemo {
        static constexpr uint32_t kSize = 8;
        T angle[kSize], cosine[kSize], sine[kSize];
        uint32_t lastUse[kSize] = {};
        uint32_t used = 0, clock = 0;
        void get(T x, T& c, T& s);
    };
    TurnMemo<double> turns_;
    TurnMemo<float> turnsF_;
    TurnMemo<double> stepTurns_;

    // The unit vectors of the points of the last two arcs of at most
    // kArcTurnPoints points (after the first), by start angle, step, count
    // and end angle; and those of the corners of the last step, for each
    // starting quarter, for corners of at most kCornerTurnPoints points. A
    // panel's knobs repeat their arcs and plates from shape to shape.
    static constexpr uint32_t kArcTurnPoints = 64, kCornerTurnPoints = 16;
    struct ArcTurns {
        double a0 = __builtin_nan(""), step = 0.0, a1 = 0.0; // NaN: matches nothing
        uint32_t n = 0;
        double x[kArcTurnPoints], y[kArcTurnPoints];
    };
    struct CornerTurns {
        double cosStep = __builtin_nan(""), sinStep = 0.0;
        uint32_t k = 0;
        double x[4][kCornerTurnPoints], y[4][kCornerTurnPoints];
    };
    const ArcTurns& arcTurns(double a0, double step, uint32_t n, double a1);
    ArcTurns arcTurns_[2];
    uint32_t nextArcTurns_ = 0;
    CornerTurns cornerTurns_;
};

} // namespace qv
