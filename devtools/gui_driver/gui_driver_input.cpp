// The GUI driver's input injection and window control: every input command
// posts into the input queue for the target viewport, where the platform's
// own events arrive, and the next frame handles it; the crosshair of the
// injected pointer; scrolling a widget and the platform window's state.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devtools/gui_driver/command_language.h"
#include "devtools/gui_driver/gui_driver.h"
#include "devtools/gui_driver/widget_description.h"
#include "render/draw_list.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/windows/window.h"

namespace qv {

namespace {

// Takes the next word off args, so each call moves on to the following one. Callers must keep the
// calls sequenced, as separate declarators or comma expressions do; written as arguments of one
// function call their order would be unspecified, and x and y could swap.
int32_t intWord(jx::StringView& args) {
    return int32_t(parseDriverInteger(nextWord(args)));
}

// "ERROR <prefix><word>" with the word escaped and cut to 127 bytes.
void appendEchoedWord(jx::ByteBuffer& out, const char* prefix, jx::StringView word) {
    appendText(out, prefix);
    // The cut counts bytes of the word before escaping, so the echoed text can come out longer
    // than 127 bytes.
    appendJsonString(out, jx::StringView(word.data(), word.length() < 127 ? word.length() : 127), false);
}

// The code point of a KEY_CHAR word: a one-byte word is that byte's value
// (0x80..0xFF give U+0080..U+00FF), a word of digits its decimal number,
// any other word the code point of its first UTF-8 sequence when that
// sequence is valid. 0 for a word that gives no character.
uint32_t characterOfWord(jx::StringView word) {
    // This test must stand before the digit test: "5" is the character 5 (U+0035), not U+0005,
    // while "65" goes on to the decimal branch and gives U+0041.
    if (word.length() == 1) return uint8_t(word[0]);
    // False here only for an empty word, which the loop would otherwise leave marked as a number.
    bool digits = word.length() > 1;
    for (char c : word) digits = digits && c >= '0' && c <= '9';
    if (digits) {
        // The range is checked on the 64-bit value before it is narrowed: 1114112 (0x110000) gives
        // 0, and 4294967361 cannot wrap round to 65.
        const int64_t n = parseDriverInteger(word);
        return n > 0 && n <= 0x10FFFF ? uint32_t(n) : 0;
    }
    uint32_t codePoint = 0;
    return decodeUtf8(word, 0, codePoint) > 0 ? codePoint : 0;
}

// Zero, the failure value of characterOfWord, falls out at the lower bound. The surrogate gap
// matters for decimal words: "55296" is 0xD800, which passes the range check there and is refused
// here.
bool isCharacter(uint32_t c) {
    return c >= 1 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Indexed by the window state numbers 0 to 3 that commandOsWindow reads and sets, so the order
// must stay in step with the numbers chosen there.
const char* const kWindowModes[] = {"normal", "minimized", "maximized", "fullscreen"};

} // namespace

// ---- pointer ----

void GUIDriver::pointerCommand(jx::StringView args, int32_t presses, bool down, bool up) {
    // Shared body of the button commands. presses counts whole press and release pairs, so 2 posts
    // press, release, press, release; down and up post one half each.
    Viewport* viewport = targetViewport();
    WidgetContext* context = host_->widgetContext();
    Core* core = context ? context->core : nullptr;
    const int32_t x = intWord(args), y = intWord(args);
    const int32_t button = parseButton(nextWord(args));
    const int32_t modifiers = parseModifiers(nextWord(args));
    if (core) {
        for (int32_t i = 0; i < presses; ++i) {
            core->postPointerButton(viewport, x, y, button, true, modifiers);
            core->postPointerButton(viewport, x, y, button, false, modifiers);
        }
        if (down) core->postPointerButton(viewport, x, y, button, true, modifiers);
        if (up) core->postPointerButton(viewport, x, y, button, false, modifiers);
    }
    // The crosshair is drawn from these fields, not from the input queue, so each pointer command
    // has to keep them current.
    pointerX_ = x, pointerY_ = y;
    pointerKnown_ = true;
    // One flag serves all buttons, and only the separate down and up commands change it. A click
    // ends released and leaves the flag as it was.
    if (down) buttonHeld_ = true;
    if (up) buttonHeld_ = false;
    replyLine("OK");
}

void GUIDriver::commandMouseMove(jx::StringView args) {
    // MOUSE_MOVE x y [modifiers]: no button word.
    Viewport* viewport = targetViewport();
    WidgetContext* context = host_->widgetContext();
    // The fields are filled first and the event is posted from them, so crosshair and event share
    // one position. buttonHeld_ is left alone: moves between a down and an up form a drag and keep
    // the held colour.
    pointerX_ = intWord(args), pointerY_ = intWord(args);
    pointerKnown_ = true;
    const int32_t modifiers = parseModifiers(nextWord(args));
    if (context && context->core) context->core->postPointerMove(viewport, pointerX_, pointerY_, modifiers);
    replyLine("OK");
}

void GUIDriver::commandMouseDown(jx::StringView args) {
    pointerCommand(args, 0, true, false);
}
void GUIDriver::commandMouseUp(jx::StringView args) {
    pointerCommand(args, 0, false, true);
}
void GUIDriver::commandMouseClick(jx::StringView args) {
    pointerCommand(args, 1, false, false);
}
void GUIDriver::commandMouseDoubleClick(jx::StringView args) {
    pointerCommand(args, 2, false, false);
}

void GUIDriver::commandMouseWheel(jx::StringView args) {
    Viewport* viewport = targetViewport();
    WidgetContext* context = host_->widgetContext();
    const int32_t x = intWord(args), y = intWord(args);
    // By position: x y [dx] [dy] [modifiers]; a word that is no number
    // reads as 0 where a delta stands.
    const float dx = parseDriverReal(nextWord(args));
    // The deltas go by place: "10 20 0 3" is a dy of 3 at (10, 20), while "10 20 3" is a dx of 3.
    // Modifiers are the fifth word, so both deltas must be given before them.
    const float dy = parseDriverReal(nextWord(args));
    const int32_t modifiers = parseModifiers(nextWord(args));
    if (context && context->core) context->core->postWheel(viewport, x, y, dx, dy, modifiers);
    pointerX_ = x, pointerY_ = y;
    pointerKnown_ = true;
    replyLine("OK");
}

// ---- touch-pad pan ----

void GUIDriver::commandTouchpadPan(jx::StringView args) {
    // Posts a whole pan in one go: a begin with the position, updates that carry only deltas, then
    // the end. The words are x, y, dx, dy, steps and release.
    Viewport* viewport = targetViewport();
    WidgetContext* context = host_->widgetContext();
    const int32_t x = intWord(args), y = intWord(args), dx = intWord(args), dy = intWord(args);
    int32_t steps = intWord(args);
    // Gives at least one update and keeps the divisions below from dividing by zero.
    if (steps < 1) steps = 1;
    const jx::StringView releaseWord = nextWord(args);
    // A left-out word releases the pan; 0 leaves it open, so that commandTouchpadPanMove and
    // commandTouchpadPanRelease can carry it on.
    const bool release = releaseWord.empty() || parseDriverInteger(releaseWord) != 0;
    if (Core* core = context ? context->core : nullptr) {
        core->postPanBegin(viewport, x, y, 0);
        // dx and dy are totals shared out over the updates: a dx of 100 in 5 steps posts five
        // updates of 20.
        for (int32_t i = 0; i < steps; ++i) core->postPanUpdate(viewport, dx / steps, dy / steps, 0);
        if (release) core->postPanEnd(viewport);
    }
    pointerX_ = x, pointerY_ = y;
    pointerKnown_ = true;
    replyLine("OK");
}

// Opens a pan that is spread over several commands, so that frames can pass between its parts;
// commandTouchpadPanMove adds the deltas and commandTouchpadPanRelease ends it.
void GUIDriver::commandTouchpadPanStart(jx::StringView args) {
    Viewport* viewport = targetViewport();
    WidgetContext* context = host_->widgetContext();
    const int32_t x = intWord(args), y = intWord(args);
    if (context && context->core) context->core->postPanBegin(viewport, x, y, 0);
    pointerX_ = x, pointerY_ = y;
    pointerKnown_ = true;
    replyLine("OK");
}

// The two words are deltas, not a position, so the crosshair stays where the pan began.
void GUIDriver::commandTouchpadPanMove(jx::StringView args) {
    Viewport* viewport = targetViewport();
    WidgetContext* context = host_->widgetContext();
    const int32_t dx = intWord(args), dy = intWord(args);
    if (context && context->core) context->core->postPanUpdate(viewport, dx, dy, 0);
    replyLine("OK");
}

void GUIDriver::commandTouchpadPanRelease(jx::StringView /*args*/) {
    Viewport* viewport = targetViewport();
    WidgetContext* context = host_->widgetContext();
    if (context && context->core) context->core->postPanEnd(viewport);
    replyLine("OK");
}

// ---- keys and characters ----

void GUIDriver::focusKeyboardTarget(Viewport* viewport) {
    // Keys and characters are posted to a viewport and name no widget, so callers set the focus
    // before they post.
    WidgetContext* context = host_->widgetContext();
    if (!viewport || !context || !context->core) return;
    QVWidget* target = context->core->getKeyboardTarget(viewport);
    // A target that is being removed from the tree must not receive the focus; the focus then
    // stays where it is.
    if (target && !QVWidget::isDyingInTree(target)) QVWidget::setFocusedWidget(target, 0);
}

void GUIDriver::keyCommand(jx::StringView args, bool pressed, bool released) {
    Viewport* viewport = targetViewport();
    const jx::StringView word = nextWord(args);
    const int32_t key = parseKeyName(word);
    const int32_t modifiers = parseModifiers(nextWord(args));
    // 0 stands for an unknown name. The test comes before the focus step, so a mistyped key
    // changes nothing in the program.
    if (key == 0) {
        jx::ByteBuffer text;
        appendEchoedWord(text, "ERROR unknown key: ", word);
        reply(text);
        return;
    }
    focusKeyboardTarget(viewport);
    WidgetContext* context = host_->widgetContext();
    if (Core* core = context ? context->core : nullptr) {
        // With both flags set the press must be posted first; the other way round the key would
        // end up held down.
        if (pressed) core->postKeyFromDriver(viewport, key, false, modifiers, true);
        if (released) core->postKeyFromDriver(viewport, key, false, modifiers, false);
    }
    replyLine("OK");
}

void GUIDriver::commandKeyDown(jx::StringView args) {
    keyCommand(args, true, false);
}
void GUIDriver::commandKeyUp(jx::StringView args) {
    keyCommand(args, false, true);
}
void GUIDriver::commandKeyPress(jx::StringView args) {
    keyCommand(args, true, true);
}

void GUIDriver::commandKeyChar(jx::StringView args) {
    Viewport* viewport = targetViewport();
    const jx::StringView word = nextWord(args);
    const int32_t modifiers = parseModifiers(nextWord(args));
    // Answered apart from invalid characters, since there is no word to echo.
    if (word.empty()) {
        replyLine("ERROR KEY_CHAR requires a character");
        return;
    }
    // Only a real character reaches the widgets: no surrogate, nothing
    // above U+10FFFF and no invalid sequence of two or more bytes.
    const uint32_t codePoint = characterOfWord(word);
    if (!isCharacter(codePoint)) {
        jx::ByteBuffer text;
        appendEchoedWord(text, "ERROR invalid character: ", word);
        reply(text);
        return;
    }
    // Focus moves only after the character has passed its checks, so a refused word has no side
    // effect.
    focusKeyboardTarget(viewport);
    WidgetContext* context = host_->widgetContext();
    if (context && context->core) context->core->postChar(viewport, int32_t(codePoint), 0, modifiers);
    replyLine("OK");
}

// Types the rest of the line as one text: blanks before it are dropped, blanks inside it are
// posted like other characters. A line with nothing but blanks succeeds without moving the focus.
void GUIDriver::commandType(jx::StringView args) {
    size_t start = 0;
    while (start < args.length() && isDriverBlank(args[start])) ++start;
    const jx::StringView text(args.data() + start, args.length() - start);
    if (text.empty()) {
        replyLine("OK");
        return;
    }
    Viewport* viewport = targetViewport();
    focusKeyboardTarget(viewport);
    WidgetContext* context = host_->widgetContext();
    Core* core = context ? context->core : nullptr;
    // The position grows by at least 1 in each round, so the loop ends whatever the bytes are. The
    // two bytes C3 A9 advance it by 2 and post one character, U+00E9; code point 0 is passed over.
    for (size_t at = 0; at < text.length();) {
        uint32_t codePoint = 0;
        const int length = decodeUtf8(text, at, codePoint);
        // A byte that starts no valid sequence is skipped.
        at += length > 0 ? size_t(length) : 1;
        if (length > 0 && codePoint != 0 && core) core->postChar(viewport, int32_t(codePoint), 0, 0);
    }
    replyLine("OK");
}

// ---- touch ----

void GUIDriver::touchCommand(jx::StringView args, int kind) {
    Viewport* viewport = targetViewport();
    WidgetContext* context = host_->widgetContext();
    // The words are x, y, id and modifiers. Touches leave the pointer fields alone, so the
    // crosshair does not follow them.
    const int32_t x = intWord(args), y = intWord(args), id = intWord(args);
    const int32_t modifiers = parseModifiers(nextWord(args));
    if (Core* core = context ? context->core : nullptr) {
        // kind is 0 for down, 1 for up and 2 for move; another value would post nothing and still
        // answer OK.
        if (kind == 0) core->postTouchDown(viewport, x, y, id, modifiers);
        if (kind == 1) core->postTouchUp(viewport, x, y, id, modifiers);
        if (kind == 2) core->postTouchMove(viewport, x, y, id, modifiers);
    }
    replyLine("OK");
}

void GUIDriver::commandTouchDown(jx::StringView args) {
    touchCommand(args, 0);
}
void GUIDriver::commandTouchUp(jx::StringView args) {
    touchCommand(args, 1);
}
void GUIDriver::commandTouchMove(jx::StringView args) {
    touchCommand(args, 2);
}

void GUIDriver::commandTouchCancel(jx::StringView args) {
    Viewport* viewport = targetViewport();
    WidgetContext* context = host_->widgetContext();
    const jx::StringView id = nextWord(args);
    if (Core* core = context ? context->core : nullptr) {
        // The word is tested, not its number, because 0 is a usable id: "0" cancels touch 0, while
        // no word at all posts a leave for the whole viewport.
        if (id.empty())
            core->postViewportLeave(viewport);
        else
            core->postTouchCancel(viewport, int32_t(parseDriverInteger(id)));
    }
    replyLine("OK");
}

// ---- the crosshair ----

void GUIDriver::commandCursor(jx::StringView args) {
    const jx::StringView word = nextWord(args);
    if (equalsIgnoreCase(word, "show")) {
        cursorShown_ = true;
    } else if (equalsIgnoreCase(word, "hide")) {
        cursorShown_ = false;
    } else if (equalsIgnoreCase(word, "toggle")) {
        cursorShown_ = !cursorShown_;
    } else {
        replyLine("ERROR CURSOR requires show|hide|toggle");
        return;
    }
    // The longest reply, with "false" and two numbers of 11 characters, takes 49 characters and
    // fits. Before a position is injected, x and y are reported as 0.
    char text[96];
    snprintf(text, sizeof text, "OK {\"show\":%s,\"x\":%d,\"y\":%d}", cursorShown_ ? "true" : "false",
             pointerX_, pointerY_);
    replyLine(text);
    // The screen may be otherwise unchanged, and without this frame the crosshair would appear or
    // vanish only at some later paint.
    host_->requestFrames(1);
}

void GUIDriver::onViewportPainted(uint16_t layer, Viewport* viewport) {
    // Only the viewport that receives the input shows the crosshair, and only once a position was
    // injected. The null test is needed beside the comparison because targetViewport can return
    // null too.
    if (!active_ || !cursorShown_ || !pointerKnown_ || !viewport || viewport != targetViewport()) return;
    if (DrawList* list = host_->layerDrawList(layer)) drawCrosshair(*list);
}

// Later shapes cover earlier ones: two longer bars, two shorter bars over them, then the ring and
// the dot. With the pointer at x 100 the horizontal bars run from 85 to 115 and from 86 to 114.
void GUIDriver::drawCrosshair(DrawList& list) {
    const float px = float(pointerX_), py = float(pointerY_);
    list.fillRect(px - 15, py - 1, 30, 3, 0xB4000000u);
    list.fillRect(px - 1, py - 15, 3, 30, 0xB4000000u);
    list.fillRect(px - 14, py - 1, 28, 2, 0xDC000000u);
    list.fillRect(px - 1, py - 14, 2, 28, 0xDC000000u);
    list.beginPath();
    list.circle(px, py, 9.0f);
    list.strokeColor(0xDC000000u, 1.5f, 16);
    // Starts a new path so that the fill takes the dot alone and not the ring as well.
    list.beginPath();
    list.circle(px, py, 3.5f);
    // The colour of the dot is the only part of the crosshair that shows a held button.
    list.fillColor(buttonHeld_ ? 0xE65050FFu : 0xE63CDCFFu, 4);
}

// ---- scrolling and the platform window ----

void GUIDriver::commandScrollTo(jx::StringView args) {
    QVWidget* widget = resolveWidget(args, "SCROLL_TO");
    // resolveWidget has already written the error reply, so nothing more is answered here.
    if (!widget) return;
    const ScrollInfo before = widget->getScrollInfo();
    bool hasX = false, hasY = false;
    const jx::StringView x = findOption(args, "x", &hasX);
    const jx::StringView y = findOption(args, "y", &hasY);
    // An axis without its option keeps its present position, so "y=40" alone scrolls only
    // vertically.
    const int64_t wantX = hasX ? int32_t(parseDriverInteger(x)) : before.x;
    const int64_t wantY = hasY ? int32_t(parseDriverInteger(y)) : before.y;
    widget->scrollTo({int32_t(wantX), int32_t(wantY)}, true);
    // Read again after the scroll, so the reply gives the position the widget really has, which
    // may differ from the one asked for.
    const ScrollInfo after = widget->getScrollInfo();
    char text[160];
    snprintf(text, sizeof text, "OK {\"x\":%lld,\"y\":%lld,\"max_x\":%lld,\"max_y\":%lld}",
             static_cast<long long>(after.x), static_cast<long long>(after.y),
             static_cast<long long>(after.xMax), static_cast<long long>(after.yMax));
    replyLine(text);
}

namespace {

// The wanted maximized state of a WINDOW_MAXIMIZE state= text: 1 maximized,
// 0 restored, -1 unknown.
int32_t wantedMaximized(jx::StringView state, bool hasState, bool was) {
    // Without a state= option the command simply maximizes; the other words count only when the
    // option is there.
    if (!hasState) return 1;
    for (const char* word : {"true", "1", "maximized"})
        if (equalsIgnoreCase(state, word)) return 1;
    for (const char* word : {"false", "0", "restored", "normal"})
        if (equalsIgnoreCase(state, word)) return 0;
    if (equalsIgnoreCase(state, "toggle")) return was ? 0 : 1;
    return -1;
}

} // namespace

void GUIDriver::commandWindowMaximize(jx::StringView args) {
    QVWidget* widget = resolveWidget(args, "WINDOW_MAXIMIZE");
    if (!widget) return;
    auto* window = jx::typedObjectCast<QVWindow>(widget);
    if (!window) {
        replyLine("ERROR widget is not a QVWindow");
        return;
    }
    bool hasState = false;
    const jx::StringView state = findOption(args, "state", &hasState);
    // Taken before any change, because "toggle" is decided from it and the reply reports it.
    const bool was = window->isMaximized();
    const int32_t wanted = wantedMaximized(state, hasState, was);
    if (wanted < 0) {
        replyLine("ERROR state must be true|false|toggle");
        return;
    }
    // The window is touched only when its state differs, so repeating a command is harmless. The
    // rectangle below is measured after this call and therefore belongs to the new state.
    if ((wanted == 1) != was) window->setMaximized(wanted == 1);
    const jx::Rect r = widgetRectInViewport(*window);
    char text[200];
    snprintf(text, sizeof text,
             "OK {\"maximized\":%s,\"was\":%s,\"rect\":{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d}}",
             wanted == 1 ? "true" : "false", was ? "true" : "false", r.x, r.y, r.width, r.height);
    replyLine(text);
}

void GUIDriver::commandOsWindow(jx::StringView args) {
    bool hasState = false;
    jx::StringView state = findOption(args, "state", &hasState);
    if (!hasState) state = "maximized";
    WidgetContext* context = host_->widgetContext();
    ViewportManager* viewports = context ? context->viewports : nullptr;
    Viewport* active = viewports ? viewports->getActiveViewport() : nullptr;
    Viewport* viewport = targetViewport();
    // The target is used only if it has a platform window to act on: a non-zero slot and, unless
    // it is the active viewport, a window of its own. Otherwise the command falls back to the
    // active viewport.
    if (!viewport || viewport->backendSlot == 0 || (viewport != active && !viewport->ownsWindow))
        viewport = active;
    // The manager is tested as well: without one there is no active viewport, but the target may
    // have passed the test above, and the calls below need the manager.
    if (!viewport || viewport->backendSlot == 0 || !viewports) {
        replyLine("ERROR no platform window");
        return;
    }
    int32_t was = viewports->getPlatformWindowState(viewport);
    // Both state numbers index kWindowModes, so a value outside 0 to 3 is taken as normal.
    if (was < 0 || was > 3) was = 0;
    int32_t mode = -1;
    const bool query = equalsIgnoreCase(state, "query") || equalsIgnoreCase(state, "get");
    // A query takes the present state as its mode, so the reply shows the same word twice and
    // nothing is set.
    if (query) mode = was;
    // Only a maximized window (2) goes back to normal; from minimized (1) or fullscreen (3) a
    // toggle leads to maximized.
    if (equalsIgnoreCase(state, "toggle")) mode = was == 2 ? 0 : 2;
    for (const char* word : {"normal", "restore", "restored"})
        if (equalsIgnoreCase(state, word)) mode = 0;
    for (const char* word : {"minimized", "minimize"})
        if (equalsIgnoreCase(state, word)) mode = 1;
    for (const char* word : {"maximized", "maximize"})
        if (equalsIgnoreCase(state, word)) mode = 2;
    if (equalsIgnoreCase(state, "fullscreen")) mode = 3;
    // Still -1 when no word matched. Leaving here keeps the window unchanged and keeps -1 from
    // being used as an index.
    if (mode < 0) {
        jx::ByteBuffer text;
        appendEchoedWord(text, "ERROR unknown state: ", state);
        reply(text);
        return;
    }
    if (!query) viewports->setPlatformWindowState(viewport, mode);
    jx::ByteBuffer out;
    appendText(out, "OK {\"mode\":");
    // This is the mode asked for, not one read back from the platform; "was" is the state from
    // before the change.
    appendJsonString(out, kWindowModes[mode]);
    appendText(out, ",\"was\":");
    appendJsonString(out, kWindowModes[was]);
    appendText(out, "}\n");
    writeResponseBytes(out.data(), out.length(), request_);
}

} // namespace qv
