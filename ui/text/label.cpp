/*
 * Implements a single-run text widget on top of a label member that holds the text, its settings
 * and the cached width and height. Setters that can change the size ask for a relayout, and drop
 * the cache where the measurement itself changes; those that affect painting alone just
 * invalidate. Measuring, painting and locating the text call ensureFont first, so that font and
 * render mode are settled before a cached size is used. onPaint also stores the default alignment,
 * which hit testing reads later through textOrigin. The property table and the inflate code expose
 * the same settings to tools and layout files.
 */
#include "ui/text/label.h"

#include "ui/text/edit_field.h"
#include "ui/text/text_area.h"
#include "ui/text/text_select_area.h"

#include <cmath>

#include "base/node_tree.h"
#include "base/ui_config.h"
#include "render/draw_list.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/enum_types.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/style/paint_props.h"
#include "ui/style/style_records.h"

namespace qv {

namespace {

// Typed accessors that give the label's enumerated settings their enum types.
TextDirection getDirection(const QVLabel* l) {
    return TextDirection(l->getTextDirection());
}
void setDirection(QVLabel* l, TextDirection v) {
    l->setTextDirection(int32_t(v));
}
TextVertFit getVertFit(const QVLabel* l) {
    return TextVertFit(l->getTextVertFit());
}
void setVertFit(QVLabel* l, TextVertFit v) {
    l->setTextVertFit(int32_t(v));
}
TextEllipsisMode getEllipsis(const QVLabel* l) {
    return TextEllipsisMode(l->getEllipsisMode());
}
void setEllipsis(QVLabel* l, TextEllipsisMode v) {
    l->setEllipsisMode(uint8_t(v));
}

// Returns the property it was given, so the address of the result can go straight into
// addProperty.
template <class P> P& describe(P& p, const char* name, const char* description) {
    p.setDisplayName(jx::ImmutableString(name));
    p.setDescription(jx::ImmutableString(description));
    return p;
}

// The property is static because the table receives its address and outlives the function that
// fills it. Deducing the setter and getter types lets one macro take both the free enum accessors
// and member functions.
#define LABEL_PROPERTY(var, key, setter, getter)                                                             \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVLabel")

} // namespace

QVID QVLabel::getCssTypeId(QVID& out) {
    out = QVID("QVLabel");
    return out;
}

jx::ImmutableString& QVLabel::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVLabel");
    return out;
}

// The table and its properties are function statics, so the returned pointer stays valid, and the
// fill runs through a static guard so that repeated calls do not add the properties again.
PropertyTable* labelPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryText);
        LABEL_PROPERTY(direction, "text-direction", &setDirection, &getDirection);
        table.addProperty(&describe(direction, "Text Direction", "Direction of the text."));
        LABEL_PROPERTY(fit, "text-vert-fit", &setVertFit, &getVertFit);
        table.addProperty(
            &describe(fit, "Text Vertical Fit", "Vertical size calculation based on font metrics."));
        LABEL_PROPERTY(ellipsis, "ellipsis-mode", &setEllipsis, &getEllipsis);
        table.addProperty(
            &describe(ellipsis, "Ellipsis Mode",
                      "Which side to clip with \"...\" when the text overflows.\nend: \"abcdef...\"  "
                      "start: \"...uvwxyz\""));
        LABEL_PROPERTY(toParent, "text-align-to-parent", &QVLabel::setTextAlignToParent,
                       &QVLabel::getTextAlignToParent);
        table.addProperty(&describe(toParent, "Align Text to parent rect",
                                    "Align text relative to the parent widget's padding rect."));
        LABEL_PROPERTY(squeeze, "squeezable", &QVLabel::setSqueezable, &QVLabel::getSqueezable);
        table.addProperty(
            &describe(squeeze, "Squeezable", "Allow squeezing below preferred size, down to width 0."));
        LABEL_PROPERTY(hitText, "hit-only-text", &QVLabel::setHitOnlyText, &QVLabel::getHitOnlyText);
        table.addProperty(
            &describe(hitText, "Hit Only Text", "Only respond to input when the text itself is hit."));
        LABEL_PROPERTY(newline, "start-at-newline", &QVLabel::setStartAtNewline, &QVLabel::getStartAtNewline);
        table.addProperty(
            &describe(newline, "Start At Newline",
                      "Display text after the first newline. Useful for toggling displayed text."));
        LABEL_PROPERTY(tooltip, "overflow-tooltip", &QVLabel::setOverflowTooltip,
                       &QVLabel::getOverflowTooltip);
        table.addProperty(
            &describe(tooltip, "Overflow Tooltip",
                      "Show text in a tooltip when content overflows. Ignored if a custom tooltip "
                      "is set."));
    });
    return &table;
}

