/*
 * Turns a block's note events into a gate level and a note number for each internal-rate sample.
 * process applies events as their sample comes up, while apply and removeNote maintain the list of
 * held keys and raise retrigger_ when it is empty. The gate logic then reads the list, the flag
 * and counter_, which carry over between calls, so ranges must be processed in ascending order.
 */
#include "audio/instrument/keys_node.h"

#include <algorithm>

#include "audio/processor.h"

namespace ostrel {

void KeysNode::reset() {
    // Starting at the full delay lets the first note open the gate at once.
    counter_ = gateDelay;
    heldCount_ = 0;
    gate_ = false;
    retrigger_ = false;
    currentNote_ = 60;
}

void KeysNode::releaseAll() {
    if (heldCount_ > 0) retrigger_ = true;
    heldCount_ = 0;
}

int32_t KeysNode::highestHeld() const {
    int32_t best = held_[0];
    for (int i = 1; i < heldCount_; ++i) best = std::max<int32_t>(best, held_[i]);
    return best;
}

void KeysNode::removeNote(uint8_t note) {
    for (int i = 0; i < heldCount_; ++i) {
        if (held_[i] == note) {
            std::copy(held_ + i + 1, held_ + heldCount_, held_ + i);
            --heldCount_;
            break;
        }
    }
    if (heldCount_ == 0)
        retrigger_ = true;
    else
        currentNote_ = highestHeld();
}

void KeysNode::apply(const qva::EventRecord& e) {
    if (e.type == qva::kEventNoteOn && e.value > 0.0f) {
        // Removing first keeps a repeated key from being listed twice. If it was the sole key, the
        // emptied list sets retrigger_, so the gate closes and reopens.
        removeNote(e.data);
        if (heldCount_ < kMaxHeld) held_[heldCount_++] = e.data;
        if (heldCount_ > 0) currentNote_ = highestHeld();
    } else if (e.type == qva::kEventNoteOn || e.type == qva::kEventNoteOff) {
        removeNote(e.data);
    }
}

void KeysNode::process(const qva::EventRecord* events, uint32_t eventCount, uint32_t blockLength,
                       uint32_t factor, uint32_t start, uint32_t count, double* gateOut, int32_t* noteOut) {
    const uint32_t last = blockLength > 0 ? blockLength - 1 : 0;
    uint32_t i = 0;
    for (uint32_t j = start; j < start + count; ++j) {
        while (events && i < eventCount) {
            const uint64_t pos = static_cast<uint64_t>(std::min(events[i].offset, last)) * factor;
            if (pos > j) break;
            // Each call scans from event 0, so events before start are skipped as belonging to an
            // earlier range.
            if (pos >= start) apply(events[i]);
            ++i;
        }
        if (retrigger_) {
            retrigger_ = false;
            if (gate_) {
                gate_ = false;
                counter_ = 0;
            }
        }
        if (heldCount_ == 0) {
            if (gate_) {
                gate_ = false;
                counter_ = 0;
            } else if (counter_ < gateDelay) {
                ++counter_;
            }
        } else if (!gate_) {
            if (counter_ < gateDelay)
                ++counter_;
            else
                gate_ = true;
        }
        gateOut[j] = gate_ ? kGateHigh : 0.0;
        noteOut[j] = currentNote_;
    }
}

} // namespace ostrel
