// The encoder's class table and its resource-text reader.
#include "audio_ui/encoder.h"
#include "audio_ui/kit_properties.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"

namespace qv {

// Declares a function-local static, because the table holds the property's address after the fill
// has returned. The variable name must differ for each use within one block.
#define ENCODER_PROPERTY(var, key, setter, getter)                                                           \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVEncoder")

// Builds on the knob's table, so the encoder offers the knob's properties as well as its own two.
// The fill runs under the guard, which keeps later calls from adding them again.
PropertyTable* encoderPropertyTable() {
    static PropertyTable table(knobPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        ENCODER_PROPERTY(dips, "dips-per-detent", &QVEncoder::setDipsPerDetent, &QVEncoder::getDipsPerDetent);
        table.addProperty(&namedKitProperty(dips, "Dips Per Detent"));
        ENCODER_PROPERTY(turn, "detents-per-turn", &QVEncoder::setDetentsPerTurn,
                         &QVEncoder::getDetentsPerTurn);
        table.addProperty(&namedKitProperty(turn, "Detents Per Turn"));
    });
    return &table;
}

#undef ENCODER_PROPERTY

PropertyTable* QVEncoder::getProperties() {
    return encoderPropertyTable();
}

// The values pass through the setters and so take their limits: 0 dips per detent becomes 0.1, and
// 1 detent per turn becomes 2.
void QVEncoder::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        setDipsPerDetent(info->node->readDouble("dips-per-detent", getDipsPerDetent(), *info->logger));
        setDetentsPerTurn(info->node->readInt("detents-per-turn", getDetentsPerTurn(), *info->logger));
    }
    QVKnob::onInflate(info);
}

} // namespace qv
