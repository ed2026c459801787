/*
 * Drives a live edit field through typed keys, pointer events and setters, then reads back its
 * scroll offset, preferred sizes, recorded draw commands and embedded child widgets. The field,
 * its root and the typing helpers come from the fixture's base class. Tests that scroll, paint or
 * embed lay the field out first, since the scroll range and the placing of text depend on its
 * size. Painting is checked by handing a recording list to the paint call and reading its records,
 * so the list is cleared before a second paint is measured.
 */
#include <gtest/gtest.h>

#include <string>

#include "draw_record.h"
#include "edit_field_support.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"
#include "ui/text/text_area.h"

namespace qv {
namespace {

class EditFieldView : public test::EditFieldTest {
protected:
    // Passing the field's present size to onResized runs its resize handling even though the size
    // did not change; the layout pass then works on that state.
    void layout(QVEditFieldCustom* f) {
        f->onResized(f->size());
        LayoutPassContext c;
        f->layoutChildren(c, false, false);
    }
};

TEST_F(EditFieldView, TypingPastTheRightEdgeScrollsAndDeletingComesBack) {
    layout(field);
    QVWidget::setFocusedWidget(field, 2);
    for (int i = 0; i < 40; ++i) type("w");
    // A positive maxX shows that forty letters really overflow the field; without that, the scroll
    // checks below would say nothing.
    EXPECT_GT(field->maxX, 0);
    EXPECT_GT(field->scrollX, 0);
    EXPECT_EQ(field->scrollX, field->document.scrollX);
    EXPECT_LE(field->scrollX, field->maxX);
    EXPECT_TRUE(field->isCaretInView()) << "the caret stays in view while typing";
    // Deleting the whole text at once drops the scroll range to zero, so an offset left over from
    // typing would lie outside it.
    field->document.selectAll();
    send(shortcut("delete"));
    EXPECT_EQ(text(), "");
    EXPECT_EQ(field->maxX, 0);
    EXPECT_EQ(field->scrollX, 0);
}

TEST_F(EditFieldView, PreferredSizes) {
    // Sizes are expected as multiples of the line height, so they hold for whatever font is in
    // use. The lower bound keeps a zero height from satisfying the checks trivially.
    const int32_t L = field->document.lineHeightFor();
    ASSERT_GT(L, 10);
    PreferredSize s;
    field->scrollRoot.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.prefHeight, L);
    EXPECT_EQ(s.maxHeight, L) << "a single-line field does not grow";
    field->setMultiline(true);
    field->scrollRoot.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.prefWidth, 10 * L);
    EXPECT_EQ(s.prefHeight, 5 * L);
    EXPECT_EQ(s.maxWidth, 10000);
    field->setAdaptToContent(true);
    field->setWrap(true);
    field->setText(jx::ImmutableString("many short words that wrap onto several lines at some width"));
    field->scrollRoot.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.sizeDependency, 2);
    EXPECT_LE(s.prefWidth, 250) << "laid out at the virtual width";
    EXPECT_GT(s.prefWidth, 150);
    EXPECT_GE(s.prefHeight, 2 * L);
    field->setVirtualWidth(120);
    field->scrollRoot.calculateContentPreferredSize(s, {});
    EXPECT_LT(s.prefWidth, 200) << "a narrower virtual width, narrower lines";
    // With {} no width was offered and the virtual width decided the wrapping. Here the offered
    // 300 wins over the virtual width of 120.
    field->scrollRoot.calculateContentPreferredSize(s, {300, 30000});
    EXPECT_EQ(s.prefWidth, 300) << "a wrapped text takes the offered width";
    field->setTightWrap(true);
    field->scrollRoot.calculateContentPreferredSize(s, {300, 30000});
    EXPECT_LT(s.prefWidth, 300);
    field->setPadding(3, 4, 5, 6);
    field->calculateContentPreferredSize(s, {});
    EXPECT_GT(s.prefWidth, 0);
}

TEST_F(EditFieldView, OverflowFadesOnlyWhereContentLies) {
    field->setOverflowFadeout(true);
    layout(field);
    test::RecordingList rec;
    PaintProps props;
    props.textColor = 0xFF000000u;
    // Counts the records of one fade pass; clearing first keeps an earlier pass out of the count.
    auto fades = [&] {
        rec.list.clear();
        field->paintOverflowFades(rec.list);
        int32_t n = 0;
        rec.each([&](uint32_t, const uint8_t*, const DrawListRecord&) { ++n; });
        return n;
    };
    EXPECT_EQ(fades(), 0) << "nothing overflows";
    for (int i = 0; i < 40; ++i) type("w");
    // The number of records for a one-sided fade is not assumed but kept as the baseline for the
    // two-sided case.
    const int32_t atEnd = fades();
    EXPECT_GT(atEnd, 0) << "content lies to the left";
    field->setScrollPosition(field->maxX / 2, 0, true);
    EXPECT_GT(fades(), atEnd) << "both sides fade in the middle";
}

