#include "ui/text/text_library.h"

#include "ui/core/item_widget.h"
#include "ui/css/css_text.h"
#include "ui/text/fonts/font_renderer_freetype.h"
#include "ui/text/fonts/font_renderer_stb.h"
#include "ui/text/fonts/glyph_baking.h"
#include "ui/text/fonts/ligatures.h"
#include "ui/text/label.h"
#include "ui/text/text_area.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

// The CSS painter's text record as this library's.
void fromCss(const css::TextDrawParams& in, TextDrawParams& out) {
    if (in.font) in.font->addRef();
    out.initWithFontColorFlagsMode(in.font, in.colour, in.flags);
    if (in.renderMode >= 0) out.renderMode = in.renderMode;
}

float measureForCss(const css::TextDrawParams& in, jx::StringView text) {
    TextDrawParams p;
    fromCss(in, p);
    return measureText(p, text);
}

void drawForCss(DrawList& list, const css::TextDrawParams& in, float x, float y, jx::StringView text) {
    TextDrawParams p;
    fromCss(in, p);
    drawText(list, p, x, y, text);
}

} // namespace

QVWidget* makeItemTextCell(QVWidget* reuse) {
    if (auto* area = jx::typedObjectCast<QVTextArea>(reuse)) return area;
    auto* area = new QVTextArea;
    area->setTextAlign(1);
    area->setSqueezable(true);
    area->setOverflowEllipsis(true);
    area->setTextSelect(false);
    return area;
}

namespace {

// The text of a default item row.
QVWidget* makeItemRowLabel() {
    auto* label = new QVLabel;
    label->setSqueezable(true);
    return label;
}

} // namespace

void installTextLibrary() {
    fontBackendMakers().system = &makeFontRendererFreeType;
    fontBackendMakers().portable = &makeFontRendererSTB;
    installGlyphBaking();
    installLigatures();
    css::installedTextDrawing = {&measureForCss, &drawForCss};
    setItemTextCellMaker(&makeItemTextCell);
    itemRowPartMakers().label = &makeItemRowLabel;
}

} // namespace qv
