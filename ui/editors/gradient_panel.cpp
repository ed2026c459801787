// The gradient panel's fields and buttons, and the gradient button's popup.
#include "ui/editors/gradient_panel.h"

#include <algorithm>
#include <cmath>

#include "ui/widgets/windows/popup_window.h"

namespace qv {

namespace {

// openPopup() gives this id to the panel; getPanel() and the button's onEvent() recognise the
// panel by it.
const QVID kPanelId("gradient_editor_panel");
constexpr uint32_t kAcross = QVWidget::kGravityLeft | QVWidget::kGravityRight;
constexpr uint32_t kAllSides = kAcross | QVWidget::kGravityTop | QVWidget::kGravityBottom;

void setupRow(QVBoxLayout& row, std::initializer_list<QVWidget*> children) {
    row.setGravity(kAcross);
    for (QVWidget* w : children) row.insertChild(w, 0, nullptr, 0);
}

void percentField(QVNumberEditFloat& f) {
    f.setGravity(kAcross);
    // The fields work in percent, while stops hold fractions and an alpha byte; syncFields() and
    // onFieldChanged() convert.
    f.setClamp({0.0, 100.0});
    f.setDigits(0);
}

void enable(QVWidget& w, bool on) {
    w.setStateBits(QVWidget::kStateDisabled, !on);
}

} // namespace

QVGradientEditorPanel::QVGradientEditorPanel() : QVBoxLayout(kAxisY) {
    setGravity(kAllSides);
    setDistribution(kDistributePreferred);
    setCrossAxisSize(kCrossAvailable);
    editor.setGravity(kAcross);
    typeCaption.setText(jx::ImmutableString("Type:"));
    positionCaption.setText(jx::ImmutableString("Position:"));
    opacityCaption.setText(jx::ImmutableString("Opacity:"));
    midpointCaption.setText(jx::ImmutableString("Mid Point:"));
    colourCaption.setText(jx::ImmutableString("Colour:"));
    typeBox.setGravity(kAcross);
    // The order matters: syncFields() and onFieldChanged() take row 0 as linear and row 1 as
    // radial.
    for (const char* t : {"Linear", "Radial"}) {
        const ItemIndex i = typeBox.items.addString(jx::ImmutableString(t));
        typeBox.items.itemOf(i)->id = QVID(t);
    }
    typeBox.DropdownSelectItemViewer::setValue(0, false);
    for (QVNumberEditFloat* f : {&position, &opacity, &midpoint}) percentField(*f);
    // The colour button deals with the opaque colour only, as alpha has its own field.
    colourButton.setShowOpacity(false);
    colourButton.setShowHex(true);
    insertButton.setText(jx::ImmutableString("Insert"));
    copyButton.setText(jx::ImmutableString("Copy"));
    deleteButton.setText(jx::ImmutableString("Delete"));
    reverseButton.setText(jx::ImmutableString("Reverse"));
    setupRow(typeRow, {&typeCaption, &typeBox});
    setupRow(fieldRow, {&positionCaption, &position, &opacityCaption, &opacity, &midpointCaption, &midpoint});
    setupRow(colourRow, {&colourCaption, &colourButton});
    setupRow(buttonRow, {&insertButton, &copyButton, &deleteButton, &reverseButton});
    for (QVWidget* w : {static_cast<QVWidget*>(&editor), static_cast<QVWidget*>(&typeRow),
                        static_cast<QVWidget*>(&fieldRow), static_cast<QVWidget*>(&colourRow),
                        static_cast<QVWidget*>(&buttonRow)})
        insertChild(w, 0, nullptr, 0);
    // Sets the first spacings, which otherwise change only with the scale.
    onScaleChanged(scale);
    // Comes last, because it reads the editor's default gradient and fills fields set up above.
    syncFields();
}

// The rows and their widgets are members, destroyed after this body but before the base class.
// Each is detached first, so that no parent is left with a child that is already gone.
QVGradientEditorPanel::~QVGradientEditorPanel() {
    for (QVBoxLayout* row : {&typeRow, &fieldRow, &colourRow, &buttonRow}) {
        while (QVWidget* w = row->firstChild()) row->removeChild(w, 0);
        if (row->parent) removeChild(row, 0);
    }
    if (editor.parent) removeChild(&editor, 0);
}

QVID QVGradientEditorPanel::getCssTypeId(QVID& out) {
    out = QVID("QVGradientEditorPanel");
    return out;
}

jx::ImmutableString& QVGradientEditorPanel::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVGradientEditorPanel");
    return out;
}

