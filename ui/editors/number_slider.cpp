// The slider composite: keeping the slider and the field in step, the
// overlaid field, placements, the clamp and the slider range.
#include "ui/editors/number_slider.h"

namespace qv {

namespace {
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
constexpr uint32_t kAcross = QVWidget::kGravityLeft | QVWidget::kGravityRight;
} // namespace

// The slider goes into the layout before the field, which matches the initial editPlacement of 1;
// setEditPlacement returns early for that value, so the two have to agree.
QVNumberEditSlider::QVNumberEditSlider() {
    layout.setGravity(kAllSides);
    slider.setGravity(kAcross);
    // The slider's own wheel handling is off because onEvent passes wheel movement to it, and only
    // while the composite's wheel flag is set.
    slider.setWheel(false);
    LayoutParams params;
    params.prefWidth = 60;
    edit.setLayoutParams(params);
    edit.setDraggable(false);
    layout.insertChild(&slider, 0, nullptr, 0);
    layout.insertChild(&edit, 0, nullptr, 0);
    insertChild(&layout, 0, nullptr, 0);
    edit.addListener(this);
    // An overlaid field's Ctrl press reaches the composite before the slider takes it.
    const EventHandler overlay = [this](QVWidget*, const WidgetEvent& e) {
        return editPlacement == 2 && e.type == kEventMouseDown && overlayEvent(e);
    };
    // The thumb gets the handler as well, since a press on it is aimed at the thumb and not at the
    // slider. Both are registered under this, the key by which the destructor removes them.
    slider.addEventHandler(overlay, this);
    slider.thumb.addEventHandler(overlay, this);
}

// The listener and the handlers go first, so taking the parts out cannot call back into an object
// that is being destroyed. The field's parent is the composite in overlay placement and the layout
// otherwise, so each part is removed through whatever parent it has.
QVNumberEditSlider::~QVNumberEditSlider() {
    edit.removeListener(this);
    slider.removeEventHandlers(this);
    slider.thumb.removeEventHandlers(this);
    if (edit.parent) edit.parent->removeChild(&edit, 0);
    if (slider.parent) slider.parent->removeChild(&slider, 0);
    removeChild(&layout, 0);
}

QVID QVNumberEditSlider::getCssTypeId(QVID& out) {
    out = QVID("QVNumberEditSlider");
    return out;
}

jx::ImmutableString& QVNumberEditSlider::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVNumberEditSlider");
    return out;
}

// The slider's gravity follows the axis: left and right for axis 0, top and bottom for the other.
void QVNumberEditSlider::setAxis(int32_t axis) {
    layout.setAxis(axis);
    slider.setAxis(axis);
    slider.setGravity(axis == 0 ? kAcross : (kGravityTop | kGravityBottom));
}

// Overlay presses and keys are looked at first. A Changed event from one part is then copied to
// the other part and sent on as the composite's own, and wheel movement goes to the slider.
bool QVNumberEditSlider::onEvent(WidgetEvent& e) {
    if (editPlacement == 2 && overlayEvent(e)) return true;
    if (e.type == kEventChanged && !syncing && (e.target == &slider || e.target == &edit)) {
        // Setting the other part can raise its own Changed event, which arrives here too. The flag
        // keeps that echo from being written back and sent out a second time.
        syncing = true;
        if (e.target == &slider)
            edit.setValueDouble(slider.getValueDouble());
        else
            slider.setValueDouble(edit.getValueDouble());
        syncing = false;
        WidgetEvent copy = e;
        invokeEvent(this, copy);
        return true;
    }
    if (e.type == kEventWheel && wheel) return slider.applyWheelDelta(e.wheelX, e.wheelY);
    return false;
}

// With input ignored, a press over the resting field goes to the slider beneath it.
void QVNumberEditSlider::restOverlaidField() {
    edit.flags &= ~uint32_t(kFocusable);
    edit.flags |= kIgnoreInput;
}

// Switches the overlaid field between rest and typing, and returns true when it has used the
// event. It is reached from the handlers on the slider and thumb, from onEvent and from the
// field's listener call. The read-only state tells the two modes apart: read-only means at rest.
// The modifiers must equal Ctrl exactly, so Ctrl with Shift does not switch.
bool QVNumberEditSlider::overlayEvent(const WidgetEvent& e) {
    if (e.type == kEventMouseDown && e.modifiers == kModCtrl && isInside(e.target)) {
        setCancelClick(true);
        if (edit.getReadOnly()) {
            edit.setReadOnly(false);
            // restOverlaidField took these abilities away, so they are given back before hover and
            // focus move to the field.
            edit.flags |= kFocusable;
            edit.flags &= ~uint32_t(kIgnoreInput);
            setHoveredWidget(&edit, false);
            setFocusedWidget(&edit, 2);
            edit.selectAllForEditing();
        } else {
            edit.setReadOnly(true);
            restOverlaidField();
            setHoveredWidget(&slider, false);
            edit.applyText(true);
        }
        return true;
    }
    // Enter or the "close" shortcut ends typing and applies the text. At rest the field is
    // read-only, so both fall through and stay free for other handlers.
    const bool commit = (e.type == kEventKeyDown && e.key == key::kEnter) ||
                        (e.type == kEventShortcut && e.refId == QVID("close").value);
    if (commit && !edit.getReadOnly() && isInside(e.target)) {
        edit.applyText(true);
        edit.setReadOnly(true);
        restOverlaidField();
        return true;
    }
    return false;
}

