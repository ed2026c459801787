/*
 * Paints translucent bands and a label over an inspected widget. setTarget does the geometry: it
 * puts the overlay at the end of the target's root, stores the target's insets and builds the
 * label text. onPaint later derives the four nested bands from those stored insets, cuts each one
 * around the keep-clear window and asks labelPlacement where the label fits. Rectangles handed to
 * the painter are in overlay coordinates, while setTarget and keepClearRect start from root
 * coordinates.
 */
#include "devtools/inspector/inspect_overlay.h"

#include <algorithm>
#include <cstdio>

#include "render/draw_list.h"
#include "ui/css/style_inspector.h"
#include "ui/style/custom_property_map.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

// Same order as the Band enum: readColors uses one index for both this table and colors_.
constexpr const char* kBandProperties[InspectOverlay::kBandCount] = {
    "--inspect-margin", "--inspect-border", "--inspect-padding", "--inspect-content"};

// Edges are half-open, so rectangles that merely touch do not overlap, and an empty one overlaps
// nothing. An empty keep-clear rectangle therefore never cuts a band or moves the label.
bool overlaps(const jx::Rect& a, const jx::Rect& b) {
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width &&
           b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The result can have a negative width or height when the insets exceed the rectangle; onPaint
// skips such bands.
jx::Rect shrink(const jx::Rect& r, const jx::EdgeInset& e) {
    return {r.x + e.left, r.y + e.top, r.width - e.left - e.right, r.height - e.top - e.bottom};
}

// A negative margin would make the overlay smaller than its target, so negative sides count as
// zero.
jx::EdgeInset nonNegative(jx::EdgeInset e) {
    e.left = std::max<int16_t>(e.left, 0), e.top = std::max<int16_t>(e.top, 0);
    e.right = std::max<int16_t>(e.right, 0), e.bottom = std::max<int16_t>(e.bottom, 0);
    return e;
}

} // namespace

// The pieces never overlap each other, which matters for translucent fills: a doubly painted area
// would look denser. With r {0, 0, 100, 100} and hole {20, 30, 40, 50} they are {0, 0, 100, 30},
// {0, 80, 100, 20}, {0, 30, 20, 50} and {60, 30, 40, 50}. A hole covering all of r gives 0, and
// entries of out past the returned count stay untouched.
int32_t cutAround(const jx::Rect& r, const jx::Rect& hole, jx::Rect out[4]) {
    if (!overlaps(r, hole)) {
        out[0] = r;
        return 1;
    }
    const int32_t top = std::max(r.y, hole.y), bottom = std::min(r.y + r.height, hole.y + hole.height);
    const int32_t left = std::max(r.x, hole.x), right = std::min(r.x + r.width, hole.x + hole.width);
    int32_t n = 0;
    if (top > r.y) out[n++] = {r.x, r.y, r.width, top - r.y};
    if (bottom < r.y + r.height) out[n++] = {r.x, bottom, r.width, r.y + r.height - bottom};
    if (left > r.x) out[n++] = {r.x, top, left - r.x, bottom - top};
    if (right < r.x + r.width) out[n++] = {right, top, r.x + r.width - right, bottom - top};
    return n;
}

InspectOverlay::InspectOverlay() {
    setGravity(kGravityLeft | kGravityTop);
    flags |= kIgnoreInput;
}

QVID InspectOverlay::getCssTypeId(QVID& out) {
    out = QVID("InspectOverlay");
    return out;
}

jx::ImmutableString& InspectOverlay::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("InspectOverlay");
    return out;
}

// A target that is not attached to a root is treated like no target. Rectangle, insets and label
// are computed here and only read while painting, so a changed layout shows after the next call.
void InspectOverlay::setTarget(QVWidget* target, QVWidget* keepClear) {
    target_ = target;
    keepClear_ = keepClear;
    QVWidget* root = target ? target->getRoot() : nullptr;
    if (!target || !root) {
        setVisibility(kGone);
        return;
    }
    // Widgets added to the root later would paint above the overlay, so it moves back to the end
    // whenever it is no longer the last child.
    if (parent != root || root->lastChild() != this) {
        if (parent) parent->removeChild(this, 0);
        root->insertChild(this, 0, nullptr, 0);
    }
    setVisibility(kVisible);
    margins = nonNegative(target->getMargins());
    borders = target->getBorderInsets();
    paddings = {target->padding[0], target->padding[1], target->padding[2], target->padding[3]};
    // A target at {100, 50, 200, 40} with margins of 8 gives the overlay {92, 42, 216, 56}.
    const jx::Rect r = target->getRectInRoot();
    setRect({r.x - margins.left, r.y - margins.top, r.width + margins.left + margins.right,
             r.height + margins.top + margins.bottom});
    // The label shows the content size: a width of 200 with borders of 1 and paddings of 10 on
    // both sides reads 178.
    const int32_t cw = r.width - borders.left - borders.right - paddings.left - paddings.right;
    const int32_t ch = r.height - borders.top - borders.bottom - paddings.top - paddings.bottom;
    char size[48];
    std::snprintf(size, sizeof size, "%d x %d", cw, ch);
    const jx::ImmutableString selector = css::describeWidgetSelector(*target);
    label_ = jx::ImmutableString((std::string(selector.sv()) + "  " + size).c_str());
}

