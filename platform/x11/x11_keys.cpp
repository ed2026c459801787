#include "platform/x11/x11_keys.h"

#include <X11/X.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include "platform/platform_events.h"

namespace qv::platform::x11 {

// The keypad's navigation keys (Num Lock off) are the keys they name.
int32_t keySymToKey(uint64_t ks) {
    if (ks >= XK_a && ks <= XK_z) return kKeyA + int32_t(ks - XK_a);
    if (ks >= XK_A && ks <= XK_Z) return kKeyA + int32_t(ks - XK_A);
    if (ks >= XK_0 && ks <= XK_9) return kKey0 + int32_t(ks - XK_0);
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return kKeyNumPad0 + int32_t(ks - XK_KP_0);
    if (ks >= XK_F1 && ks <= XK_F12) return kKeyF1 + int32_t(ks - XK_F1);
    switch (ks) {
    case XK_BackSpace:
        return kKeyBackspace;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return kKeyTab;
    case XK_Return:
    case XK_KP_Enter:
        return kKeyReturn;
    case XK_Escape:
        return kKeyEsc;
    case XK_space:
        return kKeySpace;
    case XK_Prior:
    case XK_KP_Prior:
        return kKeyPageUp;
    case XK_Next:
    case XK_KP_Next:
        return kKeyPageDown;
    case XK_End:
    case XK_KP_End:
        return kKeyEnd;
    case XK_Home:
    case XK_KP_Home:
        return kKeyHome;
    case XK_Left:
    case XK_KP_Left:
        return kKeyLeft;
    case XK_Up:
    case XK_KP_Up:
        return kKeyUp;
    case XK_Right:
    case XK_KP_Right:
        return kKeyRight;
    case XK_Down:
    case XK_KP_Down:
        return kKeyDown;
    case XK_Print:
        return kKeyPrint;
    case XK_Insert:
    case XK_KP_Insert:
        return kKeyInsert;
    case XK_Delete:
    case XK_KP_Delete:
        return kKeyDelete;
    case XK_KP_Decimal:
    case XK_period:
        return kKeyPeriod;
    case XK_Shift_L:
        return kKeyLeftShift;
    case XK_Shift_R:
        return kKeyRightShift;
    case XK_Control_L:
        return kKeyLeftCtrl;
    case XK_Control_R:
        return kKeyRightCtrl;
    case XK_Alt_L:
    case XK_Meta_L:
        return kKeyLeftAlt;
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
        return kKeyRightAlt;
    case XK_Super_L:
        return kKeyLeftSuper;
    case XK_Super_R:
        return kKeyRightSuper;
    case XK_semicolon:
        return kKeySemicolon;
    case XK_equal:
    case XK_plus:
        return kKeyPlus;
    case XK_comma:
        return kKeyComma;
    case XK_minus:
        return kKeyMinus;
    case XK_slash:
        return kKeySlash;
    case XK_grave:
        return kKeyTilde;
    case XK_bracketleft:
        return kKeyLeftBracket;
    case XK_backslash:
        return kKeyBackslash;
    case XK_bracketright:
        return kKeyRightBracket;
    case XK_apostrophe:
        return kKeyQuote;
    default:
        return 0;
    }
}

namespace {
// Physical keys of a US layout by scan code 0..53.
constexpr int32_t kScanKeys[54] = {
    0,
    0,
    kKey0 + 1,
    kKey0 + 2,
    kKey0 + 3,
    kKey0 + 4,
    kKey0 + 5,
    kKey0 + 6,
    kKey0 + 7,
    kKey0 + 8,
    kKey0 + 9,
    kKey0,
    kKeyMinus,
    kKeyPlus,
    0,
    0,
    kKeyA + 'Q' - 'A',
    kKeyA + 'W' - 'A',
    kKeyA + 'E' - 'A',
    kKeyA + 'R' - 'A',
    kKeyA + 'T' - 'A',
    kKeyA + 'Y' - 'A',
    kKeyA + 'U' - 'A',
    kKeyA + 'I' - 'A',
    kKeyA + 'O' - 'A',
    kKeyA + 'P' - 'A',
    kKeyLeftBracket,
    kKeyRightBracket,
    0,
    0,
    kKeyA + 'A' - 'A',
    kKeyA + 'S' - 'A',
    kKeyA + 'D' - 'A',
    kKeyA + 'F' - 'A',
    kKeyA + 'G' - 'A',
    kKeyA + 'H' - 'A',
    kKeyA + 'J' - 'A',
    kKeyA + 'K' - 'A',
    kKeyA + 'L' - 'A',
    kKeySemicolon,
    kKeyQuote,
    kKeyTilde,
    0,
    kKeyBackslash,
    kKeyA + 'Z' - 'A',
    kKeyA + 'X' - 'A',
    kKeyA + 'C' - 'A',
    kKeyA + 'V' - 'A',
    kKeyA + 'B' - 'A',
    kKeyA + 'N' - 'A',
    kKeyA + 'M' - 'A',
    kKeyComma,
    kKeyPeriod,
    kKeySlash,
};
} // namespace

int32_t scanCodeToKey(int32_t scanCode) {
    if (scanCode < 0 || scanCode > 53) return 0;
    return kScanKeys[scanCode];
}

int32_t keyToScanCode(int32_t key) {
    if (key == 0) return -1;
    for (int32_t i = 0; i < 54; ++i)
        if (kScanKeys[i] == key) return i;
    return -1;
}

uint32_t keyToVirtualKeyCharacter(int32_t key) {
    if (key >= kKeyA && key <= kKeyZ) return uint32_t('A' + key - kKeyA);
    if (key >= kKey0 && key < kKey0 + 10) return uint32_t('0' + key - kKey0);
    if (key >= kKeyNumPad0 && key < kKeyNumPad0 + 10) return uint32_t(0x60 + key - kKeyNumPad0);
    if (key >= kKeyF1 && key < kKeyF1 + 12) return uint32_t(0x70 + key - kKeyF1);
    switch (key) {
    case kKeyBackspace:
        return 0x08;
    case kKeyTab:
        return 0x09;
    case kKeyReturn:
        return 0x0D;
    case kKeyEsc:
        return 0x1B;
    case kKeySpace:
        return 0x20;
    case kKeyPageUp:
        return 0x21;
    case kKeyPageDown:
        return 0x22;
    case kKeyEnd:
        return 0x23;
    case kKeyHome:
        return 0x24;
    case kKeyLeft:
        return 0x25;
    case kKeyUp:
        return 0x26;
    case kKeyRight:
        return 0x27;
    case kKeyDown:
        return 0x28;
    case kKeyPrint:
        return 0x2C;
    case kKeyInsert:
        return 0x2D;
    case kKeyDelete:
        return 0x2E;
    case kKeySemicolon:
        return 0xBA;
    case kKeyPlus:
        return 0xBB;
    case kKeyComma:
        return 0xBC;
    case kKeyMinus:
        return 0xBD;
    case kKeyPeriod:
        return 0xBE;
    case kKeySlash:
        return 0xBF;
    case kKeyTilde:
        return 0xC0;
    case kKeyLeftBracket:
        return 0xDB;
    case kKeyBackslash:
        return 0xDC;
    case kKeyRightBracket:
        return 0xDD;
    case kKeyQuote:
        return 0xDE;
    default:
        return 0;
    }
}

uint32_t keySymToCodePoint(uint64_t ks) {
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF)) return uint32_t(ks);
    if ((ks & 0xFF000000u) == 0x01000000u) return uint32_t(ks & 0x00FFFFFFu);
    switch (ks) {
    case XK_BackSpace:
        return 0x08;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return 0x09;
    case XK_Return:
    case XK_KP_Enter:
        return 0x0D;
    case XK_Escape:
        return 0x1B;
    case XK_KP_Space:
        return 0x20;
    default:
        break;
    }
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return uint32_t('0' + ks - XK_KP_0);
    return 0;
}

