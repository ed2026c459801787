// Style-sheet value text of any bytes: tokens stay inside the text and
// always advance, and the value readers (component values, variables,
// calc, box shorthands, background position and size, colours) never
// crash, leave their nesting counters balanced and report offsets inside
// the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/css/css_parser.h"

namespace {

void checkTokens(const std::string& text) {
    qv::css::CSSTokenizer tz;
    tz.init(text.data(), text.size());
    const char* last = tz.cursor;
    for (size_t n = 0; n <= text.size() + 1; ++n) {
        const qv::css::CSSToken t = tz.consume();
        if (t.type == qv::css::CSSTokenType::Eof) return;
        if (t.text < text.data() || t.text + t.length > text.data() + text.size()) std::abort();
        if (tz.cursor <= last || tz.cursor > text.data() + text.size()) std::abort();
        last = tz.cursor;
    }
    std::abort(); // more tokens than bytes
}

void readValues(const std::string& text) {
    using namespace qv::css;
    static constexpr uint8_t kSides[4] = {0, 1, 2, 3};
    StyleSheet sheet;
    sheet.customProperties.add(0xC3D5E5A3u, StyleValue::color(0xFF00FF00u));
    CSSParser p;
    p.init(text.data(), text.size(), &sheet);
    for (unsigned step = 0; p.peek().type != CSSTokenType::Eof; ++step) {
        const int32_t before = p.consumedTokens;
        p.lineWidthKeywords = step & 1;
        switch (step % 6) {
        case 0:
            (void)p.parseComponentValue();
            break;
        case 1:
            (void)p.resolveVariable(p.parseComponentValue());
            break;
        case 2:
            p.parseBoxShorthand(kSides, false);
            break;
        case 3:
            p.parseBoxShorthand(kSides, true);
            break;
        case 4:
            p.parseBackgroundPosition();
            break;
        default:
            p.parseBackgroundSize();
            break;
        }
        if (p.consumedTokens == before) p.consume();
        p.pendingDeclarations.clear();
        if (p.calcDepth || p.colorMixDepth || p.relativeColorDepth) std::abort();
    }
    for (const SheetDiagnostic& d : sheet.diagnostics)
        if (d.offset > text.size()) std::abort();
    for (uint16_t id = 0; id < sheet.calcNodePool.starts.size(); ++id)
        for (const CalcNode& n : sheet.calcNodes(id))
            if (n.fallback > sheet.nestedValues.size()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkTokens(text);
    readValues(text);
    return 0;
}
