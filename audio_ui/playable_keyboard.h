#pragma once
// QVPlayableKeyboard: an on-screen piano keyboard played with the mouse and
// with several fingers at once. Each pointer (the mouse or one touch) holds
// at most one note and glides from key to key; the owner hears note-on and
// note-off through its note listener. Notes can also be highlighted.
#include <cstdint>

#include "ui/core/widget.h"

namespace qv {

// Hears the keyboard's notes (UI thread).
class KeyboardNoteListener {
public:
    virtual ~KeyboardNoteListener() = default;
    virtual void onNote(int32_t note, bool on) = 0;
};

class QVPlayableKeyboard : public QVWidget {
    QVOBJECT(QVPlayableKeyboard, QVWidget)

public:
    static constexpr int32_t kSlotCount = 10;
    static constexpr int32_t kMousePointer = -1;
    static constexpr int32_t kFreeSlot = -2;

    QVPlayableKeyboard() = default;
    // Releases every held note (telling the listener) and deletes the listener.
    ~QVPlayableKeyboard() override;

    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    int32_t hitTest(WidgetPoint point, bool touch) override;

    // The MIDI note under a position of the widget, or -1.
    int32_t noteAt(WidgetPoint position) const;
    void setPointerNote(int32_t pointer, int32_t note);
    void releasePointer(int32_t pointer);
    void releaseAll(bool repaint);
    bool isNoteHeld(int32_t note) const;
    bool isHighlighted(int32_t note) const { return note >= 0 && note <= 127 && highlight[note] != 0; }
    // Takes ownership of the listener (the previous one is deleted).
    void setNoteListener(KeyboardNoteListener* listener);
    KeyboardNoteListener* getNoteListener() const { return listener_; }

    uint32_t whiteColor = 0xfff0e9e9;
    uint32_t blackColor = 0xff1d1515;
    uint32_t pressedWhiteColor = 0xffd09dff;
    uint32_t pressedBlackColor = 0xff9d4dd8;
    uint32_t highlightedWhiteColor = 0xffb4c435;
    uint32_t highlightedBlackColor = 0xffc8d84a;
    uint32_t separatorColor = 0xffc4b8b8;
    int32_t lowestNote = 48;
    int32_t whiteKeyCount = 21;
    uint8_t highlight[128] = {};

    struct Slot {
        int32_t pointer = kFreeSlot;
        int32_t note = 0;
    };
    const Slot& slot(int32_t i) const { return slots_[i]; }

private:
    int32_t slotOf(int32_t pointer) const;
    int32_t holders(int32_t note) const;
    void tell(int32_t note, bool on);
    int32_t pointerOf(const WidgetEvent& event) const;
    uint32_t keyColor(int32_t note, bool black) const;

    KeyboardNoteListener* listener_ = nullptr;
    Slot slots_[kSlotCount];
};

} // namespace qv
