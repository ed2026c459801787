// The render statistics window in a widget context with the standard
// widgets: its set-up, its labels from the record, the ring of frame
// times behind the plot, the close button, the drawer and the hooks that
// the UI context calls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/developer_overlays.h"
#include "devtools/pages/render_stats_window.h"
#include "devtools/resources/debug_icon_font.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "ui/lists/list_box.h"
#include "ui/lists/lists_library.h"
#include "ui/style/style_context.h"
#include "ui/text/fonts/font_renderer_stb.h"
#include "ui/text/label.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/text/text_draw.h"
#include "ui/widgets/button.h"
#include "ui/widgets/tests/widget_test_fixture.h"
#include "ui/widgets/toggle_container.h"

namespace qv::test {
namespace {

// Opens the render statistics window on the root of a widget context and checks its labels, plot,
// drawer and resizing. The constructor registers the text and list widgets on top of the standard
// ones, then open() stores the window in the field that text() and the tests read. Tests drive the
// window through its hooks, such as recordFrame, onEvent and rectFromUser, or with pointer input
// from the base fixture. A test that closes the window itself sets the field to null, because the
// destructor closes whatever is still there. Tests that swap the current draw context, the font
// registry source or the stats feed reset them at their end.
class RenderStatsWindowTest : public StandardWidgetsTest {
protected:
    // The label and list row classes have to be in the factories before open() builds the window.
    // The result of opening the fonts is kept instead of asserted, so tests that need no real
    // glyphs still run on a machine without the font package.
    RenderStatsWindowTest() {
        registerTextWidgetClasses(processWidgetFactories());
        registerListWidgets(processWidgetFactories());
        fontsOpen = fonts.open();
    }
    // Runs before the base fixture's destructor, so the root that holds the window still exists
    // here.
    ~RenderStatsWindowTest() override {
        if (window) closeRenderStatsWindow(window);
    }
    // A failed cast leaves both the field and the result null, which is why each test starts by
    // asserting on open().
    RenderStatsWindow* open() {
        window = jx::typedObjectCast<RenderStatsWindow>(openRenderStatsWindow(root()));
        return window;
    }
    // Needs an open window. A missing label gives a marker text, so the comparison fails with a
    // readable message instead of a null access.
    std::string text(RenderStatsWindow::Label label) const {
        QVLabel* l = window->labels[label];
        return l ? std::string(l->getText().sv()) : "<no label>";
    }
    LabelFonts fonts;
    bool fontsOpen = false;
    RenderStatsWindow* window = nullptr;
};

TEST_F(RenderStatsWindowTest, OpensSetUpOnTheRoot) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(window->parent, root());
    EXPECT_EQ(window->settings, RenderStatsWindow::kSettings);
    EXPECT_TRUE(window->hasClass(QVID("overlay-window")));
    EXPECT_FALSE(window->flags & QVWidget::kNoBackground);
    // The index in the message tells which entry of the label enumeration got no widget.
    for (int i = 0; i < RenderStatsWindow::kLabelCount; ++i) EXPECT_NE(window->labels[i], nullptr) << i;
    ASSERT_NE(window->drawer, nullptr);
    EXPECT_EQ(window->drawer->getAnimationEasing(), 17);
    EXPECT_FLOAT_EQ(window->drawer->getAnimationDuration(), 0.8f);
    EXPECT_TRUE(window->drawer->isToggled()) << "the drawer opens at start";
    // The button is looked up by id and no click is sent, so its value of 1 below can come from
    // the drawer's state alone.
    auto* plotButton = jx::typedObjectCast<QVButton>(window->getWidget(QVID("show_plot_button")));
    ASSERT_NE(plotButton, nullptr);
    EXPECT_EQ(plotButton->getValue(), 1) << "the button follows the drawer through CShowPlot1";
    // The plot is a member of the window that has been hung under the container widget.
    EXPECT_EQ(window->plot.parent, window->getWidget(QVID("plot_container")));
    EXPECT_GT(window->getRect().width, 0);
    EXPECT_GT(window->getRect().height, 0);
    // The registry belongs to the process, so the family also counts as known when an earlier test
    // in the same run opened the window.
    EXPECT_NE(processFontRegistry().familyIdOf(kDebugIconFamily), FontRegistry::kUnknown);
}

TEST_F(RenderStatsWindowTest, LayoutKeepsThePreferredWidthAndTheUsersHeight) {
    ASSERT_NE(open(), nullptr);
    const jx::Rect placed = window->getRect();
    // A width of 10 is asked for on purpose: the layout must put the placed width back, yet keep
    // the position and the 50 extra pixels of height.
    window->setRect({40, 30, 10, placed.height + 50});
    window->invalidate();
    root()->layoutWindowTree();
    EXPECT_EQ(window->getRect().width, placed.width);
    EXPECT_EQ(window->getRect().x, 40);
    EXPECT_EQ(window->getRect().y, 30);
    EXPECT_EQ(window->getRect().height, placed.height + 50);
}

TEST_F(RenderStatsWindowTest, PlotColourFollowsTheAccent) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(window->plot.colour, 0xFF0000FFu) << "red without an accent";
    // The window's own style context is swapped for a local one that starts without variables, so
    // the test decides whether an accent exists.
    StyleContext* previous = window->styleNode.styleContext;
    StyleContext accented;
    window->styleNode.styleContext = &accented;
    // The rectangle does not change; the call is made because this hook reads the accent again.
    // Without the variable the plot keeps its red, which these colour words hold in the lowest
    // byte.
    window->onContentRectChanged(window->getRect());
    EXPECT_EQ(window->plot.colour, 0xFF0000FFu);
    accented.variables.add(QVID("--accent").value, css::StyleValue::color(0xFF33CC66u));
    window->onContentRectChanged(window->getRect());
    EXPECT_EQ(window->plot.colour, 0xFF33CC66u);
    // The local context dies at the end of this body while the window lives until the fixture's
    // destructor, so the old pointer must go back first.
    window->styleNode.styleContext = previous;
}

