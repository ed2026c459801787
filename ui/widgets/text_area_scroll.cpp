/*
 * Scrolls text by telling a text area the size of the viewport which part to show, instead of
 * moving a large child. The position lives in info_: syncInnerView hands its limited value to the
 * text area around each layout, and adoptTextLayout takes back a position that the text's own
 * layout changed. Font zoom is a factor from which the text area's font size is computed out of
 * the wrapper's own. Property rows reach the text area through areaOf, and keys are offered to it
 * before the base class. inner_ may be null, so its users check it first.
 */
#include "ui/widgets/text_area_scroll.h"

#include <algorithm>
#include <cmath>

#include "base/font_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_types.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/text/text_area.h"
#include "ui/widgets/button_properties.h"

namespace qv {

namespace {

constexpr float kMaxZoom = 8.0f;
constexpr float kMinZoom = 0.125f;
// 12 px, the size a wrapper zooms from while neither it nor the registry
// gives one.
constexpr uint32_t kDefaultQuarters = 48;

// std::clamp needs its limits in order, so a maximum below the minimum is raised to it: position 5
// with limits 0 and -30 gives 0.
int64_t clampAxis(int64_t pos, int64_t mn, int64_t mx) {
    return std::clamp(pos, mn, std::max(mn, mx));
}

// The text area a wrapper scrolls, when its content is one.
QVTextArea* areaOf(const QVTextAreaScroll* s) {
    TextAreaScrollContent* c = s ? s->content() : nullptr;
    return c ? jx::typedObjectCast<QVTextArea>(&c->widget()) : nullptr;
}

// The wrapper's rows read and write its text area through the text area's
// own accessors (M: the member's type, V: the row's).
template <class M, void (QVTextArea::*Set)(M), class V> void setOnArea(QVTextAreaScroll* s, V v) {
    // The cast turns the row's type into the member's, such as TextEllipsisMode into uint8_t.
    // Without a text area the write is dropped.
    if (QVTextArea* t = areaOf(s)) (t->*Set)(M(v));
}
template <class M, M (QVTextArea::*Get)() const, class V> V getFromArea(const QVTextAreaScroll* s) {
    const QVTextArea* t = areaOf(s);
    // Without a text area the row reads as false or zero.
    return t ? V((t->*Get)()) : V{};
}
void setTabs(QVTextAreaScroll* s, int32_t v) {
    // Clamped before narrowing: 300 becomes 255, where the bare cast would wrap it to 44.
    if (QVTextArea* t = areaOf(s)) t->setTabSpaces(uint8_t(std::clamp(v, 0, 255)));
}

// The text area's own rows, as its table describes them.
const PropertyBase* areaRow(std::string_view key) {
    const PropertyList& list = textAreaPropertyTable()->ownProperties();
    for (uint32_t i = 0; i < list.size(); ++i)
        if (list.at(i)->key().sv() == key) return list.at(i);
    return nullptr;
}

// A null name or description is copied from the text area's row of the same key; a given one wins,
// even "", which leaves text-select without a description. The table is given the address of p, so
// p must be static.
template <class P>
void addForwarded(PropertyTable& table, P& p, const char* name = nullptr, const char* description = nullptr) {
    const PropertyBase* row = areaRow(p.key().sv());
    p.setDisplayName(name ? jx::ImmutableString(name) : row ? row->displayName() : jx::ImmutableString());
    p.setDescription(description ? jx::ImmutableString(description)
                     : row       ? row->description()
                                 : jx::ImmutableString());
    table.addProperty(&p);
}

#define AREA_ROW(var, key, M, V, set, get)                                                                   \
    static PropertyDetailT<void (*)(QVTextAreaScroll*, V), V (*)(const QVTextAreaScroll*)> var(              \
        jx::ImmutableString(key), &setOnArea<M, &QVTextArea::set, V>, &getFromArea<M, &QVTextArea::get, V>,  \
        "QVTextAreaScroll")

void addAreaRows(PropertyTable& table) {
    AREA_ROW(squeeze, "squeezable", bool, bool, setSqueezable, getSqueezable);
    addForwarded(table, squeeze);
    AREA_ROW(multi, "multiline", bool, bool, setMultiline, getMultiline);
    addForwarded(table, multi);
    AREA_ROW(wrapping, "wrap", bool, bool, setWrap, getWrap);
    addForwarded(table, wrapping);
    AREA_ROW(select, "text-select", bool, bool, setTextSelect, getTextSelect);
    addForwarded(table, select, nullptr, "");
    AREA_ROW(ellipsis, "overflow-ellipsis", bool, bool, setOverflowEllipsis, getOverflowEllipsis);
    addForwarded(table, ellipsis, "Show Overflow Ellipsis",
                 "Show an ellipsis when a line does not fit horizontally.");
    AREA_ROW(mode, "ellipsis-mode", uint8_t, TextEllipsisMode, setEllipsisMode, getEllipsisMode);
    addForwarded(table, mode);
    AREA_ROW(area, "use-select-area", bool, bool, setUseSelectArea, getUseSelectArea);
    addForwarded(table, area, nullptr, "Use a text select area available in the the tree hierarchy.");
    AREA_ROW(height, "line-height", float, float, setLineHeightFactor, getLineHeightFactor);
    addForwarded(table, height);
    // Written out because the setter is setTabs, with its clamp, and the getter widens uint8_t to
    // int32_t.
    static PropertyDetailT<decltype(&setTabs), int32_t (*)(const QVTextAreaScroll*)> tabs(
        jx::ImmutableString("tab-spaces"), &setTabs,
        &getFromArea<uint8_t, &QVTextArea::getTabSpaces, int32_t>, "QVTextAreaScroll");
    addForwarded(table, tabs);
    AREA_ROW(highlight, "context-highlight", bool, bool, setContextHighlight, getContextHighlight);
    addForwarded(table, highlight);
    AREA_ROW(format, "text-format", uint32_t, TextFormatType, setTextFormat, getTextFormat);
    addForwarded(table, format);
}

#undef AREA_ROW

} // namespace

PropertyTable* textAreaScrollPropertyTable() {
    static PropertyTable table(scrollContainerPropertyTable());
    static TableFillOnce filled;
    // Filled on the first call only; later calls return the same table.
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryText);
        addAreaRows(table);
        static PropertyDetailT<decltype(&QVTextAreaScroll::setFontZoom),
                               decltype(&QVTextAreaScroll::getFontZoom)>
            zoom(jx::ImmutableString("font-zoom"), &QVTextAreaScroll::setFontZoom,
                 &QVTextAreaScroll::getFontZoom, "QVTextAreaScroll");
        zoom.setDefaultValue(1.0f);
        zoom.setDisplayName(jx::ImmutableString("Font Zoom"));
        table.addProperty(&zoom);
    });
    return &table;
}

