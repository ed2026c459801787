/*
 * Turns key events into note-on and note-off events for the runtime, while a target widget's value
 * switches the playing on and off. A key down maps to a slot, and the slot remembers the note it
 * started, so the matching key up ends that same note even after an octave change. Key ups that
 * never arrive are covered by a check on the frame signal and by a full release when the active
 * viewport changes. Both depend on setRuntime having run while a widget context was current.
 */
#include "editor_shell/computer_keyboard.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "app/process_env.h"
#include "audio/plugin_runtime.h"
#include "base/text_functions.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qva {

namespace {

constexpr int32_t kOctaveDown = 94;   // Z
constexpr int32_t kOctaveUp = 92;     // X
constexpr int32_t kVelocityDown = 71; // C
constexpr int32_t kVelocityUp = 90;   // V
// The position in this table is the semitone above the base note: 69 at index 0 plays the base, 80
// at index 14 plays 14 semitones higher. Reordering entries changes the pitches.
constexpr int32_t kSlotKeys[ComputerKeyboard::kSlots] = {69, 91, 87, 73, 72, 74, 88, 75,
                                                         93, 76, 89, 78, 79, 83, 80};
// The widget flag that mutes a widget's change notifications.
constexpr uint32_t kMuteChanges = 0x100000;

std::atomic<bool> gSuppressAll{false};
ComputerKeyboard::CharacterQuery gCharacterQuery;

uint32_t platformCharacter(int32_t key) {
    if (gCharacterQuery) return gCharacterQuery(key);
    qv::BackendI* backend = qv::ProcessEnv::instance().backend();
    return backend ? backend->keyToCharacter(uint32_t(key)) : 0;
}

// The layout's character of a key as UTF-8, a-z in upper case; the US
// letter when the layout gives none.
std::string keyLetter(int32_t key, char fallback) {
    uint32_t c = platformCharacter(key);
    if (c == 0) return std::string(1, fallback);
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    // Surrogates and values above 0x10FFFF have no valid UTF-8 form, so U+FFFD takes their place
    // before encoding; four bytes then hold any result.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    char bytes[4];
    return std::string(bytes, size_t(jx::utf8Encode(c, bytes)));
}

} // namespace

int32_t keyToSemitone(int32_t key) {
    for (int32_t s = 0; s < ComputerKeyboard::kSlots; ++s)
        if (kSlotKeys[s] == key) return s;
    return -1;
}

std::string formatKeyboardStatus(int32_t octave, int32_t velocity) {
    char octaveText[16], velocityText[16];
    std::snprintf(octaveText, sizeof octaveText, "%+d", int(octave));
    std::snprintf(velocityText, sizeof velocityText, "%d", int(velocity));
    return keyLetter(69, 'A') + ".." + keyLetter(80, 'L') + " notes, " + keyLetter(91, 'W') + ".." +
           keyLetter(83, 'O') + " sharps   " + keyLetter(kOctaveDown, 'Z') + "/" + keyLetter(kOctaveUp, 'X') +
           " octave " + octaveText + "   " + keyLetter(kVelocityDown, 'C') + "/" +
           keyLetter(kVelocityUp, 'V') + " velocity " + velocityText;
}

ComputerKeyboard::ComputerKeyboard() {
    // A free slot is -1 because 0 is a valid note number.
    std::fill(std::begin(heldNote_), std::end(heldNote_), -1);
    std::fill(std::begin(keyIndex_), std::end(keyIndex_), 0);
    frameSlot_.setCallback([this] { checkStuckKeys(); });
    // The program's windows took or lost the platform focus, or it moved
    // between them: keys may go up where this keyboard does not hear them.
    activeViewportSlot_.setCallback([this](qv::Viewport*, qv::Viewport*) { releaseAll(); });
}