void QVGradientEditorPanel::onScaleChanged(float oldScale) {
    QVBoxLayout::onScaleChanged(oldScale);
    // Spacing is stored in scaled units, so the panel and its rows all need it again when the
    // scale changes.
    const int32_t spacing = getDpi().scaleLength(6);
    setSpacing(spacing);
    for (QVBoxLayout* row : {&typeRow, &fieldRow, &colourRow, &buttonRow}) row->setSpacing(spacing);
}

// The fields are set without notifying. A Changed from them would come back through
// onFieldChanged() into the editor's setters, which clear inProgress and would end a drag's
// in-progress state.
void QVGradientEditorPanel::syncFields() {
    WidgetBatchScope batch(this);
    const Gradient& g = editor.gradient;
    typeBox.DropdownSelectItemViewer::setValue(g.type == GradientType::Radial ? 1 : 0, false);
    const bool valid = editor.hasSelection();
    // The last stop has no segment after it, so its midpoint has no effect and the field is
    // disabled.
    const bool last = valid && uint32_t(editor.selected) + 1 == g.stops.count();
    enable(position, valid);
    enable(opacity, valid);
    enable(colourButton, valid);
    enable(midpoint, valid && !last);
    // Without a selection the disabled fields keep their old values.
    if (!valid) return;
    const GradientStop& s = g.stops[uint32_t(editor.selected)];
    position.setValueChecked(double(s.position) * 100.0, false, false);
    // Scales alpha 0..255 to percent: 255 gives 100 and 128 about 50.2.
    opacity.setValueChecked(double(s.colour.a) * 0.3921569, false, false);
    midpoint.setValueChecked(double(s.midpoint) * 100.0, false, false);
    jx::Color opaque = s.colour;
    opaque.a = 255;
    colourButton.setColor(opaque);
}

// Answers whether the event came from one of the fields, not whether the gradient changed. The
// editor's setters send their own Changed, which brings onEvent() back to syncFields().
bool QVGradientEditorPanel::onFieldChanged(const WidgetEvent& e) {
    const int32_t sel = editor.selected;
    if (e.target == &typeBox) {
        editor.setType(typeBox.getSelectedRow() == 1 ? GradientType::Radial : GradientType::Linear);
    } else if (e.target == &position) {
        editor.setStopPosition(sel, float(position.getNumber() / 100.0));
    } else if (e.target == &midpoint) {
        editor.setStopMidpoint(sel, float(midpoint.getNumber() / 100.0));
    } else if (e.target == &opacity) {
        // The stop's colour is read directly here, without the index check that the editor's
        // setters make.
        if (!editor.hasSelection()) return true;
        jx::Color c = editor.gradient.stops[uint32_t(sel)].colour;
        // 50 percent is 127.5, which rounds to 128. The limits are long to match the result of
        // std::lround.
        c.a = uint8_t(std::clamp(std::lround(opacity.getNumber() / 100.0 * 255.0), 0L, 255L));
        editor.setStopColor(sel, c);
    } else if (e.target == &colourButton) {
        jx::Color c = colourButton.getColor();
        // The button's colour carries no useful alpha, since syncFields() hands it over opaque, so
        // the opacity field supplies it.
        c.a = uint8_t(std::clamp(std::lround(opacity.getNumber() / 100.0 * 255.0), 0L, 255L));
        editor.setStopColor(sel, c);
    } else {
        return false;
    }
    return true;
}

