// The widget core's services a UI context answers from its own state: the
// platform window a tree is shown in (screen coordinates), the DPI and the
// stacking order of its viewport, and the layers it gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/process_env.h"
#include "app/ui_context.h"
#include "base/virtual_file_system.h"
#include "platform/backend_detached.h"
#include "platform/cursor_file.h"
#include "process_test_support.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"

namespace {

using qv::QVWidget;
using qv::Viewport;
using qv::WidgetPoint;

// Every test starts from a fresh environment with one attached context, which is also the current
// one, and works on that context's active viewport through `main`. No back end is plugged in at
// first, so a test can check the answers without platform windows before it calls
// showAsPlatformWindows().
class UIContextServices : public ::testing::Test {
protected:
    void SetUp() override {
        context = e.env.allocateUIContextSlot();
        ASSERT_NE(context, nullptr);
        qv::setCurrentUIContext(context);
        main = context->viewports().getActiveViewport();
        ASSERT_NE(main, nullptr);
        context->attach();
    }
    void TearDown() override {
        // The back end goes first: the fixture's own is declared after `e` and so destroyed before
        // it, and the context from `e` must not be left pointing at it.
        context->viewports().setBackend(nullptr);
        context->detach();
        qv::setCurrentUIContext(nullptr);
    }
    // A widget at (x, y) of the viewport's content root.
    QVWidget* widgetIn(Viewport* v, int32_t x, int32_t y) {
        // Inserted under the content root, so the widget belongs to a tree that the viewport
        // shows; a widget made without this step has no viewport to answer for it.
        auto* w = new QVWidget();
        v->root->getContentRoot()->insertChild(w, 0, nullptr, 0);
        w->setRect({x, y, 50, 20});
        return w;
    }
    // Viewports become platform windows: the back end is there.
    void showAsPlatformWindows() {
        context->viewports().setBackend(&backend);
        // Both the back end and this switch are needed. Turning the switch off again, with the
        // back end still set, makes the root the screen once more.
        context->config().enableViewports = 1;
    }
    qv::WidgetServices& services() { return context->widgets().service(); }

