#include "platform/x11/x11_message_box.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>

namespace qv::platform::x11 {

namespace {

constexpr int32_t kTextWidth = 360, kPadding = 16, kButtonHeight = 28, kButtonGap = 8, kMinButton = 84,
                  kIconSize = 32;

// The badge of an icon kind: its colour and sign (information, warning,
// error, question); none for 0 and unknown kinds.
struct Badge {
    uint16_t r, g, b;
    const char* sign;
};
const Badge* badgeOf(int32_t icon) {
    static const Badge badges[] = {{0x1A00, 0x6000, 0xC000, "i"},
                                   {0xE000, 0x9000, 0x0000, "!"},
                                   {0xC000, 0x2000, 0x2000, "\xC3\x97"},
                                   {0x1A00, 0x6000, 0xC000, "?"}};
    return icon >= 1 && icon <= 4 ? &badges[icon - 1] : nullptr;
}

XftColor makeColor(Display* d, uint16_t r, uint16_t g, uint16_t b) {
    XRenderColor rc{r, g, b, 0xFFFF};
    XftColor c{};
    int screen = DefaultScreen(d);
    XftColorAllocValue(d, DefaultVisual(d, screen), DefaultColormap(d, screen), &rc, &c);
    return c;
}

} // namespace

X11MessageBox::X11MessageBox(Display* display, int32_t screenDpi)
    : display_(display), dpi_(screenDpi > 0 ? screenDpi : 96) {}

X11MessageBox::~X11MessageBox() {
    close();
}

int32_t X11MessageBox::textWidth(const std::string& text) {
    if (!font_ || text.empty()) return 0;
    XGlyphInfo extents{};
    XftTextExtentsUtf8(display_, font_, reinterpret_cast<const FcChar8*>(text.data()), int(text.size()),
                       &extents);
    return extents.xOff;
}

std::vector<std::string> X11MessageBox::wrap(const std::string& text, int32_t width) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start);
        std::string line;
        size_t i = 0;
        while (i < paragraph.size()) {
            size_t space = paragraph.find(' ', i);
            std::string word =
                paragraph.substr(i, space == std::string::npos ? std::string::npos : space - i);
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && textWidth(candidate) > width) {
                out.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (space == std::string::npos) break;
            i = space + 1;
        }
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

bool X11MessageBox::open(unsigned long owner, const MessageBoxRequest& request) {
    close();
    Display* d = display_;
    int screen = DefaultScreen(d);
    font_ = XftFontOpenName(d, screen, ("sans-serif:pixelsize=" + std::to_string(scaled(13))).c_str());
    bold_ = XftFontOpenName(d, screen, ("sans-serif:bold:pixelsize=" + std::to_string(scaled(14))).c_str());
    kind_ = request.kind;
    icon_ = request.icon;
    title_ = request.title;
    buttons_ = messageBoxButtons(request.kind);
    focus_ = defaultButtonPosition(buttons_, request.defaultButton);
    finished_ = false;
    answer_ = kAnswerNone;
    lines_ = wrap(request.text, scaled(kTextWidth));
    // The informative text follows the message after a blank line.
    if (!request.detail.empty()) {
        lines_.emplace_back();
        for (std::string& l : wrap(request.detail, scaled(kTextWidth))) lines_.push_back(std::move(l));
    }
    layout();

    XSetWindowAttributes attrs{};
    attrs.background_pixel = WhitePixel(d, screen);
    attrs.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                       StructureNotifyMask | FocusChangeMask;
    int32_t x = 0, y = 0;
    XWindowAttributes oa{};
    if (owner && XGetWindowAttributes(d, owner, &oa)) {
        Window child;
        XTranslateCoordinates(d, owner, RootWindow(d, screen), 0, 0, &x, &y, &child);
        x += (oa.width - width_) / 2;
        y += (oa.height - height_) / 2;
    } else {
        x = (DisplayWidth(d, screen) - width_) / 2;
        y = (DisplayHeight(d, screen) - height_) / 3;
    }
    window_ = XCreateWindow(d, RootWindow(d, screen), std::max(0, x), std::max(0, y), unsigned(width_),
                            unsigned(height_), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWEventMask, &attrs);
    if (!window_) return false;
    std::string title = title_.empty() ? std::string(" ") : title_;
    Xutf8SetWMProperties(d, window_, title.c_str(), title.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    int(title.size()));
    Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    Atom modal = XInternAtom(d, "_NET_WM_STATE_MODAL", False);
    XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&modal), 1);
    if (owner) XSetTransientForHint(d, window_, owner);
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    hints.min_width = hints.max_width = width_;
    hints.min_height = hints.max_height = height_;
    XSetWMNormalHints(d, window_, &hints);
    protocolsAtom_ = XInternAtom(d, "WM_PROTOCOLS", False);
    deleteAtom_ = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Atom protocols[] = {Atom(deleteAtom_)};
    XSetWMProtocols(d, window_, protocols, 1);
    draw_ = XftDrawCreate(d, window_, DefaultVisual(d, screen), DefaultColormap(d, screen));
    XMapRaised(d, window_);
    XFlush(d);
    return true;
}

