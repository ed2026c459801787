#pragma once
// QVTextAreaScroll: a scroll container whose scrolled content is one text
// area that fills the viewport and draws its content shifted by the scroll
// position (so only visible lines are laid out), with a font zoom by Ctrl
// and the wheel or the "font-zoom" property. Keys and commands sent to the
// wrapper reach the text area first.
//
// The wrapper reaches its text area through TextAreaScrollContent, the
// little it needs of one; the text area that provides it is made by
// contentMaker, which the library that owns the text area installs. Without
// a maker the wrapper is an empty scroll container.
#include <cstdint>

#include "base/immutable_string.h"
#include "ui/widgets/scroll_container.h"

namespace qv {

class QVTextAreaScroll;

class TextAreaScrollContent {
public:
    virtual ~TextAreaScrollContent() = default;
    // The text area as a widget; the wrapper holds it as its only content.
    virtual QVWidget& widget() = 0;
    virtual void setText(const jx::ImmutableString& text) = 0;
    virtual jx::ImmutableString getText() const = 0;
    virtual void setSqueezable(bool on) = 0;
    // The size of all the text with the padding.
    virtual WidgetSize contentSizeWithPadding() = 0;
    // The part of the text shown (its origin is the scroll position) and the
    // offset the text is drawn shifted by.
    virtual jx::Rect getViewRect() = 0;
    virtual void setViewOrigin(WidgetPoint origin) = 0;
    virtual void setContentOffset(WidgetPoint offset) = 0;

    // The wrapper that holds it; its layout ends by calling
    // owner->adoptTextLayout() and its paint translates by owner->overscroll().
    QVTextAreaScroll* owner = nullptr;
};

class QVTextAreaScroll : public QVScrollContainerBase {
    QVOBJECT(QVTextAreaScroll, QVScrollContainerBase)

public:
    static inline TextAreaScrollContent* (*contentMaker)() = nullptr;

    QVTextAreaScroll();
    ~QVTextAreaScroll() override;

    PropertyTable* getProperties() override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onScrollChanged(WidgetPoint oldScroll) override;
    void onInflate(const ResourceNode* info) override;
    bool calculateScrolledContentSize(PreferredSize& out, AvailableSize available, WidgetSize& cap) override;
    WidgetSize getScrolledContentSize() override;
    WidgetSize getViewportSize() override;

    // Forwarded to the text area.
    void setText(const jx::ImmutableString& text) override;
    jx::ImmutableString getText() const override;
    // Limited to [max(4 / s, 0.125), 8] with s the wrapper's font size in
    // quarter pixels (the registry's default size while it is unset).
    void setFontZoom(float zoom);
    float getFontZoom() const { return fontZoom_; }
    TextAreaScrollContent* content() const { return inner_; }

    // The text area's layout moved its view (wrapping, anchoring): the
    // vertical position and maximum follow it.
    void adoptTextLayout();
    // The position beyond the limits per axis (0 inside them).
    WidgetPoint overscroll() const;

private:
    WidgetPoint clampedOffset() const;
    void syncInnerView();
    float limitZoom(float zoom) const;
    uint32_t ownSizeQuarters() const;
    void zoomTo(float zoom);

    TextAreaScrollContent* inner_ = nullptr;
    float fontZoom_ = 1.0f;
};

PropertyTable* textAreaScrollPropertyTable();

} // namespace qv
