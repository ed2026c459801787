// The edit field's visible side: the scroll root, the inner scroll bars and
// the scroll position, the preferred size, the painting of the document
// with its placeholder and overflow fades, the document's drawing requests,
// the edge auto-scroll of a drag selection, and inline widgets.
#include <algorithm>
#include <cmath>

#include "base/font_face.h"
#include "render/draw_list.h"
#include "ui/creation/widgets_reader.h"
#include "ui/style/computed_style.h"
#include "ui/text/edit_field.h"
#include "ui/text/text_area.h"
#include "ui/text/text_draw.h"
#include "ui/text/text_select.h"

namespace qv {

namespace {

// Marks an available size as "no limit" and also caps computed sizes. It fits the uint16_t fields
// of AvailableSize.
constexpr int32_t kUnbounded = 30000;
// Applied to the alpha of the text colour when no placeholder colour is set. Opaque text with
// alpha 255 gives 127.5, rounded to 128.
constexpr float kPlaceholderOpacity = 0.5f;
constexpr uint32_t kDefaultSelection = 0x80FF9933u;

// Clamps before narrowing, so a negative remainder becomes 0 instead of wrapping to a large
// unsigned size.
uint16_t clampConstraint(int32_t v) {
    return uint16_t(std::clamp(v, 0, kUnbounded));
}

// A missing bar counts as gone, so callers may use the bar without a null check of their own once
// this returns false. The cast is needed because widget() isn't const.
bool isGone(const EditFieldScrollBarI* bar) {
    return !bar || const_cast<EditFieldScrollBarI*>(bar)->widget().getVisibility() == QVWidget::kGone;
}

// Measures the widget with no limit in either direction, giving the size it would like to have.
WidgetSize preferredOf(QVWidget& w) {
    PreferredSize s;
    w.calculateLayoutConstraints(s, AvailableSize{kUnbounded, kUnbounded});
    return {s.prefWidth, s.prefHeight};
}

} // namespace

// ---- the scroll root --------------------------------------------------------------------

QVEditFieldCustom* QVEditFieldScrollRoot::owner() const {
    // The root sits two levels below its field, with the inner layout between them. The result is
    // null while the root is detached or placed under another kind of widget, so callers check it.
    QVWidget* field = parent ? parent->parent : nullptr;
    return field && field->isOfTypeId(QVEditFieldCustom::staticTypeId())
               ? static_cast<QVEditFieldCustom*>(field)
               : nullptr;
}

// The fades are painted after the document so that they lie over the text at the edges.
void QVEditFieldScrollRoot::onPaint(DrawList& painter, PaintProps& props) {
    if (QVEditFieldCustom* f = owner()) {
        f->paintDocument(painter, props);
        if (f->overflowFadeout) f->paintOverflowFades(painter);
    }
}

// Inline widgets move with the scroll position and can reach past the visible area. They are
// clipped to the content rectangle, and save and restore keep that clip from affecting later
// painting.
void QVEditFieldScrollRoot::onPaintChildren(DrawList& painter, PaintProps& props) {
    if (!firstChild()) return;
    painter.save();
    painter.clipRectInt(getContentRect());
    QVWidget::onPaintChildren(painter, props);
    painter.restore();
}

// The root counts as hit only where one of its inline widgets lies under the point. Over plain
// text it answers 0, so it doesn't claim the pointer for itself.
int32_t QVEditFieldScrollRoot::hitTest(WidgetPoint point, bool touch) {
    const int32_t hit = QVWidget::hitTest(point, touch);
    if (!hit || !firstChild()) return 0;
    QVWidget* under = getWidgetAt(point.x, point.y, false);
    return under && under != this ? hit : 0;
}

// Children shift against the scroll position: with scrollY at 40 they are drawn 40 pixels higher.
// Inline widgets can therefore keep rectangles in unscrolled coordinates.
WidgetPoint QVEditFieldScrollRoot::getChildTranslation() const {
    const QVEditFieldCustom* f = owner();
    return f ? WidgetPoint{-f->scrollX, -f->scrollY} : WidgetPoint{};
}

void QVEditFieldScrollRoot::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    if (QVEditFieldCustom* f = owner())
        f->calculateDocumentPreferredSize(out, available);
    else
        QVWidget::calculateContentPreferredSize(out, available);
}