// The glyph buttons' text is set in DebugIcons, which has both glyphs.
TEST_F(RenderStatsWindowTest, GlyphButtonsDrawRealGlyphs) {
    if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // The widgets use the process's registry, as in the program.
    FontRegistry& process = processFontRegistry();
    // The registry is shared by the tests of one process, so a renderer is added only when there
    // is none yet.
    if (process.rendererCount() == 0) process.addRenderer(new FontRendererSTB());
    auto* previous = QVWidget::fontRegistrySource;
    // Set before open(), so that the window's widgets find their fonts in the process's registry
    // from the start.
    QVWidget::fontRegistrySource = [] { return &processFontRegistry(); };
    ASSERT_NE(open(), nullptr);
    for (const char* id : {"close_button", "show_plot_button"}) {
        QVWidget* button = window->getWidget(QVID(id));
        ASSERT_NE(button, nullptr) << id;
        Font* font = button->getFont();
        ASSERT_NE(font, nullptr) << id;
        TextDrawParams params;
        params.initWithFont(font, 17);
        const jx::ImmutableString text = button->getText();
        GlyphRun run;
        layoutGlyphRun(run, params, 0, jx::StringView(text.data(), text.length()));
        // One glyph for the whole text shows that the button holds a single icon and not a word or
        // a broken byte sequence.
        ASSERT_EQ(run.glyphs.size(), 1u) << id;
        EXPECT_NE(run.glyphs[0].glyph, 0) << id << ": the missing-glyph box";
    }
    // The window goes first, while its widgets still have the registry source they were opened
    // with; then the old source returns.
    closeRenderStatsWindow(window);
    // Keeps the destructor from closing the same window a second time.
    window = nullptr;
    QVWidget::fontRegistrySource = previous;
}

