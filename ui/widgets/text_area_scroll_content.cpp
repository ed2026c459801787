// QVTextAreaRoot: the text area inside a QVTextAreaScroll. The wrapper sets
// its view origin and content offset to the scroll position; each layout of
// the text area ends by handing its view back to the wrapper, and its paint
// follows the wrapper past the scroll limits.
#include "ui/widgets/text_area_scroll_content.h"

#include "render/draw_list.h"
#include "ui/text/text_area.h"
#include "ui/widgets/text_area_scroll.h"

namespace qv {

namespace {

class QVTextAreaRoot : public QVTextArea, public TextAreaScrollContent {
    QVOBJECT(QVTextAreaRoot, QVTextArea)

public:
    QVWidget& widget() override { return *this; }
    void setText(const jx::ImmutableString& t) override { QVTextArea::setText(t); }
    jx::ImmutableString getText() const override { return QVTextArea::getText(); }
    void setSqueezable(bool on) override { QVTextArea::setSqueezable(on); }
    WidgetSize contentSizeWithPadding() override { return QVTextArea::contentSizeWithPadding(); }
    jx::Rect getViewRect() override { return viewRect; }
    void setViewOrigin(WidgetPoint origin) override {
        viewRect.x = origin.x;
        viewRect.y = origin.y;
    }
    void setContentOffset(WidgetPoint offset) override {
        if (offset == contentOffset) return;
        contentOffset = offset;
        invalidate();
    }
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override {
        QVTextArea::layoutChildren(context, force, underTransform);
        if (owner) owner->adoptTextLayout();
    }
    // Clipped to its own box, so text pulled along by an overscroll stays
    // inside the wrapper.
    void onPaint(DrawList& painter, PaintProps& props) override {
        const WidgetPoint o = owner ? owner->overscroll() : WidgetPoint{};
        painter.save();
        painter.clipRectInt({0, 0, rect.width, rect.height});
        painter.translateInt(-o.x, -o.y);
        QVTextArea::onPaint(painter, props);
        painter.restore();
    }
};

} // namespace

TextAreaScrollContent* makeTextAreaScrollContent() {
    return new QVTextAreaRoot();
}

void installTextAreaScrollContent() {
    QVTextAreaScroll::contentMaker = &makeTextAreaScrollContent;
}

} // namespace qv