// ---- geometry and scrolling --------------------------------------------------------------

void QVEditFieldCustom::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVWidget::onContentRectChanged(oldContentRect);
    document.padding = {};
    fullRelayout();
    updateViewLayout();
}

// The bars are placed first, because updateViewLayout subtracts their current rectangles from the
// room for the text.
void QVEditFieldCustom::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    ensureFonts();
    placeScrollbars();
    updateViewLayout();
}

// Converts the scale to dots per inch on a base of 96, so a scale of 1.25 gives 120. The resize
// step is then repeated with the unchanged size, since bars and fonts depend on the scale.
void QVEditFieldCustom::onScaleChanged(float oldScale) {
    QVWidget::onScaleChanged(oldScale);
    document.setDpi(uint16_t(std::lround(getScale() * 96.0f)));
    onResized(size());
}

// The vertical bar takes the full height and the horizontal one stops short of it. In a field of
// 200 by 100 with both bars 12 thick, the vertical bar gets {188, 0, 12, 100} and the horizontal
// bar {0, 88, 188, 12}.
void QVEditFieldCustom::placeScrollbars() {
    const int32_t b = verticalBar ? preferredOf(verticalBar->widget()).width : 0;
    const int32_t e = horizontalBar ? preferredOf(horizontalBar->widget()).height : 0;
    if (horizontalBar) horizontalBar->widget().setRect({0, rect.height - e, rect.width - b, e});
    if (verticalBar) verticalBar->widget().setRect({rect.width - b, 0, b, rect.height});
}

// The steps depend on each other: visible bars reduce the area, the inner layout then sizes the
// scroll root, the document takes its visible size from that root, and only then can the scroll
// position be clamped to the new range.
void QVEditFieldCustom::updateViewLayout() {
    jx::Rect r = getContentRect();
    if (!isGone(verticalBar.get())) r.width -= verticalBar->widget().rect.width;
    if (!isGone(horizontalBar.get())) r.height -= horizontalBar->widget().rect.height;
    innerLayout.setRectInMargins(r);
    // In a very small field the bars can be larger than the content area, so a negative remainder
    // is laid out as 0.
    innerLayout.layoutWithSize(std::clamp(r.width, 0, kUnbounded), std::clamp(r.height, 0, kUnbounded));
    document.setVisibleSize(scrollRoot.rect.width, scrollRoot.rect.height);
    setScrollPosition(scrollX, scrollY, true);
    reportCaretChange(true);
}

void QVEditFieldCustom::updateScrollbars(bool multiline) {
    if (verticalBar) {
        // Multiline is passed in by the caller, while the other two conditions are read from the
        // field and must already be up to date.
        const bool gone = hideScrollbar || !multiline || getAdaptToContent();
        verticalBar->widget().setVisibility(gone ? kGone : kVisible);
    }
    updateViewLayout();
}

void QVEditFieldCustom::setScrollPosition(int32_t x, int32_t y, bool clamp, bool force) {
    // Moving the bars below may report a change back to the field. Such nested requests are
    // dropped while an update is running.
    if (scrollUpdateDepth > 0) return;
    ensureFonts();
    applyScrollPosition(x, y, clamp, force);
}