    // Declared first and so destroyed last, after the back end below.
    kmo_test::InitializedEnv e;
    qv::BackendDetached backend{"qv", nullptr, nullptr};
    qv::UIContext* context = nullptr;
    Viewport* main = nullptr;
};

TEST_F(UIContextServices, ScreenPointsGoThroughThePlatformWindowOfTheViewport) {
    QVWidget* w = widgetIn(main, 0, 0);
    // Taken from convertToRoot() as the reference for every case in which root and screen
    // coincide.
    const WidgetPoint inRoot = w->convertToRoot({30, 20});
    EXPECT_EQ(w->convertToScreen({30, 20}), inRoot) << "no platform windows: the root is the screen";

    showAsPlatformWindows();
    main->x = 100;
    main->y = 50;
    main->frameWidth = 1200; // logical
    // The scale is width / frameWidth = 1800 / 1200 = 1.5 and applies to both axes, though only
    // widths are set: (30, 20) becomes (100 + 45, 50 + 30) = (145, 80).
    main->width = 1800;      // platform pixels: 1.5 per logical pixel
    struct Case {
        WidgetPoint local, screen;
    } cases[] = {
        {{30, 20}, {145, 80}},
        {{0, 0}, {100, 50}},
        {{-3, 7}, {100 - 5, 50 + 11}}, // 4.5 and 10.5 round away from zero
    };
    for (const Case& c : cases) {
        const WidgetPoint root = w->convertToRoot(c.local);
        EXPECT_EQ(w->convertToScreen(c.local), c.screen) << root.x << "," << root.y;
        // The way back rounds too: (95, 61) gives (-5 / 1.5, 11 / 1.5), about (-3.33, 7.33), which
        // returns to (-3, 7).
        EXPECT_EQ(w->convertFromScreen(c.screen), c.local) << c.screen.x << "," << c.screen.y;
    }

    // A window the platform has not placed yet sits at the origin.
    main->x = qv::kUnsetPosition;
    main->y = qv::kUnsetPosition;
    // Equal widths bring the scale back to 1, so only the unset position could still move the
    // point.
    main->width = 1200;
    EXPECT_EQ(w->convertToScreen({30, 20}), inRoot);

    // With viewports disabled the root is the screen again.
    main->x = 100;
    // x is 100 again, so a mapping still in use would show up as a shift of 100.
    context->config().enableViewports = 0;
    EXPECT_EQ(w->convertToScreen({30, 20}), inRoot);
    context->config().enableViewports = 1;

    // A tree no viewport shows has no mapping.
    QVWidget loose;
    // The widget is the root of its own tree, so its position (5, 5) does not enter the result:
    // (1, 2) stays (1, 2), not (6, 7).
    loose.setRect({5, 5, 10, 10});
    qv::ViewportMapping m;
    EXPECT_FALSE(services().viewportMapping(&loose, m));
    EXPECT_EQ(loose.convertToScreen({1, 2}), (WidgetPoint{1, 2}));
}

TEST_F(UIContextServices, PointsMoveBetweenTheTreesOfTwoPlatformWindows) {
    showAsPlatformWindows();
    Viewport* popup = context->viewports().allocateViewport();
    ASSERT_NE(popup, nullptr);
    main->x = 100;
    main->y = 50;
    popup->x = 400;
    popup->y = 300;
    // Equal widths give the popup a scale of 1, which leaves only the two window positions to
    // account for.
    popup->frameWidth = popup->width = 200;
    QVWidget* a = widgetIn(main, 0, 0);
    QVWidget* b = widgetIn(popup, 0, 0);
    const WidgetPoint inA = a->convertToRoot({310, 260});
    const WidgetPoint inB = b->convertToRoot({0, 0});
    // (310, 260) of the main window is (410, 310) on screen, (10, 10) of the popup's root.
    EXPECT_EQ(QVWidget::convertBetween(a, {310, 260}, b),
              (WidgetPoint{inA.x + 100 - 400 - inB.x, inA.y + 50 - 300 - inB.y}));
}

TEST_F(UIContextServices, TextRenderModeFollowsTheViewportsDpi) {
    QVWidget* w = widgetIn(main, 0, 0);
    main->monitorScale = 1.0f;
    EXPECT_EQ(services().viewportDpi(w->getRoot()), 96);
    EXPECT_EQ(w->getTextRenderMode(), 2);
    main->monitorScale = 2.0f;
    // 96 DPI times the monitor scale: 96 * 2 = 192. The zoom below multiplies in as well, 96 * 2 *
    // 0.5 = 96.
    EXPECT_EQ(services().viewportDpi(w->getRoot()), 192);
    EXPECT_EQ(w->getTextRenderMode(), 1) << "from 144 DPI up";
    main->zoom = 0.5f;
    EXPECT_EQ(services().viewportDpi(w->getRoot()), 96) << "the zoom counts";
    QVWidget loose;
    loose.setScale(2.0f, false);
    // 0 stands for "no viewport"; the text mode then comes from the scale of 2 set on the widget
    // itself.
    EXPECT_EQ(services().viewportDpi(&loose), 0);
    EXPECT_EQ(loose.getTextRenderMode(), 1) << "without a viewport the widget's own scale";
}

TEST_F(UIContextServices, TreesOfDifferentViewportsAreOrderedByTheirStacking) {
    Viewport* second = context->viewports().allocateViewport();
    ASSERT_NE(second, nullptr);
    QVWidget* a = widgetIn(main, 0, 0);
    QVWidget* b = widgetIn(second, 0, 0);
    context->viewports().bringToFront(second);
    EXPECT_GT(services().viewportOrder(b->getRoot()), services().viewportOrder(a->getRoot()));
    // compareTreeOrder(x, y) is true when x comes after y in paint order, so the tree in front is
    // the one that compares true.
    EXPECT_TRUE(QVWidget::compareTreeOrder(b, a)) << "the front viewport is painted after";
    EXPECT_FALSE(QVWidget::compareTreeOrder(a, b));
    // Raising the viewport that was there first reverses both answers, so the stacking decides and
    // not the order of allocation.
    context->viewports().bringToFront(main);
    EXPECT_TRUE(QVWidget::compareTreeOrder(a, b));
    EXPECT_FALSE(QVWidget::compareTreeOrder(b, a));

    QVWidget loose;
    // A tree without a viewport gets -1 and sorts before the trees that have one.
    EXPECT_EQ(services().viewportOrder(&loose), -1);
    EXPECT_FALSE(QVWidget::compareTreeOrder(&loose, a)) << "a tree without a viewport";
    EXPECT_TRUE(QVWidget::compareTreeOrder(a, &loose));
}

TEST_F(UIContextServices, ReleasedLayersGoBackToTheContextsTable) {
    qv::LayerTable& layers = context->layers();
    // The later counts are compared with this one, so the test does not depend on the table being
    // empty at the start.
    const uint16_t before = layers.liveCount();
    const uint16_t id = layers.allocate();
    ASSERT_NE(id, qv::LayerTable::kNone);
    EXPECT_EQ(layers.liveCount(), before + 1);
    services().releaseLayer(id);
    EXPECT_FALSE(layers.isLive(id));
    EXPECT_EQ(layers.liveCount(), before);
    // The id is no longer live here. Counting it down a second time would leave `before` - 1.
    services().releaseLayer(id); // twice: nothing more
    services().releaseLayer(qv::LayerTable::kNone);
    EXPECT_EQ(layers.liveCount(), before);

    // A viewport that was painted gives its layer back when it goes.
    Viewport* second = context->viewports().allocateViewport();
    ASSERT_NE(second, nullptr);
    // The viewport needs to be visible, sized and invalidated before the frames below, since its
    // layer is checked as a result of painting.
    second->visible = true;
    second->frameWidth = second->width = 200;
    second->frameHeight = second->height = 100;
    second->root->setRect(second->clientRect());
    context->viewports().invalidateViewport(second);
    for (int i = 0; i < 3; ++i) qv::processInputQueue(e.env);
    ASSERT_TRUE(layers.isLive(second->layer)) << "painted into a layer";
    // Counted after painting, so that the drop by one measures the destroyed viewport's layer
    // alone.
    const uint16_t painted = layers.liveCount();
    context->viewports().destroyViewport(second);
    EXPECT_EQ(layers.liveCount(), painted - 1);
}

} // namespace