void X11MessageBox::layout() {
    int32_t lineHeight = font_ ? font_->ascent + font_->descent + scaled(2) : scaled(16);
    int32_t textW = 0;
    for (const std::string& l : lines_) textW = std::max(textW, textWidth(l));
    int32_t titleH = 0;
    placed_.clear();
    int32_t buttonsW = 0;
    std::vector<int32_t> widths;
    for (const MessageBoxButton& b : buttons_) {
        int32_t w = std::max(scaled(kMinButton), textWidth(b.text) + scaled(24));
        widths.push_back(w);
        buttonsW += w + (widths.size() > 1 ? scaled(kButtonGap) : 0);
    }
    textLeft_ = scaled(kPadding) + (badgeOf(icon_) ? scaled(kIconSize) + scaled(kPadding) : 0);
    width_ = std::max(textLeft_ + textW, buttonsW + scaled(kPadding)) + scaled(kPadding);
    width_ = std::max(width_, scaled(200) + 2 * scaled(kPadding));
    int32_t textH = int32_t(lines_.size()) * lineHeight;
    if (badgeOf(icon_)) textH = std::max(textH, scaled(kIconSize));
    height_ = scaled(kPadding) + titleH + textH + scaled(kPadding) + scaled(kButtonHeight) + scaled(kPadding);
    int32_t x = width_ - scaled(kPadding) - buttonsW;
    int32_t y = height_ - scaled(kPadding) - scaled(kButtonHeight);
    for (int32_t w : widths) {
        placed_.push_back({x, y, w, scaled(kButtonHeight)});
        x += w + scaled(kButtonGap);
    }
}

