/*
 * Draws the instrument's faders, caps, keyboard and background plate from style images, and turns
 * pointer input into parameter values and notes. Faders and caps share one route for a change:
 * setValueDouble stores it, then showAndReportChange repaints and raises a changed event on the
 * widget itself. The keyboard bypasses that route and pushes note events to the plugin runtime,
 * while onFrame polls the processor for the sounding note. Presses depend on capture: losing it
 * ends a drag, a pressed look or a held note even when no release arrives. Sprite rows are plain
 * numbers, so the sheet table and the row choices must change together.
 */
#include "instrument_ui/panel_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_descriptor.h"
#include "audio/plugin_runtime.h"
#include "audio_ui/kit_style_image.h"
#include "audio_ui/knob_tooltip.h"
#include "base/c_numbers.h"
#include "base/wake_up.h"
#include "render/draw_list.h"
#include "ui/core/core.h"
#include "ui/core/pointer_state.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/button.h"
#include "ui/widgets/context_managers.h"

namespace qv {

namespace {

// The sheet's rows: caps, lamp switches, thumbs, lamps, then the keys.
constexpr OstSprite kSprites[kOstSpriteCount] = {
    {0, 0, 278, 278, 139, 139, 39, 36.648f},        {0, 278, 278, 278, 139, 139, 39, 36.648f},
    {0, 556, 298, 298, 149, 149, 48.9f, 45.951f},   {0, 854, 298, 298, 149, 149, 48.9f, 45.951f},
    {0, 1152, 272, 272, 136, 136, 36, 20.3388f},    {0, 1424, 272, 272, 136, 136, 36, 20.3388f},
    {0, 1696, 280, 288, 140, 144, 40.2f, 40.8766f}, {0, 1984, 280, 288, 140, 144, 40.2f, 40.8766f},
    {0, 2272, 288, 280, 144, 140, 43.5f, 37.7756f}, {0, 2552, 288, 280, 144, 140, 43.5f, 22.7117f},
    {0, 2832, 288, 280, 144, 140, 43.5f, 22.7117f}, {0, 3112, 320, 282, 160, 141, 60, 38.7623f},
    {0, 3394, 72, 72, 36, 36, 12, 6.7796f},         {0, 3466, 72, 72, 36, 36, 12, 6.7796f},
    {0, 3538, 105, 357, 105, 357, 68.7f, 247.456f}, {0, 3895, 105, 357, 105, 357, 68.7f, 247.456f},
    {0, 4252, 105, 357, 105, 357, 68.7f, 247.456f}, {0, 4609, 105, 357, 105, 357, 68.7f, 247.456f},
    {0, 4966, 105, 357, 105, 357, 68.7f, 247.456f}, {0, 5323, 105, 357, 105, 357, 68.7f, 247.456f},
    {0, 5680, 105, 357, 105, 357, 68.7f, 247.456f}, {0, 6037, 105, 357, 105, 357, 68.7f, 247.456f},
    {0, 6394, 75, 266, 75, 266, 39, 155.931f},      {0, 6660, 75, 266, 75, 266, 39, 155.931f},
};

// Share of the keyboard's height taken by the black keys. keyAt and onPaint both use it, so that
// what is drawn is also what is hit.
constexpr float kBlackZone = 0.630137f;
// A black key is centred on the line between two white keys and reaches 0.2766 of a white key to
// each side. That is half the 0.5531915 width used in onPaint, and the right edge is 1 minus this
// one; change all three together.
constexpr float kBlackLeftEdge = 0.27659574f;
constexpr float kBlackRightEdge = 0.7234043f;

// The mouse counts with button 1, a touch with any button value.
bool isPress(const WidgetEvent& e) {
    return ((e.type == kEventMouseDown || e.type == kEventTouchDown) && (e.button == 1 || e.touch)) ||
           e.type == kEventTouchDown;
}
bool isRelease(const WidgetEvent& e) {
    return e.type == kEventMouseUp || e.type == kEventTouchUp;
}
bool isMove(const WidgetEvent& e) {
    return e.type == kEventMouseMove || e.type == kEventTouchMove;
}

// A new value is shown and reported to the widget itself, where the binder listens.
void showAndReportChange(QVWidget* w) {
    // The callers store the new value first and return early when it is unchanged, so a listener
    // that writes the same value back does not start a loop.
    w->invalidate();
    WidgetEvent changed(kEventChanged);
    changed.target = w;
    QVWidget::invokeEvent(w, changed);
}

} // namespace

const OstSprite& ostSprite(int32_t row) {
    // A row outside the table gives the nearest valid sprite instead of reading past the array.
    return kSprites[std::clamp(row, 0, kOstSpriteCount - 1)];
}

void drawOstSprite(const QVWidget& widget, DrawList& list, int32_t row, float cx, float cy, float bodyW,
                   float bodyH) {
    const BitmapFragment* image = widget.getStyleImage();
    if (!image) return;
    // The caller sizes the visible body, and the whole cell is scaled by the same factor, so its
    // margin spills over around it. In row 0 the body is 39 wide in a cell of 139: a body drawn 78
    // wide gives a cell 278 wide, still centred on cx.
    const OstSprite& s = ostSprite(row);
    const float w = bodyW / s.bodyW * s.cellW;
    const float h = bodyH / s.bodyH * s.cellH;
    drawStyleImageRegion(list, image, {s.sx, s.sy, s.sw, s.sh}, {cx - w / 2, cy - h / 2, w, h}, 0xffffffff,
                         0);
}

// ---- OstSlider ----

QV_CSS_TYPE(OstSlider, "QVWidget")

uint32_t OstSlider::colourOf(const std::string& options) {
    if (options == "yellow") return kYellow;
    if (options == "black") return kBlack;
    if (options == "blue") return kBlue;
    // An option that names no known colour ends up red.
    return kRed;
}

int32_t OstSlider::spriteRow() const {
    // The order of the tests decides: black wins over orientation, and a horizontal fader ignores
    // both blue and volume.
    if (black) return 11;
    if (horizontal) return colour == kYellow ? 7 : 6;
    if (colour == kBlue) return 9;
    return volume ? 10 : 8;
}

void OstSlider::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    const jx::Rect c = getContentRect();
    if (c.width < 4 || c.height < 4) return;
    const float along = float(horizontal ? c.width : c.height);
    const float across = float(horizontal ? c.height : c.width);
    // The centre's travel leaves this much of the axis for the cap, so the cap just touches the
    // box at both ends. With ends 0.833 and 0.167 it is a third of the axis long; at value 0 its
    // centre is at 0.167 and it covers 0 to 0.333.
    const float length = float(1.0 - std::fabs(travelStart - travelEnd)) * along;
    const float position = float(travelEnd + (travelStart - travelEnd) * value);
    if (horizontal)
        drawOstSprite(*this, painter, spriteRow(), float(c.x) + along * position, float(c.y) + across / 2,
                      length, across);
    else
        drawOstSprite(*this, painter, spriteRow(), float(c.x) + across / 2, float(c.y) + along * position,
                      across, length);
}

