// The scrolling text area wrapper over a text area of the tests: font zoom
// by Ctrl + wheel and "font-zoom", the scroll position following the text
// area's own layout, keys and commands reaching the text area first, the
// table and the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/properties/property_view.h"
#include "ui/widgets/text_area_scroll.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// Lines of 20 px; a line wraps every width / 10 characters. Its layout
// keeps the end in view when it was there, else the top line's first
// character, as a text area anchors its view.
class LineTextArea : public QVWidget, public TextAreaScrollContent {
public:
    QVWidget& widget() override { return *this; }
    void setText(const jx::ImmutableString& t) override {
        text = std::string(t.sv());
        invalidateLayout(2, true);
    }
    jx::ImmutableString getText() const override { return jx::ImmutableString(jx::StringView(text)); }
    void setSqueezable(bool on) override { squeezable = on; }
    // The height follows the width the area has now: 400 characters take 400 px at a width of 200
    // and 800 px at a width of 100.
    WidgetSize contentSizeWithPadding() override { return {rect.width, 20 * rowsFor(rect.width)}; }
    jx::Rect getViewRect() override { return view; }
    void setViewOrigin(WidgetPoint p) override {
        view.x = p.x;
        view.y = p.y;
    }
    void setContentOffset(WidgetPoint p) override { offset = p; }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override {
        // Caps the width at 1000 characters, so that an unlimited offer still gives a finite
        // preferred width, and counts the rows at that same width.
        const int32_t w = std::min<int32_t>(available.width, 10 * 1000);
        out = {0, w, kUnlimitedSize, 0, 20 * rowsFor(w), kUnlimitedSize, 1};
    }
    void layoutChildren(LayoutPassContext& c, bool force, bool under) override {
        QVWidget::layoutChildren(c, force, under);
        relayout();
    }
    // Re-anchors the view when the width has changed, then records the width and top character for
    // the next change and tells the wrapper. The old width is needed to judge whether the end was
    // in view, so laidWidth may be overwritten only after that.
    void relayout() {
        const int32_t rows = rowsFor(rect.width);
        // A laidWidth of 0 means no layout yet, so there is no earlier view to keep.
        if (laidWidth > 0 && rect.width != laidWidth) {
            // Measured with the rows of the old width: 300 + 100 reaches 20 * 20 = 400, so the
            // view was at the end. At half the width there are 40 rows, and it moves to 800 - 100
            // = 700.
            const bool atEnd = view.y + rect.height >= 20 * rowsFor(laidWidth);
            if (atEnd)
                view.y = std::max(0, 20 * rows - rect.height);
            else
                view.y = 20 * (topChar / perRow(rect.width));
        }
        laidWidth = rect.width;
        // The first character of the top row: y = 100 at 20 characters a row is row 5, character
        // 100. At 10 characters a row that character starts row 10, which is y = 200.
        topChar = (view.y / 20) * perRow(rect.width);
        // Comes last, when the view and the row count belong to the new width. There is no owner
        // when the area is used without a wrapper.
        if (owner) owner->adoptTextLayout();
    }
    bool onEvent(WidgetEvent& e) override {
        // Takes the copy command itself, so the test can tell that it arrived here; other events
        // take the ordinary path.
        if (e.type == kEventShortcut && e.refId == QVID("copy").value) {
            copied = text;
            return true;
        }
        return QVWidget::onEvent(e);
    }
    // At least one character a row, because a width under 10 would otherwise give 0 and rowsFor()
    // divides by the result.
    static int32_t perRow(int32_t w) { return std::max(1, w / 10); }
    // Rounds up, so 400 characters at 20 a row make 20 rows and 401 make 21. Empty text still
    // takes one row.
    int32_t rowsFor(int32_t w) const {
        return std::max<int32_t>(1, int32_t((text.size() + perRow(w) - 1) / perRow(w)));
    }

    std::string text, copied;
    jx::Rect view;
    WidgetPoint offset;
    int32_t laidWidth = 0, topChar = 0;
    bool squeezable = false;
};

TextAreaScrollContent* makeLineTextArea() {
    return new LineTextArea;
}