#undef LABEL_PROPERTY

PropertyTable* QVLabel::getProperties() {
    return labelPropertyTable();
}

// Reads pass the current setting as the fallback, so an absent attribute leaves it alone. The base
// class is called last and also when there is no node or logger.
void QVLabel::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        QVNode* node = info->node;
        jx::Logger& logger = *info->logger;
        setTextDirection(readEnumAttribute<int32_t>(node, "text-direction", getTextDirection(),
                                                    EnumNames<TextDirection>::table(), logger));
        setTextVertFit(readEnumAttribute<int32_t>(node, "text-vert-fit", getTextVertFit(),
                                                  EnumNames<TextVertFit>::table(), logger));
        // Byte-for-byte names, as the enumeration reader matches them.
        bool present = false;
        const jx::ImmutableString ellipsis =
            reader_detail::attributeText(node, "ellipsis-mode", logger, present);
        // Text other than these two, such as "End" with a capital, leaves the mode as it was.
        if (present && ellipsis.sv() == "end") setEllipsisMode(kEllipsisEnd);
        if (present && ellipsis.sv() == "start") setEllipsisMode(kEllipsisStart);
        setSqueezable(node->readBool("squeezable", squeezable, logger));
        setTextAlignToParent(node->readBool("text-align-to-parent", textAlignToParent, logger));
        setHitOnlyText(node->readBool("hit-only-text", hitOnlyText, logger));
        setStartAtNewline(node->readBool("start-at-newline", label.startAtNewline != 0, logger));
        setOverflowTooltip(node->readBool("overflow-tooltip", overflowTooltip, logger));
    }
    QVWidget::onInflate(info);
}

// A spacing in unscaled pixels, stored scaled; a NaN changes nothing.
void QVLabel::setSpacing(float& field, float spacing) {
    // The field refers to a member of label. A spacing of 2 at scale 1.5 is stored as 3, and the
    // comparison uses that scaled value, so the same spacing set again after a scale change counts
    // as new.
    const float v = spacing * getScale();
    if (std::isnan(v) || v == field) return;
    field = v;
    label.dropCache();
    // Empty text needs no relayout, but the cache is dropped above either way, so text set later
    // is measured with the new spacing.
    if (!label.text.empty()) fullRelayout();
}

void QVLabel::setLetterSpacing(float spacing) {
    setSpacing(label.letterSpacing, spacing);
}

void QVLabel::setWordSpacing(float spacing) {
    setSpacing(label.wordSpacing, spacing);
}

void QVLabel::setLineHeight(float height) {
    label.lineHeightFactor = height;
    // Line height has no effect on the width, so the height alone is reset. There is no test for
    // an equal value: a call with text present asks for a relayout each time.
    label.cachedHeight = 0;
    if (!label.text.empty()) fullRelayout();
}

// Transform and face are set together so that changing both costs one relayout. A new face alone
// keeps the transformed text and just drops the cache.
void QVLabel::setTextTransform(uint8_t transform, uint16_t faceHandle) {
    bool changed = false;
    if (transform != label.textTransform) {
        label.textTransform = transform;
        label.applyTransform();
        label.shownText = nullptr;
        changed = true;
    }
    // The comma joins both assignments under the one condition.
    if (faceHandle != label.faceHandle) label.faceHandle = faceHandle, changed = true;
    if (!changed) return;
    label.dropCache();
    if (!label.text.empty()) fullRelayout();
}

void QVLabel::setText(const jx::ImmutableString& text) {
    if (text.sv() == label.text.sv()) return;
    // Asked for without a test for empty text, unlike in the spacing setters, since going to or
    // from empty text changes the size too.
    fullRelayout();
    label.setText(text);
}

void QVLabel::setTextDirection(int32_t direction) {
    if (direction == label.textDirection) return;
    label.textDirection = direction;
    label.dropCache();
    if (!label.text.empty()) fullRelayout();
}

