#pragma once
// Value records shared by every widget: points and sizes, the size answer
// of a layout question, per-widget layout overrides, render transforms, the
// design-unit to device-pixel conversion and the small records that the
// widget's virtual operations answer.
#include <cstdint>

#include "base/immutable_string.h"
#include "base/rect.h"

namespace jx {
class Variant;
} // namespace jx

namespace qv {

class DrawList;

struct WidgetPoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const WidgetPoint&, const WidgetPoint&) = default;
};

struct WidgetSize {
    int32_t width = 0, height = 0;
    friend bool operator==(const WidgetSize&, const WidgetSize&) = default;
};

// Lengths at or below this value are "unset" and pass every conversion unchanged.
constexpr int32_t kUnsetLength = -5555;
// An available size of this value is unconstrained.
constexpr int32_t kUnconstrained = 30000;
// A maximum size without a limit.
constexpr int32_t kUnlimitedSize = 10000;
// The range of a layout's lengths and coordinates: lengths read from
// resource text and the parts of a widget's rectangle are clamped to
// -kMaxLayoutLength .. kMaxLayoutLength, so sums of a few of them never
// leave 32 bits.
constexpr int32_t kMaxLayoutLength = 1 << 24;
// A 64-bit length or coordinate clamped to the layout's range.
constexpr int32_t clampLayoutLength(int64_t v) {
    return v > kMaxLayoutLength ? kMaxLayoutLength : v < -kMaxLayoutLength ? -kMaxLayoutLength : int32_t(v);
}

// 0 plain insertion or removal, 1 a move (z-order change, re-parenting, destructor).
using InvokeInfo = int32_t;

// A widget's size constraints for one available size.
struct PreferredSize {
    int32_t minWidth = 0, prefWidth = 0, maxWidth = kUnlimitedSize;
    int32_t minHeight = 0, prefHeight = 0, maxHeight = kUnlimitedSize;
    // 0 independent of the available size, 1 depends on the available height,
    // 2 on the available width, anything else on both.
    int32_t sizeDependency = 0;

    // The larger of each size; the dependencies are ORed.
    void unite(const PreferredSize& o);
    friend bool operator==(const PreferredSize&, const PreferredSize&) = default;
};

struct AvailableSize {
    uint16_t width = kUnconstrained, height = kUnconstrained;
    friend bool operator==(const AvailableSize&, const AvailableSize&) = default;
};

// Converts design units to device pixels: length * to / from.
struct DpiScale {
    uint16_t from = 96, to = 96;

    // {96, round(scale * 96)} with rounding half away from zero.
    static DpiScale fromScale(float scale);

    int32_t scaleLength(int32_t length) const;
    float scaleLengthF(float length) const;
    WidgetSize scaleSize(WidgetSize s) const { return {scaleLength(s.width), scaleLength(s.height)}; }
    int32_t unscaleLength(int32_t length) const;
    WidgetSize unscaleSize(WidgetSize s) const { return {unscaleLength(s.width), unscaleLength(s.height)}; }
    // Four i16 values (left, top, right, bottom) converted back, saturated to +-32767.
    void unscaleEdges(int16_t* edges) const;

    // A number text in design units; one ending in "px" is device pixels.
    int32_t parseLengthText(jx::StringView text, int32_t defaultValue) const;
    float floatFromText(jx::StringView text, float defaultValue) const;
    int32_t lengthFromValue(const jx::Variant& value, int32_t defaultValue) const;
    float floatFromValue(const jx::Variant& value, float defaultValue) const;
};

// Per-widget overrides of the size constraints in design units, kUnsetLength = unset.
struct LayoutParams {
    int32_t minWidth = kUnsetLength, prefWidth = kUnsetLength, maxWidth = kUnsetLength;
    int32_t minHeight = kUnsetLength, prefHeight = kUnsetLength, maxHeight = kUnsetLength;

    LayoutParams scaled(DpiScale dpi) const;
    LayoutParams unscaled(DpiScale dpi) const;
    static void unscaleInto(LayoutParams& destination, const LayoutParams& source, DpiScale dpi);
    friend bool operator==(const LayoutParams&, const LayoutParams&) = default;
};

// The available size of one axis limited by a minimum and maximum (kUnsetLength = none).
int32_t limitAvailable(int32_t available, int32_t minimum, int32_t maximum);

// Scale, rotation and translation applied after layout and before painting,
// about an origin relative to the widget's size, optionally preceded by an
// extra 2x3 matrix (x' = a x + c y + e, y' = b x + d y + f).
struct RenderTransform {
    float scale = 1.0f;
    float rotation = 0.0f; // degrees
    float translateX = 0.0f, translateY = 0.0f;
    float originX = 0.5f, originY = 0.5f;
    float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    uint8_t hasMatrix = 0;

    WidgetPoint mapPoint(WidgetSize size, WidgetPoint p) const;
    WidgetPoint unmapPoint(WidgetSize size, WidgetPoint p) const;
    // The combined matrix {a, b, c, d, e, f} for a widget of that size.
    void combinedMatrix(WidgetSize size, float out[6]) const;
    void applyTo(DrawList& drawList, WidgetSize size) const;
};

// What getZoomInfo answers: the smallest, largest and current factor per axis.
struct ZoomInfo {
    double xMin = 1.0, xMax = 1.0, xZoom = 1.0;
    double yMin = 1.0, yMax = 1.0, yZoom = 1.0;
    uint8_t uniform = 1;

    // The ranges are open: both axes with uniform set, either without.
    bool canZoom() const { return uniform ? (xMin < xMax && yMin < yMax) : (xMin < xMax || yMin < yMax); }
};

// Minimum, maximum and current offset per axis.
struct ScrollInfo {
    int64_t xMin = 0, xMax = 0, x = 0;
    int64_t yMin = 0, yMax = 0, y = 0;
};

struct ScrollOptions {
    double wheelSensitivity = 1.0;
    uint16_t options0 = 0, options1 = 0;
};

// A cursor kind (0 "default" .. 35 "zoom-out") and an optional cursor object.
struct CursorInfo {
    int32_t kind = 0;
    const void* cursor = nullptr;
};

class ItemSource;

// The address of one item of an item source: the source's key of the item
// (all bits set for the root), the source, the row among the parent's
// children and a value of the source's own. The invalid index has no
// source and row -1. The operations that walk the tree live with the item
// sources.
struct ItemIndex {
    static constexpr uint64_t kRootKey = ~uint64_t(0);

    uint64_t itemKey = 0;
    ItemSource* source = nullptr;
    int32_t row = -1;
    int32_t tag = 0;

    bool isValid() const { return source != nullptr && row >= 0; }
    bool isRoot() const { return itemKey == kRootKey; }
    friend bool operator==(const ItemIndex&, const ItemIndex&) = default;

    // Never all ones (that marks an empty slot in the viewers' tables).
    uint64_t hash() const;
    static const ItemIndex& invalid();
    int32_t depth() const;
    // The source's parent, and child at a row; invalid for an invalid index.
    ItemIndex parentIndex() const;
    ItemIndex childAt(int32_t row) const;
    ItemIndex nextSibling() const;
    ItemIndex previousSibling() const;
    ItemIndex childOfAncestor(const ItemIndex& ancestor) const;
    ItemIndex firstSelectableChild() const;
    ItemIndex nextSelectableSibling() const;
    ItemIndex previousSelectableSibling() const;
};

// What the layout pass hands each widget it enters.
struct LayoutPassContext {
    jx::Rect clip;      // in the widget's coordinates
    WidgetPoint origin; // in root coordinates, child translations not included
    int32_t level = 0;
};

} // namespace qv