bool QVNumberEditSlider::onWidgetInvokeEvent(QVWidget* widget, const WidgetEvent& e) {
    return widget == &edit && editPlacement == 2 && overlayEvent(e);
}

// Losing the focus ends typing just as Enter does. A field that is already read-only was closed by
// a key or a Ctrl press, which applied the text, so it is not applied again.
void QVNumberEditSlider::onWidgetFocusChanged(QVWidget* widget, bool focused, int32_t) {
    if (widget != &edit || focused || editPlacement != 2) return;
    if (!edit.getReadOnly()) {
        edit.setReadOnly(true);
        edit.applyText(true);
    }
    edit.flags |= kIgnoreInput;
}

// Takes both parts out of whatever parent they have and puts them back for the new placement. In
// overlay placement the layout holds only the slider, and the field becomes a child of the
// composite itself, inserted after the layout.
void QVNumberEditSlider::setEditPlacement(int32_t p) {
    if (p == editPlacement) return;
    editPlacement = p;
    if (slider.parent) slider.parent->removeChild(&slider, 0);
    if (edit.parent) edit.parent->removeChild(&edit, 0);
    if (p == 2) {
        layout.insertChild(&slider, 0, nullptr, 0);
        edit.setGravity(kAllSides);
        edit.setReadOnly(true);
        restOverlaidField();
        insertChild(&edit, 0, nullptr, 0);
        return;
    }
    // These four steps undo what overlay placement set, so a field that comes from there can be
    // typed into again.
    edit.setGravity(kGravityLeft | kGravityTop);
    edit.setReadOnly(false);
    edit.flags |= kFocusable;
    edit.flags &= ~uint32_t(kIgnoreInput);
    layout.insertChild(p == 0 ? static_cast<QVWidget*>(&edit) : &slider, 0, nullptr, 0);
    layout.insertChild(p == 0 ? static_cast<QVWidget*>(&slider) : &edit, 0, nullptr, 0);
}

// Sends Changed only if the new limits moved the value: with 80 shown, a maximum of 50 that brings
// the field to 50 is reported, while one of 90 is not.
void QVNumberEditSlider::setClamp(const Clamp& clamp) {
    if (clamp == edit.getClamp()) return;
    const double before = edit.getValueDouble();
    {
        WidgetBatchScope batch(this);
        edit.setClamp(clamp);
        // The field gets its clamp first because the effective range is read from it afterwards.
        // The slider then gets its range before its value, so that the value is set against the
        // new ends.
        const auto r = edit.effectiveDragRange();
        slider.setRange({r.min, r.max});
        slider.setValueDouble(edit.getValueDouble());
    }
    if (edit.getValueDouble() != before) {
        WidgetEvent changed(kEventChanged);
        invokeEvent(this, changed);
    }
}

// An empty optional is stored as well, and the slider then takes the range the field works out
// without one. The value is not set here.
void QVNumberEditSlider::setSliderRange(std::optional<jx::RangeD> range) {
    if (range == edit.getDragRange()) return;
    WidgetBatchScope batch(this);
    edit.setDragRange(range);
    const auto r = edit.effectiveDragRange();
    slider.setRange({r.min, r.max});
}

} // namespace qv

// ---- resource text ----------------------------------------------------------------------------

#include "base/node_tree.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/enum_tables.h"
#include "ui/widgets/button_properties.h"

namespace qv {

// The composite's own attributes come first and the nodes of the three parts last, so a setting
// inside "editfield" is applied after the one given on the composite. Without a node or a logger
// only the general widget reading runs.
void QVNumberEditSlider::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode* node = info->node;
    jx::Logger& logger = *info->logger;
    setEditPlacement(readEnumAttribute<int32_t>(node, "edit-placement", editPlacement,
                                                EnumNames<EditPlacement>::table(), logger));
    if (QVNode* clampNode = node->getNodeByPath("clamp")) {
        const Clamp now = getClamp();
        // The default is a pair of number and presence, so the 0 for a missing limit is only a
        // filler. A side that the text leaves out keeps its present limit.
        const auto side = [&](const char* key, std::optional<double> def) -> std::optional<double> {
            const auto r = clampNode->readDoubleOptional(key, {def.value_or(0), def.has_value()}, logger);
            return r.second ? std::optional<double>(r.first) : std::nullopt;
        };
        setClamp({side("min", now.min), side("max", now.max)});
    }
    setPower(node->readDouble("power", getPower(), logger));
    setFocusSelectAll(node->readBool("focus-select-all", getFocusSelectAll(), logger));
    setDigits(node->readInt("digits", getDigits(), logger));
    const std::optional<double> empty = getEmptyValue();
    const auto e = node->readDoubleOptional("empty-value", {empty.value_or(0), empty.has_value()}, logger);
    setEmptyValue(e.second ? std::optional<double>(e.first) : std::nullopt);
    setWheel(node->readBool("wheel", wheel, logger));
    const jx::ImmutableString placeholderText = node->readString("placeholder", logger);
    // An empty result leaves the placeholder as it was; the format below follows the same rule.
    if (!placeholderText.empty()) setPlaceholderText(placeholderText);
    const jx::ImmutableString format = node->readString("format-str", logger);
    if (!format.empty()) setFormatStr(format);
    QVWidget::onInflate(info);
    inflatePart(layout, node->getNodeByPath("layout"), *info);
    inflatePart(slider, node->getNodeByPath("slider"), *info);
    inflatePart(edit, node->getNodeByPath("editfield"), *info);
}

} // namespace qv