void X11MessageBox::paint() {
    if (!draw_ || !font_) return;
    Display* d = display_;
    int screen = DefaultScreen(d);
    XftColor text = makeColor(d, 0x2000, 0x2000, 0x2000);
    XftColor face = makeColor(d, 0xE800, 0xE800, 0xE800);
    XftColor edge = makeColor(d, 0x7000, 0x7000, 0x7000);
    XftColor focus = makeColor(d, 0x1A00, 0x6000, 0xC000);
    XftColor white = makeColor(d, 0xFFFF, 0xFFFF, 0xFFFF);
    XftDrawRect(draw_, &white, 0, 0, unsigned(width_), unsigned(height_));
    int32_t lineHeight = font_->ascent + font_->descent + scaled(2);
    int32_t y = scaled(kPadding) + font_->ascent;
    if (const Badge* b = badgeOf(icon_)) {
        XftColor badge = makeColor(d, b->r, b->g, b->b);
        int32_t size = scaled(kIconSize), x0 = scaled(kPadding), y0 = scaled(kPadding);
        XftDrawRect(draw_, &badge, x0, y0, unsigned(size), unsigned(size));
        XftFont* f = bold_ ? bold_ : font_;
        XGlyphInfo extents{};
        int len = int(std::char_traits<char>::length(b->sign));
        XftTextExtentsUtf8(d, f, reinterpret_cast<const FcChar8*>(b->sign), len, &extents);
        XftDrawStringUtf8(draw_, &white, f, x0 + (size - extents.xOff) / 2,
                          y0 + (size + f->ascent - f->descent) / 2, reinterpret_cast<const FcChar8*>(b->sign),
                          len);
        XftColorFree(d, DefaultVisual(d, screen), DefaultColormap(d, screen), &badge);
    }
    for (const std::string& l : lines_) {
        XftDrawStringUtf8(draw_, &text, font_, textLeft_, y, reinterpret_cast<const FcChar8*>(l.data()),
                          int(l.size()));
        y += lineHeight;
    }
    for (size_t i = 0; i < placed_.size(); ++i) {
        const Placed& p = placed_[i];
        bool focused = int32_t(i) == focus_;
        int32_t border = focused ? scaled(2) : 1;
        XftDrawRect(draw_, focused ? &focus : &edge, p.x, p.y, unsigned(p.width), unsigned(p.height));
        XftDrawRect(draw_, &face, p.x + border, p.y + border, unsigned(p.width - 2 * border),
                    unsigned(p.height - 2 * border));
        const char* label = buttons_[i].text;
        int32_t tw = textWidth(label);
        int32_t ty = p.y + (p.height + font_->ascent - font_->descent) / 2;
        XftDrawStringUtf8(draw_, &text, font_, p.x + (p.width - tw) / 2, ty,
                          reinterpret_cast<const FcChar8*>(label),
                          int(std::char_traits<char>::length(label)));
    }
    for (XftColor* c : {&text, &face, &edge, &focus, &white})
        XftColorFree(d, DefaultVisual(d, screen), DefaultColormap(d, screen), c);
    XFlush(d);
}

void X11MessageBox::finish(int32_t answer) {
    if (finished_) return;
    finished_ = true;
    answer_ = answer;
    close();
}

void X11MessageBox::cancel() {
    finish(messageBoxCancelAnswer(kind_));
}

bool X11MessageBox::handleEvent(XEvent& ev) {
    if (!window_ || ev.xany.window != window_) return false;
    switch (ev.type) {
    case Expose:
        if (ev.xexpose.count == 0) paint();
        break;
    case MapNotify:
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        break;
    case KeyPress: {
        KeySym sym = XLookupKeysym(&ev.xkey, 0);
        if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space) {
            finish(focus_ >= 0 ? buttons_[size_t(focus_)].answer : kAnswerNone);
        } else if (sym == XK_Escape) {
            cancel();
        } else if (!buttons_.empty() &&
                   (sym == XK_Tab || sym == XK_Right || sym == XK_ISO_Left_Tab || sym == XK_Left)) {
            bool back =
                sym == XK_Left || sym == XK_ISO_Left_Tab || (sym == XK_Tab && (ev.xkey.state & ShiftMask));
            int32_t n = int32_t(buttons_.size());
            focus_ = ((focus_ < 0 ? 0 : focus_) + (back ? n - 1 : 1)) % n;
            paint();
        }
        break;
    }
    case ButtonRelease:
        if (ev.xbutton.button == 1)
            for (size_t i = 0; i < placed_.size(); ++i) {
                const Placed& p = placed_[i];
                if (ev.xbutton.x >= p.x && ev.xbutton.x < p.x + p.width && ev.xbutton.y >= p.y &&
                    ev.xbutton.y < p.y + p.height) {
                    finish(buttons_[i].answer);
                    break;
                }
            }
        break;
    case ClientMessage:
        if (ev.xclient.message_type == protocolsAtom_ && Atom(ev.xclient.data.l[0]) == deleteAtom_) cancel();
        break;
    default:
        break;
    }
    return true;
}

void X11MessageBox::close() {
    Display* d = display_;
    if (draw_) XftDrawDestroy(draw_);
    draw_ = nullptr;
    if (font_) XftFontClose(d, font_);
    if (bold_) XftFontClose(d, bold_);
    font_ = bold_ = nullptr;
    if (window_) {
        XDestroyWindow(d, window_);
        XFlush(d);
    }
    window_ = 0;
}

} // namespace qv::platform::x11