TEST_F(EditFieldView, EdgeAutoScrollMovesFiftyPixelsAFrame) {
    // The first two positions lie 48 beyond either end of 0 to 200, and the sign of the step
    // follows the side. A position inside gives no step.
    EXPECT_EQ(selectionAutoscrollStep(200 + 48, 0, 200, 96), 50);
    EXPECT_EQ(selectionAutoscrollStep(-48, 0, 200, 96), -50);
    EXPECT_EQ(selectionAutoscrollStep(100, 0, 200, 96), 0);
    layout(field);
    for (int i = 0; i < 60; ++i) type("w");
    // Typing left the field scrolled to the right, so it goes back to the start to have room for a
    // full step.
    field->setScrollPosition(0, 0, true);
    root.invokePointerDown({5, 10}, 1, 1, 0, false);
    root.handlePointerMove({200 + 48, 10}, 0, false);
    // Read after the pointer move, so the difference measured below comes from the layout pass
    // alone.
    const int32_t before = field->scrollX;
    LayoutPassContext c;
    field->layoutChildren(c, false, false);
    EXPECT_EQ(field->scrollX, std::min(before + 50, field->maxX));
    root.handlePointerUp({248, 10}, 1, 0, false);
}

TEST_F(EditFieldView, PaintDrawsTheTextOrThePlaceholder) {
    layout(field);
    test::RecordingList rec;
    PaintProps props;
    props.textColor = 0xFF000000u;
    field->setPlaceholder(jx::ImmutableString("Search"));
    field->scrollRoot.onPaint(rec.list, props);
    ASSERT_EQ(rec.glyphs().size(), 1u);
    EXPECT_EQ(rec.glyphs()[0].colour >> 24, 0x80u) << "the placeholder at half the text's alpha";
    rec.list.clear();
    field->setText(jx::ImmutableString("abc"));
    field->scrollRoot.onPaint(rec.list, props);
    ASSERT_FALSE(rec.glyphs().empty());
    EXPECT_EQ(rec.glyphs()[0].colour, 0xFF000000u);
}

TEST_F(EditFieldView, TheCaretShowsWithFocusAndWithoutATheme) {
    layout(field);
    field->setText(jx::ImmutableString("abc"));
    test::RecordingList rec;
    PaintProps props;
    props.textColor = 0xFF203040u;
    auto caretRects = [&] {
        rec.list.clear();
        field->scrollRoot.onPaint(rec.list, props);
        int32_t n = 0;
        // A caret is recognised as a rectangle in the text colour at most 4 wide; the comparison
        // adds 1 or 0 to the count.
        for (const test::RectCommand& r : rec.rects()) n += r.colour == props.textColor && r.w <= 4;
        return n;
    };
    EXPECT_EQ(caretRects(), 0) << "no focus, no caret";
    QVWidget::setFocusedWidget(field, 2);
    EXPECT_EQ(caretRects(), 1) << "the caret in the text's colour";
    field->setReadOnly(true);
    EXPECT_EQ(caretRects(), 0) << "a read-only field hides its caret";
}

TEST_F(EditFieldView, InlineWidgetsOnlyWhenCodeTurnsThemOn) {
    // Resource text reads the embedded widget, so the process's factories are needed.
    registerWidgetFactories(processWidgetFactories());
    registerTextWidgetClasses(processWidgetFactories());
    field->setMultiline(true);
    field->setStyling(true);
    layout(field);
    field->setText(jx::ImmutableString("a <widget QVWidget> b"));
    EXPECT_EQ(field->scrollRoot.childCount(), 0) << "off by default: the tag is text";
    type("<widget QVWidget>");
    EXPECT_EQ(field->scrollRoot.childCount(), 0) << "typed text builds no widget either";
    field->setInlineWidgets(true);
    // One tag came from setText and one was typed; switching the option on reads the existing text
    // again.
    EXPECT_EQ(field->scrollRoot.childCount(), 2) << "turned on, both tags in the text embed";
    field->setText(jx::ImmutableString("a <widget QVWidget> b"));
    ASSERT_EQ(field->scrollRoot.childCount(), 1);
    QVWidget* embedded = field->scrollRoot.firstChild();
    EXPECT_EQ(embedded->childCount(), 1) << "the resource text made its widget inside";
    // The size is set by hand, so the document must be laid out again before the widget's position
    // on its line is read.
    embedded->setRect({embedded->rect.x, embedded->rect.y, 20, 10});
    field->document.relayout(false);
    TextBlock* b = field->document.firstBlock();
    const int32_t middle = embedded->rect.y + embedded->rect.height / 2;
    EXPECT_NEAR(middle, b->y + b->height / 2, 3) << "centred on its line";
    EXPECT_GT(embedded->rect.x, 0) << "after the text before it";
    // The space after \x02 also ends the hex escape, which would otherwise take in following hex
    // digits.
    field->setText(jx::ImmutableString("x <widget \x01\x02 nonsense> y"));
    EXPECT_EQ(field->scrollRoot.childCount(), 0) << "a tag with control bytes is text";
    field->setText(jx::ImmutableString("x <widget NoSuchType> y"));
    ASSERT_EQ(field->scrollRoot.childCount(), 1) << "resource text that does not parse still embeds";
    EXPECT_EQ(field->scrollRoot.firstChild()->childCount(), 0);
    field->setInlineWidgets(false);
    EXPECT_EQ(field->scrollRoot.childCount(), 0);
}

} // namespace
} // namespace qv