void InspectOverlay::readColors(css::CustomPropertyMap& map) {
    for (int b = 0; b < kBandCount; ++b) {
        const css::CustomPropertyEntry* e = map.find(QVID(kBandProperties[b]).value);
        // One variable reference is followed, its payload being the key of the next lookup. If
        // that does not end at a colour, the band keeps the colour it had.
        if (e && e->value.type == css::kValueVarRef) e = map.find(e->value.payload);
        if (e && e->value.type == css::kValueColor) colors_[b] = e->value.payload;
    }
}

jx::Rect InspectOverlay::keepClearRect() const {
    QVWidget* window = keepClear_.get();
    if (!window || !parent) return {0, 0, 0, 0};
    QVWidget* self = const_cast<InspectOverlay*>(this);
    // Positions in different roots cannot be compared, so a window elsewhere hides nothing.
    if (window->getRoot() != self->getRoot()) return {0, 0, 0, 0};
    const jx::Rect w = window->getRectInRoot();
    return {w.x - rect.x, w.y - rect.y, w.width, w.height};
}

// On false, x, y and box may already have been written and must not be used.
bool InspectOverlay::labelPlacement(jx::RectT<int32_t>& box, float& x, float& y) {
    Font* font = getFont();
    if (!font || label_.empty()) return false;
    const DpiScale dpi = getDpi();
    const float k = float(dpi.to) / 96.0f;
    const int32_t px = dpi.scaleLength(6), py = dpi.scaleLength(3);
    TextDrawParams params;
    params.initWithFontColorFlags(font, 0xFFFFFFFFu, 17);
    const int32_t h = rect.height;
    // Both offsets are measured from the target's own edges, not from its margins. At 96 dpi, with
    // margins of 8 and an overlay height of 56, above is -12 and below is 52.
    const float above = float(margins.top) - 20.0f * k, below = float(h - margins.bottom) + 4.0f * k;
    x = float(px + margins.left);
    // The label prefers the place above unless that would start over the root's top edge.
    bool isAbove = float(rect.y) + above >= 0.0f;
    y = isAbove ? above : below;
    const jx::Rect hole = keepClearRect();
    for (int attempt = 0; attempt < 2; ++attempt) {
        TextDrawParams::measureRect(params, x, y, jx::StringView(label_.sv()), box);
        // The padding is added before the overlap test, so the whole dark box keeps clear, not
        // just the text.
        box.x -= px, box.width += 2 * px, box.y -= py, box.height += 2 * py;
        if (!overlaps({box.x, box.y, box.width, box.height}, hole)) return box.width > 0 && box.height > 0;
        isAbove = !isAbove;
        y = isAbove ? above : below;
    }
    return false;
}

void InspectOverlay::onPaint(DrawList& painter, PaintProps& /*props*/) {
    if (!target_.get()) return;
    const jx::Rect hole = keepClearRect();
    // Each band is a full rectangle, not a ring, so the fills accumulate inwards and the content
    // area shows all four colours blended.
    jx::Rect bands[kBandCount];
    bands[kMargin] = {0, 0, rect.width, rect.height};
    bands[kBorder] = shrink(bands[kMargin], margins);
    bands[kPadding] = shrink(bands[kBorder], borders);
    bands[kContent] = shrink(bands[kPadding], paddings);
    for (int b = 0; b < kBandCount; ++b) {
        if (bands[b].width < 1 || bands[b].height < 1) continue;
        jx::Rect pieces[4];
        const int32_t n = cutAround(bands[b], hole, pieces);
        for (int32_t i = 0; i < n; ++i) {
            painter.beginPath();
            painter.rectInt({pieces[i].x, pieces[i].y, pieces[i].width, pieces[i].height});
            painter.fillColor(colors_[b], 4);
        }
    }
    jx::RectT<int32_t> box;
    float x = 0, y = 0;
    if (!labelPlacement(box, x, y)) return;
    const float k = float(getDpi().to) / 96.0f;
    painter.beginPath();
    painter.roundedRectInt(box, 3.0f * k);
    painter.fillColor(0xD9000000u, 4);
    TextDrawParams params;
    // Font and flags have to match those in labelPlacement, or the measured box would not fit the
    // drawn text.
    params.initWithFontColorFlags(getFont(), 0xFFFFFFFFu, 17);
    drawText(painter, params, x, y, jx::StringView(label_.sv()));
}

} // namespace qv