ComputerKeyboard::~ComputerKeyboard() {
    // Held notes end first, while runtime_ can still take their note-offs, so the runtime must
    // outlive this object or be cleared with setRuntime(nullptr) beforehand.
    releaseAll();
    setTarget(nullptr);
    frameSlot_.disconnect();
    activeViewportSlot_.disconnect();
}

void ComputerKeyboard::setSuppressAll(bool on) {
    gSuppressAll.store(on, std::memory_order_relaxed);
}

bool ComputerKeyboard::suppressAll() {
    return gSuppressAll.load(std::memory_order_relaxed);
}

void ComputerKeyboard::setCharacterQuery(CharacterQuery query) {
    gCharacterQuery = std::move(query);
}

void ComputerKeyboard::setRuntime(PluginRuntime* runtime) {
    runtime_ = runtime;
    // Without a current context the runtime is still stored but no slot is connected; a later call
    // can connect them.
    qv::WidgetContext* c = qv::WidgetContext::current();
    if (!c) return;
    // The context's frame signal: the UI context's own where it has one
    // (what the program emits every frame), else the platform's.
    if (frameSlot_.list() != &c->frameSignalList()) c->frameSignalList().connect(frameSlot_);
    if (!activeViewportSlot_.isConnected()) c->activeViewportChanged.connect(activeViewportSlot_);
}

void ComputerKeyboard::setOctave(int32_t octave) {
    // These limits keep every slot inside the note range: octave -5 starts at 60 - 60 = 0, and
    // octave 4 ends at 60 + 48 + 14 = 122.
    octave_ = std::clamp(octave, -5, 4);
}

void ComputerKeyboard::setVelocity(int32_t velocity) {
    velocity_ = std::clamp(velocity, 0, 127);
}

bool ComputerKeyboard::targetChecked() const {
    return target_ && target_->getValue() != 0;
}

void ComputerKeyboard::setTarget(qv::QVWidget* widget) {
    if (target_) target_->removeListener(this);
    target_ = widget;
    if (!widget) return;
    widget->addListener(this);
    // The suppression switch is read only here, so changing it later does not affect a target
    // already set.
    if (suppressAll()) {
        suppressed_ = 1;
        widget->setVisibility(qv::QVWidget::kGone);
        if (enabled_) {
            enabled_ = 0;
            releaseAll();
            updateStatus();
        }
        return;
    }
    enabled_ = targetChecked() ? 1 : 0;
    updateStatus();
}

void ComputerKeyboard::onWidgetDelete(qv::QVWidget* widget) {
    if (widget == target_) target_ = nullptr;
}

bool ComputerKeyboard::onWidgetInvokeEvent(qv::QVWidget* widget, const qv::WidgetEvent& event) {
    if (widget == target_ && event.target == target_) onTargetChanged(event);
    return false;
}

void ComputerKeyboard::onTargetChanged(const qv::WidgetEvent& event) {
    if (event.type != qv::kEventChanged) return;
    const bool c = targetChecked();
    // A change that matches enabled_ already ends here, so the work below runs only on a real
    // switch.
    if ((c && suppressed_) || uint8_t(c) == enabled_) return;
    enabled_ = c ? 1 : 0;
    if (!c) releaseAll();
    updateStatus();
}

