// The text area's property table, its resource-text reader, its setters
// and its registration with the widget factory.
#include <algorithm>

#include "base/node_tree.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/enum_types.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/text/text_area.h"

namespace qv {

namespace {

// Typed accessors that give the enumerated settings their enum types.
TextEllipsisMode getEllipsis(const QVTextArea* t) {
    // The widget keeps this setting as a plain integer. The casts in these helpers let the
    // property table deduce an enum type from the accessor signatures without changing the
    // widget's own interface.
    return TextEllipsisMode(t->getEllipsisMode());
}
void setEllipsis(QVTextArea* t, TextEllipsisMode v) {
    t->setEllipsisMode(uint8_t(v));
}
TextFormatType getFormat(const QVTextArea* t) {
    return TextFormatType(t->getTextFormat());
}
void setFormat(QVTextArea* t, TextFormatType v) {
    t->setTextFormat(uint32_t(v));
}
int32_t getTabs(const QVTextArea* t) {
    return t->getTabSpaces();
}
void setTabs(QVTextArea* t, int32_t v) {
    // Clamping has to come before narrowing to a byte. A value of 300 becomes 255 here, where a
    // bare cast would wrap it to 44, and -1 becomes 0 instead of 255.
    t->setTabSpaces(uint8_t(std::clamp(v, 0, 255)));
}

// Returns the object it was given, so a call can sit inside addProperty(&describe(...)). The
// address taken there is that of the caller's own detail, not of a temporary.
template <class P> P& describe(P& p, const char* name, const char* description) {
    p.setDisplayName(jx::ImmutableString(name));
    p.setDescription(jx::ImmutableString(description));
    return p;
}

// Each use defines a function-local static, so the address passed to addProperty stays valid after
// fillTable returns. The decltype arguments let one macro take both member function pointers and
// the free functions above.
#define TEXT_AREA_PROPERTY(var, key, setter, getter)                                                         \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVTextArea")

// The keys given here are the same strings that readOwnAttributes looks up in resource text. A key
// renamed in one place must be renamed in the other, or the property and the attribute drift
// apart.
void fillTable(PropertyTable& table) {
    table.setCategory(PropertyTable::kCategoryText);
    TEXT_AREA_PROPERTY(squeeze, "squeezable", &QVTextArea::setSqueezable, &QVTextArea::getSqueezable);
    table.addProperty(&describe(squeeze, "Squeezable",
                                "The text field can be squeezed below its preferred size.\nIf squeezable it "
                                "may shrink to width 0."));
    TEXT_AREA_PROPERTY(multi, "multiline", &QVTextArea::setMultiline, &QVTextArea::getMultiline);
    table.addProperty(&describe(multi, "Multi-Line", "Allow multiple lines. Also toggles wrapping."));
    TEXT_AREA_PROPERTY(wrapping, "wrap", &QVTextArea::setWrap, &QVTextArea::getWrap);
    table.addProperty(&describe(wrapping, "Word Wrap", "Wrap text when multiline is enabled."));
    TEXT_AREA_PROPERTY(select, "text-select", &QVTextArea::setTextSelect, &QVTextArea::getTextSelect);
    table.addProperty(&describe(select, "Text Selectable", "Allow text selection."));
    TEXT_AREA_PROPERTY(ellipsis, "overflow-ellipsis", &QVTextArea::setOverflowEllipsis,
                       &QVTextArea::getOverflowEllipsis);
    table.addProperty(
        &describe(ellipsis, "Overflow Ellipsis", "Show ellipsis when a line doesn't fit horizontally."));
    // Goes through the free functions because the member accessors deal in a bare uint8_t, which
    // would hide the enum type from the detail's template arguments.
    TEXT_AREA_PROPERTY(mode, "ellipsis-mode", &setEllipsis, &getEllipsis);
    table.addProperty(&describe(mode, "Ellipsis Mode",
                                "Which side to clip with \"...\" when overflow ellipsis is on.\nend: "
                                "\"abcdef...\"  start: \"...uvwxyz\""));
    TEXT_AREA_PROPERTY(area, "use-select-area", &QVTextArea::setUseSelectArea, &QVTextArea::getUseSelectArea);
    table.addProperty(
        &describe(area, "Use Text Select Area", "Use a text select area from the widget hierarchy."));
    TEXT_AREA_PROPERTY(height, "line-height", &QVTextArea::setLineHeightFactor,
                       &QVTextArea::getLineHeightFactor);
    table.addProperty(&describe(height, "Line Height", "Line height multiplier."));
    // Registered as int32_t through setTabs, so out-of-range input reaches the clamp before it is
    // narrowed to the widget's byte.
    TEXT_AREA_PROPERTY(tabs, "tab-spaces", &setTabs, &getTabs);
    table.addProperty(
        &describe(tabs, "Tab Spaces", "Number of spaces for tab characters.\n0 = font default tab width."));
    TEXT_AREA_PROPERTY(highlight, "context-highlight", &QVTextArea::setContextHighlight,
                       &QVTextArea::getContextHighlight);
    table.addProperty(&describe(highlight, "Context Highlight",
                                "Highlight search terms set in the hierarchy. e.g. list views"));
    TEXT_AREA_PROPERTY(format, "text-format", &setFormat, &getFormat);
    table.addProperty(
        &describe(format, "Text Format", "Select a formatting parser for inline styling codes."));
}

#undef TEXT_AREA_PROPERTY

} // namespace

// Both statics are created on the first call, and every call returns the same address. fillTable
// adds the same static details whenever it runs, so it goes through the guard object and must not
// be called directly.
PropertyTable* textAreaPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] { fillTable(table); });
    return &table;
}