int32_t reconcileModifiers(int32_t tracked, unsigned xState) {
    struct Family {
        unsigned mask;
        int32_t left, right;
    };
    static constexpr Family kFamilies[] = {
        {ShiftMask, detached::kModLeftShift, detached::kModRightShift},
        {ControlMask, detached::kModLeftCtrl, detached::kModRightCtrl},
        {Mod1Mask | Mod5Mask, detached::kModLeftAlt, detached::kModRightAlt},
        {Mod4Mask, detached::kModLeftSuper, detached::kModRightSuper},
    };
    for (const Family& f : kFamilies) {
        if (!(xState & f.mask))
            tracked &= ~(f.left | f.right);
        else if (!(tracked & (f.left | f.right)))
            tracked |= f.left;
    }
    if (xState & LockMask)
        tracked |= detached::kModCapsLock;
    else
        tracked &= ~detached::kModCapsLock;
    return tracked;
}

int32_t modifierBitOfKey(int32_t key) {
    switch (key) {
    case kKeyLeftAlt:
        return detached::kModLeftAlt;
    case kKeyRightAlt:
        return detached::kModRightAlt;
    case kKeyLeftCtrl:
        return detached::kModLeftCtrl;
    case kKeyRightCtrl:
        return detached::kModRightCtrl;
    case kKeyLeftShift:
        return detached::kModLeftShift;
    case kKeyRightShift:
        return detached::kModRightShift;
    case kKeyLeftSuper:
        return detached::kModLeftSuper;
    case kKeyRightSuper:
        return detached::kModRightSuper;
    default:
        return 0;
    }
}

