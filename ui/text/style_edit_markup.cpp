/*
 * Recognises an inline tag at the start of a text, makes the content object for it, draws rules
 * and applies font styles. tagLength measures a candidate and createContent takes that length; a
 * null result means the tag has no content. During layout and painting the contents work on a
 * style stack in text order, where opening tags push an entry and a closing tag pops one.
 */
#include "ui/text/style_edit_markup.h"

#include <cstring>

#include "base/color.h"

namespace qv {

int32_t TextFragmentContentFactory::tagLength(jx::StringView text) {
    if (text.empty() || text[0] != '<') return 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c == '>') return int32_t(i + 1);
        if (c < 0x20 || c >= 0x80) return 0;
    }
    return 0;
}

TextFragmentContent* TextFragmentContentFactory::createContent(jx::StringView text, int32_t length) {
    if (length < 3 || size_t(length) > text.size()) return nullptr;
    const jx::StringView tag(text.data(), size_t(length));
    auto is = [&](const char* s) {
        return tag.size() == std::strlen(s) && std::memcmp(tag.data(), s, tag.size()) == 0;
    };
    if (is("<u>")) return new TextFragmentContentUnderline();
    if (is("<hr>")) return new TextFragmentContentHR();
    if (is("<bold>")) return new TextFragmentContentTextBold();
    if (is("<italic>")) return new TextFragmentContentTextItalic();
    // "<color #f00>" has 12 bytes: skipping 7 and dropping the '>' leaves "#f00". A bad colour
    // still makes a content, so the closing tag has an entry to pop.
    if (length >= 8 && std::memcmp(tag.data(), "<color ", 7) == 0) {
        jx::Color c;
        const bool valid = jx::Color::tryParseHex(jx::StringView(tag.data() + 7, tag.size() - 8), c);
        return new TextFragmentContentTextColor(valid ? c.packed() : 0, valid);
    }
    if (tag[1] == '/') return new TextFragmentContentStylePop();
    return nullptr;
}

void TextFragmentContentHR::paint(QVWidget* widget, BlockPaintContext& context, TextFragment& f) {
    if (!context.listener) return;
    const int32_t W = context.visibleWidth, x = int32_t(f.x);
    const int32_t w = W * widthPercentage / 100 - x;
    const int32_t left = (W - w) / 2 + int32_t(context.ox + f.x);
    const uint32_t colour = context.styles ? context.styles->innermost().colour : 0xFF000000u;
    context.listener->fillRect(widget, {left, context.y + f.lineTop, w, thickness}, colour);
}

void TextFragmentContentFontStyle::applyStyle(FragmentStyleStack& stack) {
    FragmentStyle& s = stack.push();
    jx::FontDescription d = s.description;
    change(d);
    // Layout and painting both come through here for the same tag, so the font is fetched only
    // when the description differs from the last one; a null result is remembered too.
    if (!haveCached_ || !(d == cached_)) {
        cached_ = d, haveCached_ = true;
        font_ = adoptFont(d.isUnset() ? nullptr : styleEditFont(d, 2));
    }
    s.description = d;
    // Without a font for the new description the enclosing one stays.
    if (font_) s.font = font_;
}

} // namespace qv