void OstSlider::setValueDouble(double v) {
    // Clamped before the comparison, so pushing on against an end stop reports no further changes.
    v = std::clamp(v, 0.0, 1.0);
    if (v == value) return;
    value = v;
    showAndReportChange(this);
}

// A wheel notch moves the cap a fiftieth of its way (Shift: a two
// hundredth, as Shift slows a drag), up or right for a notch away from the
// player, the way a drag up or right moves it; a snapping fader goes on to
// its next stop. Each wheel record is one change, which the binder reports
// to the host as one whole gesture.
bool OstSlider::wheel(const WidgetEvent& event) {
    // Notches up (a negative wheelY) or right.
    const float turned = std::fabs(event.wheelX) > std::fabs(event.wheelY) ? event.wheelX : -event.wheelY;
    // A wheel record without movement, or a value still below 0, which setValueDouble cannot
    // produce, is left unhandled.
    if (turned == 0 || value < 0) return false;
    // As a drag's pixels (down or right positive) change the value.
    const float sign = travelEnd < travelStart ? 1.0f : -1.0f;
    // Screen movement down counts as positive, hence the negated turn for an upright fader. If
    // travelEnd lies above travelStart, sign is 1: a notch up gives -1, the value drops by 0.02
    // and the cap moves up.
    const float notches = (horizontal ? turned : -turned) * sign;
    const bool fine = event.modifiers & kModShift;
    // Shift bypasses snapping, so a fine notch can leave the fader between two stops.
    if (fine || !row || !row->snap) {
        setValueDouble(value + double(notches) * (fine ? 0.005 : 0.02));
        return true;
    }
    // A notch is one stop of a snapping fader, however near the next is.
    const double step = notches > 0 ? 0.02 : -0.02;
    double at = value;
    // At least one stop is taken, even for a fraction of a notch.
    for (long stops = std::max(1L, std::lround(std::fabs(notches))); stops > 0; --stops) {
        double raw = at, landed = at;
        // Probes onward in steps of 0.02 until the snapped result differs from the present one. If
        // snap rounds to the nearest of 0, 0.5 and 1, a start at 0 passes about a dozen probes
        // before landing on 0.5. The clamp makes raw exactly 0 or 1 at the end, so the comparison
        // ends the search there.
        for (int32_t tries = 0; tries < 200 && landed == at && raw != (step > 0 ? 1.0 : 0.0); ++tries) {
            raw = std::clamp(raw + step, 0.0, 1.0);
            landed = std::clamp(double(row->snap(float(raw))), 0.0, 1.0);
        }
        at = landed;
    }
    // Set once after the walk, so a turn over several stops reports a single change.
    setValueDouble(at);
    return true;
}