class TextAreaScrollTest : public StandardWidgetsTest {
protected:
    TextAreaScrollTest() {
        // The maker, the scroll mode and the thread's configuration are shared beyond this
        // fixture. They are set before a test creates its first wrapper, and the destructor undoes
        // them in reverse order.
        saved_ = QVTextAreaScroll::contentMaker;
        QVTextAreaScroll::contentMaker = &makeLineTextArea;
        savedInstant_ = QVWidget::scrollInstantMode;
        QVWidget::scrollInstantMode = true;
        setThreadUIConfig(&ctx().config);
    }
    ~TextAreaScrollTest() override {
        setThreadUIConfig(nullptr);
        QVWidget::scrollInstantMode = savedInstant_;
        QVTextAreaScroll::contentMaker = saved_;
    }
    QVTextAreaScroll* wrapper(double fontPx) {
        auto* w = place<QVTextAreaScroll>(panel, {0, 0, 200, 100});
        jx::FontDescription d;
        d.setSize(fontPx);
        w->fontDescription = d;
        return w;
    }
    // The downcast holds because the fixture's maker creates nothing but LineTextArea. It must not
    // be used on a wrapper without content.
    static LineTextArea& inner(QVTextAreaScroll* w) { return static_cast<LineTextArea&>(*w->content()); }
    void ctrlWheel(float dy) {
        // The point lies inside the wrapper, which covers 200 x 100 from the origin. Draining the
        // queue makes the wheel take effect before the call returns.
        core.postWheel(main, 50, 50, 0, dy, kModCtrl);
        core.drainInputQueue();
    }
    TextAreaScrollContent* (*saved_)() = nullptr;
    bool savedInstant_ = false;
};

TEST_F(TextAreaScrollTest, FontZoomStaysWithinItsLimits) {
    QVTextAreaScroll* w = wrapper(12);
    ASSERT_NE(w->content(), nullptr);
    EXPECT_TRUE(inner(w).squeezable);
    // Each step multiplies the zoom by the twelfth root of two, about 1.06. The product gathers
    // rounding errors, hence the tolerance on the zoom.
    for (int i = 0; i < 12; ++i) ctrlWheel(-1);
    EXPECT_NEAR(w->getFontZoom(), 2.0f, 1e-5) << "twelve steps double";
    EXPECT_EQ(inner(w).fontDescription.size(), 24.0);
    // Limited to 8, which turns the base size of 12 into 96.
    w->setFontZoom(20);
    EXPECT_EQ(w->getFontZoom(), 8.0f);
    EXPECT_EQ(inner(w).fontDescription.size(), 96.0);
    // Forgets the earlier events, so that a count of 0 below speaks for this wheel step alone.
    panel->events.clear();
    ctrlWheel(-1);
    EXPECT_EQ(w->getFontZoom(), 8.0f) << "at the limit: nothing changes";
    EXPECT_EQ(panel->count(kEventWheel), 0) << "but the wheel is consumed";
    w->setFontZoom(0.01f);
    EXPECT_EQ(w->getFontZoom(), 0.125f);
    EXPECT_EQ(inner(w).fontDescription.size(), 1.5);

    // The lower limit depends on the base size. At 12 px it is 0.125, which gives 1.5 px; at 4 px
    // the same factor would give 0.5 px, and the zoom stops at 0.25, which gives 1 px.
    QVTextAreaScroll* small = wrapper(4);
    small->setFontZoom(0.01f);
    EXPECT_EQ(small->getFontZoom(), 0.25f) << "4 / 16 quarter pixels";
    EXPECT_EQ(inner(small).fontDescription.size(), 1.0);

    QVTextAreaScroll* unset = wrapper(0);
    unset->setFontZoom(0.0f);
    EXPECT_GT(unset->getFontZoom(), 0.0f) << "an unset size zooms from a default, no division by zero";
    EXPECT_LE(unset->getFontZoom(), 0.125f * 2);
    unset->setFontZoom(2);
    EXPECT_GE(inner(unset).fontDescription.size(), 2.0);
}