PropertyTable* QVTextArea::getProperties() {
    return textAreaPropertyTable();
}

void QVTextArea::onInflate(const ResourceNode* info) {
    // The attributes can be read only with both a node and a logger. Without them the fields keep
    // their current values, and the base class still gets its call below.
    if (info && info->node && info->logger) readOwnAttributes(*info->node, *info->logger);
    QVWidget::onInflate(info);
}

// Values go through the setters rather than straight into the fields, so clamping, layout requests
// and repaints work as they do for a change at run time. Each read passes the current value along
// with the attribute name.
void QVTextArea::readOwnAttributes(QVNode& source, jx::Logger& logger) {
    QVNode* node = &source;
    setSqueezable(node->readBool("squeezable", squeezable, logger));
    setMultiline(node->readBool("multiline", multiline, logger));
    setWrap(node->readBool("wrap", wrap, logger));
    setTextSelect(node->readBool("text-select", textSelect, logger));
    setOverflowEllipsis(node->readBool("overflow-ellipsis", overflowEllipsis, logger));
    bool present = false;
    const jx::ImmutableString mode = reader_detail::attributeText(node, "ellipsis-mode", logger, present);
    // Only the exact words "end" and "start" are matched. A missing attribute or any other text
    // leaves ellipsisMode as it was.
    if (present && mode.sv() == "end") setEllipsisMode(0);
    if (present && mode.sv() == "start") setEllipsisMode(1);
    setUseSelectArea(node->readBool("use-select-area", useSelectArea, logger));
    setLineHeightFactor(node->readFloat("line-height", lineHeightFactor, logger));
    // Clamped as an int for the same reason as in setTabs: the cast to a byte would otherwise
    // wrap.
    setTabSpaces(uint8_t(std::clamp(node->readInt("tab-spaces", tabSpaces, logger), 0, 255)));
    // The field stores the opposite sense, so it is negated here to pass the current setting.
    setContextHighlight(node->readBool("context-highlight", !contextHighlightOff, logger));
    setTextFormat(uint32_t(readEnumAttribute<int32_t>(node, "text-format", int32_t(textFormat),
                                                      EnumNames<TextFormatType>::table(), logger)));
}

// ---- setters: each does nothing when the value is unchanged ----

void QVTextArea::setSqueezable(bool on) {
    if (uint8_t(on) == squeezable) return;
    squeezable = on;
    invalidateLayout(3, true);
}

void QVTextArea::setMultiline(bool on) {
    multiline = on;
}

