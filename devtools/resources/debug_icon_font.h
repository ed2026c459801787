#pragma once
// The developer tools' icon font "DebugIcons": built at build time from our
// SVG icons (make_icon_font.py) and carried in the library. The debug style
// sheet and the render statistics window draw their icons as its glyphs.
#include <cstddef>
#include <cstdint>

namespace qv {

class FontRegistry;

constexpr const char* kDebugIconFontPath = "/resources/debug_css/debug-icons.ttf";
constexpr const char* kDebugIconFamily = "DebugIcons";

// The glyphs' code points (private use; close and chevron also at the
// points the render statistics window's buttons use).
enum DebugIcon : uint32_t {
    kIconClose = 0xE000,
    kIconChevronRight = 0xE001,
    kIconChevronLeft = 0xE002,
    kIconPin = 0xE003,
    kIconInspect = 0xE004,
    kIconMagnifier = 0xE005,
    kIconCaseSensitive = 0xE006,
    kIconArrowUp = 0xE007,
    kIconArrowDown = 0xE008,
    kIconRemove = 0xE009,
    kIconCloseButton = 0xF00D,
    kIconPlotButton = 0xF054,
};

// The built-in font's bytes (generated).
extern const unsigned char kDebugIconFontData[];
extern const size_t kDebugIconFontSize;

// Adds the built-in font to the memory file system when nothing is at
// kDebugIconFontPath yet, then registers the family "DebugIcons" with the
// registry when the registry does not know it. Answers whether the family
// is known afterwards. Later calls change nothing.
bool ensureDebugIconFont(FontRegistry& registry);

} // namespace qv
