// The colour swatch, the colour button and the picker popup they open.
#include "ui/editors/color_swatch.h"

#include <algorithm>
#include <cmath>

#include "base/node_tree.h"
#include "render/draw_list.h"
#include "ui/creation/widgets_reader.h"
#include "ui/css/css_box_geometry.h"
#include "ui/style/computed_style.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv {

namespace {

// Lets a swatch or a button show one colour and edit it in a popup picker. A click on the owner
// opens the popup and stores it in a weak handle; another click, a press outside or the "close"
// shortcut closes it. The picker's Changed events come back to the owner's onEvent, which stores
// the colour and sends its own Changed with the same in-progress byte. In the other direction,
// setColor pushes a colour into an open picker while the owner's events are held back, so the two
// do not echo each other.
const QVID kCloseShortcut("close");
const QVID kPickerId("color_picker");
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

// A popup that is already dying counts as closed, so callers never act on one that is on its way
// out, even while the handle still points to it.
QVPopupWindow* livePopup(const WidgetSafePtrT<QVWidget>& p) {
    QVWidget* w = p.get();
    if (!w || (w->flags & QVWidget::kDying)) return nullptr;
    return jx::typedObjectCast<QVPopupWindow>(w);
}

// The picker that sent a Changed event to a popup's owner, or null.
QVColorPicker* pickerOf(const WidgetEvent& e) {
    // The id test drops Changed events from other widgets, which leaves them to the base class.
    if (e.type != kEventChanged || !e.target || e.target->id != kPickerId) return nullptr;
    return jx::typedObjectCast<QVColorPicker>(e.target);
}

// Steps 1 and 2 of an owner's popup handling: closing on a press outside or
// "close", toggling on a click. Whether the event was taken.
bool handlePopupToggle(QVWidget* owner, WidgetSafePtrT<QVWidget>& popup, WidgetEvent& e, jx::Color colour,
                       const ColorPickerOptions& options, bool cancelClick) {
    if (QVPopupWindow* open = livePopup(popup)) {
        bool cancel = false;
        if ((e.type == kEventMouseDown || e.type == kEventShortcut) && closeWindowOnEvent(open, e, cancel)) {
            // Both conditions are needed: only an outside press sets cancel, and only an owner
            // that passed cancelClick wants the click that follows the press suppressed.
            if (cancel && cancelClick) QVWidget::setCancelClick(true);
            return true;
        }
    }
    // A descendant counts too, because a click on the button may have its inner swatch as target.
    if (e.type != kEventClick || !(e.target == owner || QVWidget::isAncestorOf(owner, e.target)))
        return false;
    if (QVPopupWindow* open = livePopup(popup)) {
        open->close();
        // Clearing the handle makes the next click open a new popup.
        popup.set(nullptr);
    } else {
        popup.set(openColorPickerPopup(owner, colour, options));
    }
    return true;
}

// Gives an open popup's picker a colour set by code, with the owner's
// events held back so nothing leaves it.
void followInPicker(QVWidget* owner, const WidgetSafePtrT<QVWidget>& popup, jx::Color colour) {
    QVColorPicker* picker = colorPickerOfPopup(livePopup(popup));
    if (!picker) return;
    // Has to be declared before setColor and live until the function returns, so that it covers
    // the events the call raises.
    WidgetBatchScope batch(owner);
    picker->setColor(colour);
}

} // namespace

// ---- the popup --------------------------------------------------------------------------------