// Every move counts, the first after the press too: the pointer lock
// reports moves relative to where the pointer was (the platform holds the
// hidden pointer at the window's centre without a jump), and a quick flick
// may bring press, its only move and release in one batch.
void OstSlider::drag(const WidgetEvent& event) {
    const WidgetPoint delta = InputEvent::getPointerDelta(event);
    // Makes the next event's delta start here; otherwise the same movement would be counted twice.
    InputEvent::rebasePointerDelta(event);
    const double d = double(horizontal ? delta.x : delta.y);
    // Adds up distance regardless of direction. Until it exceeds 2 the value stays put, which lets
    // a slightly shaky Ctrl-click still count as a click.
    travel += float(std::fabs(d));
    if (travel > 2.0f) moved = 1;
    if (!moved) return;
    // The whole range takes 500 scaled units, or 2000 with Shift. At scale 1 a move of 50 changes
    // the value by 0.1, or by 0.025 with Shift.
    const float design = (event.modifiers & kModShift) ? 2000.0f : 500.0f;
    const double distance = std::max(double(getDpi().scaleLengthF(design)), 1.0);
    const double sign = travelEnd < travelStart ? 1.0 : -1.0;
    // Kept apart from value because it holds the unsnapped position. Starting each move from the
    // snapped value would throw small movements away, and the fader could stick at a stop.
    // Clamping here makes a reversal at an end take effect at once.
    dragValue = std::clamp(dragValue + sign * d / distance, 0.0, 1.0);
    double next = dragValue;
    if (!(event.modifiers & kModShift) && row && row->snap)
        next = std::clamp(double(row->snap(float(next))), 0.0, 1.0);
    setValueDouble(next);
    updateReadout();
}

