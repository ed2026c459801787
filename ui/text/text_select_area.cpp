/*
 * Connects the selection logic inherited from TextSelectArea to a widget's layout, event, cursor,
 * property and type-query hooks. A layout pass opens the area in layoutChildren, and
 * onLayoutUpdated closes it again after letting a running drag catch up, so the two overrides
 * depend on each other. Events go to the selection logic first and reach the widget base when that
 * logic declines them. The one setting, area-active, decides whether a pass opens the area at all.
 */
#include "ui/text/text_select_area.h"

#include "base/node_tree.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv {

namespace {

constexpr int32_t kTextCursor = 10;
// The address of this constant is the type id; its value plays no part.
constexpr char kInterfaceMarker = 0;

} // namespace

jx::TypeId textSelectAreaInterfaceId() {
    return &kInterfaceMarker;
}

QVTextSelectArea::QVTextSelectArea() {
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    // The container mark of the second flag word (0x2); the tree's child
    // array mirroring also tests the widget's type, so it stays off here.
    flags2 |= kNoCursor;
}

QVTextSelectArea::~QVTextSelectArea() {
    // Runs while the object is still a complete QVTextSelectArea, so virtual calls such as
    // getWidget() still resolve to this class.
    shutDown();
}

PropertyTable* textSelectAreaPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        static PropertyDetailT<decltype(&QVTextSelectArea::setAreaActive),
                               decltype(&QVTextSelectArea::getAreaActive)>
            active(jx::ImmutableString("area-active"), &QVTextSelectArea::setAreaActive,
                   &QVTextSelectArea::getAreaActive, "QVTextSelectArea");
        active.setDisplayName(jx::ImmutableString("Area Active"));
        table.addProperty(&active);
    });
    return &table;
}

PropertyTable* QVTextSelectArea::getProperties() {
    return textSelectAreaPropertyTable();
}

void QVTextSelectArea::onInflate(const ResourceNode* info) {
    // The current value is passed as the fallback for the read. The base class is inflated even
    // when there is no node or logger.
    if (info && info->node && info->logger)
        setAreaActive(info->node->readBool("area-active", getAreaActive(), *info->logger));
    QVWidget::onInflate(info);
}

void QVTextSelectArea::setAreaActive(bool on) {
    if (uint8_t(on) == areaActive) return;
    areaActive = on;
    // Turning on detaches nothing; sources can join in the next pass that opens the area. The loop
    // below ends once sources is empty, so setArea(nullptr) has to take the source out of that
    // list.
    if (on) return;
    // Every source clears its selection, then leaves.
    clearSelection();
    while (TextSelectSource* s = sources.at(0)) s->setArea(nullptr);
}

void QVTextSelectArea::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    // Must come before the base call, which lays out the children that look for an open area.
    pushActive(areaActive != 0);
    QVWidget::layoutChildren(context, force, underTransform);
}

void QVTextSelectArea::onLayoutUpdated() {
    updateDragSelection();
    QVWidget::onLayoutUpdated();
}

bool QVTextSelectArea::onEvent(WidgetEvent& event) {
    if (handleEvent(event)) return true;
    return QVWidget::onEvent(event);
}

CursorInfo QVTextSelectArea::getCursor() {
    if (!dragging) return QVWidget::getCursor();
    CursorInfo c;
    c.kind = kTextCursor;
    return c;
}

void QVTextSelectArea::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    if (firstChild()) {
        QVWidget::calculateContentPreferredSize(out, available);
        return;
    }
    const int32_t dpi = getDpi().to;
    // Scales 100 units from 96 dpi with rounding, so an empty area still has a size: 96 dpi gives
    // 100 and 192 dpi gives 200.
    const int32_t pref = (dpi * 100 + 48) / 96;
    out = PreferredSize{};
    out.prefWidth = out.prefHeight = pref;
    out.maxWidth = out.maxHeight = 10000;
}

bool QVTextSelectArea::isOfTypeIdOrInterface(jx::TypeId id) const {
    return id == textSelectAreaInterfaceId() || QVWidget::isOfTypeIdOrInterface(id);
}

void* QVTextSelectArea::queryInterface(jx::TypeId id) {
    // The cast matters: TextSelectArea is the second base, so its address can differ from this,
    // and a void* can't be adjusted later.
    if (id == textSelectAreaInterfaceId()) return static_cast<TextSelectArea*>(this);
    return QVWidget::queryInterface(id);
}

void registerTextSelectAreaClass(WidgetFactoryRegistry& registry) {
    if (registry.findFactory("QVTextSelectArea")) return;
    registry.registerClass<QVTextSelectArea>("QVTextSelectArea", 0);
}

} // namespace qv