void QVLabel::setTextVertFit(int32_t fit) {
    if (fit == label.textVertFit) return;
    fullRelayout();
    label.textVertFit = fit;
    label.dropCache();
}

void QVLabel::setEllipsisMode(uint8_t mode) {
    label.ellipsisMode = mode;
    // The preferred size does not depend on the ellipsis mode, so a repaint is enough.
    invalidate();
}

void QVLabel::setSqueezable(bool on) {
    if (on == squeezable) return;
    squeezable = on;
    // Squeezing alters the minimum size and not the measured text, so the cache is kept.
    fullRelayout();
}

void QVLabel::setTextAlignToParent(bool on) {
    textAlignToParent = on;
    invalidate();
}

void QVLabel::setStartAtNewline(bool on) {
    if (on == (label.startAtNewline != 0)) return;
    label.startAtNewline = on;
    label.dropCache();
    fullRelayout();
}

// Call this before using the cached sizes. Two marks must both hold for the font to be kept:
// fontResolved, which onFontChanged clears, and the widget core's kFontResolved. The render mode
// is compared before the early return, so a new mode drops the cache even when the font stays.
void QVLabel::ensureFont() {
    // The mode of the viewport that shows the label, as its painting uses:
    // a scaled container must not measure in one mode and paint in another.
    const int32_t mode = getTextRenderMode();
    if (mode != label.renderMode) label.renderMode = mode, label.dropCache();
    // The widget core clears its resolved mark when the style's font or the
    // scale changes; the label then asks again, or it would keep its first font.
    if (fontResolved && (flags & kFontResolved)) return;
    label.replaceFont(getFont());
    fontResolved = true;
}

void QVLabel::onFontChanged() {
    if (!label.text.empty()) fullRelayout();
    // Cleared first, or ensureFont could return early and keep the old font.
    fontResolved = false;
    ensureFont();
}

// Gives the rectangle the text is aligned in, in the same coordinates as the label's own content
// rectangle. For a label at x 30 in a parent whose content starts at x 10, the result starts at x
// -20. Without a parent it falls back to the label's content.
jx::Rect QVLabel::alignmentRect() const {
    const jx::Rect content = getContentRect();
    if (!textAlignToParent || !parent) return content;
    jx::Rect r = parent->getContentRect();
    r.x -= rect.x;
    r.y -= rect.y;
    return r;
}

void QVLabel::textOrigin(int32_t& x, int32_t& y) {
    ensureFont();
    label.updateLayout();
    // currentDefaultAlign comes from the latest paint, so a hit test looks for the text where it
    // was drawn.
    label.textOrigin(getContentRect(), alignmentRect(), currentDefaultAlign, x, y);
}

void QVLabel::onPaint(DrawList& painter, PaintProps& props) {
    // This runs ahead of ensureFont, so the font or its face may still be null and is tested
    // before use.
    if (label.shapingMode == 2 && !label.alternatesSeen && label.font && label.font->face() &&
        label.font->face()->ligatureState() == 2)
        fullRelayout();
    ensureFont();
    // A textAlign of 0 means the style gives none, and the label's own default applies.
    currentDefaultAlign = props.textAlign ? int32_t(props.textAlign) : defaultAlign;
    const jx::Rect content = getContentRect(), align = alignmentRect();
    // Copies of the text (decorations too) at an offset, in another colour.
    auto copyAt = [&](int32_t dx, int32_t dy, uint32_t colour) {
        // A copy without offset would lie exactly under the real text.
        if (dx == 0 && dy == 0) return;
        // Both rectangles move by the same amount, so the alignment works out as for the real text
        // and just the position shifts.
        const jx::Rect c{content.x + dx, content.y + dy, content.width, content.height};
        const jx::Rect a{align.x + dx, align.y + dy, align.width, align.height};
        label.paint(painter, c, a, colour, props.decorationBits, props.decorationColor,
                    props.decorationThickness, currentDefaultAlign, props.textRenderMode);
    };
    const double scale = getScale();
    // Painted from last to first, so the first shadow ends up on top of the others. The signed
    // index makes a count of 0 start at -1 and skip the loop.
    for (int32_t i = int32_t(props.textShadowCount) - 1; i >= 0 && props.textShadows; --i) {
        const css::ShadowValue& s = props.textShadows[i];
        // Offsets are scaled, then rounded to whole pixels: 1.5 at scale 1.5 is 2.25 and becomes
        // 2. A shadow whose two offsets both round to 0 is not drawn.
        copyAt(int32_t(std::lround(s.offsetX * scale)), int32_t(std::lround(s.offsetY * scale)), s.color);
    }
    // This offset is taken as it is, without the scale applied to shadows.
    if (props.extraOffsetOn) copyAt(props.extraOffsetX, props.extraOffsetY, props.extraOffsetColor);
    // The text itself goes last, above its copies.
    label.paint(painter, content, align, props.textColor, props.decorationBits, props.decorationColor,
                props.decorationThickness, currentDefaultAlign, props.textRenderMode);
}