QVPopupWindow* openColorPickerPopup(QVWidget* owner, jx::Color colour, const ColorPickerOptions& options) {
    if (!owner) return nullptr;
    // The owner counts as inside: a press on it reaches the owner, which
    // closes the popup and keeps the click from opening it again.
    auto* window = new QVPopupWindow(owner, QVPopupWindow::kTargetIsInside);
    auto* picker = new QVColorPicker();
    // Both pickerOf and colorPickerOfPopup match on this id; without it the owner would ignore the
    // picker's changes and could not push colours into it.
    picker->setId(kPickerId);
    picker->setShowOpacity(options.showOpacity);
    picker->setShowHex(options.showHex);
    picker->setHexUppercase(options.hexUppercase);
    // A grey has no hue of its own, so applyGreyRule keeps the picker's current one. This happens
    // before the picker is inserted into the window.
    if (picker->getColor() != colour)
        picker->setColorHSVA(applyGreyRule(colour, picker->getColorHSVA()), false);
    picker->setGravity(kAllSides);
    picker->addClass(QVID("category-toolbar"));
    window->insertChild(picker, 0, nullptr, 0);
    PopupPlacement placement = PopupPlacement::initUnplaced(PopupPlacement::kBelow);
    placement.matchTargetWidth = 1;
    const int32_t gap = owner->getDpi().scaleLength(2);
    placement.distance = gap;
    placement.crossOffset = gap;
    window->show(placement);
    return window;
}

bool closeWindowOnEvent(QVBaseWindow* window, const WidgetEvent& e, bool& cancelClick) {
    cancelClick = false;
    if (!window) return false;
    if (e.type == kEventMouseDown) {
        // A press on the window or one of its descendants is not taken, so it goes on to the
        // widget it was meant for.
        if (e.target == window || QVWidget::isAncestorOf(window, e.target)) return false;
        window->close();
        cancelClick = true;
        return true;
    }
    // No click follows a shortcut, so cancelClick stays false here.
    if (e.type == kEventShortcut && e.refId == kCloseShortcut.value) {
        window->close();
        return true;
    }
    return false;
}

// Searches the descendants depth first and returns the first match of both type and id; the popup
// itself is not tested. A null popup gives null, so the result of livePopup can be passed straight
// in.
QVColorPicker* colorPickerOfPopup(QVWidget* popup) {
    if (!popup) return nullptr;
    for (QVWidget* w = popup->firstChild(); w; w = w->nextSibling()) {
        if (auto* p = jx::typedObjectCast<QVColorPicker>(w); p && p->id == kPickerId) return p;
        if (QVColorPicker* inner = colorPickerOfPopup(w)) return inner;
    }
    return nullptr;
}

// ---- swatch -----------------------------------------------------------------------------------

QVColorSwatch::~QVColorSwatch() {
    // Without this the popup would stay open for a swatch that no longer exists.
    if (QVPopupWindow* open = livePopup(popup)) open->close();
}

QVID QVColorSwatch::getCssTypeId(QVID& out) {
    out = QVID("QVColorSwatch");
    return out;
}

jx::ImmutableString& QVColorSwatch::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVColorSwatch");
    return out;
}

QVPopupWindow* QVColorSwatch::getPopup() const {
    return livePopup(popup);
}

void QVColorSwatch::setColor(jx::Color c) {
    const ColorHSVA next = toColorHSVA(c);
    // Compares the HSVA components exactly, not the packed colour. A grey picked at hue 0.5 can
    // therefore differ from the same grey set by code, and then counts as a change.
    if (next == colour) return;
    colour = next;
    invalidate();
    followInPicker(this, popup, c);
}

void QVColorSwatch::setEditable(bool on) {
    // Focusability follows editability, so a swatch that only displays a colour takes no focus.
    editable = on;
    if (on)
        flags |= kFocusable;
    else
        flags &= ~uint32_t(kFocusable);
}

void QVColorSwatch::setCircle(bool on) {
    if (uint8_t(on) == shape) return;
    shape = on;
    invalidate();
}