bool ComputerKeyboard::handleKey(const qv::WidgetEvent& event) {
    if (event.type != qv::kEventKeyDown && event.type != qv::kEventKeyUp) return false;
    const bool down = event.type == qv::kEventKeyDown;
    // The physical key where the platform reports one: the notes lie where
    // the letters of a US layout are, whatever the layout prints on them.
    const int32_t k = event.scanKey != 0 ? event.scanKey : event.key;
    const int32_t s = keyToSemitone(k);
    // Comes before the text input, Ctrl and enabled checks, so a sounding note ends even if one of
    // those began to apply while its key was down.
    if (!down && s >= 0 && heldNote_[s] >= 0) {
        releaseKey(s);
        return true;
    }
    if ((event.target && event.target->acceptsTextInput()) || (event.modifiers & qv::kModCtrl) || !enabled_)
        return false;
    if (k == kOctaveDown || k == kOctaveUp) {
        const int32_t next = octave_ + (k == kOctaveUp ? 1 : -1);
        if (down && next >= -5 && next <= 4) {
            octave_ = next;
            updateStatus();
        }
        return true;
    }
    if (k == kVelocityDown || k == kVelocityUp) {
        // Steps of 20 stop at the limits: from 100 up gives 120, then 127, and down from there
        // gives 107.
        const int32_t next = std::clamp(velocity_ + (k == kVelocityUp ? 20 : -20), 0, 127);
        if (down && next != velocity_) {
            velocity_ = next;
            updateStatus();
        }
        return true;
    }
    if (s < 0) return false;
    if (!down) {
        releaseKey(s);
        return true;
    }
    // A repeated key down for a held slot is consumed without starting the note again.
    if (heldNote_[s] >= 0 || !runtime_) return true;
    const int32_t note = s + 12 * octave_ + 60;
    if (note < 0 || note > 127) return true;
    heldNote_[s] = note;
    ++heldCount_;
    // The key state table is indexed by the event's key, not the physical one.
    qv::WidgetContext* c = qv::WidgetContext::current();
    const int32_t index = event.key;
    const bool keyDown = c && index > 0 && index < qv::key::kCount && c->keyStates[index].isPressed();
    // 0 marks a key the state table does not show as pressed; checkStuckKeys skips it, as it would
    // otherwise release the note on the next frame.
    keyIndex_[s] = keyDown ? index : 0;
    EventRecord on;
    on.type = kEventNoteOn;
    on.data = uint8_t(note);
    on.value = float(velocity_) / 127.0f;
    runtime_->pushInputEvent(on);
    if (onEventSent) onEventSent();
    return true;
}

void ComputerKeyboard::releaseKey(int32_t slot) {
    // The guard makes a second release harmless: no extra note-off goes out and heldCount_ stays
    // equal to the number of held slots.
    if (slot < 0 || slot >= kSlots || heldNote_[slot] < 0) return;
    if (runtime_) {
        EventRecord off;
        off.type = kEventNoteOff;
        // Uses the stored note, not the current octave: a note begun as 60 ends as 60 after a
        // shift.
        off.data = uint8_t(heldNote_[slot]);
        runtime_->pushInputEvent(off);
        if (onEventSent) onEventSent();
    }
    heldNote_[slot] = -1;
    keyIndex_[slot] = 0;
    --heldCount_;
}

void ComputerKeyboard::releaseAll() {
    for (int32_t s = 0; s < kSlots; ++s) releaseKey(s);
}

void ComputerKeyboard::checkStuckKeys() {
    if (heldCount_ <= 0) return;
    qv::WidgetContext* c = qv::WidgetContext::current();
    if (!c) return;
    for (int32_t s = 0; s < kSlots; ++s) {
        const int32_t k = keyIndex_[s];
        if (heldNote_[s] >= 0 && k > 0 && k < qv::key::kCount && !c->keyStates[k].isPressed()) releaseKey(s);
    }
}

void ComputerKeyboard::updateStatus() {
    if (!target_) return;
    if (targetChecked() != (enabled_ != 0)) {
        // Only the mute bit is saved and put back, so a mute set by someone else survives and
        // other flags that setValue changes are kept.
        const uint32_t saved = target_->flags & kMuteChanges;
        target_->flags |= kMuteChanges;
        target_->setValue(enabled_ ? 1 : 0);
        target_->flags = (target_->flags & ~kMuteChanges) | saved;
    }
    // The tip tells the switch's state: what the keys play, or that they
    // play nothing.
    const std::string tip = enabled_ ? formatKeyboardStatus(octave_, velocity_)
                                     : std::string("Typing keyboard off: click to play notes with the keys");
    qv::QVWidget::setTooltip(target_, jx::ImmutableString(jx::StringView(tip)));
}

} // namespace qva
