// The CSS root widget and the client-drawn caption buttons.
#include <gtest/gtest.h>

#include "render/draw_list.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"
#include "ui/widgets/windows/caption_buttons.h"
#include "ui/widgets/windows/css_root_widget.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

class CaptionButtonsTest : public StandardWidgetsTest {
protected:
    // A caption row in the main viewport's tree, laid out once.
    QVWindowButtons* row() {
        auto* r = place<QVWindowButtons>(root(), {600, 0, 200, 30});
        layout();
        return r;
    }
    void layout() {
        LayoutPassContext pass;
        if (auto* r = lastRow()) r->layoutChildren(pass, true, false);
        for (QVWidget* c = lastRow() ? lastRow()->firstChild() : nullptr; c; c = c->nextSibling())
            c->layoutChildren(pass, true, false);
    }
    QVWindowButtons* lastRow() { return jx::typedObjectCast<QVWindowButtons>(root()->lastChild()); }
    std::string vp() const { return " vp" + std::to_string(main->id); }
    static void click(QVWidget* w) {
        WidgetEvent e(kEventClick);
        QVWidget::invokeEvent(w, e);
    }
};

TEST_F(CaptionButtonsTest, TheRowShowsOnlyWithTheProgramsOwnFrame) {
    QVWindowButtons* r = row();
    // In order minimize, maximize, close; each with its class.
    EXPECT_EQ(r->firstChild(), &r->buttons[QVWindowButton::kMinimize]);
    EXPECT_EQ(r->lastChild(), &r->buttons[QVWindowButton::kClose]);
    EXPECT_TRUE(r->buttons[0].hasClass(QVID("close")));
    EXPECT_TRUE(r->buttons[1].hasClass(QVID("minimize")));
    EXPECT_TRUE(r->buttons[2].hasClass(QVID("maximize")));
    EXPECT_FALSE(r->buttons[0].flags & QVWidget::kFocusable);
    // No custom frame: gone, taking no space.
    for (QVWindowButton& b : r->buttons) EXPECT_EQ(b.getVisibility(), QVWidget::kGone);
    PreferredSize p;
    r->calculateLayoutConstraints(p, AvailableSize{});
    EXPECT_EQ(p.prefWidth, 0);
    main->options = 1;
    layout();
    for (QVWindowButton& b : r->buttons) EXPECT_EQ(b.getVisibility(), QVWidget::kVisible);
}

TEST_F(CaptionButtonsTest, ButtonsActOnTheirPlatformWindow) {
    QVWindowButtons* r = row();
    click(&r->buttons[QVWindowButton::kMinimize]);
    EXPECT_EQ(backend.count("state 1" + vp()), 1);
    click(&r->buttons[QVWindowButton::kMaximize]);
    EXPECT_EQ(backend.count("state 2" + vp()), 1);
    // Outside any viewport: swallowed, nothing done.
    QVWindowButton loose(QVWindowButton::kMaximize);
    backend.calls.clear();
    WidgetEvent e(kEventClick);
    EXPECT_TRUE(QVWidget::invokeEvent(&loose, e));
    EXPECT_TRUE(backend.calls.empty());
}

TEST_F(CaptionButtonsTest, CloseAsksTheViewportToClose) {
    QVWindowButtons* r = row();
    Viewport* other = vm.allocateViewport();
    auto* otherRow = new QVWindowButtons;
    other->root->insertChild(otherRow, 0, nullptr, 0);
    click(&otherRow->buttons[QVWindowButton::kClose]);
    EXPECT_TRUE(other->closeRequested);
    EXPECT_FALSE(ctx().quitRequested);
    click(&r->buttons[QVWindowButton::kClose]); // the main viewport: the program
    EXPECT_TRUE(ctx().quitRequested);
}

TEST_F(CaptionButtonsTest, MaximizedElsewhereShowsTheRestoreLookAtTheNextLayout) {
    QVWindowButtons* r = row();
    QVWindowButton& max = r->buttons[QVWindowButton::kMaximize];
    EXPECT_FALSE(max.showsRestore());
    // The platform window maximized from elsewhere (the recording back end
    // keeps the state by slot; the main viewport borrows the first one).
    Viewport* v = vm.getViewportOfWidget(r);
    ASSERT_EQ(v, main);
    v->backendSlot = 1;
    backend.slots[1].state = 2;
    EXPECT_FALSE(max.hasClass(QVID("restore")));
    layout();
    EXPECT_TRUE(max.showsRestore());
    EXPECT_TRUE(max.hasClass(QVID("restore")));
    backend.slots[1].state = 0;
    layout();
    EXPECT_FALSE(max.hasClass(QVID("restore")));
    v->backendSlot = 0;
}

