#pragma once
// InspectOverlay: the highlight over the inspected widget: translucent
// bands for its margin, border, padding and content areas and a dark
// label with its selector text and content size. It is the last child of
// the target's root, so it paints above that viewport's widgets, and it
// ignores input. Bands and label keep clear of the debug window.
#include <cstdint>

#include "base/immutable_string.h"
#include "base/rect.h"
#include "ui/core/widget.h"
#include "ui/core/widget_listener.h"

namespace qv {

namespace css {
class CustomPropertyMap;
}

class InspectOverlay : public QVWidget {
    QVOBJECT(InspectOverlay, QVWidget)

public:
    enum Band { kMargin, kBorder, kPadding, kContent, kBandCount };
    // 0xAABBGGRR.
    static constexpr uint32_t kDefaultColors[kBandCount] = {0x2E6BB2F6u, 0x33A8D8FDu, 0x33A0D6B7u,
                                                            0x2EDCA86Fu};

    InspectOverlay();

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;

    // Tracks both; places the overlay over the target grown by its margins
    // in the target's root, or sets it gone without a target.
    void setTarget(QVWidget* target, QVWidget* keepClear);
    // The band colours from "--inspect-margin" and its siblings.
    void readColors(css::CustomPropertyMap& map);

    QVWidget* target() const { return target_.get(); }
    const jx::ImmutableString& labelText() const { return label_; }
    uint32_t bandColor(Band b) const { return colors_[b]; }
    // The keep-clear window's rectangle in the overlay's coordinates, or empty.
    jx::Rect keepClearRect() const;
    // The label box and the text position as onPaint draws them; false
    // when no label is drawn.
    bool labelPlacement(jx::RectT<int32_t>& box, float& x, float& y);

    jx::EdgeInset margins, borders, paddings;

private:
    WidgetSafePtrT<QVWidget> target_;
    WidgetSafePtrT<QVWidget> keepClear_;
    jx::ImmutableString label_;
    uint32_t colors_[kBandCount] = {kDefaultColors[0], kDefaultColors[1], kDefaultColors[2],
                                    kDefaultColors[3]};
};

// Fills r less the part under `hole` (up to four pieces: above, below,
// left, right of the overlap); the whole of r when they do not overlap.
int32_t cutAround(const jx::Rect& r, const jx::Rect& hole, jx::Rect out[4]);

} // namespace qv