void QVEditFieldCustom::applyScrollPosition(int32_t x, int32_t y, bool clamp, bool force) {
    if (scrollUpdateDepth > 0) return;
    // The gutter doesn't scroll sideways, so it is taken off the visible width. With a root 300
    // wide, a gutter of 40 and content 500.2 wide, the largest x is 501 - 260 = 241.
    const int32_t vw = scrollRoot.rect.width - document.gutterWidth, vh = scrollRoot.rect.height;
    const jx::Vec2F content = document.contentSize();
    const int32_t mx = std::max(0, int32_t(std::ceil(content.x)) - vw);
    const int32_t my = std::max(0, int32_t(std::ceil(content.y)) - vh);
    if (clamp) x = std::min(mx, std::max(x, 0)), y = std::min(my, std::max(y, 0));
    // The limits and the document's own copy are compared too. A text change can alter the range
    // while the position stays the same, and the bars must still be told.
    if (!force && x == scrollX && y == scrollY && mx == maxX && my == maxY && document.scrollX == x &&
        document.scrollY == y)
        return;
    ++scrollUpdateDepth;
    scrollX = x, scrollY = y, maxX = mx, maxY = my;
    if (horizontalBar) {
        // The limits go first, because the bar clamps its value into them. A new value set against
        // the old range could be cut short.
        horizontalBar->setLimits(0, mx, std::max(vw, 0));
        horizontalBar->setValue(x);
    }
    if (verticalBar) {
        verticalBar->setLimits(0, my, std::max(vh, 0));
        verticalBar->setValue(y);
    }
    document.scrollX = x, document.scrollY = y;
    --scrollUpdateDepth;
    QVWidget::invalidate();
    // Scrolling may bring the caret back into view, so a focused field restarts its blinking.
    if (getFocusedWidget() == this && isCaretInView()) startCaretBlink();
}

// The left and top limits are widened by the caret's own size, so a caret that is partly cut off
// still counts as visible. With scrollX at 100 and a caret 2 wide, x may be as low as 98.
bool QVEditFieldCustom::isCaretInView() const {
    if (getReadOnly()) return false;
    const int32_t x = document.caretX + document.padding.left, y = document.caretY + document.padding.top;
    return x >= scrollX - document.caretWidth && x <= scrollX + document.visibleWidth &&
           y >= scrollY - document.caretHeight && y <= scrollY + scrollRoot.rect.height;
}

ScrollInfo QVEditFieldCustom::getScrollInfo() {
    ScrollInfo s;
    s.xMin = minX, s.xMax = maxX, s.x = scrollX;
    s.yMin = minY, s.yMax = maxY, s.y = scrollY;
    return s;
}

void QVEditFieldCustom::scrollTo(WidgetPoint offset, bool) {
    setScrollPosition(offset.x, offset.y, true);
}

WidgetPoint QVEditFieldCustom::pointInScrollRoot(WidgetPoint p) const {
    return convertBetween(this, p, &scrollRoot);
}

// Goes through the scroll root first, because the document works in that widget's coordinates and
// not in the field's.
jx::Vec2F QVEditFieldCustom::pointToDocument(WidgetPoint p) const {
    const WidgetPoint r = pointInScrollRoot(p);
    return document.widgetToDocument({float(r.x), float(r.y)});
}

// Scrolls an ancestor, not the field itself, when a drag selection nears the edge of the
// surrounding scrollable area. Without such an ancestor there is nothing to do.
void QVEditFieldCustom::autoScrollDrag() {
    QVWidget* container = findScrollableAncestor(this, false);
    if (!container) return;
    QVWidget* target = container->getScrollTarget();
    if (!target) target = container;
    const WidgetPoint pointer = getPointerPosition();
    WidgetPoint p = target->convertFromRoot(pointer);
    const WidgetPoint t = target->getChildTranslation();
    p.x -= t.x, p.y -= t.y;
    const int32_t dpi = int32_t(std::lround(getScale() * 96.0f));
    const int32_t dx = selectionAutoscrollStep(p.x, 0, target->rect.width, dpi);
    const int32_t dy = selectionAutoscrollStep(p.y, 0, target->rect.height, dpi);
    // A step of zero in both directions means the pointer isn't asking for any scrolling.
    if (!dx && !dy) return;
    WidgetPoint delta{dx, dy};
    scrollAncestorsBy(this, delta);
    invalidateLayout(1, true);
    // The field has moved under a pointer that stayed where it was. The position is converted
    // again after the scroll and passed on as a mouse move, so the selection grows to the text now
    // under the pointer.
    const WidgetPoint own = pointInScrollRoot(convertFromRoot(pointer));
    document.mouseMove({float(own.x), float(own.y)});
}