bool QVGradientEditorPanel::onButtonClick(const WidgetEvent& e) {
    const GradientStops& stops = editor.gradient.stops;
    const bool valid = editor.hasSelection();
    const int32_t sel = editor.selected;
    if (e.target == &insertButton) {
        float at = 0.5f;
        if (valid && uint32_t(sel) + 1 < stops.count()) {
            // Halfway to the next stop: 0 and 0.5 give 0.25.
            at = (stops[uint32_t(sel)].position + stops[uint32_t(sel) + 1].position) / 2.0f;
        } else if (valid) {
            const float p = stops[uint32_t(sel)].position;
            // After the last stop the new one goes 0.1 further, but not past 1: 0.7 gives 0.8 and
            // 0.95 gives 1. Without a selection it goes to 0.5.
            at = p > 0.9f ? 1.0f : p + 0.1f;
        }
        editor.insertStopAt(at);
    } else if (e.target == &copyButton) {
        if (!valid) {
            editor.insertStopAt(0.5f);
            return true;
        }
        // Copied by value, because stops refers to the live list and the insertion shifts or moves
        // its elements.
        const GradientStop copied = stops[uint32_t(sel)];
        // The copy goes 0.05 further, at most to 1. That can be beyond the next stop, so the
        // returned index is used and not sel + 1.
        const int32_t added = editor.insertStopAt(copied.position > 0.95f ? 1.0f : copied.position + 0.05f);
        // The insertion gave the new stop the gradient's colour at that place; this replaces it
        // with the copied one. The midpoint is not copied and stays 0.5.
        editor.setStopColor(added, copied.colour);
    } else if (e.target == &deleteButton) {
        editor.deleteSelectedStop();
    } else if (e.target == &reverseButton) {
        editor.reverseStops();
    } else {
        return false;
    }
    return true;
}

bool QVGradientEditorPanel::onEvent(WidgetEvent& e) {
    // The editor's Changed ends here and goes out again with the panel as sender and the same
    // repeat value, so listeners need to know only the panel.
    if (e.type == kEventChanged && e.target == &editor) {
        syncFields();
        WidgetEvent changed(kEventChanged);
        changed.repeat = e.repeat;
        invokeEvent(this, changed);
        return true;
    }
    // A field's Changed is used up here; listeners hear of the edit through the editor's own
    // Changed.
    if (e.type == kEventChanged && onFieldChanged(e)) return true;
    if (e.type == kEventClick && onButtonClick(e)) return true;
    return QVBoxLayout::onEvent(e);
}

// ---- button -----------------------------------------------------------------------------------

QVGradientButton::QVGradientButton() {
    addClass(QVID("flat"));
    swatch.setGravity(kAllSides);
    // Clicks on the swatch must reach the button, so the swatch takes no input.
    swatch.flags |= kIgnoreInput;
    insertChild(&swatch, 0, nullptr, 0);
}

QVGradientButton::~QVGradientButton() {
    // The popup was opened with this button as its target, so it is closed before the button goes.
    // The swatch is a member and is detached for the same reason as the panel's rows.
    if (QVPopupWindow* open = getPopup()) open->close();
    if (swatch.parent) swatch.parent->removeChild(&swatch, 0);
}

QVID QVGradientButton::getCssTypeId(QVID& out) {
    out = QVID("QVGradientButton");
    return out;
}

jx::ImmutableString& QVGradientButton::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVGradientButton");
    return out;
}

QVPopupWindow* QVGradientButton::getPopup() const {
    QVWidget* w = popup.get();
    // A window that is already being torn down counts as closed, so a click then opens a new
    // popup.
    if (!w || isDyingInTree(w)) return nullptr;
    return jx::typedObjectCast<QVPopupWindow>(w);
}

