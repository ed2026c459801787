// The Viewports page and its test windows against the recording back end:
// the flag word, the windows' flags, owner, opacity, title and background,
// the circle windows' cascade, Destroy All, the message without platform
// windows, the monitor view's drawing and the order badges.
#include <gtest/gtest.h>

#include <string>

#include "devtools/pages/tests/page_paint_fixture.h"
#include "devtools/pages/text_line_painter.h"
#include "devtools/pages/viewport_test_windows.h"
#include "devtools/pages/viewports_page.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/menus/combo_box.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv::test {
namespace {

class ViewportsPage : public PagesTest {
protected:
    // The page's windows need viewports in platform windows.
    ViewportsPage() {
        ctx().config.enableViewports = 1;
        page = open<PageViewports>({20, 30, 550, 430});
    }
    ~ViewportsPage() override {
        if (page) page->destroyAll();
        vm.destroyRequested();
    }
    QVWidget* flagBox(const char* name) {
        for (QVWidget* w = page->options.firstChild(); w; w = w->nextSibling())
            if (w->getText().sv() == name) return w;
        return nullptr;
    }
    void check(const char* name, bool on) {
        QVWidget* box = flagBox(name);
        ASSERT_NE(box, nullptr) << name;
        box->setValue(on ? 1 : 0);
        WidgetEvent e(kEventChanged);
        e.target = box;
        EXPECT_TRUE(page->options.onEvent(e));
    }
    template <class W> W* lastWindow() {
        EXPECT_FALSE(page->testWindows.empty());
        return page->testWindows.empty() ? nullptr : jx::typedObjectCast<W>(page->testWindows.back().get());
    }
    void chooseOwner(int32_t row) {
        auto* select = jx::typedObjectCast<QVComboBox>(page->getWidget(QVID("owner-select")));
        ASSERT_NE(select, nullptr);
        select->DropdownSelectItemViewer::setValue(row, true);
    }
    static bool changeIn(QVWidget* window, const char* id) {
        WidgetEvent e(kEventChanged);
        e.target = window->getWidget(QVID(id));
        return e.target && window->onEvent(e);
    }
    PageViewports* page = nullptr;
};

TEST_F(ViewportsPage, TheFlagBoxesSetAndClearTheirBits) {
    int32_t boxes = 0;
    for (QVWidget* w = page->options.firstChild(); w; w = w->nextSibling(), ++boxes) {
        EXPECT_EQ(w->id, QVID("ViewportFlag"));
        EXPECT_EQ(w->data.getInt(), boxes + 1) << "the row index; row 0 is hidden";
    }
    EXPECT_EQ(boxes, 8);
    EXPECT_EQ(page->options.parent, page->getWidget(QVID("checkbox_layout"))) << "the placeholders went";
    check("Top-Most", true);
    check("No Decoration", true);
    EXPECT_EQ(page->options.flags, 17u);
    check("Top-Most", false);
    EXPECT_EQ(page->options.flags, 1u);
}

TEST_F(ViewportsPage, APlainTestWindowAtThePagesPlace) {
    ASSERT_TRUE(clickOn(page, "create"));
    auto* window = lastWindow<QVViewportTestWindow>();
    ASSERT_NE(window, nullptr);
    Viewport* v = vm.getViewportOfWidget(window);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v, main);
    EXPECT_EQ(v->flags & 0xFFu, 0u);
    EXPECT_EQ(window->getWidget(QVID("title"))->getText().sv(), "Viewport Window");
    // The title field sets its text large and plain.
    const QVWidget* title = window->getWidget(QVID("title"));
    EXPECT_EQ(title->fontDescription.size(), 20.0);
    EXPECT_EQ(title->fontDescription.weightCode(), 5u);
    EXPECT_EQ(title->fontDescription.style(), jx::FontDescription::kStyleNormal);
    EXPECT_EQ(title->stateWord & (QVWidget::kUnderline | QVWidget::kOverline | QVWidget::kStrikethrough), 0u);
    EXPECT_EQ(window->getText().sv(), "Test Window");
    EXPECT_EQ(window->getWidget(QVID("flags_text"))->getText().sv(), "");
    EXPECT_EQ(v->frameWidth, 550);
    EXPECT_EQ(v->frameHeight, 430);
    EXPECT_EQ(v->x, main->x + 20);
    EXPECT_EQ(v->y, main->y + 30);
    EXPECT_EQ(backend.lastParent, nullptr) << "no owner by default";
}