bool OstSlider::onEvent(WidgetEvent& event) {
    if (event.target != this) return false;
    // Refused during a press: the drag works from dragValue, which a wheel turn does not update,
    // so the next move would overwrite the change.
    if (event.type == kEventWheel) return !pressed && wheel(event);
    if (isPress(event)) {
        // A double click restores the default and returns before pressed is set, so it starts no
        // drag.
        if (event.count >= 2) {
            setValueDouble(defaultValue);
            return true;
        }
        // Latched at the press; the release tests this and not the key's state at that moment.
        ctrlAtPress = (event.modifiers & kModCtrl) ? 1 : 0;
        pressed = 1;
        moved = 0;
        dragValue = value;
        travel = 0;
        // The coordinate across the travel, kept so that onCaptureChanged can put the pointer back
        // beside the cap.
        pressCoordinate = horizontal ? event.y : event.x;
        InputEvent::rebasePointerDelta(event);
        invalidate();
        return true;
    }
    if (!pressed) return false;
    if (isRelease(event)) {
        pressed = 0;
        // Ctrl with a press that did not turn into a drag restores the default.
        if (ctrlAtPress && !moved) setValueDouble(defaultValue);
        ctrlAtPress = 0;
        invalidate();
        return true;
    }
    if (isMove(event)) {
        drag(event);
        return true;
    }
    return false;
}

void OstSlider::updateReadout() {
    // The descriptor row provides the value's wording. A row without valueText shows two decimals,
    // such as 0.50.
    if (!row) return;
    TooltipManager* manager = TooltipManager::of(WidgetContext::current());
    if (!manager) return;
    char text[48];
    if (row->valueText)
        row->valueText(float(value), text, sizeof text);
    else
        jx::snprintfC(text, sizeof text, "%.2f", value);
    // An open bubble is updated in place, so a drag does not attach a new one for each move.
    if (QVKnobTooltip* open = currentReadout()) {
        open->setText(jx::ImmutableString(text));
        open->updatePlacement();
        return;
    }
    auto* bubble = new (std::nothrow) QVKnobTooltip(this);
    if (!bubble) return;
    bubble->setText(jx::ImmutableString(text));
    bubble->anchorRect = {0, 0, rect.width, rect.height};
    bubble->side = readoutPlacement;
    bubble->sideSet = true;
    manager->attachTooltip(bubble, convertToRoot({0, 0}));
}

QVKnobTooltip* OstSlider::currentReadout() const {
    TooltipManager* manager = TooltipManager::of(WidgetContext::current());
    // The slider may also carry its help text as a tooltip; the cast lets nothing but a
    // QVKnobTooltip pass as the readout.
    return manager ? jx::typedObjectCast<QVKnobTooltip>(manager->getTooltipFor(const_cast<OstSlider*>(this)))
                   : nullptr;
}

void OstSlider::setPointerLock(bool locked) {
    WidgetContext* c = WidgetContext::current();
    if (!c || !c->core || !c->viewports) return;
    // The lock belongs to the viewport showing this slider, so without a context or viewport
    // nothing happens.
    if (Viewport* v = c->viewports->getViewportOfWidget(this)) c->core->setPointerLockViewport(v, locked);
}

