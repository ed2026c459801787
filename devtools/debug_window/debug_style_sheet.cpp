#include "devtools/debug_window/debug_style_sheet.h"

#include "base/font_registry.h"
#include "base/logger.h"
#include "devtools/resources/debug_icon_font.h"
#include "ui/css/css_parser.h"
#include "ui/css/style_sheet.h"

namespace qv {

namespace {

css::StyleSheet* gSheet = nullptr;
int gParses = 0;

} // namespace

css::StyleSheet* debugStyleSheet() {
    if (gSheet) return gSheet;
    ensureDebugIconFont(processFontRegistry());
    auto* sheet = new css::StyleSheet();
    if (!css::parseStyleSheetText(kDebugStyleSheetText, kDebugStyleSheetSize, *sheet, nullptr, nullptr,
                                  nullptr, false, nullptr))
        jx::reportError("qv2: the debug style sheet has %zu diagnostics\n", sheet->diagnostics.size());
    ++gParses;
    gSheet = sheet;
    return gSheet;
}

int debugStyleSheetParseCount() {
    return gParses;
}

void releaseDebugStyleSheet() {
    delete gSheet;
    gSheet = nullptr;
}

} // namespace qv
