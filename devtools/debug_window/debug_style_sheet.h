#pragma once
// The debug style sheet: the developer tools' dark theme, parsed once on
// first use and shared by every Debug Info window. The process's shutdown
// releases it through the developer overlays' hook.
#include <cstddef>

namespace qv {

namespace css {
class StyleSheet;
}

extern const char kDebugStyleSheetText[];
extern const size_t kDebugStyleSheetSize;

// Registers the icon font "DebugIcons" when needed, then parses the sheet
// the first time (without a style context) and answers it.
css::StyleSheet* debugStyleSheet();
// How many times the sheet text was parsed in this process.
int debugStyleSheetParseCount();
// Destroys the sheet (process shutdown, after the style contexts gave
// their sheets back); the next debugStyleSheet parses it again.
void releaseDebugStyleSheet();

} // namespace qv
