/*
 * Maps pointer positions to notes, tracks which pointer holds which note, and paints the keys from
 * that state. Events are reduced to a pointer number and a note, then go through setPointerNote or
 * releasePointer, which update the slot table and tell the listener. Several pointers may share a
 * note: it sounds when the first arrives and, on these two paths, stops when the last leaves. Hit
 * testing and painting use the same key proportions, so a change to one must be made in the other.
 */
#include "audio_ui/playable_keyboard.h"

#include "render/draw_list.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {
// Semitones of the seven white keys above the start of their octave; lowestNote is therefore taken
// as the first key of this pattern.
constexpr int32_t kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// A black key is placed by the white key on its left within the octave. White keys 2 and 6 have
// none to their right.
struct BlackKey {
    int32_t white, semitone;
};
constexpr BlackKey kBlackKeys[5] = {{0, 1}, {1, 3}, {3, 6}, {4, 8}, {5, 10}};
// Height is a fraction of the content height; offset and width are fractions of a white key. A
// black key spans 0.72 to 1.28, centred on the line between two white keys.
constexpr double kBlackHeight = 0.62, kBlackOffset = 0.72, kBlackWidth = 0.56;

bool isTouchEvent(uint32_t type) {
    return type == kEventTouchDown || type == kEventTouchUp || type == kEventTouchMove ||
           type == kEventTouchCancel;
}
bool isPointerEvent(uint32_t type) {
    return type == kEventMouseDown || type == kEventMouseUp || type == kEventMouseMove || isTouchEvent(type);
}
} // namespace

QVPlayableKeyboard::~QVPlayableKeyboard() {
    // Must come before the delete, since the note-offs go out through the listener.
    releaseAll(false);
    delete listener_;
}

void QVPlayableKeyboard::setNoteListener(KeyboardNoteListener* listener) {
    // Setting the same listener again must not delete the object that is about to be kept.
    if (listener == listener_) return;
    delete listener_;
    listener_ = listener;
}

int32_t QVPlayableKeyboard::noteAt(WidgetPoint p) const {
    const jx::Rect c = getContentRect();
    const int32_t n = whiteKeyCount;
    if (c.width <= 1 || c.height <= 1 || n <= 0) return -1;
    const double dx = double(p.x - c.x), dy = double(p.y - c.y);
    if (dx < 0 || dx >= double(c.width)) return -1;
    const double k = double(c.width) / n;
    // Black keys are tried first because they lie over the white ones. With 100-pixel white keys
    // and lowestNote 48, x = 110 gives note 49 near the top and 50 below the black keys. A point
    // above or below the content still maps to a white key, while one beyond the sides gives -1.
    if (dy >= 0 && dy <= kBlackHeight * c.height) {
        for (int32_t o = 0; 7 * o < n; ++o)
            for (const BlackKey& b : kBlackKeys) {
                // A black key needs a white key on both sides, so the last white key gets none at
                // its right edge.
                if (7 * o + b.white + 1 >= n) continue;
                const double left = (7 * o + b.white + kBlackOffset) * k;
                if (dx >= left && dx < left + kBlackWidth * k) return lowestNote + b.semitone + 12 * o;
            }
    }
    const int32_t j = int32_t(dx / k);
    return lowestNote + kWhiteSemitones[j % 7] + 12 * (j / 7);
}

int32_t QVPlayableKeyboard::slotOf(int32_t pointer) const {
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (slots_[i].pointer == pointer) return i;
    return -1;
}

int32_t QVPlayableKeyboard::holders(int32_t note) const {
    int32_t n = 0;
    for (const Slot& s : slots_)
        if (s.pointer != kFreeSlot && s.note == note) ++n;
    return n;
}

bool QVPlayableKeyboard::isNoteHeld(int32_t note) const {
    return holders(note) > 0;
}

void QVPlayableKeyboard::tell(int32_t note, bool on) {
    // Notes outside 0 to 127 can be on the drawn keyboard but are not reported.
    if (listener_ && note >= 0 && note <= 127) listener_->onNote(note, on);
}

void QVPlayableKeyboard::setPointerNote(int32_t pointer, int32_t note) {
    int32_t i = slotOf(pointer);
    if (i >= 0 && slots_[i].note == note) return;
    // Gliding off the keyboard arrives here as -1 and ends the pointer's note.
    if (note < 0 || note > 127) {
        releasePointer(pointer);
        return;
    }
    if (i >= 0) {
        const int32_t old = slots_[i].note;
        // The slot is freed before counting, so the pointer does not count as a holder of the note
        // it leaves. If two fingers hold 60 and one glides to 62, 60 keeps sounding and 62 starts.
        slots_[i].pointer = kFreeSlot;
        if (old >= 0 && holders(old) == 0) tell(old, false);
    } else {
        // Looking up the free marker finds an empty slot; when all ten are taken the new pointer
        // is ignored.
        i = slotOf(kFreeSlot);
        if (i < 0) return;
    }
    // Counted before the slot is written, otherwise this pointer would make the note look as if it
    // were already sounding and no note-on would be sent.
    const bool sounding = holders(note) > 0;
    slots_[i] = {pointer, note};
    if (!sounding) tell(note, true);
    invalidate();
}