void QVTextArea::setWrap(bool on) {
    if (uint8_t(on) == wrap) return;
    // The line height and row count must be taken before wrap changes, because the scroll position
    // below is still expressed in the rows of the old mode.
    const int32_t lh = lineHeight();
    const int32_t rows = visualLineCount();
    wrap = on;
    if (text.empty()) return;
    if (lh > 0 && rows > 0) {
        // The first visible line stays on top: logical lines and rows trade places.
        const int32_t top = padding[1];
        // The highest row that can be on top with a full view below it. With 50 rows and a view 10
        // rows high this is 40, and it is 0 when everything fits.
        const int32_t last = std::max(rows - std::max(viewRect.height / lh, 1), 0);
        const int32_t first = std::clamp((viewRect.y - top) / lh, 0, last);
        const int32_t oldY = viewRect.y;
        if (on) {
            // A count tree of the wrong size belongs to another set of lines. After the reset each
            // line counts as one row, so prefix(first) equals first and the view does not move.
            if (lineCounts.size() != int32_t(lines.size())) lineCounts.reset(int32_t(lines.size()));
            viewRect.y += lh * (lineCounts.prefix(first) - first);
        } else {
            viewRect.y = lh * lineCounts.lineOfVisual(first) + (viewRect.y - top) % lh + top;
        }
        if (viewRect.y != oldY) {
            // The scroll chain is moved by the same distance, and what it hands back is taken off
            // the view again.
            const WidgetPoint rest = scrollChainBy(viewRect.y - oldY);
            viewRect.x -= rest.x;
            viewRect.y -= rest.y;
        }
    }
    if (!on) {
        // updateWrapWindow raises its width to at least 1, so a stored 0 can never match and the
        // next wrapped layout has to rebuild the window.
        wrapWidth = 0;
        if (!visualLines.empty()) {
            clearWrapWindow();
            lineCounts.reset(int32_t(lines.size()));
        }
    }
    invalidateLayout(3, true);
}

void QVTextArea::setTextSelect(bool on) {
    if (uint8_t(on) == textSelect) return;
    textSelect = on;
    if (on) return;
    // Switching off ends any drag and drops the selection. The fields are cleared directly because
    // clearSelection() does nothing once textSelect is off; no "selection" event is sent on this
    // path.
    pointerSelecting = 0;
    anchorStart = anchorEnd = -1;
    if (selectionStart >= 0) {
        selectionStart = selectionEnd = -1;
        invalidate();
    }
    leaveArea();
}

void QVTextArea::setOverflowEllipsis(bool on) {
    if (uint8_t(on) == overflowEllipsis) return;
    overflowEllipsis = on;
    if (!text.empty()) invalidate();
}

void QVTextArea::setEllipsisMode(uint8_t mode) {
    if (mode == ellipsisMode) return;
    ellipsisMode = mode;
    // The mode shows only while the ellipsis is on and there is text, so other changes are stored
    // without a repaint.
    if (overflowEllipsis && !text.empty()) invalidate();
}

void QVTextArea::setUseSelectArea(bool on) {
    if (uint8_t(on) == useSelectArea) return;
    useSelectArea = on;
    if (!on) leaveArea();
}

void QVTextArea::setLineHeightFactor(float factor) {
    // Limits are applied before the comparison, so setting 250 twice stores 100 once and the
    // second call returns early.
    if (!(factor <= 100.0f)) factor = factor > 100.0f ? 100.0f : 0.1f; // NaN gives the floor
    if (factor < 0.1f) factor = 0.1f;
    if (factor == lineHeightFactor) return;
    const int32_t old = lineHeight();
    lineHeightFactor = factor;
    // A small change of factor can round to the same pixel height, and then neither the scroll
    // position nor the layout needs work.
    if (lineHeight() == old) return;
    keepTopLineOnLineHeight(old, true);
    invalidateLayout(3, true);
}

void QVTextArea::setTabSpaces(uint8_t spaces) {
    if (spaces == tabSpaces) return;
    tabSpaces = spaces;
    if (text.empty()) return;
    // Line widths measured with the old tab width no longer hold, so they are dropped before the
    // new layout is requested.
    resetMeasurements();
    invalidateLayout(3, true);
}

void QVTextArea::setContextHighlight(bool on) {
    if (uint8_t(!on) == contextHighlightOff) return;
    contextHighlightOff = !on;
    // Switching off also releases the current highlight data, so nothing stale remains to be
    // drawn.
    if (!on) contextHighlight.reset();
    invalidate();
}

void QVTextArea::setTextFormat(uint32_t format) {
    if (format == textFormat) return;
    textFormat = format;
    // The shown text depends on the format, so it is parsed again before the layout is requested.
    reparseText(true);
    invalidateLayout(3, true);
}

void QVTextArea::setTextAlign(int32_t align) {
    if (align == textAlign) return;
    textAlign = align;
    invalidate();
}

void QVTextArea::setVerticalAlign(int32_t value) {
    if (value == verticalAlign) return;
    verticalAlign = value;
    invalidate();
}

void registerTextAreaClass(WidgetFactoryRegistry& registry) {
    // Makes repeated calls harmless: once the name has a factory, nothing more is registered.
    if (registry.findFactory("QVTextArea")) return;
    registry.registerClass<QVTextArea>("QVTextArea", 1);
}

} // namespace qv