QVTextAreaScroll::QVTextAreaScroll() {
    // With no maker, or one that returns null, inner_ stays null and the container stays empty.
    if (!contentMaker || !(inner_ = contentMaker())) return;
    // The owner is set before the insertion, as the text area's layout calls back through it.
    inner_->owner = this;
    inner_->setSqueezable(true);
    QVWidget& w = inner_->widget();
    w.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    insertChild(&w, 0, nullptr, 0);
    contentRoot = &w;
}

QVTextAreaScroll::~QVTextAreaScroll() {
    if (!inner_) return;
    QVWidget& w = inner_->widget();
    // The base's pointer is cleared and the child taken out before the delete, so nothing here
    // still refers to the widget when it goes.
    contentRoot = nullptr;
    if (w.parent == this) removeChild(&w, 0);
    delete inner_;
}

PropertyTable* QVTextAreaScroll::getProperties() {
    return textAreaScrollPropertyTable();
}

void QVTextAreaScroll::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        // The text area reads its attributes from the wrapper's own node, so a resource writes
        // them directly on the wrapper.
        if (QVTextArea* t = areaOf(this)) t->readOwnAttributes(*info->node, *info->logger);
        setFontZoom(info->node->readFloat("font-zoom", fontZoom_, *info->logger));
    }
    QVScrollContainerBase::onInflate(info);
}

void QVTextAreaScroll::setText(const jx::ImmutableString& text) {
    if (inner_) inner_->setText(text);
}

jx::ImmutableString QVTextAreaScroll::getText() const {
    return inner_ ? inner_->getText() : jx::ImmutableString();
}

// ---- scrolling ----

WidgetPoint QVTextAreaScroll::clampedOffset() const {
    return {int32_t(clampAxis(info_.x, info_.xMin, info_.xMax)),
            int32_t(clampAxis(info_.y, info_.yMin, info_.yMax))};
}

// What clampedOffset cuts off, with its sign: a y of -12 with limits 0 to 100 gives -12, and 130
// gives 30.
WidgetPoint QVTextAreaScroll::overscroll() const {
    const WidgetPoint c = clampedOffset();
    return {int32_t(info_.x - c.x), int32_t(info_.y - c.y)};
}

void QVTextAreaScroll::syncInnerView() {
    if (!inner_) return;
    const WidgetPoint c = clampedOffset();
    inner_->setContentOffset(c);
    inner_->setViewOrigin(c);
}

void QVTextAreaScroll::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    // The first sync has the pass lay out the lines at the present position. The pass can change
    // info_ through adoptTextLayout, so the result is handed over again.
    syncInnerView();
    QVScrollContainerBase::layoutChildren(context, force, underTransform);
    syncInnerView();
}