// Laid out at its size, the test window gives each row's control room: the
// Alpha slider, the Flags field and the check box take the row's width.
// (The mark's own size comes from the program's style sheet.)
TEST_F(ViewportsPage, TheTestWindowsControlsGetTheirSizes) {
    check("Top-Most", true);
    ASSERT_TRUE(clickOn(page, "create"));
    auto* window = lastWindow<QVViewportTestWindow>();
    ASSERT_NE(window, nullptr);
    Viewport* v = vm.getViewportOfWidget(window);
    ASSERT_NE(v, nullptr);
    stylePass();
    v->root->layoutWindowTree();
    stylePass();
    v->root->layoutWindowTree();
    const QVWidget* alpha = window->getWidget(QVID("alpha"));
    const QVWidget* flagsText = window->getWidget(QVID("flags_text"));
    auto* box = jx::typedObjectCast<QVCheckBox>(window->getWidget(QVID("no_background")));
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(flagsText, nullptr);
    ASSERT_NE(box, nullptr);
    const auto size = [](const QVWidget* w) {
        return std::to_string(w->getRect().width) + "x" + std::to_string(w->getRect().height);
    };
    EXPECT_GE(alpha->getRect().width, 300) << size(alpha);
    EXPECT_GE(alpha->getRect().height, 10) << size(alpha);
    EXPECT_GE(flagsText->getRect().width, 300) << size(flagsText);
    EXPECT_GE(flagsText->getRect().height, 10) << size(flagsText);
    EXPECT_GE(box->getRect().height, 10) << size(box);
}

TEST_F(ViewportsPage, FlagsOwnerOpacityTitleAndBackgroundOfATestWindow) {
    check("No Decoration", true);
    check("Transparency", true);
    chooseOwner(2); // "This"
    ASSERT_TRUE(clickOn(page, "create"));
    auto* window = lastWindow<QVViewportTestWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getWidget(QVID("flags_text"))->getText().sv(), "No Decoration\nTransparency\n");
    Viewport* v = vm.getViewportOfWidget(window);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->flags & 0xFFu, 0x41u);
    EXPECT_EQ(backend.lastParent, main) << "the page's viewport owns it";

    window->getWidget(QVID("alpha"))->setValueDouble(0.4);
    EXPECT_TRUE(changeIn(window, "alpha"));
    EXPECT_FLOAT_EQ(backend.slots[v->backendSlot].opacity, 0.4f);

    window->getWidget(QVID("title"))->setText(jx::ImmutableString("Renamed"));
    EXPECT_TRUE(changeIn(window, "title"));
    EXPECT_EQ(window->getText().sv(), "Renamed");

    QVWidget* background = window->getWidget(QVID("background"));
    ASSERT_NE(background, nullptr);
    EXPECT_NE(background->flags2 & QVWidget::kParentBackground, 0u);
    window->getWidget(QVID("no_background"))->setValue(1);
    EXPECT_TRUE(changeIn(window, "no_background"));
    EXPECT_NE(background->flags & QVWidget::kNoBackground, 0u);
    EXPECT_EQ(background->flags2 & QVWidget::kParentBackground, 0u);
    window->getWidget(QVID("no_background"))->setValue(0);
    EXPECT_TRUE(changeIn(window, "no_background"));
    EXPECT_EQ(background->flags & QVWidget::kNoBackground, 0u);
    EXPECT_NE(background->flags2 & QVWidget::kParentBackground, 0u);

    chooseOwner(1); // "Main": the active viewport
    ASSERT_TRUE(clickOn(page, "create"));
    EXPECT_EQ(backend.lastParent, vm.getActiveViewport() ? vm.getActiveViewport()->forBackend() : nullptr);
    EXPECT_NE(backend.lastParent, nullptr);
}

TEST_F(ViewportsPage, CircleWindowsCascadeAndTheNinthEntryStartsOver) {
    std::vector<jx::Rect> placed;
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(clickOn(page, i == 3 ? "create" : "create_circle"));
        Viewport* v = vm.getViewportOfWidget(page->testWindows.back().get());
        ASSERT_NE(v, nullptr);
        placed.push_back({v->x, v->y, v->frameWidth, v->frameHeight});
    }
    auto* circle = lastWindow<QVCircleTestWindow>();
    ASSERT_NE(circle, nullptr);
    Viewport* v = vm.getViewportOfWidget(circle);
    EXPECT_EQ(v->flags & 0xFFu, 0x51u);
    EXPECT_NE(circle->settings & 0x200u, 0u) << "a drag anywhere moves it";
    EXPECT_TRUE(circle->hasClass(QVID("qv-overlay")));
    EXPECT_EQ(circle->circle.parent, circle);
    EXPECT_EQ(placed[8].x, placed[0].x) << "eight entries of either kind: the cascade restarts";
    EXPECT_EQ(placed[8].y, placed[0].y);
    EXPECT_EQ(placed[0].width, 220);
    EXPECT_EQ(placed[0].height, 220);
    EXPECT_EQ(placed[0].x, main->x + 20 + 550 - 20 - 220);
    EXPECT_EQ(placed[0].y, main->y + 40 + 30);
    EXPECT_EQ(placed[1].x - placed[0].x, 24);
    EXPECT_EQ(placed[4].y - placed[0].y, 4 * 24);

    const size_t before = vm.usedCount();
    ASSERT_TRUE(clickOn(page, "destroy_all"));
    EXPECT_TRUE(page->testWindows.empty());
    vm.destroyRequested();
    EXPECT_EQ(vm.usedCount(), before - 9) << "every test window closed";
    EXPECT_TRUE(clickOn(page, "destroy_all")) << "nothing left: nothing happens";
}