int32_t encodeUtf8(uint32_t c, uint8_t* out) {
    if (c < 0x80) {
        out[0] = uint8_t(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = uint8_t(0xC0 | (c >> 6));
        out[1] = uint8_t(0x80 | (c & 0x3F));
        return 2;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return 0;
    if (c < 0x10000) {
        out[0] = uint8_t(0xE0 | (c >> 12));
        out[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
        out[2] = uint8_t(0x80 | (c & 0x3F));
        return 3;
    }
    if (c < 0x110000) {
        out[0] = uint8_t(0xF0 | (c >> 18));
        out[1] = uint8_t(0x80 | ((c >> 12) & 0x3F));
        out[2] = uint8_t(0x80 | ((c >> 6) & 0x3F));
        out[3] = uint8_t(0x80 | (c & 0x3F));
        return 4;
    }
    return 0;
}

// --- Cursors ------------------------------------------------------------

namespace {
struct CursorEntry {
    std::vector<const char*> names;
    int32_t next;
    uint32_t core;
};

const CursorEntry& cursorEntry(int32_t kind) {
    static const CursorEntry kTable[kCursorKinds] = {
        {{"default", "left_ptr"}, 0, XC_left_ptr},
        {{"default", "left_ptr"}, 0, XC_left_ptr},
        {{}, 0, 0},
        {{"context-menu", "default", "left_ptr"}, 0, XC_left_ptr},
        {{"help", "question_arrow", "whats_this"}, 0, XC_question_arrow},
        {{"pointer", "hand2", "hand1", "pointing_hand"}, 0, XC_hand2},
        {{"progress", "left_ptr_watch", "half-busy"}, 7, 0},
        {{"wait", "watch"}, 0, XC_watch},
        {{"cell", "plus"}, 9, 0},
        {{"crosshair", "cross", "tcross"}, 0, XC_crosshair},
        {{"text", "xterm", "ibeam"}, 0, XC_xterm},
        {{"vertical-text"}, 10, 0},
        {{"alias", "dnd-link", "link"}, 0, 0},
        {{"copy", "dnd-copy"}, 0, 0},
        {{"move", "fleur", "size_all"}, 17, XC_fleur},
        {{"no-drop", "dnd-no-drop"}, 16, 0},
        {{"not-allowed", "crossed_circle", "forbidden"}, 0, XC_X_cursor},
        {{"grab", "openhand", "hand1"}, 5, 0},
        {{"grabbing", "closedhand", "dnd-move"}, 17, 0},
        {{"e-resize", "right_side"}, 27, XC_right_side},
        {{"n-resize", "top_side"}, 28, XC_top_side},
        {{"ne-resize", "top_right_corner"}, 29, XC_top_right_corner},
        {{"nw-resize", "top_left_corner"}, 30, XC_top_left_corner},
        {{"s-resize", "bottom_side"}, 28, XC_bottom_side},
        {{"se-resize", "bottom_right_corner"}, 30, XC_bottom_right_corner},
        {{"sw-resize", "bottom_left_corner"}, 29, XC_bottom_left_corner},
        {{"w-resize", "left_side"}, 27, XC_left_side},
        {{"ew-resize", "sb_h_double_arrow", "h_double_arrow"}, 0, XC_sb_h_double_arrow},
        {{"ns-resize", "sb_v_double_arrow", "v_double_arrow"}, 0, XC_sb_v_double_arrow},
        {{"nesw-resize", "fd_double_arrow", "size_bdiag"}, 27, 0},
        {{"nwse-resize", "bd_double_arrow", "size_fdiag"}, 28, 0},
        {{"col-resize", "split_h"}, 27, 0},
        {{"row-resize", "split_v"}, 28, 0},
        {{"all-scroll", "fleur"}, 14, XC_fleur},
        {{"zoom-in"}, 0, 0},
        {{"zoom-out"}, 0, 0},
    };
    return kTable[(kind >= 0 && kind < kCursorKinds) ? kind : 0];
}
} // namespace

const std::vector<const char*>& cursorThemeNames(int32_t kind) {
    return cursorEntry(kind).names;
}

int32_t nextCursorKind(int32_t kind) {
    return cursorEntry(kind).next;
}

uint32_t coreCursorShape(int32_t kind) {
    return cursorEntry(kind).core;
}

std::string resolveThemeCursor(int32_t kind, const std::function<bool(const char*)>& themeHas,
                               int32_t& foundKind) {
    if (kind < 0 || kind >= kCursorKinds || kind == 1) kind = 0;
    // The chains are short and end at 0; the step bound guards the table.
    for (int step = 0; step < kCursorKinds; ++step) {
        for (const char* name : cursorThemeNames(kind))
            if (themeHas(name)) {
                foundKind = kind;
                return name;
            }
        if (kind == 0) break;
        kind = nextCursorKind(kind);
    }
    foundKind = -1;
    return {};
}

} // namespace qv::platform::x11