void QVTextAreaScroll::onScrollChanged(WidgetPoint oldScroll) {
    QVScrollContainerBase::onScrollChanged(oldScroll);
    // Scrolling moves no child, so the text needs a layout to bring in the newly shown lines.
    if (inner_) inner_->widget().invalidateLayout(1, true);
}

void QVTextAreaScroll::adoptTextLayout() {
    if (!inner_) return;
    // Text 500 high in a rect 200 high can scroll by 300; shorter text gives 0.
    const int64_t newMax =
        std::max<int64_t>(int64_t(inner_->contentSizeWithPadding().height) - rect.height, 0);
    const int64_t y = inner_->getViewRect().y;
    const WidgetPoint c = clampedOffset();
    if (c.y == y && info_.yMax == newMax) return;
    // The part beyond the limits survives the change: at 320 with a maximum of 300 it is 20, so a
    // view moved to 250 with a new maximum of 250 stores 270 and sends the text 250.
    const int64_t over = info_.y - c.y;
    info_.y = std::clamp<int64_t>(y, 0, newMax) + over;
    info_.yMax = newMax;
    inner_->setContentOffset({c.x, int32_t(std::clamp(info_.y, info_.yMin, std::max(info_.yMin, newMax)))});
    updateScrollBars();
}

bool QVTextAreaScroll::calculateScrolledContentSize(PreferredSize& out, AvailableSize available,
                                                    WidgetSize&) {
    if (!inner_) return false;
    inner_->widget().calculateLayoutConstraints(out, available);
    return true;
}

// The size of the whole text, not of the widget, which is only as large as the viewport.
WidgetSize QVTextAreaScroll::getScrolledContentSize() {
    return inner_ ? inner_->contentSizeWithPadding() : WidgetSize{};
}

WidgetSize QVTextAreaScroll::getViewportSize() {
    return inner_ ? inner_->widget().size() : WidgetSize{};
}

// ---- font zoom ----

uint32_t QVTextAreaScroll::ownSizeQuarters() const {
    // Sizes are in quarter pixels, with 0 meaning unset: the wrapper's own size, then the
    // registry's default, then 48.
    uint32_t s = fontDescription.sizeQuarters();
    if (s == 0) s = processFontRegistry().defaultFont().sizeQuarters();
    return s ? s : kDefaultQuarters;
}

float QVTextAreaScroll::limitZoom(float zoom) const {
    // Keeps the font at 1 px (4 quarters) or more: a size of 16 quarters gives 0.25, while 48
    // gives 0.083, so 0.125 applies.
    const float low = std::max(4.0f / float(ownSizeQuarters()), kMinZoom);
    // Negated so that a NaN, for which every comparison is false, ends up at the maximum too.
    if (!(zoom < kMaxZoom)) return kMaxZoom;
    return std::max(zoom, low);
}

void QVTextAreaScroll::zoomTo(float zoom) {
    if (zoom == fontZoom_) return;
    fontZoom_ = zoom;
    if (!inner_) return;
    QVWidget& w = inner_->widget();
    // Computed from the wrapper's size, not the text area's present one, so repeated zooming does
    // not compound: 48 quarters at 1.5 give 18 px.
    const double px = std::max(double(ownSizeQuarters()) * 0.25 * double(zoom), 1.0);
    if (px == w.fontDescription.size()) return;
    jx::FontDescription d = w.fontDescription;
    d.setSize(std::min(px, jx::FontDescription::kMaxSize));
    w.setFontDescription(d);
}

void QVTextAreaScroll::setFontZoom(float zoom) {
    zoomTo(limitZoom(zoom));
}

// ---- input ----

bool QVTextAreaScroll::onEvent(WidgetEvent& event) {
    if (event.type == kEventWheel && event.modifiers == kModCtrl) {
        // Equal steps multiply equally: a wheelY of 12 halves the zoom and -12 doubles it, so
        // opposite turns cancel out within the limits.
        const float factor = float(std::exp2(-double(event.wheelY) / 12.0));
        zoomTo(limitZoom(fontZoom_ * factor));
        return true;
    }
    const bool keyOrCommand =
        (event.type >= kEventKeyDown && event.type <= kEventKeyChar) || event.type == kEventShortcut;
    // Only events aimed at the wrapper are passed on. The copy is aimed at the text area, so it
    // would not be forwarded again if it came back here, and the base class still gets the
    // original when it is not handled.
    if (keyOrCommand && event.target == this && inner_) {
        WidgetEvent copy = event;
        copy.target = &inner_->widget();
        WidgetBatchScope barrier(this);
        const bool handled = invokeEvent(&inner_->widget(), copy);
        barrier.endWidgetBatchUpdate();
        if (handled) return true;
    }
    return QVScrollContainerBase::onEvent(event);
}

} // namespace qv
