// The sprite button's and the LED's class tables.
#include "audio_ui/kit_properties.h"
#include "audio_ui/sprite_button.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv {

// The detail is a static local, so it outlives the lambda that hands it on to the table. decltype
// takes the exact setter and getter types, so no call has to spell them out.
#define KIT_PROPERTY(var, key, setter, getter, owner)                                                        \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   owner)

// The table is created on the first call; later calls return the same pointer.
PropertyTable* spriteButtonPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        KIT_PROPERTY(toggle, "toggle", &QVSpriteButton::setToggle, &QVSpriteButton::isToggle,
                     "QVSpriteButton");
        table.addProperty(&namedKitProperty(toggle, "Toggle"));
    });
    return &table;
}

// The keys given here are read again by name in onInflate, so a renamed key must change in both
// places.
PropertyTable* ledPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        KIT_PROPERTY(threshold, "lit-threshold", &QVLed::setLitThreshold, &QVLed::getLitThreshold, "QVLed");
        table.addProperty(&namedKitProperty(threshold, "Lit Threshold"));
        KIT_PROPERTY(gain, "glow-gain", &QVLed::setGlowGain, &QVLed::getGlowGain, "QVLed");
        table.addProperty(&namedKitProperty(gain, "Glow Gain"));
    });
    return &table;
}

#undef KIT_PROPERTY

PropertyTable* QVSpriteButton::getProperties() {
    return spriteButtonPropertyTable();
}

PropertyTable* QVLed::getProperties() {
    return ledPropertyTable();
}

// Node and logger are both dereferenced below, so without either the setting stays as it was. The
// base class runs in any case, after the button's own setting is in place.
void QVSpriteButton::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger)
        setToggle(info->node->readBool("toggle", isToggle(), *info->logger));
    QVWidget::onInflate(info);
}

void QVLed::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        // The current value goes in as the default, and the result passes through the setter,
        // which also asks for a repaint.
        setLitThreshold(info->node->readFloat("lit-threshold", getLitThreshold(), *info->logger));
        setGlowGain(info->node->readFloat("glow-gain", getGlowGain(), *info->logger));
    }
    QVWidget::onInflate(info);
}

} // namespace qv