TEST_F(ViewportsPage, ACircleTooSmallForItsInsetPaintsNothing) {
    QVCircleTestWidget circle;
    RecordingList recording;
    PaintProps props;
    for (auto [size, painted] : {std::pair{12, false}, std::pair{13, true}, std::pair{220, true}}) {
        circle.setRect({0, 0, size, size});
        recording.list.clear();
        recording.list.listHandle = recording.context->allocateList(0);
        circle.onPaint(recording.list, props);
        const auto paths = paintedPaths(recording);
        ASSERT_EQ(paths.size(), painted ? 2u : 0u) << size;
        if (!painted) continue;
        EXPECT_EQ(paths[0].opcode, uint32_t(kOpFillColor));
        EXPECT_EQ(paths[0].colour, jx::Color(0, 255, 255, 128).packed());
        EXPECT_FLOAT_EQ(paths[0].circles[0][2], float(size) / 2 - 6);
        EXPECT_EQ(paths[1].opcode, uint32_t(kOpStrokeColor));
        EXPECT_FLOAT_EQ(paths[1].width, 3.0f);
        EXPECT_EQ(paths[1].flags, 16u);
    }
}

TEST_F(ViewportsPage, WithoutPlatformWindowsBothButtonsOnlySayNotEnabled) {
    vm.platformWindowOption = false;
    const uint16_t before = vm.usedCount();
    for (const char* id : {"create", "create_circle"}) {
        ASSERT_TRUE(clickOn(page, id));
        QVMessageDialog* dialog = nullptr;
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
            if (auto* d = jx::typedObjectCast<QVMessageDialog>(w)) dialog = d;
        ASSERT_NE(dialog, nullptr) << id;
        bool titled = false;
        std::vector<QVWidget*> stack{dialog};
        while (!stack.empty()) {
            QVWidget* w = stack.back();
            stack.pop_back();
            titled = titled || w->getText().sv() == "Viewports not enabled";
            for (QVWidget* c = w->firstChild(); c; c = c->nextSibling()) stack.push_back(c);
        }
        EXPECT_TRUE(titled) << id;
        dialog->removeAndDelete();
    }
    EXPECT_TRUE(page->testWindows.empty());
    EXPECT_EQ(vm.usedCount(), before);
}

TEST_F(ViewportsPage, TwoMonitorsSideBySideAreDrawnToScaleWithTheirTaskbarsShaded) {
    platform::MonitorRecord left, right;
    left.x = 0, left.y = 0, left.width = 1000, left.height = 500;
    left.workX = 0, left.workY = 0, left.workWidth = 1000, left.workHeight = 460;
    right = left;
    right.x = right.workX = 1000;
    backend.monitors = {left, right};
    page->monitorView.setRect({0, 0, 200, 150});
    page->refreshOrder();
    RecordingList recording;
    PaintProps props;
    page->monitorView.onPaint(recording.list, props);
    const auto paths = paintedPaths(recording);
    const uint32_t red = jx::Color(255, 0, 0).packed(),
                   shade = jx::Color(255, 0, 0).multiplyAlpha(0.15f).packed();
    int shades = 0, workStrokes = 0, monitorStrokes = 0;
    for (const PaintedPath& p : paths) {
        if (p.opcode == kOpFillColor && p.colour == shade) ++shades;
        if (p.opcode == kOpStrokeColor && p.colour == red) (p.width == 1.0f ? workStrokes : monitorStrokes)++;
    }
    EXPECT_EQ(shades, 2) << "one taskbar band below each work area";
    EXPECT_EQ(workStrokes, 2);
    EXPECT_EQ(monitorStrokes, 2);
    const auto rects = recording.floatsOf(kOpRect, 4);
    ASSERT_GE(rects.size(), 3u);
    EXPECT_EQ(rects[0], (std::vector<float>{0.0f, 46.0f, 100.0f, 4.0f}))
        << "the band below the work area, to scale";
    bool rightMonitor = false;
    for (const auto& r : rects)
        rightMonitor = rightMonitor || r == std::vector<float>{100.0f, 0.0f, 100.0f, 50.0f};
    EXPECT_TRUE(rightMonitor) << "the second monitor fills the right half";
    // The main viewport (100, 50, 800 x 600) reaches below the monitors.
    bool viewport = false;
    for (const auto& r : rects) viewport = viewport || r == std::vector<float>{10.0f, 5.0f, 80.0f, 60.0f};
    EXPECT_TRUE(viewport);
    backend.monitors.clear();
    RecordingList none;
    page->monitorView.onPaint(none.list, props);
    EXPECT_TRUE(none.opcodes().empty()) << "no monitors: nothing drawn";
}