void OstSlider::onCaptureChanged(bool nowCaptured) {
    QVWidget::onCaptureChanged(nowCaptured);
    if (nowCaptured) {
        updateReadout();
    } else {
        if (TooltipManager* manager = TooltipManager::of(WidgetContext::current()))
            manager->closeTooltipOf(this);
        // Tests the state from before this call, so it must come before captured and locked are
        // updated below. The restore is requested while the lock is still held.
        if (captured && locked) {
            const jx::Rect c = getContentRect();
            const double along = horizontal ? c.width : c.height;
            // Same formula as in onPaint, so the pointer reappears on the cap. With ends 0.833 and
            // 0.167, value 0.5 on an axis of 300 gives 150.
            const int32_t at = int32_t(std::lround((travelEnd + (travelStart - travelEnd) * value) * along));
            const WidgetPoint p =
                horizontal ? WidgetPoint{c.x + at, pressCoordinate} : WidgetPoint{pressCoordinate, c.y + at};
            const WidgetPoint inRoot = convertToRoot(p);
            if (WidgetContext* ctx = WidgetContext::current(); ctx && ctx->core)
                ctx->core->requestPointerRestore(inRoot.x, inRoot.y);
        }
        // Still set when capture went away without a release. The press is dropped, and the Ctrl
        // reset does not happen.
        if (pressed) {
            pressed = ctrlAtPress = 0;
            invalidate();
        }
    }
    captured = nowCaptured ? 1 : 0;
    // A press of the left button (or a touch) drags the cap and locks the
    // pointer from the press on; a right press captures too, but must
    // release where it pressed, or it is no right click.
    const WidgetContext* context = WidgetContext::current();
    if (nowCaptured && !locked && context && context->capturedButton == 1) {
        locked = 1;
        setPointerLock(true);
    } else if (!nowCaptured && locked) {
        locked = 0;
        setPointerLock(false);
    }
}

// ---- OstCap ----

QV_CSS_TYPE(OstCap, "QVWidget")

bool OstCap::isOn() const {
    const long v = std::lround(value);
    // Rounding to whole numbers first keeps a value such as 1.9999 from missing radio index 2.
    return kind == kToggle ? v != 0 : v == index;
}

void OstCap::setValueDouble(double v) {
    // Not clamped to 0..1 as the slider's is, because a radio value is an index and can exceed 1.
    if (v == value) return;
    value = v;
    showAndReportChange(this);
}

bool OstCap::onEvent(WidgetEvent& event) {
    if (event.target != this || !(event.button == 1 || event.touch || event.type == kEventTouchDown))
        return false;
    if (event.type == kEventMouseDown || event.type == kEventTouchDown) {
        pressed = true;
        // A toggle flips on the press, not on the release. A radio cap selects itself, and
        // pressing the one already on changes nothing, so a press cannot turn it off.
        setValueDouble(kind == kToggle ? (std::lround(value) != 0 ? 0.0 : 1.0) : double(index));
        invalidate();
        return true;
    }
    if (isRelease(event)) {
        pressed = false;
        invalidate();
        return true;
    }
    return false;
}

void OstCap::onCaptureChanged(bool nowCaptured) {
    QVWidget::onCaptureChanged(nowCaptured);
    if (nowCaptured) return;
    // Capture can end without a release, which would otherwise leave the cap drawn as pressed.
    pressed = false;
    invalidate();
}

void OstCap::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    const jx::Rect c = getContentRect();
    const float cx = float(c.x) + float(c.width) / 2, cy = float(c.y) + float(c.height) / 2;
    const bool on = isOn();
    // Each style owns two neighbouring rows, off and then on: style 1 uses row 2, or row 3 when on
    // or held down.
    const int32_t first = std::clamp(style, 0, 2) * 2;
    drawOstSprite(*this, painter, first + ((on || pressed) ? 1 : 0), cx, cy, float(c.width), float(c.height));
    if (style != kLamp) return;
    constexpr float kLampAspect = 0.564967f;
    // Lamp offsets are in twelfths of the cap's width. At width 24 s is 2, so the lamp is 8 wide
    // and sits 10.6 right of and about 33 above the centre. The lamp follows the value alone, not
    // the press.
    const float s = float(c.width) / 12;
    drawOstSprite(*this, painter, on ? 13 : 12, cx + 5.3f * s, cy - 29.26f * kLampAspect * s, 4 * s,
                  4 * s * kLampAspect);
}

// ---- OstKeys ----

QV_CSS_TYPE(OstKeys, "QVWidget")

