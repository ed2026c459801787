#include "devtools/pages/keyboard_page.h"

#include "base/text_functions.h"
#include "devtools/log_view/log_widget.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

constexpr const char kLayout[] = "WindowInfo\n"
                                 "\ttitle Keyboard Input\n"
                                 "\tposition 180, 100\n"
                                 "\tsize 592, 280\n"
                                 "QVBoxLayout\n"
                                 "\taxis y\n"
                                 "\tcss-class container-layout\n"
                                 "\tgravity all\n"
                                 "\tlp\n"
                                 "\t\tpref-width 592\n"
                                 "\t\tpref-height 280\n"
                                 "\tQVBoxLayout\n"
                                 "\t\taxis y\n"
                                 "\t\tgravity all\n"
                                 "\t\tQVLogWidget\n"
                                 "\t\t\tid log\n"
                                 "\t\t\tgravity all\n"
                                 "\tQVBoxLayout\n"
                                 "\t\tcss-class toolbar\n"
                                 "\t\tgravity left right\n"
                                 "\t\tQVLabel\n"
                                 "\t\t\ttext Key Events\n"
                                 "\t\tQVButton\n"
                                 "\t\t\ttext Clear\n"
                                 "\t\t\tid clear\n"
                                 "\t\tQVBoxLayout\n"
                                 "\t\t\tmain-axis-align end\n"
                                 "\t\t\tQVLabel\n"
                                 "\t\t\t\ttext Modifier State\n"
                                 "\t\t\tQVBoxLayout\n"
                                 "\t\t\t\tdistribution equal\n"
                                 "\t\t\t\tgravity left top bottom\n"
                                 "\t\t\t\tQVButton\n"
                                 "\t\t\t\t\ttext Ctrl\n"
                                 "\t\t\t\t\tid ctrl\n"
                                 "\t\t\t\t\ttoggle-mode 1\n"
                                 "\t\t\t\t\tcss-class group-button group-single\n"
                                 "\t\t\t\t\tignore-input 1\n"
                                 "\t\t\t\t\tfocusable 0\n"
                                 "\t\t\t\tQVButton\n"
                                 "\t\t\t\t\ttext Alt\n"
                                 "\t\t\t\t\tid alt\n"
                                 "\t\t\t\t\ttoggle-mode 1\n"
                                 "\t\t\t\t\tcss-class group-button group-single\n"
                                 "\t\t\t\t\tignore-input 1\n"
                                 "\t\t\t\t\tfocusable 0\n"
                                 "\t\t\t\tQVButton\n"
                                 "\t\t\t\t\ttext Shift\n"
                                 "\t\t\t\t\tid shift\n"
                                 "\t\t\t\t\ttoggle-mode 1\n"
                                 "\t\t\t\t\tcss-class group-button group-single\n"
                                 "\t\t\t\t\tignore-input 1\n"
                                 "\t\t\t\t\tfocusable 0\n"
                                 "\t\t\t\tQVButton\n"
                                 "\t\t\t\t\ttext Meta\n"
                                 "\t\t\t\t\tid meta\n"
                                 "\t\t\t\t\ttoggle-mode 1\n"
                                 "\t\t\t\t\tcss-class group-button group-single\n"
                                 "\t\t\t\t\tignore-input 1\n"
                                 "\t\t\t\t\tfocusable 0\n";

// Codes 1 to 109, each padded to 13 characters.
constexpr const char* const kKeyNames[] = {
    "LeftAlt      ", "RightAlt     ", "LeftCtrl     ", "RightCtrl    ", "LeftShift    ", "RightShift   ",
    "LeftMeta     ", "RightMeta    ", "ContextMenu  ", "Esc          ", "Enter        ", "Tab          ",
    "Space        ", "Backspace    ", "Up           ", "Down         ", "Left         ", "Right        ",
    "Insert       ", "Delete       ", "Home         ", "End          ", "PageUp       ", "PageDown     ",
    "Print        ", "Plus         ", "Minus        ", "LeftBracket  ", "RightBracket ", "Semicolon    ",
    "Quote        ", "Comma        ", "Period       ", "Slash        ", "Backslash    ", "Tilde        ",
    "F1           ", "F2           ", "F3           ", "F4           ", "F5           ", "F6           ",
    "F7           ", "F8           ", "F9           ", "F10          ", "F11          ", "F12          ",
    "NumPad 0     ", "NumPad 1     ", "NumPad 2     ", "NumPad 3     ", "NumPad 4     ", "NumPad 5     ",
    "NumPad 6     ", "NumPad 7     ", "NumPad 8     ", "NumPad 9     ", "Key 0        ", "Key 1        ",
    "Key 2        ", "Key 3        ", "Key 4        ", "Key 5        ", "Key 6        ", "Key 7        ",
    "Key 8        ", "Key 9        ", "Key A        ", "Key B        ", "Key C        ", "Key D        ",
    "Key E        ", "Key F        ", "Key G        ", "Key H        ", "Key I        ", "Key J        ",
    "Key K        ", "Key L        ", "Key M        ", "Key N        ", "Key O        ", "Key P        ",
    "Key Q        ", "Key R        ", "Key S        ", "Key T        ", "Key U        ", "Key V        ",
    "Key W        ", "Key X        ", "Key Y        ", "Key Z        ", "Pad A        ", "Pad B        ",
    "Pad X        ", "Pad Y        ", "Pad ThumbL   ", "Pad ThumbR   ", "Pad ShlderL  ", "Pad ShlderR  ",
    "Pad Up       ", "Pad Down     ", "Pad Left     ", "Pad Right    ", "Pad Back     ", "Pad Start    ",
    "Pad Guide    ",
};
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 109);