// ---- preferred size ---------------------------------------------------------------------------

void QVEditFieldCustom::calculateDocumentPreferredSize(PreferredSize& out, AvailableSize available) {
    ensureFonts();
    const int32_t L = document.font ? document.lineHeightFor() : 0;
    const jx::EdgeInset& pad = document.padding;
    const int32_t padX = pad.left + pad.right, padY = pad.top + pad.bottom;
    out = PreferredSize{0, 0, 10000, 0, 0, 10000, 0};
    const bool unboundedWidth = available.width >= kUnbounded;
    if (getAdaptToContent()) {
        const bool wrap = getWrap();
        // Wrapped text can only be measured at a definite width, so the visible size is changed
        // for the measurement and put back below. Leaving the trial width in place would make
        // painting wrap at the wrong column.
        const int32_t oldWidth = document.visibleWidth, oldHeight = document.visibleHeight;
        if (wrap) {
            document.setVisibleSize(unboundedWidth ? virtualWidth : int32_t(available.width), oldHeight);
            out.sizeDependency = 2;
        }
        const jx::Vec2F content = document.contentSize();
        int32_t w = int32_t(std::ceil(content.x));
        if (wrap && !unboundedWidth) {
            w = std::min(w, int32_t(available.width));
            // Wrapped text normally claims the whole available width. With 300 available and a
            // longest line of 220, the result is 300, or 220 with tight wrap. The flag is read
            // here while the trial width still applies.
            if (!tightWrap && document.has(StyleEdit::kWrapped)) w = available.width;
        }
        if (wrap) document.setVisibleSize(oldWidth, oldHeight);
        // At least one line plus padding, so an empty field doesn't collapse.
        const int32_t h = std::max(int32_t(std::ceil(content.y)), L + padY);
        // Equal minimum, preferred and maximum fix the height to the content, while the small
        // minimum width still lets the field be narrowed.
        out.minHeight = out.prefHeight = out.maxHeight = h;
        out.minWidth = 1;
        out.prefWidth = w;
    } else {
        out.minHeight = out.prefHeight = L + padY;
        out.minWidth = padX;
        if (getMultiline()) {
            // A multiline field asks for ten line heights by five: a line height of 20 gives 200
            // by 100 plus padding. A single-line field below is held to exactly one line.
            out.prefWidth = padX + 10 * L;
            out.prefHeight = padY + 5 * L;
        } else {
            out.maxHeight = out.minHeight;
            out.prefWidth = padX;
        }
    }
    out.prefWidth = std::max(out.minWidth, out.prefWidth) + document.gutterWidth;
    out.maxWidth = document.gutterWidth + 10000;
}

// The inner layout is measured inside the field's padding, and the bars are added afterwards
// because they lie outside that layout.
void QVEditFieldCustom::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    auto less = [](uint16_t v, int32_t by) {
        // "No limit" has to survive the subtraction. Taking 20 of padding from 30000 would leave
        // 29980, which calculateDocumentPreferredSize would treat as a real width and use instead
        // of the virtual width.
        return v >= kUnbounded ? uint16_t(kUnbounded) : clampConstraint(int32_t(v) - by);
    };
    const AvailableSize inner{less(available.width, padding[0] + padding[2]),
                              less(available.height, padding[1] + padding[3])};
    out = innerLayout.calculateLayoutConstraints(out, inner);
    if (!isGone(verticalBar.get())) {
        PreferredSize b;
        verticalBar->widget().calculateLayoutConstraints(b, AvailableSize{kUnbounded, kUnbounded});
        // A vertical bar costs only width and, below, a horizontal one only height.
        out.minWidth += b.minWidth, out.prefWidth += b.prefWidth, out.maxWidth += b.maxWidth;
    }
    if (!isGone(horizontalBar.get())) {
        PreferredSize b;
        horizontalBar->widget().calculateLayoutConstraints(b, AvailableSize{kUnbounded, kUnbounded});
        out.minHeight += b.minHeight, out.prefHeight += b.prefHeight, out.maxHeight += b.maxHeight;
    }
}

