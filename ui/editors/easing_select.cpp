#include "ui/editors/easing_select.h"

#include <algorithm>

#include "base/node_tree.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/box_layout_properties.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/widgets/button_properties.h"

namespace qv {

namespace {

constexpr const char* kFamilies[13] = {"Step", "Linear", "SmoothStep", "Quad",    "Cubic", "Quart", "Quint",
                                       "Sine", "Expo",   "Circ",       "Elastic", "Back",  "Bounce"};
constexpr const char* kModes[4] = {"Ease In", "Ease Out", "Ease In-Out", "Ease Out-In"};
constexpr int32_t kLastEasing = 43;
constexpr int32_t kTextAlignLeft = 1;

void fill(QVComboBox& box, const char* const* texts, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const ItemIndex item = box.items.addString(jx::ImmutableString::fromStaticCString(texts[i]));
        box.items.itemOf(item)->id = QVID(texts[i]);
    }
}

} // namespace

QVEasingSelect::QVEasingSelect() : QVBoxLayout(kAxisX) {
    setGravity(kGravityLeft | kGravityRight);
    for (QVComboBox* box : {&family, &mode}) {
        box->setGravity(kGravityLeft | kGravityRight);
        box->setTextAlign(kTextAlignLeft);
    }
    fill(family, kFamilies, 13);
    fill(mode, kModes, 4);
    setEasing(2);
    insertChild(&family, 0, nullptr, 0);
    insertChild(&mode, 0, nullptr, 0);
}

QVEasingSelect::~QVEasingSelect() {
    for (QVComboBox* box : {&family, &mode})
        if (box->parent) removeChild(box, 0);
}

QVID QVEasingSelect::getCssTypeId(QVID& out) {
    out = QVID("QVEasingSelect");
    return out;
}

jx::ImmutableString& QVEasingSelect::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVEasingSelect");
    return out;
}

void QVEasingSelect::setEasing(int32_t value) {
    if (value < 1 || value > kLastEasing || value == easing) return;
    easing = value;
    {
        WidgetBatchScope batch(this);
        if (value > 3) {
            family.DropdownSelectItemViewer::setValue((value - 4) / 4 + 3, false);
            mode.DropdownSelectItemViewer::setValue((value - 4) % 4, false);
            mode.setStateBits(kStateDisabled, false);
        } else {
            family.DropdownSelectItemViewer::setValue(value - 1, false);
            mode.DropdownSelectItemViewer::setValue(-1, false);
            mode.setStateBits(kStateDisabled, true);
        }
    }
    WidgetEvent changed(kEventChanged);
    changed.repeat = 0;
    invokeEvent(this, changed);
}

void QVEasingSelect::setValue(int32_t value) {
    setEasing(std::clamp(value, 0, kLastEasing));
}

void QVEasingSelect::setTextAlign(int32_t align) {
    family.setTextAlign(align);
    mode.setTextAlign(align);
}

bool QVEasingSelect::onEvent(WidgetEvent& e) {
    if (e.type != kEventChanged || (e.target != &family && e.target != &mode)) return QVBoxLayout::onEvent(e);
    int32_t m = e.target == &mode ? mode.getSelectedRow() : rememberedMode;
    if (m < 0) m = 1;
    if (e.target == &mode) rememberedMode = m;
    const int32_t d = family.getSelectedRow();
    const int32_t value = d >= 0 && d <= 2 ? d + 1 : std::clamp(m + 4 * d - 8, 0, kLastEasing);
    setEasing(value);
    return true;
}

void QVEasingSelect::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        const jx::ImmutableString text = info->node->readString("easing", *info->logger);
        if (!text.empty()) {
            jx::Easing found = getEasing();
            jx::easingFromName(text.sv(), found);
            setEasing(int32_t(found));
        }
    }
    QVBoxLayout::onInflate(info);
}

PropertyTable* easingSelectPropertyTable() {
    static PropertyTable table(boxLayoutPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryChoice);
        static PropertyDetailT<decltype(&QVEasingSelect::setEasingValue),
                               decltype(&QVEasingSelect::getEasing)>
            easing(jx::ImmutableString("easing"), &QVEasingSelect::setEasingValue, &QVEasingSelect::getEasing,
                   "QVEasingSelect");
        table.addProperty(&describeProperty(easing, "Easing", "Easing function."));
    });
    return &table;
}

PropertyTable* QVEasingSelect::getProperties() {
    return easingSelectPropertyTable();
}

} // namespace qv