OstKeys::OstKeys(std::shared_ptr<FramePoll> poll, qva::PluginRuntime* rt, ostrel::OstrelDSP* dsp,
                 int32_t first, int32_t count)
    : FramePolled(std::move(poll)), firstNote(first), keyCount(count), runtime(rt), processor(dsp) {
    // Counted once here and used as the divisor for the key width. The 44 keys from note 41 hold
    // 26 white ones.
    for (int32_t k = 0; k < keyCount; ++k)
        if (!isBlack(firstNote + k)) ++whiteKeyCount;
}

int32_t OstKeys::keyAt(WidgetPoint p) const {
    const jx::Rect c = getContentRect();
    if (c.width <= 0 || c.height <= 0 || whiteKeyCount <= 0) return -1;
    const float x = float(p.x - c.x);
    // Only x is range-checked: a point above the keys counts as the black zone and one below as
    // the white, so a slide may stray vertically.
    if (x < 0 || x >= float(c.width)) return -1;
    // Position in white-key widths. With 26 white keys from note 41 over a width of 2600, x 190
    // gives 1.9, so white key 1, which is key 2 (note 43). In the black zone the remainder 0.9 is
    // past the right edge, so key 3 is returned.
    const float u = x / (float(c.width) / float(whiteKeyCount));
    const int32_t white = int32_t(std::floor(u));
    int32_t i = 0;
    for (int32_t seen = -1; i < keyCount; ++i)
        if (!isBlack(firstNote + i) && ++seen == white) break;
    if (float(p.y - c.y) < float(c.height) * kBlackZone) {
        const float f = u - std::floor(u);
        if (f < kBlackLeftEdge && i > 0 && isBlack(firstNote + i - 1)) return i - 1;
        if (f > kBlackRightEdge && i + 1 < keyCount && isBlack(firstNote + i + 1)) return i + 1;
    }
    // Float rounding near the right border can step past the last white key; the last key is then
    // used.
    return i >= keyCount ? keyCount - 1 : i;
}

void OstKeys::push(uint8_t type, int32_t key, float v) {
    qva::EventRecord e;
    e.type = type;
    // Kept within 0..127, the MIDI note range. Callers must have tested runtime, which is used
    // here without a check.
    e.data = uint8_t(std::clamp(firstNote + key, 0, 127));
    e.value = v;
    runtime->pushInputEvent(e);
}

void OstKeys::pressKey(int32_t k) {
    if (k < 0 || k == pressedKey) return;
    const int32_t old = pressedKey;
    pressedKey = k;
    if (runtime) {
        // The new note goes on before the old one goes off, so a slide between keys leaves no
        // moment without a held note.
        push(qva::kEventNoteOn, k, 0.8f);
        if (old >= 0) push(qva::kEventNoteOff, old, 0.0f);
    }
    invalidate();
}

void OstKeys::releaseKey() {
    // A release followed by the loss of capture calls this twice; this test keeps the second call
    // from sending another note-off.
    if (pressedKey < 0) return;
    if (runtime) push(qva::kEventNoteOff, pressedKey, 0.0f);
    pressedKey = -1;
    invalidate();
}

bool OstKeys::onEvent(WidgetEvent& event) {
    if (event.target != this) return false;
    if (isPress(event)) {
        pressKey(keyAt({event.x, event.y}));
        return true;
    }
    if (isMove(event) && pressedKey >= 0) {
        const int32_t k = keyAt({event.x, event.y});
        // Sliding off the keyboard gives -1 and keeps the last key sounding until release.
        if (k >= 0 && k != pressedKey) pressKey(k);
        return true;
    }
    if (isRelease(event)) {
        releaseKey();
        return true;
    }
    return false;
}

void OstKeys::onCaptureChanged(bool nowCaptured) {
    QVWidget::onCaptureChanged(nowCaptured);
    if (!nowCaptured) releaseKey();
}

void OstKeys::onFrame() {
    awaitSentEvents();
    const int32_t n = processor ? processor->soundingNote() : -1;
    // Repaints when the sounding note changes, not on each frame.
    if (n == shownExternalNote) return;
    shownExternalNote = n;
    invalidate();
}

