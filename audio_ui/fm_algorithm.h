#pragma once
// QVFmAlgorithm: a display of the routing of a four-operator FM algorithm:
// numbered operator boxes on a grid, the modulation links between them, the
// carriers' lines down to an output bus with an arrow and the feedback loop
// of operator 1. Its value selects one of eight algorithms.
#include <cstdint>

#include "ui/core/widget.h"

namespace qv {

// One algorithm's grid: operator columns and rows in grid units, the links
// as (source, destination) operator indices from 0, and the carrier mask
// (bit i: operator i + 1 is a carrier).
struct FmAlgorithmLayout {
    float x[4], y[4];
    uint8_t linkCount;
    uint8_t links[3][2];
    uint8_t carrierMask;
};

// The eight algorithms in value order.
extern const FmAlgorithmLayout kFmAlgorithms[8];

// Where one algorithm's parts fall in a rectangle.
struct FmAlgorithmGeometry {
    float columns = 0, rows = 0, cell = 0;
    float originX = 0, originY = 0;
    float centreX[4] = {}, centreY[4] = {};
    float box = 0, lineWidth = 0;
    float busY = 0, busStartX = 0, busEndX = 0;
};

FmAlgorithmGeometry fmAlgorithmGeometry(const FmAlgorithmLayout& layout, float x, float y, float w, float h);

class QVFmAlgorithm : public QVWidget {
    QVOBJECT(QVFmAlgorithm, QVWidget)

public:
    QVFmAlgorithm();

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    int32_t hitTest(WidgetPoint, bool) override { return 0; }
    // The algorithm is the value's low three bits.
    void setValue(int32_t value) override;
    int32_t getValue() const override { return algorithm_; }

    bool hasFeedback() const { return feedback_ != 0; }
    void setFeedback(bool on);

    // Box fills and digit colours: "--fm-carrier", "--fm-modulator" and
    // "--fm-carrier-text", each defaulting from the inherited text colour.
    struct Colours {
        uint32_t text, carrier, modulator, carrierText;
    };
    Colours colours(uint32_t textColour) const;
    // Draws an algorithm into a rectangle.
    static void paintAlgorithm(DrawList& painter, const FmAlgorithmLayout& layout, const jx::RectF& r,
                               const Colours& colours, bool feedback);

private:
    int32_t algorithm_ = 0;
    uint8_t feedback_ = 1;
};

} // namespace qv