TEST_F(CaptionButtonsTest, GlyphSizeAndShapes) {
    QVWindowButton b(QVWindowButton::kClose);
    EXPECT_EQ(b.glyphSize(), 8); // no font: 8 design pixels
    b.resolvedFont.setSize(20);
    EXPECT_EQ(b.glyphSize(), 10);
    b.resolvedFont.setSize(5);
    EXPECT_EQ(b.glyphSize(), 4); // at least 4
    PreferredSize p;
    b.calculateContentPreferredSize(p, AvailableSize{});
    EXPECT_EQ(p.minWidth, 4);
    EXPECT_EQ(p.maxHeight, 4);
}

// The glyph path of a 20 x 20 button without a font (glyph side 8 at
// (6, 6)): move (M), line (L) and close (Z) steps, stroked once.
std::string glyphPath(QVWindowButton& b) {
    RecordingList rec;
    b.setRect({0, 0, 20, 20});
    PaintProps props;
    props.textColor = 0xFF112233u;
    b.onPaint(rec.list, props);
    std::string out;
    int strokes = 0;
    rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
        auto point = [&](const char* step) {
            out += step + std::to_string(int(readField<float>(p, 0))) + "," +
                   std::to_string(int(readField<float>(p, 4))) + " ";
        };
        if (op == kOpMoveTo) point("M");
        if (op == kOpLineTo) point("L");
        if (op == kOpClosePath) out += "Z ";
        if (op == kOpStrokeColor) {
            ++strokes;
            EXPECT_EQ(readField<float>(p, 0), 1.0f);
            EXPECT_EQ(readField<uint32_t>(p, 8), 0xFF112233u);
        }
    });
    EXPECT_EQ(strokes, 1);
    return out;
}

TEST_F(CaptionButtonsTest, GlyphShapes) {
    QVWindowButton close(QVWindowButton::kClose), minimize(QVWindowButton::kMinimize),
        maximize(QVWindowButton::kMaximize);
    EXPECT_EQ(glyphPath(close), "M6,6 L14,14 M14,6 L6,14 ");
    EXPECT_EQ(glyphPath(minimize), "M6,10 L14,10 ");
    EXPECT_EQ(glyphPath(maximize), "M6,6 L14,6 L14,14 L6,14 Z ");
    // The restore look: a front square and the visible part of the back one.
    QVWindowButtons* r = row();
    main->backendSlot = 1;
    backend.slots[1].state = 2;
    layout();
    main->backendSlot = 0;
    QVWindowButton& restore = r->buttons[QVWindowButton::kMaximize];
    ASSERT_TRUE(restore.showsRestore());
    EXPECT_EQ(glyphPath(restore), "M6,8 L12,8 L12,14 L6,14 Z M8,8 L8,6 L14,6 L14,12 L12,12 ");
}

TEST_F(CaptionButtonsTest, TheCssRootStylesItsSubtreeByItsOwnContext) {
    auto* cssRoot = place<QVCSSRootWidget>(root(), {0, 0, 100, 100});
    EXPECT_TRUE(cssRoot->flags2 & QVWidget::kParentBackground);
    EXPECT_TRUE(cssRoot->flags2 & QVWidget::kOwnStyleContext);
    auto* inner = new QVWidget;
    cssRoot->insertChild(inner, 0, nullptr, 0);
    ASSERT_TRUE(cssRoot->addStyleSheetText(":root { --focus-border: #00ff00 } QVWidget { padding: 3px }", 1));
    StyleContext* own = cssRoot->getStyleContext();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(inner->styleNode.styleContext, own);
    cssRoot->resolveStyle();
    cssRoot->onStyleResolved();
    EXPECT_EQ(own->theme.focusBorderColor, 0xFF00FF00u);
    EXPECT_EQ(cssRoot->holder.seenThemeGeneration, int64_t(own->generation));
    // A new generation is read again.
    ASSERT_TRUE(cssRoot->addStyleSheetText(":root { --focus-border: #0000ff }", 1));
    cssRoot->onStyleResolved();
    EXPECT_EQ(own->theme.focusBorderColor, 0xFFFF0000u);
}

TEST_F(CaptionButtonsTest, TheCssRootKeepsItsThemeToItselfAndTellsNoHook) {
    // The widget hook is how a resolved root reaches its UI context's
    // default context; the CSS root's style is not the default's.
    static int calls = 0;
    calls = 0;
    auto* const saved = QVWidget::styleResolvedHook;
    QVWidget::styleResolvedHook = [](QVWidget*) { ++calls; };
    auto* cssRoot = place<QVCSSRootWidget>(root(), {0, 0, 100, 100});
    ASSERT_TRUE(cssRoot->addStyleSheetText(":root { --focus-border: #00ff00 }", 1));
    cssRoot->resolveStyle();
    cssRoot->onStyleResolved();
    EXPECT_EQ(cssRoot->getStyleContext()->theme.focusBorderColor, 0xFF00FF00u);
    EXPECT_EQ(calls, 0);
    QVWidget plain;
    plain.onStyleResolved();
    EXPECT_EQ(calls, 1) << "a plain widget still tells the hook";
    QVWidget::styleResolvedHook = saved;
}

} // namespace
} // namespace qv::test
