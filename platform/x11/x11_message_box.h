#pragma once
// A message box of our own: a small dialog window drawn with Xft (UTF-8
// text, any script the fonts cover) with the kind's buttons. Enter presses
// the focused button (the default one at first), Tab and the arrow keys
// move the focus, Esc and the close box answer the kind's cancel answer.
// An informative detail text, when given, stands below the message.
// The window lives on the window thread's connection; its events reach it
// through handleEvent while the caller's nested loop keeps the platform
// running.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_box_buttons.h"
#include "platform/window_layer.h"

struct _XDisplay;
union _XEvent;
struct _XftFont;
struct _XftDraw;

namespace qv::platform::x11 {

class X11MessageBox {
public:
    X11MessageBox(_XDisplay* display, int32_t screenDpi);
    ~X11MessageBox();
    X11MessageBox(const X11MessageBox&) = delete;
    X11MessageBox& operator=(const X11MessageBox&) = delete;

    // Opens the dialog over owner (0: none); false when it cannot.
    bool open(unsigned long owner, const MessageBoxRequest& request);
    // Events of the dialog window; true when consumed.
    bool handleEvent(_XEvent& ev);
    bool finished() const { return finished_; }
    int32_t answer() const { return answer_; }
    unsigned long window() const { return window_; }
    // The text lines as laid out: the message, then a blank line and the
    // detail when there is one.
    const std::vector<std::string>& lines() const { return lines_; }
    int32_t height() const { return height_; }
    // Ends the dialog with the cancel answer (the loop is quitting).
    void cancel();
    void close();

private:
    struct Placed {
        int32_t x, y, width, height;
    };
    void layout();
    void paint();
    void finish(int32_t answer);
    std::vector<std::string> wrap(const std::string& text, int32_t width);
    int32_t textWidth(const std::string& text);
    int32_t scaled(int32_t v) const { return v * dpi_ / 96; }

    _XDisplay* display_;
    int32_t dpi_;
    unsigned long window_ = 0;
    _XftFont* font_ = nullptr;
    _XftFont* bold_ = nullptr;
    _XftDraw* draw_ = nullptr;
    int32_t kind_ = 0;
    int32_t icon_ = 0;
    int32_t textLeft_ = 0;
    std::string title_;
    std::vector<std::string> lines_;
    std::vector<MessageBoxButton> buttons_;
    std::vector<Placed> placed_;
    int32_t focus_ = -1;
    int32_t width_ = 0, height_ = 0;
    bool finished_ = false;
    int32_t answer_ = 0;
    unsigned long deleteAtom_ = 0, protocolsAtom_ = 0;
};

} // namespace qv::platform::x11
