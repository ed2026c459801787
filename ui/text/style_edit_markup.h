#pragma once
// Inline markup of the styled text document: "<u>", "<hr>", "<bold>",
// "<italic>", "<color #rgb>" open styles (or draw a rule), any "</...>"
// closes the innermost one. The tag bytes stay in the text.
#include "ui/text/style_edit.h"

namespace qv {

class TextFragmentContentHR : public TextFragmentContent {
public:
    void paint(QVWidget* widget, BlockPaintContext& context, TextFragment& fragment) override;
    int32_t height(TextBlock&, Font*, TextFragment&) override { return thickness; }
    int32_t widthPercentage = 100;
    int32_t thickness = 2;
};

// The contents that change the style stack: painting applies the style.
class TextFragmentStyleContent : public TextFragmentContent {
public:
    void paint(QVWidget*, BlockPaintContext& context, TextFragment&) override {
        if (context.styles) applyStyle(*context.styles);
    }
};

class TextFragmentContentUnderline : public TextFragmentStyleContent {
public:
    bool breakAfter(TextBlock&) override { return false; }
    void applyStyle(FragmentStyleStack& stack) override { stack.push().underline = 1; }
};

class TextFragmentContentTextColor : public TextFragmentStyleContent {
public:
    // valid false: a colour that did not parse; the style keeps the enclosing colour.
    TextFragmentContentTextColor(uint32_t c, bool valid) : colour(c), valid_(valid) {}
    bool breakAfter(TextBlock&) override { return false; }
    void applyStyle(FragmentStyleStack& stack) override {
        FragmentStyle& s = stack.push();
        if (valid_) s.colour = colour;
    }
    uint32_t colour;

private:
    bool valid_;
};

// Bold and italic: the pushed style's description changes and its font is
// fetched for it (registry flags 2), cached while the description stays.
class TextFragmentContentFontStyle : public TextFragmentStyleContent {
public:
    bool breakAfter(TextBlock&) override { return false; }
    void applyStyle(FragmentStyleStack& stack) override;

protected:
    virtual void change(jx::FontDescription& d) const = 0;

private:
    jx::FontDescription cached_;
    bool haveCached_ = false;
    FontRef font_;
};

class TextFragmentContentTextBold : public TextFragmentContentFontStyle {
protected:
    void change(jx::FontDescription& d) const override { d.word = (d.word & ~0x17u) | 0x8u; }
};

class TextFragmentContentTextItalic : public TextFragmentContentFontStyle {
protected:
    void change(jx::FontDescription& d) const override { d.word |= 0x60u; }
};

class TextFragmentContentStylePop : public TextFragmentStyleContent {
public:
    bool breakBefore(TextBlock&) override { return false; }
    void applyStyle(FragmentStyleStack& stack) override { stack.pop(); }
};

} // namespace qv
