// The dot matrix's and the framebuffer view's class tables and their
// resource attributes.
#include "audio_ui/dot_matrix.h"
#include "audio_ui/kit_properties.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv {

namespace {
// "filter-nearest" and "integer-scale" on a copy of the widget table.
template <class W>
PropertyTable* displayTable(PropertyTable& table, TableFillOnce& filled, const char* owner) {
    // The table keeps the addresses of the property objects, so they must be static. As statics of
    // a template they exist once per widget class, each bound to that class's setters.
    filled.run([&table, owner] {
        static PropertyDetailT<decltype(&W::setFilterNearest), decltype(&W::isFilterNearest)> nearest(
            jx::ImmutableString("filter-nearest"), &W::setFilterNearest, &W::isFilterNearest, owner);
        table.addProperty(&namedKitProperty(nearest, "Filter Nearest"));
        static PropertyDetailT<decltype(&W::setIntegerScale), decltype(&W::isIntegerScale)> integer(
            jx::ImmutableString("integer-scale"), &W::setIntegerScale, &W::isIntegerScale, owner);
        table.addProperty(&namedKitProperty(integer, "Integer Scale"));
    });
    return &table;
}

// Each read is given the widget's present value to fall back on. Without a node or a logger the
// widget keeps the settings it has.
template <class W> void inflateDisplay(W& w, const ResourceNode* info) {
    if (info && info->node && info->logger) {
        w.setFilterNearest(info->node->readBool("filter-nearest", w.isFilterNearest(), *info->logger));
        w.setIntegerScale(info->node->readBool("integer-scale", w.isIntegerScale(), *info->logger));
    }
}
} // namespace

// The table and its fill guard live here rather than in displayTable, and each class has its own
// pair; a shared table would mix the setters of two widget types. The table starts from the common
// widget table, then gains the two display properties.
PropertyTable* dotMatrixPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    return displayTable<QVDotMatrix>(table, filled, "QVDotMatrix");
}

PropertyTable* framebufferViewPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    return displayTable<QVFramebufferView>(table, filled, "QVFramebufferView");
}

PropertyTable* QVDotMatrix::getProperties() {
    return dotMatrixPropertyTable();
}

PropertyTable* QVFramebufferView::getProperties() {
    return framebufferViewPropertyTable();
}

// The display attributes are set before the base class inflates, so they are in place when its
// code runs.
void QVDotMatrix::onInflate(const ResourceNode* info) {
    inflateDisplay(*this, info);
    QVWidget::onInflate(info);
}

void QVFramebufferView::onInflate(const ResourceNode* info) {
    inflateDisplay(*this, info);
    QVWidget::onInflate(info);
}

} // namespace qv
