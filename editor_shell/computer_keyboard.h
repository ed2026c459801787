#pragma once
// ComputerKeyboard: plays the instrument from the PC keyboard. It follows
// one target widget (the editor's typing-keyboard switch): the target's
// checked state switches it on and off, and the target's tooltip shows its
// status. Fifteen letter keys give an octave and a fifth of notes, Z/X
// shift the octave and C/V the velocity; notes go into the runtime's input
// ring at offset 0.
#include <cstdint>
#include <functional>
#include <string>

#include "base/slot.h"
#include "ui/core/widget_listener.h"

namespace qv {
struct Viewport;
}

namespace qva {

class PluginRuntime;

class ComputerKeyboard : public qv::WidgetListener {
public:
    static constexpr int32_t kSlots = 15;
    // The character a framework key gives on the current layout; 0 for none.
    using CharacterQuery = std::function<uint32_t(int32_t key)>;

    ComputerKeyboard();
    ~ComputerKeyboard() override;

    // Stores the runtime and connects the two window-registry slots of the
    // current widget context.
    void setRuntime(PluginRuntime* runtime);
    void setTarget(qv::QVWidget* widget);
    bool handleKey(const qv::WidgetEvent& event);
    void releaseKey(int32_t slot);
    void releaseAll();
    // Releases held slots whose keys the key state table no longer reports down.
    void checkStuckKeys();
    void updateStatus();

    void onWidgetDelete(qv::QVWidget* widget) override;
    bool onWidgetInvokeEvent(qv::QVWidget* widget, const qv::WidgetEvent& event) override;

    qv::QVWidget* target() const { return target_; }
    PluginRuntime* runtime() const { return runtime_; }
    bool enabled() const { return enabled_ != 0; }
    bool suppressed() const { return suppressed_ != 0; }
    int32_t octave() const { return octave_; }
    void setOctave(int32_t octave);
    int32_t velocity() const { return velocity_; }
    void setVelocity(int32_t velocity);
    int32_t heldCount() const { return heldCount_; }
    int32_t heldNote(int32_t slot) const { return slot >= 0 && slot < kSlots ? heldNote_[slot] : -1; }

    // Called after each event pushed into the runtime's input ring.
    std::function<void()> onEventSent;

    // The process-wide keyboard-suppression switch (off unless the plug-in
    // wrapper sets it).
    static void setSuppressAll(bool on);
    static bool suppressAll();
    // The layout query the status text uses; null restores the platform's.
    static void setCharacterQuery(CharacterQuery query);

private:
    void onTargetChanged(const qv::WidgetEvent& event);
    bool targetChecked() const;

    qv::QVWidget* target_ = nullptr;
    PluginRuntime* runtime_ = nullptr;
    uint8_t enabled_ = 0;
    uint8_t suppressed_ = 0;
    int32_t octave_ = 0;
    int32_t velocity_ = 100;
    int32_t heldCount_ = 0;
    int32_t heldNote_[kSlots];
    int32_t keyIndex_[kSlots];
    jx::Slot<> frameSlot_;
    jx::Slot<qv::Viewport*, qv::Viewport*> activeViewportSlot_;
};

// The key slot (semitone 0..14) of a framework key code on a US layout, -1 for none.
int32_t keyToSemitone(int32_t key);
// "A..L notes, W..O sharps   Z/X octave +0   C/V velocity 100" with the
// current layout's letters.
std::string formatKeyboardStatus(int32_t octave, int32_t velocity);

} // namespace qva