TEST_F(RenderStatsWindowTest, ClosedDrawerResizesVerticallyOnly) {
    ASSERT_NE(open(), nullptr);
    const jx::Rect placed = window->getRect();
    // The duration stays at its set-up value and no time passes in the test, so the limits have to
    // hold as soon as the drawer is switched off.
    window->drawer->setValue(0);
    struct Case {
        int32_t edge, limited;
    };
    // An edge that changes the width alone comes back as 0. A corner comes back as the edge that
    // changes the height: 5 and 6 become 1, 7 and 8 become 2.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{4, 0}, Case{5, 1}, Case{6, 1},
                         Case{7, 2}, Case{8, 2}})
        EXPECT_EQ(window->limitResizeEdge(c.edge), c.limited) << c.edge;
    // The request changes all four numbers. The 30 in x and the 80 in width must be dropped, while
    // the 5 in y and the 40 in height pass through.
    const jx::Rect r =
        window->rectFromUser({placed.x + 30, placed.y + 5, placed.width + 80, placed.height + 40});
    EXPECT_EQ(r.x, placed.x);
    EXPECT_EQ(r.width, placed.width);
    EXPECT_EQ(r.y, placed.y + 5);
    EXPECT_EQ(r.height, placed.height + 40);
}

TEST_F(RenderStatsWindowTest, OpenDrawerGivesTheWidthToThePlot) {
    ASSERT_NE(open(), nullptr);
    // Set before the toggling, because the progress can then reach 1 without any frame being run.
    window->drawer->setAnimationDuration(0);
    // The drawer is already on after opening, so it is switched off and on again to take the open
    // state under the zero duration.
    window->drawer->setValue(0);
    window->drawer->setValue(1);
    ASSERT_GE(window->drawer->getToggleProgress(), 1.0) << "without a duration the drawer opens at once";
    // With the drawer fully open each edge number from 0 to 8 passes unchanged, corners included.
    for (int32_t edge = 0; edge <= 8; ++edge) EXPECT_EQ(window->limitResizeEdge(edge), edge);
    QVWidget* content = window->drawer->firstChild();
    ASSERT_NE(content, nullptr);
    const jx::Rect placed = window->getRect();
    // The right edge dragged 40 out: the plot grows by 40.
    window->rectFromUser({placed.x, placed.y, placed.width + 40, placed.height});
    // The plot's preferred width was 300, and the 40 pixels that the window gained are added to
    // it.
    EXPECT_EQ(content->getLayoutParams()->prefWidth, 340);
    // The left edge dragged 20 in: the plot shrinks and the window moves.
    window->setRect({placed.x, placed.y, placed.width + 40, placed.height});
    // The setRect call above puts the window at its wider size by hand, as rectFromUser just
    // returns a rectangle. The change is then (width + 20) - (width + 40) = -20, which takes the
    // plot from 340 to 320.
    const jx::Rect r = window->rectFromUser({placed.x + 20, placed.y, placed.width + 20, placed.height});
    EXPECT_EQ(content->getLayoutParams()->prefWidth, 320);
    // The left edge moves by the width that was really lost, at most 20, so the right edge stays
    // where it was. If the window could give up just 10 pixels, x would move by 10.
    EXPECT_EQ(r.x, placed.x + std::min(20, placed.width + 40 - r.width));
}