// Tests the point along the direction of the text alone; how far it lies to the side of the line
// is not checked.
bool QVLabel::isPointOnText(int32_t px, int32_t py) {
    if (label.text.empty()) return false;
    int32_t x = 0, y = 0;
    // Also brings the layout up to date, so cachedWidth must be read after this call.
    textOrigin(x, y);
    switch (label.textDirection) {
    case kTextUp:
        // cachedWidth is the length along the text, also when it runs vertically. Upward text
        // extends from its origin toward smaller y: with y 100 and length 40 it covers 60 to 99,
        // while downward text covers 100 to 139.
        return py >= y - label.cachedWidth && py < y;
    case kTextDown:
        return py >= y && py < y + label.cachedWidth;
    default:
        return px >= x && px < x + label.cachedWidth;
    }
}

// Narrows the base result: values other than 1 pass through, and 1 turns into 3 when the point
// misses the text or there is none.
int32_t QVLabel::hitTest(WidgetPoint point, bool touch) {
    const int32_t base = QVWidget::hitTest(point, touch);
    if (!hitOnlyText || base != 1) return base;
    if (label.text.empty()) return 3;
    return isPointOnText(point.x, point.y) ? 1 : 3;
}

bool QVLabel::getTooltipText(jx::ImmutableString& out, QVWidget** ownWindow) {
    // A tooltip supplied by the base class takes precedence over the overflow text.
    if (QVWidget::getTooltipText(out, ownWindow)) return true;
    // Uses the width from the last measurement without refreshing it. Content 80 wide with text
    // 120 wide gives a tooltip; equal widths do not.
    if (!overflowTooltip || getContentRect().width >= label.cachedWidth) return false;
    out = label.text;
    return !out.empty();
}

// The available size is ignored, so the result follows from the text, its direction, squeezable
// and the flags.
void QVLabel::calculateContentPreferredSize(PreferredSize& out, AvailableSize) {
    ensureFont();
    label.updateLayout();
    out = PreferredSize{};
    const int32_t w = label.cachedWidth, h = label.cachedHeight;
    if (label.textDirection == kTextHorizontal) {
        out.prefWidth = w, out.prefHeight = h;
        out.minHeight = h;
        out.minWidth = squeezable ? 0 : w;
        // The maximum height is pinned to the text height unless both bits of this two-bit field
        // are set; the vertical branch does the same for the width with the field at bit 24.
        if (((flags >> 26) & 3) != 3) out.maxHeight = h;
    } else {
        // Vertical text swaps the axes: a text 100 long and 20 high prefers a width of 20 and a
        // height of 100.
        out.prefWidth = h, out.prefHeight = w;
        out.minWidth = h;
        out.minHeight = squeezable ? 0 : w;
        if (((flags >> 24) & 3) != 3) out.maxWidth = h;
    }
    // Runs after both branches, since each sets at most one maximum, and a maximum must not fall
    // below the preferred size.
    out.maxWidth = std::max(out.maxWidth, out.prefWidth);
    out.maxHeight = std::max(out.maxHeight, out.prefHeight);
}

void registerTextWidgetClasses(WidgetFactoryRegistry& registry) {
    // QVLabel stands for the whole group: once it is registered, a further call adds none of the
    // four classes.
    if (registry.findFactory("QVLabel")) return;
    // In the framework's registration order.
    registerEditFieldClass(registry);
    registry.registerClass<QVLabel>("QVLabel", 1);
    registerTextAreaClass(registry);
    registerTextSelectAreaClass(registry);
}

} // namespace qv
