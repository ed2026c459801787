// The text editor as a user sees it: a styled widget tree painted by the
// paint pass, replayed by the GL renderer headless and read back. The
// gutter, the caret line band, the line numbers and the find bar's match
// colours are found in the pixels.
#include <gtest/gtest.h>

#include <string>

#include "devtools/text_editor/search_box.h"
#include "devtools/text_editor/text_editor.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"
#include "ui/text/label.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/widgets/widgets_library.h"

namespace qv {
namespace {

using test::near;
using test::Rgba;

Rgba rgb(int r, int g, int b) {
    return {r, g, b, 255};
}

class TextEditorOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        css::installStyleEngine();
        installWidgetCreation();
        installStandardWidgetTypes();
        registerWidgetFactories(processWidgetFactories());
        registerStandardWidgets(processWidgetFactories());
        registerTextWidgetClasses(processWidgetFactories());
        registerEditFieldClass(processWidgetFactories());
        setSize(320, 200);
        viewport.clearColor = 0xFF000000u;
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.setRect({0, 0, 320, 200});
        holder.ensureOwnContext(root);
    }
    void TearDown() override {
        if (holder.context) {
            root.deleteAllChildren();
            holder.detach(root);
        }
        GLTest::TearDown();
    }
    QVTextEditor* editorWith(const char* sheet, const char* text) {
        EXPECT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context), sheet, 1));
        auto* e = new QVTextEditor();
        root.insertChild(e, 0, nullptr, 0);
        e->setRect({0, 0, 320, 200});
        e->setText(jx::ImmutableString(text));
        frame();
        return e;
    }
    void frame() {
        root.resolveStyle();
        root.layoutWindowTree();
        list().clear();
        PaintProps props;
        root.paintRoot(list(), props);
        ASSERT_TRUE(capture());
    }
    // Pixels of a colour in a rectangle.
    int count(jx::Rect r, Rgba colour, int tolerance = 24) {
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                if (near(at(x, y), colour, tolerance)) ++n;
        return n;
    }
    // The band of block i in root coordinates.
    jx::Rect line(QVTextEditor* e, int32_t block) {
        const TextBlock* b = e->document.blockAt(block);
        const WidgetPoint origin = e->scrollRoot.convertToRoot({0, 0});
        return {origin.x, origin.y + e->document.padding.top + b->y, e->scrollRoot.getRect().width,
                b->height};
    }

    ScopedWidgetContext scoped;
    test::LabelFonts fonts;
    QVWidget root;
    css::StyleContextHolder holder;
};

constexpr const char* kBase = "QVTextEditor { color: #ffffff; background-color: #000000 }";

TEST_F(TextEditorOnGL, AnUnstyledGutterIsDarkAndTheLinesAreBare) {
    QVTextEditor* e = editorWith(kBase, "one\ntwo\nthree");
    ASSERT_GT(e->document.gutterWidth, 20);
    const jx::Rect first = line(e, 0);
    // The gutter's fallback colour fills its column, where no number is drawn (numbers are transparent).
    EXPECT_GT(count({first.x + 1, first.y, e->document.gutterWidth - 2, first.height * 3},
                    rgb(0x23, 0x22, 0x26), 2),
              (e->document.gutterWidth - 2) * first.height * 3 * 9 / 10);
    // No band behind the caret line far right of the text.
    EXPECT_TRUE(near(at(first.x + first.width - 10, first.y + first.height / 2), rgb(0, 0, 0), 8));
}

TEST_F(TextEditorOnGL, TheSheetColoursTheBandNumbersAndGutter) {
    std::string sheet = std::string(kBase) + ":root { --text-editor-line-highlight-background: #204020;"
                                             " --text-editor-line-number-foreground: #ffff00;"
                                             " --text-editor-line-number-active-foreground: #00ffff;"
                                             " --text-editor-gutter-background: #000080 }";
    QVTextEditor* e = editorWith(sheet.c_str(), "alpha\nbeta\ngamma");
    e->document.setCaretPosition(e->document.blockAt(1), 2, false, true);
    e->reportCaretChange(false);
    frame();
    const int32_t gutter = e->document.gutterWidth;
    const jx::Rect caretLine = line(e, 1), other = line(e, 2);
    EXPECT_TRUE(near(at(caretLine.x + caretLine.width - 10, caretLine.y + caretLine.height / 2),
                     rgb(0x20, 0x40, 0x20), 4))
        << "the caret line's band";
    EXPECT_TRUE(near(at(other.x + other.width - 10, other.y + other.height / 2), rgb(0, 0, 0), 8));
    EXPECT_TRUE(near(at(caretLine.x + 1, other.y + 1), rgb(0, 0, 0x80), 4)) << "the sheet's gutter";
    // Yellow numbers on the other lines, the caret line's number in cyan.
    const jx::Rect numbers0{line(e, 0).x, line(e, 0).y, gutter - 20, line(e, 0).height};
    const jx::Rect numbers1{caretLine.x, caretLine.y, gutter - 20, caretLine.height};
    EXPECT_GT(count(numbers0, rgb(0xff, 0xff, 0), 60), 4);
    EXPECT_EQ(count(numbers0, rgb(0, 0xff, 0xff), 60), 0);
    EXPECT_GT(count(numbers1, rgb(0, 0xff, 0xff), 60), 4);
    // The padding after the numbers shows the gutter background only.
    EXPECT_EQ(count({caretLine.x + gutter - 18, caretLine.y, 16, caretLine.height}, rgb(0, 0, 0x80), 4),
              16 * caretLine.height);
}

TEST_F(TextEditorOnGL, TheFindBarsMatchesArePainted) {
    std::string sheet = std::string(kBase) + ":root { --text-editor-find-highlight-background: #ff00ff;"
                                             " --text-editor-find-highlight-background-active: #00ff00 }";
    QVTextEditor* e = editorWith(sheet.c_str(), "\n\n\n\nxx zz xx\n\nxx");
    SearchBox* box = e->searchBox();
    WidgetEvent find(kEventShortcut);
    find.refId = QVID("find").value;
    find.target = e;
    ASSERT_TRUE(QVWidget::invokeEvent(e, find));
    box->find->setText(jx::ImmutableString("xx"));
    box->research();
    ASSERT_EQ(box->state.count, 3);
    frame();
    const jx::Rect matches = line(e, 4), last = line(e, 6);
    const int32_t gutter = e->document.gutterWidth;
    // Both matches of line 4 in the match colour; the caret inside the
    // last one, with nothing selected, makes it active.
    EXPECT_GT(count({matches.x + gutter, matches.y, 100, matches.height}, rgb(0xff, 0, 0xff), 4), 40);
    e->document.selectNone();
    e->document.setCaretPosition(e->document.blockAt(6), 1, false, true);
    e->reportCaretChange(false);
    frame();
    EXPECT_EQ(box->state.current, 2);
    EXPECT_GT(count({last.x + gutter, last.y, 40, last.height}, rgb(0, 0xff, 0), 4), 20);
    EXPECT_GT(count({matches.x + gutter, matches.y, 100, matches.height}, rgb(0xff, 0, 0xff), 4), 40);
    // Closing takes the marks away.
    box->close();
    frame();
    EXPECT_EQ(count({last.x + gutter, last.y, 40, last.height}, rgb(0, 0xff, 0), 4), 0);
    EXPECT_EQ(count({matches.x + gutter, matches.y, 100, matches.height}, rgb(0xff, 0, 0xff), 4), 0);
}

} // namespace
} // namespace qv