// The user's border drags reach the window's limits: with the drawer
// closed no horizontal edge takes the pointer and a corner resizes the
// height only; with it open the right edge's drag widens the plot.
TEST_F(RenderStatsWindowTest, BorderDragsFollowTheDrawer) {
    ASSERT_NE(open(), nullptr);
    // With no duration the drawer is fully closed or open right after setValue, and the layout
    // that follows gives the final rectangle to measure.
    window->drawer->setAnimationDuration(0);
    window->drawer->setValue(0);
    root()->layoutWindowTree();
    const jx::Rect closed = window->getRect();
    // Sends a press, five moves and a release, then lays out so that the window's rectangle can be
    // read. Multiplying before dividing makes the last move land exactly on the target: 20 * 5 / 5
    // = 20, after steps of 4.
    auto drag = [this](int32_t x, int32_t y, int32_t dx, int32_t dy) {
        press(x, y);
        for (int32_t step = 1; step <= 5; ++step) move(x + dx * step / 5, y + dy * step / 5);
        release(x + dx, y + dy);
        root()->layoutWindowTree();
    };
    // Hovering just outside the left border shows no resize cursor.
    for (int32_t step = 0; step <= 5; ++step) move(closed.x - 20 + step * 3, closed.y + closed.height / 2);
    EXPECT_NE(QVWidget::resolveCursor(window).kind, 26) << "no w-resize while the drawer is closed";
    // The bottom-left corner resizes the height only.
    drag(closed.x - 3, closed.y + closed.height + 3, -20, 20);
    // The drag starts 3 pixels outside both borders, where the resize zone lies. Its -20 in x is
    // dropped and its 20 in y is added to the height.
    EXPECT_EQ(window->getRect().x, closed.x);
    EXPECT_EQ(window->getRect().width, closed.width);
    EXPECT_EQ(window->getRect().height, closed.height + 20);

    window->drawer->setValue(1);
    root()->layoutWindowTree();
    ASSERT_GE(window->drawer->getToggleProgress(), 1.0);
    // Measured again, as the position and width with the drawer open are the base for the checks
    // below.
    const jx::Rect open = window->getRect();
    QVWidget* content = window->drawer->firstChild();
    ASSERT_NE(content, nullptr);
    // The pointer comes in from 20 pixels outside and stops at 20 - 5 * 3 = 5 outside the border,
    // still within the resize zone.
    for (int32_t step = 0; step <= 5; ++step)
        move(open.x + open.width + 20 - step * 3, open.y + open.height / 2);
    EXPECT_EQ(QVWidget::resolveCursor(window).kind, 19) << "e-resize with the drawer open";
    // The same approach from the left, ending at x - 5. This is where the closed drawer gave no
    // resize cursor.
    for (int32_t step = 0; step <= 5; ++step) move(open.x - 20 + step * 3, open.y + open.height / 2);
    EXPECT_EQ(QVWidget::resolveCursor(window).kind, 26) << "w-resize with the drawer open";
    drag(open.x + open.width + 3, open.y + open.height / 2, 40, 0);
    ASSERT_NE(content->getLayoutParams(), nullptr);
    // The plot's 300 plus the 40 dragged; the window grows by the same amount and its left edge
    // stays.
    EXPECT_EQ(content->getLayoutParams()->prefWidth, 340) << "the plot takes the width";
    EXPECT_EQ(window->getRect().width, open.width + 40);
    EXPECT_EQ(window->getRect().x, open.x);
}

TEST_F(RenderStatsWindowTest, PlotStartsWithTheSineClippedToItsRange) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(window->plot.samples, window->frameTimes);
    EXPECT_EQ(window->plot.count, 500);
    EXPECT_FLOAT_EQ(window->plot.minimum, 0.0f);
    EXPECT_FLOAT_EQ(window->plot.maximum, 0.04f);
    // The array holds the sine itself, not clipped values: sample 100 is about 0.95, far above the
    // plot's maximum of 0.04. The last sample is near 6.27 radians, so the 500 samples make about
    // one period.
    for (int i : {0, 1, 100, 499}) EXPECT_FLOAT_EQ(window->frameTimes[i], float(std::sin(i * 0.01256))) << i;
    RenderStats stats;
    // Fills the ring exactly once and overwrites the whole sine. Neighbouring values differ in the
    // pattern of seven, so a sample written one slot off would show.
    for (int i = 0; i < 500; ++i) window->recordFrame(stats, 0.001 * (i % 7));
    for (int i = 0; i < 500; ++i) EXPECT_FLOAT_EQ(window->frameTimes[i], float(0.001 * (i % 7))) << i;
    // After 500 writes the index has wrapped from 499 to 0.
    EXPECT_EQ(window->writeIndex, 0);
    // The 501st sample replaces slot 0, which leaves slot 1 as the oldest, so the plot has to
    // start there.
    window->recordFrame(stats, 0.5);
    EXPECT_EQ(window->plot.start, 1) << "oldest first";
}