void QVPlayableKeyboard::releasePointer(int32_t pointer) {
    const int32_t i = slotOf(pointer);
    if (i < 0) return;
    const int32_t note = slots_[i].note;
    slots_[i].pointer = kFreeSlot;
    if (note >= 0 && holders(note) == 0) tell(note, false);
    invalidate();
}

void QVPlayableKeyboard::releaseAll(bool repaint) {
    bool any = false;
    for (Slot& s : slots_) {
        if (s.pointer == kFreeSlot) continue;
        any = true;
        if (s.note >= 0) tell(s.note, false);
        s.pointer = kFreeSlot;
    }
    if (any && repaint) invalidate();
}

int32_t QVPlayableKeyboard::pointerOf(const WidgetEvent& e) const {
    if (!isTouchEvent(e.type)) return kMousePointer;
    // The touch id of the tracked point; the slot number when it is gone.
    if (WidgetContext* c = WidgetContext::current())
        if (const PointerTracker::Slot* s = c->touchPoints.slot(uint16_t(e.refId))) return int32_t(s->id);
    return int32_t(e.refId);
}

bool QVPlayableKeyboard::onEvent(WidgetEvent& e) {
    if (e.target != this) return false;
    // Mouse events that stem from a touch are consumed without playing; otherwise one finger would
    // hold a second slot as the mouse.
    if (e.touch && isPointerEvent(e.type) && !isTouchEvent(e.type)) return true;
    const int32_t pointer = pointerOf(e);
    const WidgetPoint at{e.x, e.y};
    switch (e.type) {
    case kEventMouseDown:
        if (e.button != 1) return false;
        [[fallthrough]];
    case kEventTouchDown:
        setPointerNote(pointer, noteAt(at));
        return true;
    case kEventMouseMove:
        if (getCapturedWidget() != this || e.button != 1) return false;
        [[fallthrough]];
    case kEventTouchMove:
        // A move glides a pointer that already holds a note but never starts one. After sliding
        // off the sides, a pointer needs a new press to play again.
        if (slotOf(pointer) >= 0) setPointerNote(pointer, noteAt(at));
        return true;
    case kEventMouseUp:
        if (e.button != 1) return false;
        [[fallthrough]];
    case kEventTouchUp:
    case kEventTouchCancel:
        if (slotOf(pointer) >= 0) releasePointer(pointer);
        return true;
    default:
        return false;
    }
}

void QVPlayableKeyboard::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    // A mouse that loses capture may never deliver its button-up here, so the note ends now. After
    // a normal release this finds no slot and does nothing.
    if (!captured) releasePointer(kMousePointer);
}

int32_t QVPlayableKeyboard::hitTest(WidgetPoint point, bool touch) {
    return QVWidget::hitTest(point, touch);
}

uint32_t QVPlayableKeyboard::keyColor(int32_t note, bool black) const {
    // Held wins over highlighted, so a pressed key shows its press even when it is also
    // highlighted.
    if (isNoteHeld(note)) return black ? pressedBlackColor : pressedWhiteColor;
    if (isHighlighted(note)) return black ? highlightedBlackColor : highlightedWhiteColor;
    return black ? blackColor : whiteColor;
}

void QVPlayableKeyboard::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    const jx::Rect c = getContentRect();
    const int32_t n = whiteKeyCount;
    if (c.width < 4 || c.height < 4 || n <= 0) return;
    const double k = double(c.width) / n;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t note = lowestNote + kWhiteSemitones[i % 7] + 12 * (i / 7);
        // The extra width covers gaps left by truncating positions. The next key paints over the
        // overlap, and separators and then black keys follow on top.
        painter.fillRectInt({c.x + int32_t(i * k), c.y, int32_t(k + 1.5), c.height}, keyColor(note, false));
    }
    for (int32_t j = 1; j < n; ++j)
        painter.fillRectInt({c.x + int32_t(j * k), c.y, 1, c.height}, separatorColor);
    for (int32_t o = 0; 7 * o < n; ++o)
        for (const BlackKey& b : kBlackKeys) {
            if (7 * o + b.white + 1 >= n) continue;
            const int32_t note = lowestNote + b.semitone + 12 * o;
            painter.fillRectInt({c.x + int32_t((7 * o + b.white + kBlackOffset) * k), c.y,
                                 int32_t(kBlackWidth * k), int32_t(kBlackHeight * c.height)},
                                keyColor(note, true));
        }
}

} // namespace qv