namespace {

// A back end that makes a cursor of any non-empty bytes or path it is
// given, unless told to refuse, and records what it was asked.
class CursorBackend final : public qv::BackendDetached {
public:
    using qv::BackendDetached::BackendDetached;
    uint64_t createCursor(const uint8_t* data, size_t size) override {
        // Recorded before the answer is chosen, so a refused request still appears in the list.
        asked.push_back("bytes " + std::string(reinterpret_cast<const char*>(data), size));
        return refuse ? 0 : ++made;
    }
    uint64_t loadCursorFile(const char* path) override {
        asked.push_back(std::string("path ") + path);
        return refuse ? 0 : ++made;
    }
    void freeCursor(uint64_t handle) override { asked.push_back("free " + std::to_string(handle)); }
    std::vector<std::string> asked;
    // Incremented before it is returned: the first cursor is 0x41, the next 0x42. A refusal
    // returns 0 and uses up no handle.
    uint64_t made = 0x40;
    bool refuse = false;
};

TEST_F(UIContextServices, CursorFilesLoadThroughTheFileSystemsOrThePath) {
    jx::VirtualFileSystem vfs = jx::virtualFileSystem();
    if (!vfs.memoryFileSystem()) vfs.mountDefaults();
    vfs.addMemoryFile(jx::StringView("/resources/tests/arrow.cur"), "ARROW", 5);
    // The file exists by now, so the missing back end alone accounts for the null.
    EXPECT_EQ(services().loadCursorFile("/resources/tests/arrow.cur"), nullptr) << "no back end";

    CursorBackend cursors{"qv", nullptr, nullptr};
    context->viewports().setBackend(&cursors);
    const void* fromFile = services().loadCursorFile("/resources/tests/arrow.cur");
    EXPECT_EQ(fromFile, reinterpret_cast<const void*>(uintptr_t(0x41)));
    // No file system has this name, so the path itself is handed to the back end.
    const void* fromPath = services().loadCursorFile("/nowhere/pencil.cur");
    EXPECT_EQ(fromPath, reinterpret_cast<const void*>(uintptr_t(0x42)));
    // An empty path is turned down before the back end is asked; the list below has no entry for
    // it.
    EXPECT_EQ(services().loadCursorFile(""), nullptr);
    cursors.refuse = true;
    // A refusal of the bytes is final: the list shows a second "bytes ARROW" but no "path" entry
    // for this file.
    EXPECT_EQ(services().loadCursorFile("/resources/tests/arrow.cur"), nullptr) << "refused: no cursor";
    // The pointer carries the back end's handle, so 0x41 arrives as "free 65". The null pointer in
    // the next call does not reach the back end.
    services().freeCursor(fromFile);
    services().freeCursor(nullptr);
    EXPECT_EQ(cursors.asked,
              (std::vector<std::string>{"bytes ARROW", "path /nowhere/pencil.cur", "bytes ARROW", "free 65"}))
        << "the file systems' data first, the path on disk when they have none";
    // `cursors` is local and gone before TearDown() runs, so the context has to let go of it here.
    context->viewports().setBackend(nullptr);
}

TEST_F(UIContextServices, CursorFilesPastTheirSizeAreNotReadByAnyRoute) {
    jx::VirtualFileSystem vfs = jx::virtualFileSystem();
    if (!vfs.memoryFileSystem()) vfs.mountDefaults();
    // One byte over the limit, against exactly the limit below: the bound is inclusive. Both are
    // static because the file system is handed a bare pointer and a length, and the bytes then
    // outlive the test.
    static const std::vector<uint8_t> huge(qv::platform::kMaxCursorFileBytes + 1, 'C');
    static const std::vector<uint8_t> largest(qv::platform::kMaxCursorFileBytes, 'C');
    vfs.addMemoryFile(jx::StringView("/resources/tests/huge.cur"), huge.data(), int64_t(huge.size()));
    vfs.addMemoryFile(jx::StringView("/resources/tests/largest.cur"), largest.data(),
                      int64_t(largest.size()));
    CursorBackend cursors{"qv", nullptr, nullptr};
    context->viewports().setBackend(&cursors);
    EXPECT_EQ(services().loadCursorFile("/resources/tests/huge.cur"), nullptr);
    EXPECT_NE(services().loadCursorFile("/resources/tests/largest.cur"), nullptr);
    // Fatal on failure, because the next line reads asked[0]. The single entry belongs to the
    // largest allowed file.
    ASSERT_EQ(cursors.asked.size(), 1u) << "the file too large is neither read nor looked for on disk";
    // 6 is the length of the "bytes " prefix, so the whole file reached the back end uncut.
    EXPECT_EQ(cursors.asked[0].size(), 6 + largest.size());
    context->viewports().setBackend(nullptr);
}

} // namespace