bool QVColorSwatch::onEvent(WidgetEvent& e) {
    if (!editable) return QVWidget::onEvent(e);
    if (handlePopupToggle(this, popup, e, getColor(), ColorPickerOptions{}, false)) return true;
    QVColorPicker* picker = pickerOf(e);
    if (!picker) return QVWidget::onEvent(e);
    const uint8_t was = inProgress;
    inProgress = e.repeat;
    const ColorHSVA next = picker->getColorHSVA();
    // Swallows an event that brings nothing new. The end of a drag still passes with an unchanged
    // colour, because inProgress goes from 1 to 0 and listeners need that final event.
    if (was == inProgress && next == colour) return true;
    if (!(next == colour)) invalidate();
    // Keeps the picker's full HSVA, so the hue of a grey survives here, which a trip through the
    // packed colour would lose.
    colour = next;
    WidgetEvent changed(kEventChanged);
    changed.repeat = inProgress;
    invokeEvent(this, changed);
    return true;
}

void QVColorSwatch::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVWidget::calculateContentPreferredSize(out, available);
    // The default of 60 applies only when the base class found neither a width nor a height; one
    // positive value is enough to keep its result.
    if (out.prefWidth > 0 || out.prefHeight > 0) return;
    out.prefWidth = out.prefHeight = getDpi().scaleLength(60);
}

void QVColorSwatch::onPaint(DrawList& p, PaintProps& props) {
    QVWidget::onPaint(p, props);
    const jx::Rect r = getContentRect();
    if (r.width <= 0 || r.height <= 0) return;
    const jx::Color c = getColor();
    const css::ComputedStyle* style = getComputedStyle();
    if (shape == 1) {
        // The circle takes the largest centred square: a 100 by 60 content rectangle gives side
        // 60, moved 20 pixels to the right.
        const int32_t side = std::min(r.width, r.height);
        const jx::Rect sq{r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side};
        const float cx = float(sq.x) + float(side) / 2.0f, cy = float(sq.y) + float(side) / 2.0f;
        const float radius = float(side) / 2.0f;
        if (colour.a < 1.0f) {
            // The white circle is the clip mask, not visible paint; it confines the square
            // checkerboard to the disc.
            p.beginClipShape(0);
            p.beginPath();
            p.circle(cx, cy, radius);
            p.fillColor(0xFFFFFFFFu, 0);
            p.applyClipShape();
            paintCheckerboard(p, sq, 4.0f * scale);
            p.endClipShape();
        }
        p.beginPath();
        p.circle(cx, cy, radius);
        p.fillColor(c.packed(), 0);
        if (style && style->borderTopWidth > 0 && css::borderStyleDrawn(style->borderTopStyle)) {
            const float width = style->borderTopWidth * scale;
            p.beginPath();
            // A stroke is centred on its path, so the path moves in by half the width: radius 30
            // with a border of 2 gives a path at 29 and an outer edge at 30.
            p.circle(cx, cy, radius - width / 2.0f);
            p.strokeColor(style->borderTopColor, width, 0);
        }
        return;
    }
    const bool clipped = style && css::hasCornerRadius(*style);
    if (clipped) {
        float radii[4];
        const jx::RectF box{float(r.x), float(r.y), float(r.width), float(r.height)};
        css::outerRadii(*style, box, scale, radii);
        p.pushClipRoundedRect(box.x, box.y, box.width, box.height, radii[0], radii[1], radii[2], radii[3]);
    }
    if (colour.a < 1.0f) {
        paintCheckerboard(p, r, 4.0f * scale);
        // The left half shows the colour opaque, the right half with its alpha over the
        // checkerboard. The right width is the remainder, so an odd width leaves no gap: 61 splits
        // into 30 and 31.
        const int32_t half = r.width / 2;
        p.fillRect(float(r.x), float(r.y), float(half), float(r.height), c.withAlpha(1.0f).packed());
        p.fillRect(float(r.x + half), float(r.y), float(r.width - half), float(r.height), c.packed());
    } else {
        p.fillRect(float(r.x), float(r.y), float(r.width), float(r.height), c.packed());
    }
    // Must match the push above under the same condition, or the clip would leak into later
    // painting.
    if (clipped) p.popClipRoundedRect();
}