// ---- painting ------------------------------------------------------------------------------------

void QVEditFieldCustom::paintDocument(DrawList& painter, PaintProps& props) {
    ensureFonts();
    const css::ComputedStyle* style = getComputedStyle();
    // Style lookups are done once and remembered in the flag. Without a computed style the flag
    // stays clear, so a later paint tries again.
    if (!styleColoursCached && style) {
        document.caretColour = style->caretColor ? style->caretColor : findInheritedStyleColor(79);
        document.selectionColour = getStyleLength("--edit-selection-bg", kDefaultSelection);
        styleColoursCached = 1;
    }
    // Without a caret colour from any style the caret takes the text's
    // colour (as CSS's "auto"), so a field without a theme still shows it.
    if ((document.caretColour >> 24) == 0) document.caretColour = props.textColor;
    if (!document.selectionColour) document.selectionColour = kDefaultSelection;
    const WidgetSize root = scrollRoot.size();
    const jx::Vec2F content = document.contentSize();
    // Clipping is set up only when the content is larger than the root. The same flag guards the
    // restore at the end, so both must stay tied to it.
    const bool clip = content.x > float(root.width) || content.y > float(root.height);
    if (clip) {
        painter.save();
        painter.clipRectInt({0, 0, root.width, root.height});
    }
    if (document.isEmpty() && !placeholder.text.empty()) {
        const int32_t L = document.font ? document.lineHeightFor() : 0;
        // The colour is chosen in order: the field's own style, an inherited placeholder colour,
        // then the text colour at reduced opacity. An alpha of zero in the inherited colour counts
        // as not set.
        uint32_t colour = style && style->placeholderColor ? style->placeholderColor : 0;
        if (!colour) {
            const uint32_t inherited = findInheritedStyleColor(78);
            const uint32_t alpha = uint32_t(std::clamp(
                std::lround(double(props.textColor >> 24) * double(kPlaceholderOpacity)), 0L, 255L));
            colour = (inherited >> 24) ? inherited : ((props.textColor & 0x00FFFFFFu) | (alpha << 24));
        }
        const jx::Rect r{document.padding.left, document.padding.top, root.width - document.padding.left, L};
        placeholder.paint(painter, r, r, colour, props.decorationBits, 0, 0, int32_t(props.textAlign),
                          props.textRenderMode);
    }
    // Whitespace markers without a colour of their own borrow the text colour for this paint at
    // half its alpha, so 0xFF becomes 0x7F. The value is cleared afterwards, and the next paint
    // derives it afresh from the text colour of that moment.
    const bool markers =
        document.whitespaceMode() != kWhitespaceNone && (document.whitespaceColour >> 24) == 0;
    if (markers)
        document.whitespaceColour = (props.textColor & 0x00FFFFFFu) | ((props.textColor >> 25) << 24);
    // While the document paints, it calls back into drawString, fillRect and the others, which
    // draw into this list. The pointer is valid only for that call and is cleared at once, so
    // requests outside painting draw nothing.
    paintList = &painter;
    document.paint(&scrollRoot, {0, 0, root.width, root.height}, resolvedFont, props.textColor);
    paintList = nullptr;
    if (markers) document.whitespaceColour = 0;
    if (clip) painter.restore();
}