// An event the editor sent (a typed note) sounds once a block took it, and
// nothing else may wake the UI thread then: until two more blocks ended
// (or, with no stream running, for a while) the next frame comes within a
// frame's time, so the key shows in the frame after its block.
void OstKeys::awaitSentEvents() {
    const FramePoll* poll = framePoll().get();
    if (!poll || !processor) return;
    const uint64_t blocks = processor->processedBlocks();
    const double now = currentTime();
    if (poll->eventsSent() != seenEvents_) {
        seenEvents_ = poll->eventsSent();
        // If 100 blocks are done when the event is noticed, the wait lasts until 102 or until the
        // time limit, whichever comes first.
        awaitedBlocks_ = blocks + 2;
        awaitUntil_ = now + kAwaitSeconds;
    }
    if (blocks >= awaitedBlocks_ || now >= awaitUntil_) return;
    if (WidgetContext* c = WidgetContext::current(); c && c->core)
        c->core->wakeTimeout = std::min(c->core->wakeTimeout, kAwaitFrameMs);
}

int32_t OstKeys::whiteKeyRow(int32_t key) const {
    // The last key has its own sprite whatever its note. The others depend on their black
    // neighbours: C and F have none on the left, E and B none on the right, and the rest have one
    // on both sides. The row after each result shows the key held.
    if (key == keyCount - 1) return 14;
    switch ((firstNote + key) % 12) {
    case 0:
    case 5:
        return 18;
    case 4:
    case 11:
        return 16;
    default:
        return 20;
    }
}

void OstKeys::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    // Also prevents a division by zero in the key width, and returns before the clip is pushed, so
    // push and pop stay paired.
    if (whiteKeyCount == 0) return;
    const jx::Rect c = getContentRect();
    const float left = float(c.x), top = float(c.y), height = float(c.height);
    painter.fillRect(left, top, float(c.width), height, 0xff121010);
    // Sprite margins may spill below the keys by 15 percent of the height, but not out at the
    // sides.
    painter.pushClipRoundedRect(left, top, float(c.width), height * 1.15f, 0, 0, 0, 0);
    const float keyWidth = float(c.width) / float(whiteKeyCount);
    // A key looks held for the pointer's own press or for the note the processor reports.
    auto held = [this](int32_t k) { return k == pressedKey || firstNote + k == shownExternalNote; };
    for (int32_t k = 0, n = 0; k < keyCount; ++k) {
        if (isBlack(firstNote + k)) continue;
        drawOstSprite(*this, painter, whiteKeyRow(k) + (held(k) ? 1 : 0),
                      left + float(n) * keyWidth + keyWidth / 2, top + height / 2, keyWidth * 0.974f, height);
        ++n;
    }
    // A second pass, because black keys must lie over the white ones. m counts the white keys
    // passed so far, which puts the black key on the line after them: note 42 on a keyboard from
    // 41 is centred one key width from the left.
    for (int32_t k = 0, m = 0; k < keyCount; ++k) {
        if (!isBlack(firstNote + k)) {
            ++m;
            continue;
        }
        drawOstSprite(*this, painter, held(k) ? 23 : 22, left + float(m) * keyWidth,
                      top + height * kBlackZone / 2, keyWidth * 0.5531915f, height * kBlackZone);
    }
    painter.popClipRoundedRect();
}

// ---- OstPlate ----

QV_CSS_TYPE(OstPlate, "QVWidget")

void OstPlate::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    KitStyleImage image;
    // Without a usable image the plate draws nothing of its own; otherwise the whole image is
    // stretched over the widget, whatever its proportions.
    if (!kitStyleImage(*this, image)) return;
    drawStyleImageRegion(painter, getStyleImage(), {0, 0, image.width, image.height},
                         {0, 0, float(rect.width), float(rect.height)}, 0xffffffff, 0);
}

} // namespace qv
