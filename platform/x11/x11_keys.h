#pragma once
// Key codes, characters and cursor names of the X window layer: the
// platform key of an X key symbol, the physical key of an evdev code, the
// virtual-key character that Ctrl+key reports, and the cursor theme names.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::platform::x11 {

// Platform key codes used below (the full set is 0..108).
enum PlatformKey : int32_t {
    kKeyNone = 0,
    kKeyEsc = 1,
    kKeyReturn = 2,
    kKeyTab = 3,
    kKeySpace = 4,
    kKeyBackspace = 5,
    kKeyUp = 6,
    kKeyDown = 7,
    kKeyLeft = 8,
    kKeyRight = 9,
    kKeyInsert = 10,
    kKeyDelete = 11,
    kKeyHome = 12,
    kKeyEnd = 13,
    kKeyPageUp = 14,
    kKeyPageDown = 15,
    kKeyPrint = 16,
    kKeyPlus = 17,
    kKeyMinus = 18,
    kKeyLeftBracket = 19,
    kKeyRightBracket = 20,
    kKeySemicolon = 21,
    kKeyQuote = 22,
    kKeyComma = 23,
    kKeyPeriod = 24,
    kKeySlash = 25,
    kKeyBackslash = 26,
    kKeyTilde = 27,
    kKeyF1 = 28,
    kKeyNumPad0 = 40,
    kKey0 = 50,
    kKeyA = 60,
    kKeyC = 62,
    kKeyZ = 85,
    kKeyLeftCtrl = 86,
    kKeyRightCtrl = 87,
    kKeyLeftAlt = 88,
    kKeyRightAlt = 89,
    kKeyLeftShift = 90,
    kKeyRightShift = 91,
    kKeyLeftSuper = 92,
    kKeyRightSuper = 93,
};

// The platform key of an X key symbol (level 0 of the key); 0 for none.
// Left and right modifiers keep their side.
int32_t keySymToKey(uint64_t keySym);
// The physical key of a US layout for an evdev code (X key code - 8),
// which equals the set-1 scan code for codes 2..53; 0 outside the table.
int32_t scanCodeToKey(int32_t scanCode);
// The evdev code of a physical key of that table; -1 when it has none.
int32_t keyToScanCode(int32_t key);
// The virtual-key code the key stands for, as Ctrl+key reports it as a
// character: 'A'..'Z', '0'..'9', the punctuation codes; 0 for none.
uint32_t keyToVirtualKeyCharacter(int32_t key);
// The Unicode character of an X key symbol; 0 for none.
uint32_t keySymToCodePoint(uint64_t keySym);
// The modifier bit a modifier key sets (left and right apart); 0 otherwise.
int32_t modifierBitOfKey(int32_t key);
// The modifier bits tracked from key events, brought in line with the
// modifier state an X event carries (a pointer event over a window that
// does not have the keyboard, whose key events went elsewhere): a held
// modifier the bits lack is added as its left key, a released one is
// cleared on both sides. Alt is Mod1 or Mod5 (AltGr), Super is Mod4.
int32_t reconcileModifiers(int32_t tracked, unsigned xState);
// UTF-8 bytes of a code point into out (at most 4); answers the count.
int32_t encodeUtf8(uint32_t codePoint, uint8_t* out);

constexpr int32_t kCursorKinds = 36;
// The cursor theme names tried for one kind, best first.
const std::vector<const char*>& cursorThemeNames(int32_t kind);
// The kind tried next when a kind gives no cursor (0 ends the chain).
int32_t nextCursorKind(int32_t kind);
// The X core font cursor shape of a kind (the XC_ number); 0 when the kind
// has no close match.
uint32_t coreCursorShape(int32_t kind);
// Walks the fallback chain from kind: the first theme name that
// themeHas accepts, with the kind it belongs to in foundKind; an empty
// string when no kind of the chain has a theme cursor.
std::string resolveThemeCursor(int32_t kind, const std::function<bool(const char*)>& themeHas,
                               int32_t& foundKind);

} // namespace qv::platform::x11