void QVEditFieldCustom::paintOverflowFades(DrawList& painter) {
    const css::ComputedStyle* style = getComputedStyle();
    const float fade = style && style->scrollFadeSize >= 0 ? style->scrollFadeSize : 8.0f;
    // The fade size is scaled with the widget: the default of 8 at a scale of 1.5 gives 12 pixels.
    const int32_t size = int32_t(std::lround(double(fade) * getScale()));
    const uint32_t colour = style && style->scrollFadeColorSet ? style->scrollFadeColor : 0x96000000u;
    const ScrollInfo info = getScrollInfo();
    const WidgetSize root = scrollRoot.size();
    // Limited to the root's width, so the text area to its right can't get a negative width.
    const int32_t gutter = std::min(root.width, document.gutterWidth);
    jx::Rect bands[4];
    QVBoxLayout::computeEdgeShadowRects({gutter, 0, root.width - gutter, root.height}, info, size, bands);
    QVBoxLayout::paintEdgeShadowBands(painter, bands, colour);
    if (gutter <= 0) return;
    // The gutter follows vertical scrolling only. With its horizontal range zeroed it gets fades
    // at the top and bottom but none at the sides.
    ScrollInfo vertical = info;
    vertical.xMin = vertical.xMax = vertical.x = 0;
    QVBoxLayout::computeEdgeShadowRects({0, 0, gutter, root.height}, vertical, size, bands);
    QVBoxLayout::paintEdgeShadowBands(painter, bands, colour);
}

// ---- the document's drawing requests -------------------------------------------------------------

void QVEditFieldCustom::invalidate(const jx::Rect&) {
    // The rectangle is ignored and the whole scroll root is repainted.
    scrollRoot.invalidate();
}

void QVEditFieldCustom::drawString(QVWidget*, jx::Vec2F position, Font* font, uint32_t colour,
                                   jx::StringView text) {
    if (!paintList || !font) return;
    font->addRef();
    TextDrawParams p;
    p.initWithFontColorFlags(font, colour, 17);
    p.renderMode = 0;
    document.applyTextSettings(p);
    drawText(*paintList, p, position.x, position.y, text);
}

void QVEditFieldCustom::drawCaretCharacter(QVWidget* w, jx::Vec2F position, Font* font, jx::StringView text) {
    // The character under a block caret is drawn in the editor's background colour so that it
    // stands out from the filled caret. White is used when the style gives none.
    drawString(w, position, font, getStyleLength("--text-editor-bg", 0xFFFFFFFFu), text);
}

void QVEditFieldCustom::strokeRect(QVWidget*, const jx::Rect& r, uint32_t colour, float thickness) {
    if (paintList) paintList->strokeRectInt(r, colour, thickness);
}

void QVEditFieldCustom::fillRect(QVWidget*, const jx::Rect& r, uint32_t colour) {
    if (paintList) paintList->fillRectInt(r, colour);
}

void QVEditFieldCustom::paintSelectionRect(QVWidget*, const jx::Rect& r, int32_t colour) {
    // Made unsigned before shifting, so the alpha test isn't upset by a sign bit. A colour with
    // zero alpha stands for the document's selection colour, and if that is transparent too,
    // nothing is drawn.
    uint32_t c = uint32_t(colour);
    if ((c >> 24) == 0) c = document.selectionColour;
    if (paintList && (c >> 24) != 0) paintList->fillRectInt(r, c);
}

void QVEditFieldCustom::paintMarkerRect(QVWidget* w, const jx::Rect& r, int32_t colour) {
    paintSelectionRect(w, r, colour);
}

void QVEditFieldCustom::paintCaret(QVWidget*, const jx::Rect& r) {
    // The caret is drawn only in a focused, editable field, and only during a paint.
    if (!paintList || getFocusedWidget() != this || getReadOnly() || (document.caretColour >> 24) == 0)
        return;
    if (document.caretStyle == kCaretBlockOutline)
        paintList->strokeRectInt(r, document.caretColour, 1.0f);
    else
        paintList->fillRectInt(r, document.caretColour);
}