TEST_F(TextAreaScrollTest, ThePositionFollowsTheTextLayout) {
    QVTextAreaScroll* w = wrapper(12);
    w->setScrollAxisX([] {
        ScrollAxisOptions o;
        o.scrollbar = ScrollbarMode::Off;
        return o;
    }());
    w->setText(jx::ImmutableString(jx::StringView(std::string(400, 'x'))));
    root()->layoutWindowTree();
    LineTextArea& t = inner(w);
    // 200 px wide: 20 characters a row, 20 rows, 400 px of text.
    ASSERT_EQ(t.contentSizeWithPadding().height, 400);
    // The range is the text height less the visible height: 400 - 100.
    EXPECT_EQ(w->getScrollInfo().yMax, 300);

    w->scrollTo({0, 300}, true);
    root()->layoutWindowTree();
    EXPECT_EQ(t.offset.y, 300) << "the text is drawn shifted by the position";
    w->setRect({0, 0, 100, 100});
    root()->layoutWindowTree();
    // 10 characters a row: 800 px; the end stays in view.
    EXPECT_EQ(w->getScrollInfo().yMax, 700);
    EXPECT_EQ(w->getScrollInfo().y, 700);
    // The text area moved the position here, not a scroll call, so the bar can know of it only
    // through adoptTextLayout().
    EXPECT_EQ(w->vBar.getValueDouble(), 700) << "the bars follow";

    w->setRect({0, 0, 200, 100});
    root()->layoutWindowTree();
    w->scrollTo({0, 100}, true); // top row 5: characters 100..119
    // This layout records character 100 as the top one. Without it, topChar would still be 300
    // from the layout at the end of the text, and the narrower width would anchor on the wrong
    // line.
    root()->layoutWindowTree();
    w->setRect({0, 0, 100, 100});
    root()->layoutWindowTree();
    EXPECT_EQ(w->getScrollInfo().y, 200) << "the top line stays: character 100 is on row 10";

    // The range ends at 700, so 730 goes 30 past it. Passing false is what lets the position leave
    // the range here; the calls above pass true.
    w->scrollTo({0, 730}, false);
    EXPECT_EQ(w->overscroll().y, 30) << "the content follows a rubber band";
}

TEST_F(TextAreaScrollTest, CommandsReachTheTextAreaFirst) {
    QVTextAreaScroll* w = wrapper(12);
    w->setText(jx::ImmutableString("hello"));
    EXPECT_EQ(w->getText().sv(), "hello");
    w->flags |= QVWidget::kFocusable;
    QVWidget::setFocusedWidget(w, 0);
    // Two after A is the C key. The focus is on the wrapper, yet the copy has to end up in the
    // inner area.
    key(key::kA + 2, true, kModCtrl, 'c');
    key(key::kA + 2, false, kModCtrl, 'c');
    EXPECT_EQ(inner(w).copied, "hello");
    EXPECT_EQ(w->flags & QVWidget::kWidgetEventBarrier, 0u) << "the barrier is lifted again";
}

TEST_F(TextAreaScrollTest, TableReaderAndRegistration) {
    auto* w = jx::typedObjectCast<QVTextAreaScroll>(
        load("QVTextAreaScroll\n\tfont-zoom 100\n\tscroll-axis-y\n\t\tscrollbar off\n"));
    ASSERT_NE(w, nullptr);
    // The text asks for 100, so a value read from a resource meets the same upper limit as
    // setFontZoom().
    EXPECT_EQ(w->getFontZoom(), 8.0f);
    EXPECT_EQ(w->getScrollAxisY().scrollbar, ScrollbarMode::Off);
    const WidgetFactoryEntry* e = processWidgetFactories().findFactory("QVTextAreaScroll");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 0);
    EXPECT_EQ(e->properties, textAreaScrollPropertyTable());
    const PropertyTable* table = textAreaScrollPropertyTable();
    EXPECT_EQ(table->category(), PropertyTable::kCategoryText);
    const PropertyBase* zoom = table->ownProperties().at(table->ownProperties().size() - 1);
    EXPECT_EQ(zoom->key().sv(), "font-zoom");
    EXPECT_EQ(zoom->displayName().sv(), "Font Zoom");
    // Registered after QVCheckmark and before QVIcon.
    size_t mark = 0, scroll = 0, icon = 0;
    for (size_t i = 0; i < processWidgetFactories().entryCount(); ++i) {
        const std::string_view n = processWidgetFactories().entryAt(i).name;
        if (n == "QVCheckmark") mark = i;
        if (n == "QVTextAreaScroll") scroll = i;
        if (n == "QVIcon") icon = i;
    }
    EXPECT_LT(mark, scroll);
    EXPECT_LT(scroll, icon);

    // The maker is consulted when a wrapper is constructed, so it is cleared before the next
    // object. The fixture's destructor puts the earlier maker back.
    QVTextAreaScroll::contentMaker = nullptr;
    QVTextAreaScroll empty;
    EXPECT_EQ(empty.content(), nullptr) << "without a text area: an empty container";
    EXPECT_EQ(empty.getText().sv(), "");
}

} // namespace
} // namespace qv::test