void QVColorSwatch::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode* node = info->node;
    jx::Logger& logger = *info->logger;
    const jx::ImmutableString text = node->readString("color", logger);
    if (!text.empty()) setColor(jx::Color::parseHex(text));
    const jx::ImmutableString shapeText = node->readString("shape", logger);
    if (!shapeText.empty()) setCircle(shapeText.sv() == "circle");
    // Called even when the attribute is absent, with the current value as default, which also
    // brings the focusable flag into line.
    setEditable(node->readBool("editable", editable, logger));
    QVWidget::onInflate(info);
}

// ---- button -----------------------------------------------------------------------------------

QVColorButton::QVColorButton() {
    addClass(QVID("flat"));
    swatch.setGravity(kAllSides);
    swatch.addClass(QVID("border"));
    setTextAlign(1);
    // The swatch is a member of the button, not a heap object, so the destructor has to take it
    // out of the child list again before the member is destroyed.
    insertChild(&swatch, 0, nullptr, 0);
}

QVColorButton::~QVColorButton() {
    if (QVPopupWindow* open = livePopup(popup)) open->close();
    if (swatch.parent) swatch.parent->removeChild(&swatch, 0);
}

QVID QVColorButton::getCssTypeId(QVID& out) {
    out = QVID("QVColorButton");
    return out;
}

jx::ImmutableString& QVColorButton::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVColorButton");
    return out;
}

QVPopupWindow* QVColorButton::getPopup() const {
    return livePopup(popup);
}

void QVColorButton::setColor(jx::Color c) {
    const ColorHSVA next = toColorHSVA(c);
    if (next == swatch.colour) return;
    {
        // The batch ends with this block; were it still open below, it would hold back the Changed
        // event that setColor sends.
        WidgetBatchScope batch(this);
        swatch.colour = next;
    }
    swatch.invalidate();
    followInPicker(this, popup, c);
    WidgetEvent changed(kEventChanged);
    changed.repeat = 0;
    invokeEvent(this, changed);
}

bool QVColorButton::onEvent(WidgetEvent& e) {
    // The options are read when the popup opens, so changing them later affects the next popup,
    // not the open one.
    if (handlePopupToggle(this, popup, e, getColor(), options, true)) return true;
    if (QVColorPicker* picker = pickerOf(e)) {
        const uint8_t was = inProgress;
        inProgress = e.repeat;
        // Goes through the packed colour, unlike the swatch. Moving the hue of a grey leaves the
        // packed colour the same, so no Changed is sent unless the in-progress byte differs.
        const ColorHSVA next = toColorHSVA(picker->getColor());
        if (was == inProgress && next == swatch.colour) return true;
        if (!(next == swatch.colour)) swatch.invalidate();
        swatch.colour = next;
        WidgetEvent changed(kEventChanged);
        changed.repeat = inProgress;
        invokeEvent(this, changed);
        return true;
    }
    return QVButton::onEvent(e);
}

void QVColorButton::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVButton::calculateContentPreferredSize(out, available);
    // Replaces the size the base class derived: 40 by 20 before scaling is preferred, while layout
    // may shrink the button to nothing or stretch it without limit.
    out.minWidth = out.minHeight = 0;
    out.prefWidth = getDpi().scaleLength(40);
    out.prefHeight = getDpi().scaleLength(20);
    out.maxWidth = out.maxHeight = kUnlimitedSize;
}

void QVColorButton::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVButton::onInflate(info);
    QVNode* node = info->node;
    jx::Logger& logger = *info->logger;
    setShowOpacity(node->readBool("show-opacity", options.showOpacity, logger));
    setShowHex(node->readBool("show-hex", options.showHex, logger));
    setHexUppercase(node->readBool("hex-uppercase", options.hexUppercase, logger));
    const jx::ImmutableString text = node->readString("color", logger);
    // Setting a colour that differs from the current one sends a Changed event even while
    // inflating.
    if (!text.empty()) setColor(jx::Color::parseHex(text));
    QVButton::onInflate(info);
}

} // namespace qv