QVGradientEditorPanel* QVGradientButton::getPanel() const {
    QVPopupWindow* open = getPopup();
    if (!open) return nullptr;
    // Looks at the window's direct children only, where openPopup() puts the panel.
    for (QVWidget* w = open->firstChild(); w; w = w->nextSibling())
        if (auto* panel = jx::typedObjectCast<QVGradientEditorPanel>(w); panel && panel->id == kPanelId)
            return panel;
    return nullptr;
}

void QVGradientButton::setGradient(const Gradient& g) {
    if (g == swatch.gradient) return;
    // The swatch is set before the panel's editor. A Changed coming from the panel then finds both
    // gradients equal in onEvent() and is not sent twice.
    swatch.setGradient(g);
    if (QVGradientEditorPanel* panel = getPanel()) {
        WidgetBatchScope batch(panel);
        panel->editor.setGradient(g);
        // The editor's Changed stopped at the panel: show the new stops.
        panel->syncFields();
    }
    WidgetEvent changed(kEventChanged);
    changed.repeat = 0;
    invokeEvent(this, changed);
}

void QVGradientButton::openPopup() {
    auto* window = new QVPopupWindow(this, QVPopupWindow::kTargetIsInside);
    auto* panel = new QVGradientEditorPanel();
    panel->setId(kPanelId);
    {
        WidgetBatchScope batch(panel);
        // The panel is filled before it joins the window, so the Changed events of these setters
        // are sent while it has no parent.
        panel->editor.setGradient(swatch.gradient);
        // Without a type choice the panel edits a linear gradient.
        if (!typeSelectable) {
            panel->editor.setType(GradientType::Linear);
            panel->typeRow.setVisibility(kGone);
        }
        panel->syncFields();
    }
    window->insertChild(panel, 0, nullptr, 0);
    PopupPlacement placement = PopupPlacement::initUnplaced(PopupPlacement::kBelow);
    placement.matchTargetWidth = 1;
    const int32_t gap = getDpi().scaleLength(2);
    placement.distance = gap;
    placement.crossOffset = gap;
    window->show(placement);
    // Remembered so that the next click closes this window instead of opening another.
    popup.set(window);
}

bool QVGradientButton::onEvent(WidgetEvent& e) {
    // The id is compared before the cast, so a Changed from any other widget falls through to the
    // checks below.
    if (e.type == kEventChanged && e.target && e.target->id == kPanelId) {
        if (auto* panel = jx::typedObjectCast<QVGradientEditorPanel>(e.target)) {
            if (!(panel->editor.gradient == swatch.gradient)) {
                swatch.setGradient(panel->editor.gradient);
                WidgetEvent changed(kEventChanged);
                // Passes the panel's in-progress mark on, so listeners can tell drag steps from
                // finished changes.
                changed.repeat = e.repeat;
                invokeEvent(this, changed);
            }
            return true;
        }
    }
    // Events from inside the open popup go to the base class first. The click branch below could
    // otherwise take one for a click on the button and close the popup.
    if (QVPopupWindow* open = getPopup();
        open && e.target && (e.target == open || isAncestorOf(open, e.target)))
        return QVButton::onEvent(e);
    if (e.type == kEventClick && (e.target == this || isAncestorOf(this, e.target))) {
        if (QVPopupWindow* open = getPopup()) {
            open->close();
            // Forgotten at once, so that getPopup() does not depend on when the closed window
            // really goes away.
            popup.set(nullptr);
        } else {
            openPopup();
        }
        return true;
    }
    return QVButton::onEvent(e);
}

void QVGradientButton::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVButton::calculateContentPreferredSize(out, available);
    // Replaces the base class's sizes, so the button can shrink to nothing or stretch freely
    // around its small preferred size.
    out.minWidth = out.minHeight = 0;
    out.prefWidth = getDpi().scaleLength(64);
    out.prefHeight = getDpi().scaleLength(10);
    out.maxWidth = out.maxHeight = kUnlimitedSize;
}

} // namespace qv