constexpr int32_t kKeyEsc = 10;

// The UTF-8 form of a code point, or one blank for none.
struct Encoded {
    explicit Encoded(int32_t codePoint) {
        if (codePoint > 0) {
            length = jx::utf8Encode(uint32_t(codePoint), bytes);
        } else {
            bytes[0] = ' ';
            length = 1;
        }
    }
    char bytes[8] = {};
    int length = 0;
};

} // namespace

std::string_view keyCodeName(uint32_t code) {
    if (code == 0 || code > sizeof kKeyNames / sizeof kKeyNames[0]) return "UNDEFINED    ";
    return kKeyNames[code - 1];
}

const char* keyboardPageLayoutText() {
    return kLayout;
}

PageKeyInput::PageKeyInput() : logger(jx::ImmutableString("key_input"), jx::kLogInfo), sink(jx::kLogTrace) {
    eventSlot.setCallback(this, &PageKeyInput::onWidgetEvent);
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    loadResourceText(kLayout);
    altButton = jx::typedObjectCast<QVButton>(getWidget(QVID("alt")));
    shiftButton = jx::typedObjectCast<QVButton>(getWidget(QVID("shift")));
    ctrlButton = jx::typedObjectCast<QVButton>(getWidget(QVID("ctrl")));
    metaButton = jx::typedObjectCast<QVButton>(getWidget(QVID("meta")));
    log = jx::typedObjectCast<QVLogWidget>(getWidget(QVID("log")));
    flags |= kFocusable;
    if (log) {
        log->flags &= ~uint32_t(kFocusable);
        log->setLogSink(&sink);
    }
    logger.addSink(&sink, false);
    if (WidgetContext* context = WidgetContext::current()) context->eventHook.connect(eventSlot);
}

PageKeyInput::~PageKeyInput() {
    eventSlot.disconnect();
    if (log) log->setLogSink(nullptr);
    logger.removeSink(&sink);
}

bool PageKeyInput::onEvent(WidgetEvent& event) {
    const QVID target = event.target ? event.target->id : QVID();
    if (event.type == kEventClick && target == QVID("clear")) {
        if (log) log->clear();
        return true;
    }
    return event.type == kEventKeyDown && event.key == kKeyEsc;
}

void PageKeyInput::onWidgetEvent(QVWidget*, const WidgetEvent& event, bool&) {
    if (event.type != kEventKeyDown && event.type != kEventKeyUp && event.type != kEventKeyChar) return;
    const int32_t m = event.modifiers;
    const bool alt = m & kModAlt, shift = m & kModShift, ctrl = m & kModCtrl, meta = m & kModWin;
    if (altButton) altButton->setValue(alt);
    if (shiftButton) shiftButton->setValue(shift);
    if (ctrlButton) ctrlButton->setValue(ctrl);
    if (metaButton) metaButton->setValue(meta);
    const char mods[12] = {
        alt ? 'A' : ' ', '|', ctrl ? 'C' : ' ', '|', shift ? 'S' : ' ', '|', meta ? 'M' : ' ', '|', 0};
    const char* repeat = event.repeat ? "repeat" : "";
    const int repeatLength = event.repeat ? 6 : 0;
    if (event.type == kEventKeyChar) {
        const Encoded ch(event.codePoint);
        logger.log(jx::kLogInfo, "%s : [ %.*s ]           |%.*s %.*s", "Char  ", ch.length, ch.bytes, 8, mods,
                   repeatLength, repeat);
        return;
    }
    const char* direction = event.type == kEventKeyDown ? "Down  " : "Up    ";
    const std::string_view name = keyCodeName(uint32_t(event.key));
    const Encoded ch(event.character), base(event.codePoint);
    logger.log(jx::kLogInfo, "%.*s : %.*s   |%.*s %.*s ch:[%.*s] base:[%.*s]", 6, direction, int(name.size()),
               name.data(), 8, mods, repeatLength, repeat, ch.length, ch.bytes, base.length, base.bytes);
}

} // namespace qv
