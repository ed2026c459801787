// Parameter edits from the editor and the host, the UI-to-host ring,
// programs, MIDI learn and the menu mailboxes.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/plugin_runtime.h"

namespace qva {

void PluginRuntime::storeValue(uint32_t index, float plain) {
    table_.store(index, plain);
}

// Opens a gesture. In touch_, 0 means free, 1 means the editor holds the parameter and 2 means it
// was released but echoes are still filtered. The sent count restarts so that values from an
// earlier gesture are not taken for echoes of this one.
void PluginRuntime::beginParameterEdit(uint32_t i) {
    if (i >= count_) return;
    ++openGestures_;
    if (touch_) {
        lastSent_[i] = table_.normalized(i);
        sentCount_[i] = 0;
        touch_[i].store(1, std::memory_order_relaxed);
    }
    pushHostEdit({static_cast<uint16_t>(i), kHostEditBegin, 0, table_.plain(i)});
}

// Returns whether a selector table was applied, not whether the value was set; a bad index also
// gives false.
bool PluginRuntime::setParameter(uint32_t i, float v) {
    if (i >= count_) return false;
    v = table_.quantize(i, v);
    // Read before the store, because applySelectorTable needs the old value to see whether the
    // step changed.
    const float previous = table_.plain(i);
    storeValue(i, v);
    if (touch_) {
        const uint32_t c = sentCount_[i];
        const float n = table_.normalized(i);
        lastSent_[i] = n;
        // A circular history: the count keeps growing, and its remainder picks the slot, so the
        // oldest value is overwritten.
        history_[size_t(i) * kEditHistory + c % kEditHistory] = n;
        sentCount_[i] = c + 1;
    }
    ++valueEdits_;
    pushHostEdit({static_cast<uint16_t>(i), kHostEditPerform, 0, v});
    return applySelectorTable(i, previous, true);
}

void PluginRuntime::endParameterEdit(uint32_t i) {
    if (i >= count_) return;
    // An end without a begin must not wrap the count below zero.
    if (openGestures_ > 0) --openGestures_;
    // Only an open gesture moves on to the hold. The deadline is written before the state that
    // makes hostValueAccepted look at it.
    if (touch_ && touch_[i].load(std::memory_order_relaxed) == 1) {
        holdDeadline_[i] = now() + kEchoHoldNs;
        touch_[i].store(2, std::memory_order_relaxed);
    }
    pushHostEdit({static_cast<uint16_t>(i), kHostEditEnd, 0, table_.plain(i)});
}

// The editor owns a parameter during its gesture; for 300 ms after it, a
// host value that repeats one of the gesture's own values (but not its last)
// is an echo and is ignored. Anything else ends the hold.
bool PluginRuntime::hostValueAccepted(uint32_t i, float a) {
    if (!touch_) return true;
    const uint8_t state = touch_[i].load(std::memory_order_relaxed);
    if (state == 1) return false;
    if (state == 2) {
        // If a gesture sent 0.2, 0.4 and 0.6, then 0.4 from the host is refused during the hold,
        // while 0.6 or 0.9 is accepted and ends it.
        if (std::fabs(a - lastSent_[i]) >= 1e-6f) {
            // Before the history has filled up, only the slots written in this gesture may be
            // compared.
            const uint32_t sent = std::min(sentCount_[i], kEditHistory);
            const float* h = &history_[size_t(i) * kEditHistory];
            for (uint32_t k = 0; k < sent; ++k) {
                if (std::fabs(a - h[k]) <= 1e-6f) {
                    if (now() < holdDeadline_[i]) return false;
                    break;
                }
            }
        }
        // Clears the hold only if it is still in place: a gesture begun meanwhile has set the
        // state to 1, which must survive.
        uint8_t expected = 2;
        touch_[i].compare_exchange_strong(expected, 0, std::memory_order_relaxed);
    }
    return true;
}

bool PluginRuntime::setParameterFromHost(uint32_t i, float v) {
    if (i >= count_) return false;
    // The value is quantised and normalised before the check because the history holds values that
    // went through the same steps.
    if (!hostValueAccepted(i, table_.toNormalized(i, table_.quantize(i, v)))) return false;
    const float previous = table_.plain(i);
    storeValue(i, v);
    return applySelectorTable(i, previous, false);
}

bool PluginRuntime::applyHostValue(uint32_t i, float normalized) {
    if (i >= count_) return false;
    const float n = std::isnan(normalized) ? 0.0f : std::clamp(normalized, 0.0f, 1.0f);
    if (!hostValueAccepted(i, n)) return false;
    const float previous = table_.plain(i);
    // The normalised value is kept as the host gave it, while the plain one snaps to a step. A
    // linear 0..1 row with one step and no rounding flag turns 0.3 into plain 0 but still reports
    // 0.3.
    table_.setNormalized(i, n);
    table_.setPlain(i, table_.quantize(i, table_.fromNormalized(i, n)));
    return applySelectorTable(i, previous, false);
}

// Refills the ring from the overflow list, oldest first. The read and write counters only grow, so
// their difference is the fill level and the remainder is the slot.
void PluginRuntime::moveOverflowIntoRing() {
    uint64_t w = hostWrite_.load(std::memory_order_relaxed);
    const uint64_t r = hostRead_.load(std::memory_order_acquire);
    while (overflowRead_ < overflow_.size() && w - r < kHostRingSize) {
        hostRing_[w % kHostRingSize] = overflow_[overflowRead_++];
        ++w;
    }
    // The release store comes after the records are written, so a reader that sees the new counter
    // also sees their contents.
    hostWrite_.store(w, std::memory_order_release);
    if (overflowRead_ >= overflow_.size()) {
        overflow_.clear();
        overflowRead_ = 0;
    }
}

void PluginRuntime::pushHostEdit(const HostEditRecord& record) {
    if (!hostReader_) return; // nobody will read it
    // Older records go first. A new one may enter the ring directly only when the overflow is
    // empty, or it would overtake them.
    moveOverflowIntoRing();
    const uint64_t w = hostWrite_.load(std::memory_order_relaxed);
    if (overflow_.empty() && w - hostRead_.load(std::memory_order_acquire) < kHostRingSize) {
        hostRing_[w % kHostRingSize] = record;
        hostWrite_.store(w + 1, std::memory_order_release);
        return;
    }
    // While the ring is full, successive values of one parameter collapse into the newest: 0.2
    // then 0.3 leaves just 0.3. Only the last record is considered, so a begin or end in between
    // keeps its place.
    if (record.kind == kHostEditPerform && overflow_.size() > overflowRead_) {
        HostEditRecord& tail = overflow_.back();
        if (tail.kind == kHostEditPerform && tail.index == record.index) {
            tail.value = record.value;
            return;
        }
    }
    overflow_.push_back(record);
}

void PluginRuntime::flushUiEvents() {
    flushInputEvents();
    if (!hostReader_) {
        // With no reader, setting the read counter to the write counter discards everything still
        // queued.
        hostRead_.store(hostWrite_.load(std::memory_order_relaxed), std::memory_order_release);
        overflow_.clear();
        overflowRead_ = 0;
        return;
    }
    moveOverflowIntoRing();
}

// The reading side of the ring. Slots are handed back by the release store after they have been
// copied, so the writer cannot reuse them early. Records in the overflow stay out of reach until a
// later push or flush moves them.
uint32_t PluginRuntime::readHostEdits(HostEditRecord* out, uint32_t max) {
    uint64_t r = hostRead_.load(std::memory_order_relaxed);
    const uint64_t w = hostWrite_.load(std::memory_order_acquire);
    uint32_t taken = 0;
    while (r < w && taken < max) out[taken++] = hostRing_[r++ % kHostRingSize];
    hostRead_.store(r, std::memory_order_release);
    return taken;
}

void PluginRuntime::setHostEditReader(bool present) {
    hostReader_ = present;
    // The flag has to be cleared first, because flushUiEvents discards the queue only when it
    // finds no reader.
    if (!present) flushUiEvents();
}

// overflow_ is not atomic, so this must not run at the same time as a push.
size_t PluginRuntime::queuedHostEdits() const {
    return static_cast<size_t>(hostWrite_.load(std::memory_order_acquire) -
                               hostRead_.load(std::memory_order_acquire)) +
           (overflow_.size() - overflowRead_);
}

// When the selector lands on a new step, copies that step's row of values to the target
// parameters. The caller must already have stored the new selector value.
bool PluginRuntime::applySelectorTable(uint32_t i, float previous, bool notify) {
    if (descriptor_ == nullptr) return false;
    const SelectorTable* s = descriptor_->selector;
    if (s == nullptr || i != s->selector || i >= count_ || s->values == nullptr) return false;
    const ParameterRow& r = table_.row(i);
    const uint32_t k = r.steps;
    const float range = r.maximum - r.minimum;
    if (k == 0 || !(range > 0.0f)) return false;
    // Both values are turned into step numbers: with k = 4 on 0..1, 0.75 gives floor(3.5) = 3.
    // Equal steps stop here, so resending the same value does not overwrite targets edited since.
    const double nw = std::floor(k * (table_.plain(i) - r.minimum) / range + 0.5);
    const double old = std::floor(k * (previous - r.minimum) / range + 0.5);
    if (nw == old || nw < 0 || nw > k) return false;
    // A lock parameter at 0.5 or above protects the targets; the selector itself has already
    // changed.
    if (s->lock >= 0 && static_cast<uint32_t>(s->lock) < count_ &&
        table_.plain(static_cast<uint32_t>(s->lock)) >= 0.5f)
        return false;
    // Rows lie one after another: step 3 with 5 targets starts at value 15.
    const float* row = s->values + static_cast<size_t>(nw) * s->targetCount;
    for (uint32_t t = 0; t < s->targetCount; ++t) {
        const uint32_t target = s->targets[t];
        if (target >= count_) continue;
        // With notify, targets are reported to the host like editor edits. Without it they are
        // stored directly, bypassing the echo check.
        if (notify)
            setParameter(target, row[t]);
        else
            storeValue(target, row[t]);
    }
    return true;
}

// A bad program number fails before anything is changed. A program without values can still
// deliver its extra data.
bool PluginRuntime::applyProgram(uint32_t program, bool notify) {
    if (descriptor_ == nullptr || descriptor_->programs == nullptr || program >= descriptor_->programCount)
        return false;
    const FactoryProgram& p = descriptor_->programs[program];
    for (uint32_t i = 0; i < count_; ++i) {
        if (table_.row(i).flags & kParamNotSaved) continue;
        if (processor_ && processor_->ownsProgramParameter(i, table_, *descriptor_)) continue;
        if (p.values == nullptr) continue;
        // The host path goes through hostValueAccepted, so a parameter held in the editor keeps
        // its value.
        if (notify)
            setParameter(i, p.values[i]);
        else
            setParameterFromHost(i, p.values[i]);
    }
    // Runs after the parameter loop, so the processor reads its extra data with the program's
    // values already in the table.
    if (p.extraData != nullptr && p.extraSize > 0 && processor_)
        processor_->readState(p.extraData, p.extraSize, descriptor_->stateVersion);
    currentProgram_.store(static_cast<int32_t>(program), std::memory_order_relaxed);
    return true;
}

// The change counter and stateLoaded follow only after a successful program, once values and extra
// data are in place.
bool PluginRuntime::selectProgram(int32_t program) {
    if (program < 0 || !applyProgram(static_cast<uint32_t>(program), true)) return false;
    programStateChanges_.fetch_add(1, std::memory_order_relaxed);
    if (processor_) processor_->stateLoaded();
    return true;
}

bool PluginRuntime::selectProgramFromHost(int32_t program) {
    if (program < 0 || !applyProgram(static_cast<uint32_t>(program), false)) return false;
    programStateChanges_.fetch_add(1, std::memory_order_relaxed);
    if (processor_) processor_->stateLoaded();
    return true;
}

bool PluginRuntime::hasPitchNames() const {
    if (processor_ && processor_->hasPitchNames()) return true;
    return descriptor_ != nullptr && descriptor_->pitchNameCount > 0 && descriptor_->pitchNames != nullptr;
}

void PluginRuntime::handleControllerChange(uint32_t c, float x) {
    if (c > 127 || !controllerOfParam_) return;
    const int32_t t = learnTarget_.load(std::memory_order_relaxed);
    // While learning, the first controller to arrive is bound to the waiting parameter. Its value
    // is not applied, and learning ends.
    if (t >= 0 && static_cast<uint32_t>(t) < count_) {
        assignController(static_cast<uint32_t>(t), static_cast<int32_t>(c));
        learnTarget_.store(-1, std::memory_order_relaxed);
        return;
    }
    // A target outside the table cancels learning, and the event is then handled as usual.
    if (t >= 0) learnTarget_.store(-1, std::memory_order_relaxed);
    const int16_t p = paramOfController_[c].load(std::memory_order_relaxed);
    if (p < 0 || static_cast<uint32_t>(p) >= count_) return;
    const float n = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
    // Stores the pair as applyHostValue does, but without the echo check, the selector table or a
    // record for the host.
    table_.setNormalized(p, n);
    table_.setPlain(p, table_.quantize(p, table_.fromNormalized(p, n)));
}

// Keeps two arrays as mirrors of each other, so a controller drives one parameter and a parameter
// has one controller. 255 and -1 mark an empty side. If parameter 2 has controller 7 and parameter
// 5 takes it, entry 2 becomes 255, entry 5 becomes 7 and controller 7 points to 5.
void PluginRuntime::assignController(uint32_t i, int32_t c) {
    if (i >= count_ || !controllerOfParam_) return;
    const uint8_t old = controllerOfParam_[i].load(std::memory_order_relaxed);
    // The back reference is cleared only if it still names this parameter.
    if (old < 128 && paramOfController_[old].load(std::memory_order_relaxed) == static_cast<int16_t>(i))
        paramOfController_[old].store(-1, std::memory_order_relaxed);
    controllerOfParam_[i].store(255, std::memory_order_relaxed);
    // The old binding is already gone here, so passing a negative number simply unassigns.
    if (c < 0 || c > 127) return; // no controller
    const int16_t owner = paramOfController_[c].load(std::memory_order_relaxed);
    if (owner >= 0 && static_cast<uint32_t>(owner) < count_)
        controllerOfParam_[owner].store(255, std::memory_order_relaxed);
    controllerOfParam_[i].store(static_cast<uint8_t>(c), std::memory_order_relaxed);
    paramOfController_[c].store(static_cast<int16_t>(i), std::memory_order_relaxed);
}

int32_t PluginRuntime::controllerOf(uint32_t i) const {
    if (i >= count_ || !controllerOfParam_) return -1;
    const uint8_t c = controllerOfParam_[i].load(std::memory_order_relaxed);
    return c < 128 ? c : -1;
}

// A mailbox with a single slot: a newer request replaces one not yet taken. menuMutex_ guards this
// slot, the one for the editor and the menu command.
void PluginRuntime::publishContextMenuRequest(const ContextMenuRequest& request) {
    std::lock_guard<std::mutex> lock(menuMutex_);
    requestForHost_ = request;
    requestForHostNew_ = true;
}

bool PluginRuntime::takeMenuRequestForHost(ContextMenuRequest& out) {
    std::lock_guard<std::mutex> lock(menuMutex_);
    if (!requestForHostNew_) return false;
    out = requestForHost_;
    // Clearing the flag makes a request come out once; the next call returns false until another
    // is published.
    requestForHostNew_ = false;
    return true;
}

void PluginRuntime::publishMenuRequestForEditor(const ContextMenuRequest& request) {
    std::lock_guard<std::mutex> lock(menuMutex_);
    requestForEditor_ = request;
    requestForEditorNew_ = true;
}

bool PluginRuntime::fetchContextMenuRequest(ContextMenuRequest& out) {
    std::lock_guard<std::mutex> lock(menuMutex_);
    if (!requestForEditorNew_) return false;
    out = requestForEditor_;
    requestForEditorNew_ = false;
    return true;
}

// Index and code are set under one lock, so takeMenuCommand cannot pair the index of one command
// with the code of another.
void PluginRuntime::postMenuCommand(int32_t index, int32_t code) {
    std::lock_guard<std::mutex> lock(menuMutex_);
    menuIndex_ = index;
    menuCode_ = code;
    menuCommandNew_ = true;
}

bool PluginRuntime::takeMenuCommand(int32_t& index, int32_t& code) {
    std::lock_guard<std::mutex> lock(menuMutex_);
    if (!menuCommandNew_) return false;
    index = menuIndex_;
    code = menuCode_;
    menuCommandNew_ = false;
    return true;
}

} // namespace qva
