// The step grid's class table and its resource attributes.
#include "audio_ui/kit_properties.h"
#include "sequencing/step_grid.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv {

PropertyTable* registerStepGridProperties() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    // The fill runs once, and later calls return the same table. Each detail is static because the
    // table is given its address; a plain local would dangle as soon as the lambda returned. A new
    // property needs its entry here and, to be settable from a resource, a read under the same
    // name in onInflate.
    filled.run([] {
        using G = QVStepGrid;
        static PropertyDetailT<decltype(&G::setOctaveWrap), decltype(&G::octaveWrap)> wrap(
            jx::ImmutableString("octave-wrap"), &G::setOctaveWrap, &G::octaveWrap, "QVStepGrid");
        table.addProperty(&namedKitProperty(wrap, "Octave Wrap"));
        static PropertyDetailT<decltype(&G::setRowsPerOctave), decltype(&G::rowsPerOctave)> rows(
            jx::ImmutableString("rows-per-octave"), &G::setRowsPerOctave, &G::rowsPerOctave, "QVStepGrid");
        table.addProperty(&namedKitProperty(rows, "Rows Per Octave"));
        static PropertyDetailT<decltype(&G::setDrawRatchet), decltype(&G::drawRatchet)> ratchet(
            jx::ImmutableString("draw-ratchet"), &G::setDrawRatchet, &G::drawRatchet, "QVStepGrid");
        table.addProperty(&namedKitProperty(ratchet, "Draw Ratchet"));
        static PropertyDetailT<decltype(&G::setDrawSpread), decltype(&G::drawSpread)> spread(
            jx::ImmutableString("draw-spread"), &G::setDrawSpread, &G::drawSpread, "QVStepGrid");
        table.addProperty(&namedKitProperty(spread, "Draw Spread"));
    });
    return &table;
}

PropertyTable* QVStepGrid::getProperties() {
    return registerStepGridProperties();
}

void QVStepGrid::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        // The current value is passed as the default, so an attribute missing from the resource
        // leaves its property as it was. Without a node or a logger no attribute is read, but the
        // base class is still inflated below.
        setOctaveWrap(info->node->readBool("octave-wrap", octaveWrap(), *info->logger));
        setRowsPerOctave(int16_t(info->node->readInt("rows-per-octave", rowsPerOctave(), *info->logger)));
        setDrawRatchet(info->node->readBool("draw-ratchet", drawRatchet(), *info->logger));
        setDrawSpread(info->node->readBool("draw-spread", drawSpread(), *info->logger));
    }
    QVWidget::onInflate(info);
}

} // namespace qv