TEST_F(RenderStatsWindowTest, LabelsFollowTheRecordOnly) {
    ASSERT_NE(open(), nullptr);
    RenderStats stats;
    stats.fps = 59.94f;
    // One byte short of 6 kB, to show that sizes are rounded down: the label reads 5kB. The 100
    // index bytes below read 0kB for the same reason.
    stats.commandBytesUsed = 5 * 1024 + 1023;
    stats.commandBytesAllocated = 64 * 1024;
    stats.vertexBytesUsed = 2048;
    stats.vertexBytesAllocated = 1 << 20;
    stats.indexBytesUsed = 100;
    stats.indexBytesAllocated = 4096;
    stats.drawCalls = 12;
    stats.triangles = 3400;
    ctx().config.cacheDrawLists = 0;
    window->recordFrame(stats, 1.0 / 60.0);
    EXPECT_EQ(text(RenderStatsWindow::kFps), "59.9");
    // The time is given in seconds and shown in milliseconds with two decimals: 1 / 60 s is 16.67.
    EXPECT_EQ(text(RenderStatsWindow::kFrameTime), "16.67");
    EXPECT_EQ(text(RenderStatsWindow::kDrawCalls), "12");
    EXPECT_EQ(text(RenderStatsWindow::kTriangles), "3400");
    EXPECT_EQ(text(RenderStatsWindow::kCmdMem), "5kB / 64kB");
    EXPECT_EQ(text(RenderStatsWindow::kVbMem), "2kB / 1024kB");
    EXPECT_EQ(text(RenderStatsWindow::kIbMem), "0kB / 4kB");
    EXPECT_EQ(text(RenderStatsWindow::kCache), "OFF");
    // The same record with another frame time leaves the labels alone.
    window->recordFrame(stats, 0.05);
    EXPECT_EQ(text(RenderStatsWindow::kFrameTime), "16.67");
    ctx().config.cacheDrawLists = 1;
    // The changed count makes the record differ, so the labels are written again and pick up the
    // new frame time and the cache setting as well.
    stats.drawCalls = 13;
    window->recordFrame(stats, 0.05);
    EXPECT_EQ(text(RenderStatsWindow::kFrameTime), "50.00");
    EXPECT_EQ(text(RenderStatsWindow::kCache), "ON");
}

// The figures are rows of an unstyled list box: captions on the left,
// values on the right and in one column, whatever the captions' widths.
TEST_F(RenderStatsWindowTest, TheFiguresAreListRowsWithTheirValuesInOneColumn) {
    if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    ASSERT_NE(open(), nullptr);
    root()->layoutWindowTree();
    const QVListBox* list = nullptr;
    // A value of -1 means that no row has been measured; the first row sets both columns and the
    // later ones are compared with it.
    int32_t valueX = -1, captionX = -1;
    for (int i = 0; i < RenderStatsWindow::kLabelCount; ++i) {
        QVLabel* value = window->labels[i];
        ASSERT_NE(value, nullptr) << i;
        QVWidget* row = value->parent;
        ASSERT_NE(jx::typedObjectCast<QVListRow>(row), nullptr) << i << ": the value is not in a list row";
        auto* caption = jx::typedObjectCast<QVLabel>(row->firstChild());
        // The caption has to be a label of its own. If the value were the row's first child, the
        // row would have no caption in front of it.
        ASSERT_TRUE(caption && caption != value) << i;
        EXPECT_EQ(caption->getTextAlign(), 1) << i << ": captions align left";
        EXPECT_EQ(value->getTextAlign(), 3) << i << ": values align right";
        const QVListBox* in = nullptr;
        // Climbs from the row to the nearest list box, and gives null when there is none up to the
        // root.
        for (QVWidget* w = row->parent; w && !in; w = w->parent) in = jx::typedObjectCast<QVListBox>(w);
        ASSERT_NE(in, nullptr) << i;
        EXPECT_TRUE(!list || in == list) << i << ": one list holds every figure";
        list = in;
        // Root coordinates are used so that positions from different rows can be compared
        // directly.
        const jx::Rect v = value->getRectInRoot(), c = caption->getRectInRoot();
        if (valueX < 0) valueX = v.x, captionX = c.x;
        EXPECT_EQ(v.x, valueX) << i << " (" << caption->getText().sv() << "): the values stand in one column";
        EXPECT_EQ(c.x, captionX) << i;
        EXPECT_GE(v.x, c.x + c.width) << i << ": the value starts right of its caption";
    }
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->hasClass(QVID("unstyled")));
}