void QVEditFieldCustom::scrollBy(int32_t dx, int32_t dy, int32_t animate) {
    if (scrollUpdateDepth > 0) return;
    // Deltas run against the scroll position: with scrollX at 50, a dx of 20 leads to 30. A
    // single-line field ignores dy.
    const WidgetPoint to{scrollX - dx, getMultiline() ? scrollY - dy : scrollY};
    if (animate)
        scrollToAnimated(this, to);
    else
        setScrollPosition(to.x, to.y, true);
}

void QVEditFieldCustom::onContentChanged(uint32_t) {
    // Asking for the current position is enough. The range is computed again from the new content,
    // and a position now past its end is pulled back.
    setScrollPosition(scrollX, scrollY, true);
}

// ---- inline widgets ------------------------------------------------------------------------------

TextFragmentContent* EditFieldContentFactory::createContent(jx::StringView text, int32_t length) {
    constexpr std::string_view kTag("<widget ");
    // The tag opening is 8 characters, so a longer length is needed for any content. The length is
    // also checked against the text before it is used to cut out a part.
    const bool widgetTag = length > 8 && size_t(length) <= text.size() && text.sv().starts_with(kTag);
    if (!widgetTag || !owner || !owner->inlineWidgets)
        return TextFragmentContentFactory::createContent(text, length);
    auto* w = new QVWidget();
    // The widget joins the content root before its resource text is loaded into it.
    owner->getContentRoot()->insertChild(w, 0, nullptr, 0);
    auto* content = new QVTextFragmentContentWidget(w, owner);
    // Takes what lies between the tag opening and the final character. For "<widget id=a>" the
    // length is 13, and 13 - 8 - 1 leaves the 4 characters "id=a".
    const std::string_view resource(text.data() + kTag.size(), size_t(length) - kTag.size() - 1);
    widgetsReader().loadResourceText(w, resource);
    return content;
}

QVTextFragmentContentWidget::QVTextFragmentContentWidget(QVWidget* w, QVEditFieldCustom* field)
    : widget(w), owner(field) {}

// The content owns its widget and deletes it when the fragment goes. The reference is cleared
// first, then the widget is detached from its parent before deletion. A reference that is already
// null leaves nothing to do.
QVTextFragmentContentWidget::~QVTextFragmentContentWidget() {
    QVWidget* w = widget.get();
    if (!w) return;
    widget.set(nullptr);
    if (w->parent) w->parent->removeChild(w, 0);
    delete w;
}

// A widget that already has a real rectangle keeps that size. Its preferred size is used only
// while the width or height is still zero, as before the first placement.
WidgetSize QVTextFragmentContentWidget::size() {
    QVWidget* w = widget.get();
    if (!w) return {};
    if (w->rect.width > 0 && w->rect.height > 0) return w->size();
    return preferredOf(*w);
}

void QVTextFragmentContentWidget::setPosition(TextBlock&, int32_t x, int32_t y) {
    QVWidget* w = widget.get();
    if (!w) return;
    const WidgetSize s = size();
    if (!owner) {
        w->setRect({x, y, s.width, s.height});
        return;
    }
    const StyleEdit& d = owner->document;
    // The document's coordinates start after padding and gutter, so both are added: an x of 10
    // with a gutter of 40 and no padding lands at 50. The scroll position is left out because
    // getChildTranslation applies it.
    w->setRect({x + d.padding.left + d.gutterWidth, y + d.padding.top + d.blockTextTop(), s.width, s.height});
}

float QVTextFragmentContentWidget::width(TextBlock&, Font*, TextFragment&) {
    return float(size().width);
}

int32_t QVTextFragmentContentWidget::height(TextBlock&, Font*, TextFragment&) {
    return size().height;
}

int32_t QVTextFragmentContentWidget::baseline(TextBlock&, Font*, TextFragment&) {
    // Centres the widget on the text line: a height of 24 and a document baseline offset of 12
    // give 18. Without an owner the baseline is half the height.
    return (size().height + (owner ? owner->document.baselineOffset() : 0)) / 2;
}

} // namespace qv