TEST_F(ViewportsPage, BadgesNumberTheViewportsInZOrder) {
    if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    ASSERT_TRUE(clickOn(page, "create"));
    page->refreshOrder();
    ASSERT_EQ(page->zOrderList.size(), 2u);
    EXPECT_EQ(page->orderNumbers[page->zOrderList[0]], 2);
    EXPECT_EQ(page->orderNumbers[page->zOrderList[1]], 1);
    EXPECT_FALSE(page->refreshOrder()) << "nothing changed";
    RecordingList recording;
    page->onViewportPainted(&recording.list, main);
    EXPECT_TRUE(recording.glyphs().empty()) << "show order is off";
    QVWidget* showOrder = page->getWidget(QVID("show_order"));
    showOrder->setValue(1);
    WidgetEvent changed(kEventChanged);
    changed.target = showOrder;
    QVWidget::invokeEvent(showOrder, changed);
    EXPECT_TRUE(page->monitorView.showOrder) << "bound to the check box";
    page->onViewportPainted(&recording.list, main);
    const auto paths = paintedPaths(recording);
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[0].colour, jx::Color(0, 0, 0).multiplyAlpha(0.8f).packed());
    EXPECT_EQ(paths[1].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(paths[1].width, 1.5f);
    EXPECT_EQ(recording.glyphs().size(), 4u) << "the number and three lines";
}

TEST_F(ViewportsPage, TheInfoLinesEndInANewline) {
    if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    Viewport v;
    v.id = 7;
    v.x = -20, v.y = 35;
    v.width = 640, v.height = 480;
    RecordingList recording;
    TextLinePainter lines(recording.list, page);
    printViewportInfo(lines, v);
    ASSERT_EQ(lines.lines().size(), 3u);
    EXPECT_EQ(lines.lines()[0].text, "Viewport handle: 7\n");
    EXPECT_EQ(lines.lines()[1].text, "Position: (-20 , 35)\n");
    EXPECT_EQ(lines.lines()[2].text, "Size:     (640 x 480)\n");
    EXPECT_GT(lines.lines()[1].y, lines.lines()[0].y) << "one line per call";
    EXPECT_GT(lines.lines()[2].y, lines.lines()[1].y);
}

TEST_F(ViewportsPage, PaintingTheBadgesKeepsThePagesFontThroughGlyphCacheUpdates) {
    if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    QVWidget* showOrder = page->getWidget(QVID("show_order"));
    ASSERT_NE(showOrder, nullptr);
    showOrder->setValue(1);
    WidgetEvent changed(kEventChanged);
    changed.target = showOrder;
    QVWidget::invokeEvent(showOrder, changed);
    ASSERT_TRUE(page->monitorView.showOrder);
    Font* font = page->monitorView.badgeFont;
    ASSERT_NE(font, nullptr);
    const uint32_t held = font->refCount();
    ASSERT_GT(held, 0u);
    for (int paint = 0; paint < 3; ++paint) {
        {
            // The recorded list holds the font while it lives.
            RecordingList recording;
            page->onViewportPainted(&recording.list, main);
            EXPECT_FALSE(recording.glyphs().empty()) << paint;
        }
        EXPECT_EQ(font->refCount(), held) << "paint " << paint << " gave away the page's reference";
    }
    // Long enough for an unreferenced font to be dropped; the page's stays
    // usable (ASan reports a freed one).
    for (int64_t frame = 0; frame < 300; ++frame) fonts.registry.updateGlyphCaches(frame);
    {
        RecordingList recording;
        page->onViewportPainted(&recording.list, main);
        EXPECT_EQ(recording.glyphs().size(), 4u) << "the number and three lines";
    }
    EXPECT_EQ(page->monitorView.badgeFont->refCount(), held);
}

TEST_F(ViewportsPage, HidingThePageDisconnectsItsSlots) {
    page->onVisibilityChanged();
    EXPECT_EQ(page->frameSlot.list(), &ctx().frameSignalList());
    page->setVisibility(2);
    page->onVisibilityChanged();
    EXPECT_EQ(page->frameSlot.list(), nullptr);
    EXPECT_EQ(page->paintSlot.list(), nullptr);
    page->setVisibility(0);
    page->onVisibilityChanged();
    EXPECT_EQ(page->frameSlot.list(), &ctx().frameSignalList());
}

} // namespace
} // namespace qv::test