TEST_F(RenderStatsWindowTest, AtlasFigures) {
    DrawContext* draw = DrawContext::create(nullptr, nullptr);
    // The atlas labels are filled from the current draw context, so it must be set before the
    // frame is recorded.
    DrawContext::setCurrent(draw);
    ASSERT_NE(open(), nullptr);
    RenderStats stats;
    // Gives the record a figure to differ by, since the labels are rewritten when the record
    // changes.
    stats.fps = 1;
    window->recordFrame(stats, 0);
    const TextureAtlas& atlas = draw->atlas();
    EXPECT_EQ(text(RenderStatsWindow::kAtlasSize), std::to_string(atlas.width()) + " x " +
                                                       std::to_string(atlas.height()) +
                                                       (atlas.fourBytes() ? " RGBA8" : " A8"));
    EXPECT_EQ(text(RenderStatsWindow::kAtlasCount), std::to_string(atlas.liveCount()));
    EXPECT_EQ(text(RenderStatsWindow::kAtlasFill),
              std::to_string(int(std::lround(atlas.getUsage() * 100))) + " %");
    // The window is closed before the context goes, and the context is taken out of use before it
    // is destroyed.
    closeRenderStatsWindow(window);
    window = nullptr;
    DrawContext::setCurrent(nullptr);
    draw->destroy();
}

TEST_F(RenderStatsWindowTest, CloseButtonTurnsTheSettingOffAndCloses) {
    ASSERT_NE(open(), nullptr);
    // Switched on first, so that the 0 after the click can be seen to come from the button.
    ctx().config.showRenderStats = 1;
    QVWidget* close = window->getWidget(QVID("close_button"));
    ASSERT_NE(close, nullptr);
    // The watch turns null when the widget is deleted, so the deletion can be checked without
    // touching the dead window.
    WidgetSafePtrT<QVWidget> watch(window);
    WidgetEvent click(kEventClick);
    // The event goes straight to the window's handler; its target tells which button was clicked.
    click.target = close;
    EXPECT_TRUE(window->onEvent(click));
    EXPECT_EQ(ctx().config.showRenderStats, 0);
    EXPECT_FALSE(watch) << "closed and deleted";
    // The pointer now refers to a deleted window, so it is cleared before the destructor looks at
    // it.
    window = nullptr;
}

TEST_F(RenderStatsWindowTest, DoubleClickTogglesTheDrawer) {
    ASSERT_NE(open(), nullptr);
    auto* plotButton = jx::typedObjectCast<QVButton>(window->getWidget(QVID("show_plot_button")));
    ASSERT_NE(plotButton, nullptr);
    WidgetEvent single(kEventMouseDown);
    single.count = 1;
    // A single press is not consumed and leaves the drawer alone.
    EXPECT_FALSE(window->onEvent(single));
    EXPECT_TRUE(window->drawer->isToggled());
    WidgetEvent twice(kEventMouseDown);
    twice.count = 2;
    EXPECT_TRUE(window->onEvent(twice));
    EXPECT_FALSE(window->drawer->isToggled());
    EXPECT_EQ(plotButton->getValue(), 0);
    // The second double click comes without waiting for the animation, so the toggle must go by
    // the drawer's on or off state.
    EXPECT_TRUE(window->onEvent(twice));
    EXPECT_TRUE(window->drawer->isToggled());
    EXPECT_EQ(plotButton->getValue(), 1);
}

TEST_F(RenderStatsWindowTest, PaintReadsTheFeed) {
    // Static, because the feed takes lambdas without captures and these can still reach a static
    // variable.
    static RenderStats fed;
    fed.fps = 30;
    fed.drawCalls = 7;
    installRenderStatsFeed({[]() -> const RenderStats* { return &fed; }, []() { return 0.0333; }});
    ASSERT_NE(open(), nullptr);
    DrawList list;
    PaintProps props;
    // Painting is what pulls the record and the frame time from the feed; the test does not call
    // recordFrame itself.
    window->onPaint(list, props);
    EXPECT_EQ(text(RenderStatsWindow::kFps), "30.0");
    EXPECT_EQ(text(RenderStatsWindow::kDrawCalls), "7");
    // The first recorded frame goes to slot 0, where the sine had its 0.
    EXPECT_FLOAT_EQ(window->frameTimes[0], 0.0333f);
    // An empty feed is put back so that windows painted by later tests do not show this record.
    installRenderStatsFeed({});
}

} // namespace
} // namespace qv::test
