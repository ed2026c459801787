// Capturing the live docks as a window set, and saving it in the layouts
// document.
#include "docking/window_set_capture.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/node_tree.h"
#include "base/text_id.h"
#include "docking/tests/dock_fixture.h"
#include "docking/tests/window_set_fixture.h"
#include "docking/window_manager.h"

namespace qv::test {
namespace {

// Opens real dock windows in a window manager, captures them into a WindowSet and checks the tree
// as a short string such as "C(WA,WB),D(M(WC))". Tests arrange windows with open() and the docking
// calls, run frames() so that layout and fades advance, and then call shape(), which captures
// again into the shared set and describes it. Handles and node references belong to the latest
// capture, so they are taken after shape(). The last tests carry captured sets on into a node
// document or a file and compare names, bytes and what a failed save leaves behind.
class CaptureTest : public DockTest {
protected:
    CaptureTest() {
        // A capture starts from the desktop and the main dock container, so both are set before
        // any window opens. Viewports are enabled for the test that gives windows platform windows
        // of their own.
        ctx().config.enableViewports = 1;
        manager.setDesktop(root());
        manager.setMainDockContainer(container);
        for (const char* name : {"A", "B", "C"}) type(name, 0);
        type("Hidden", WindowTypeRegistry::kExcludeFromWindowSets);
    }
    void type(const char* name, uint8_t flags) {
        // The factory is not told which name it serves and makes a plain QVDockWindow for all of
        // them. Windows of different types therefore differ only in the id and flags they were
        // registered with.
        manager.registerWindowType(
            jx::ImmutableString(name), [] { return static_cast<QVWindow*>(new QVDockWindow); }, flags, 0);
    }
    QVDockWindow* open(const char* name) {
        // The cast is unchecked. It holds because the factories registered by type() make nothing
        // but QVDockWindow, so a name has to be registered there before it is opened.
        return static_cast<QVDockWindow*>(manager.showWindowById(QVID(name)));
    }
    std::string shape(bool forSaving = true) {
        // Replaces what the set held before. With forSaving left at true, a window that is fading
        // out is missing from the result.
        captureWindowSet(manager, set, forSaving);
        return describeKinds(set, set.root());
    }
    // Kinds with the window type names, no measurements.
    std::string describeKinds(const WindowSet& s, uint16_t h) {
        // The position of a letter is the numeric value of the node kind, so the string must
        // follow the order of the Kind enum. The mask keeps the index within the eight letters.
        static const char kLetters[] = "RDMTCLWN";
        std::string out;
        // Starts at the children of h, so the root itself is not printed. Siblings are joined with
        // commas in capture order, which makes order part of each expected string.
        for (uint16_t c = s.firstChild(h); c != WindowSet::kNone; c = s.nextSibling(c)) {
            if (!out.empty()) out += ",";
            out += kLetters[int(s.node(c).kind) & 7];
            // The name is looked up from the node's id and not read from the widget. That is how a
            // placeholder can show the type it stands for.
            if (s.node(c).kind == WindowSetNode::Kind::Window)
                out += std::string(manager.windowTypeName(s.node(c).id).sv());
            // A childless node gets no parentheses: an empty main container prints as "D(M)".
            if (s.firstChild(c) != WindowSet::kNone) out += "(" + describeKinds(s, c) + ")";
        }
        return out;
    }

    WindowManager manager;
    WindowSet set;
};

TEST_F(CaptureTest, WithoutDesktopOrContainerTheSetStaysSmall) {
    open("A");
    // This manager has no desktop and no container, so window A, open in the fixture's manager,
    // must not show up and only the root node is left.
    WindowManager bare;
    captureWindowSet(bare, set, true);
    EXPECT_EQ(set.nodeCount(), 1u);
    EXPECT_EQ(set.node(set.root()).kind, WindowSetNode::Kind::Root);
    // With the container gone but the desktop still set, the floating window is captured and the D
    // node disappears, so both container handles must read kNone.
    manager.setMainDockContainer(nullptr);
    EXPECT_EQ(shape(), "WA");
    EXPECT_EQ(set.dockContainerHandle, WindowSet::kNone);
    EXPECT_EQ(set.dockContainerMainHandle, WindowSet::kNone);
    const WindowSetNode& w = set.node(set.firstChild(set.root()));
    // rect holds x, y, width and height, so index 2 is the width.
    EXPECT_EQ(w.rect[2], w.widget->getRect().width);
    EXPECT_EQ(w.viewport, 0);
}

TEST_F(CaptureTest, FloatingDockedAndGroupedWindowsTakeTheirPlaces) {
    QVDockWindow* a = open("A");
    QVDockWindow* b = open("B");
    // A is floating here, so docking B beside it makes a floating group: the C node with A and B
    // as its children.
    ASSERT_TRUE(b->dockBeside(a, kDockRight));
    QVDockWindow* c = open("C");
    c->dockIntoContainer(container);
    open("Hidden");
    // A window of no registered type.
    floating("plain");
    frames(1.0, 4);
    // The floating group comes first and the container last. Hidden is absent because its type is
    // excluded from window sets, and "plain" because it has no registered type.
    EXPECT_EQ(shape(), "C(WA,WB),D(M(WC))");
    EXPECT_EQ(set.node(set.firstChild(set.root())).autoDelete, WindowSetNode::kAutoDeleteOne);
    EXPECT_EQ(set.node(set.firstChild(set.root())).applyFlags, WindowSetNode::kApplyNew);
    // What was captured reads back valid.
    std::unique_ptr<QVNode> holder(QVNode::create(""));
    holder->appendChild(manager.writeWindowSetNode(set));
    WindowSet back;
    EXPECT_TRUE(readWindowSet(back, holder->firstChild(), manager.registry()));
}

TEST_F(CaptureTest, DockedPanesKeepTheirWeightsAndExtents) {
    QVDockWindow* a = open("A");
    a->dockIntoContainer(container);
    QVDockWindow* b = open("B");
    // A already sits in the container, so B becomes its sibling in the content layout and no C
    // node appears between M and the windows.
    ASSERT_TRUE(b->dockBeside(a, kDockRight));
    frames(1.0, 4);
    EXPECT_EQ(shape(), "D(M(WA,WB))");
    const uint16_t wa = set.firstChild(set.dockContainerMainHandle);
    const WindowSetNode& n = set.node(wa);
    QVBoxLayout& content = container->contentLayout;
    // The comparison is exact on purpose: the capture has to carry the live weight over unchanged,
    // into dragScale and sizeWeight alike.
    EXPECT_EQ(n.dragScale, content.getChildWeight(a));
    EXPECT_EQ(n.layoutState.sizeWeight, content.getChildWeight(a));
    EXPECT_EQ(n.layoutState.animAxis, content.getAxis());
    const double spacing = content.getEffectiveSpacing();
    // Along the axis a pane counts one spacing with its width: spacing 4 and width 200 would give
    // 204. Across it, the pane has the same extent as the main container's node.
    EXPECT_EQ(n.layoutState.extentX, spacing + a->getRect().width);
    EXPECT_EQ(n.layoutState.extentY, set.node(set.dockContainerMainHandle).layoutState.extentY);
    EXPECT_EQ(n.widget.get(), a);
}

TEST_F(CaptureTest, PlaceholdersCountAsTheirWindowType) {
    QVDockWindow* a = open("A");
    a->dockIntoContainer(container);
    auto* placeholder = new WindowManager::PlaceholderWindow;
    // The placeholder is given window A but the id of B, and the expected string shows WB: the id
    // decides what is captured, not the window it was modelled on.
    placeholder->standFor(a, QVID("B"));
    container->contentLayout.addChild(placeholder, 0, nullptr, 0);
    frames(1.0, 4);
    EXPECT_EQ(shape(), "D(M(WA,WB))");
}

TEST_F(CaptureTest, AFadingWindowIsLeftOutOnlyWhenSaving) {
    QVDockWindow* a = open("A");
    QVDockWindow* b = open("B");
    frames(1.0, 4);
    // Fading out, still alive: a capture before an apply keeps it.
    ASSERT_TRUE(a->fadeOpacity(1.0f, 0.0f, false));
    // One short frame leaves the fade under way. The assertion after it guards the premise, since
    // a window already dying would be left out of both captures.
    frames(0.05, 1);
    ASSERT_FALSE(QVWidget::isDyingInTree(a));
    // Nothing runs between these two captures, so the flag alone accounts for the difference.
    EXPECT_EQ(shape(true), "WB,D(M)");
    EXPECT_EQ(shape(false), "WA,WB,D(M)");
    frames(1.0, 4);
    // A closed window is on its way out in both captures.
    b->close();
    // A very short frame catches B while it is still closing. A has finished its fade by now and
    // is captured, so faded out is not the same as closed.
    frames(0.01, 1);
    EXPECT_EQ(shape(false), "WA,D(M)");
    // Lets the closing run to its end before the fixture is torn down.
    frames(2.0, 4);
}

// Floating windows in platform windows of their own come after the others,
// back to front by their viewports' stacking, with the viewport's position
// as their origin; without platform windows nothing is marked.
TEST_F(CaptureTest, FloatingWindowsInTheirOwnViewportsComeLastWithTheViewportsPosition) {
    QVDockWindow* a = open("A");
    QVDockWindow* b = open("B");
    QVDockWindow* c = open("C");
    frames(1.0, 4);
    // B and C each in a platform window, raised in that order.
    Viewport* vb = vm.createViewportForWindow(b, 0, main, nullptr);
    Viewport* vc = vm.createViewportForWindow(c, 0, main, nullptr);
    ASSERT_NE(vb, nullptr);
    ASSERT_NE(vc, nullptr);
    ASSERT_TRUE(b->hasSetting(QVBaseWindow::kHostedByRoot));
    // The viewport positions differ from each other, so an origin taken from the wrong viewport
    // shows up: B should be captured at 40,70 and C at 500,90.
    setFrame(vb, 40, 70, 200, 150);
    setFrame(vc, 500, 90, 200, 150);
    a->setRect({300, 200, 200, 150});
    // Applied in turn: the steps stay in force for the cases after them.
    struct Step {
        // A null shape means that the order is not checked for that step; viewports is the number
        // of nodes that must be marked.
        bool platformWindows;
        bool raiseB;
        const char* shape;
        int viewports;
    };
    const Step steps[] = {
        {true, false, "WA,WB,WC,D(M)", 2},
        {false, false, nullptr, 0}, // switched off under windows that have theirs: no order promised
        {true, true, "WA,WC,WB,D(M)", 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.platformWindows << step.raiseB);
        vm.platformWindowOption = step.platformWindows;
        // Raising B puts it in front of C. Back to front that is C and then B, which turns
        // "WA,WB,WC" into "WA,WC,WB".
        if (step.raiseB) vm.bringToFront(vb);
        const std::string captured = shape();
        if (step.shape) {
            EXPECT_EQ(captured, step.shape);
        }
        int marked = 0;
        for (uint16_t h = set.firstChild(set.root()); h != WindowSet::kNone; h = set.nextSibling(h)) {
            const WindowSetNode& n = set.node(h);
            if (n.kind != WindowSetNode::Kind::Window) continue;
            QVWidget* w = n.widget.get();
            ASSERT_NE(w, nullptr);
            // A never got a viewport, so it stays null and is measured in root coordinates in
            // every step.
            Viewport* v = w == b ? vb : w == c ? vc : nullptr;
            const bool inViewport = step.platformWindows && v;
            marked += n.viewport;
            EXPECT_EQ(n.viewport, inViewport ? 1 : 0) << w->getText().sv();
            const jx::Rect r = w->getRectInRoot();
            // Only the origin switches to the viewport. Width and height below come from the
            // widget's own rectangle in both cases.
            EXPECT_EQ(n.rect[0], inViewport ? v->x : r.x) << w->getText().sv();
            EXPECT_EQ(n.rect[1], inViewport ? v->y : r.y) << w->getText().sv();
            EXPECT_EQ(n.rect[2], r.width) << w->getText().sv();
            EXPECT_EQ(n.rect[3], r.height) << w->getText().sv();
        }
        // The checks in the loop cannot notice a viewport window that is missing from the set, so
        // the marks are also counted.
        EXPECT_EQ(marked, step.viewports);
    }
    vm.platformWindowOption = true;
}

TEST_F(CaptureTest, SavedDocumentsHoldTheSetsAndTheLiveArrangement) {
    open("A")->dockIntoContainer(container);
    frames(1.0, 4);
    manager.saveCurrentWindowSetAs(jx::ImmutableString("Mine"));
    manager.saveCurrentWindowSetAs(jx::ImmutableString("Other"));
    // Saving under a name already in use replaces that set where it stands: the count stays at 2,
    // "Mine" keeps index 0 and becomes current again.
    manager.saveCurrentWindowSetAs(jx::ImmutableString("Mine"));
    ASSERT_EQ(manager.windowSetCount(), 2);
    EXPECT_EQ(manager.indexOfWindowSet(QVID("Mine")), 0);
    EXPECT_EQ(manager.currentSetId(), QVID("Mine").value);
    std::unique_ptr<QVNode> document(QVNode::create(""));
    // An old child that must be gone afterwards, which shows that saveLayouts replaces the
    // document's contents and does not add to them.
    document->addChild("stale");
    manager.saveLayouts(document.get());
    std::string names;
    for (QVNode* n = document->firstChild(); n; n = n->nextSibling())
        names += std::string(n->name()) + " " + std::string(n->value().getString().sv()) + ";";
    // Only the top level is listed. The current set's name comes first, then the list of sets,
    // whose own value is empty, then the live arrangement.
    EXPECT_EQ(names, "last_layout Mine;layouts ;window_layout active_layout;");
    // Deleting the current set leaves none current, so last_layout is not written and "layouts"
    // moves to the front.
    manager.deleteWindowSet(QVID("Mine"));
    manager.saveLayouts(document.get());
    EXPECT_STREQ(document->firstChild()->name(), "layouts");
}

// The file is made a set at a time, and holds the text of the document
// saveLayouts makes, byte for byte: with and without a current set, names
// that must be quoted, floating and docked windows.
TEST_F(CaptureTest, ASavedFileHoldsTheTextOfTheSavedDocument) {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array.
    char folder[] = "/tmp/kmo_layouts_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/layouts.txt";
    // ASSERT macros return from the function they are in, so a failure here ends this call of the
    // lambda and the test carries on with the next case.
    auto same = [&](const char* what) {
        ASSERT_TRUE(manager.saveLayoutsFile(path)) << what;
        std::ifstream in(path, std::ios::binary);
        std::stringstream file;
        file << in.rdbuf();
        std::unique_ptr<QVNode> document(QVNode::create("layouts_document"));
        manager.saveLayouts(document.get());
        jx::ImmutableString text;
        ASSERT_TRUE(document->writeString(text, QVNode::kWriteNumberLists)) << what;
        EXPECT_EQ(file.str(), std::string(text.sv())) << what;
        // Two empty texts would compare equal, so the file must also hold something.
        EXPECT_FALSE(file.str().empty()) << what;
    };
    same("no sets");
    QVDockWindow* a = open("A");
    ASSERT_TRUE(open("B")->dockBeside(a, kDockRight));
    open("C")->dockIntoContainer(container);
    frames(1.0, 4);
    manager.saveCurrentWindowSetAs(jx::ImmutableString("Mine"));
    manager.saveCurrentWindowSetAs(jx::ImmutableString("with \"quotes\", tabs\tand: colons"));
    same("two sets, the last current");
    // Each save makes its set current, so deleting the current id removes the one just saved.
    // After both deletions "Mine" is left and no set is current.
    manager.deleteWindowSet(manager.currentSetId());
    manager.saveCurrentWindowSetAs(jx::ImmutableString("# not a comment"));
    manager.deleteWindowSet(manager.currentSetId());
    same("no current set");
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(CaptureTest, AFailedSaveLeavesTheOldFileAsItWas) {
    char folder[] = "/tmp/kmo_layouts_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/layouts.txt";
    open("A")->dockIntoContainer(container);
    frames(1.0, 4);
    manager.saveCurrentWindowSetAs(jx::ImmutableString("Mine"));
    ASSERT_TRUE(manager.saveLayoutsFile(path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream old;
    old << in.rdbuf();
    EXPECT_NE(old.str().find("\twindow_layout Mine\r\n"), std::string::npos) << old.str();
    // Loading what was saved gives the sets back.
    WindowManager other;
    // A null factory is enough, as loading needs the type to be known but makes no window here.
    other.registerWindowType(jx::ImmutableString("A"), nullptr, 0, 0);
    ASSERT_TRUE(other.loadLayoutsFile(path));
    EXPECT_EQ(other.windowSetCount(), 1);
    EXPECT_EQ(other.currentSetId(), QVID("Mine").value);

    // From here a successful save would write different text, so an unchanged file proves that the
    // failed saves did not touch it.
    manager.saveCurrentWindowSetAs(jx::ImmutableString("More"));
    auto contentsOf = [](const std::string& file) {
        std::ifstream again(file, std::ios::binary);
        std::stringstream now;
        now << again.rdbuf();
        return now.str();
    };
    // The new file's folder is a regular file (the old one): no file can
    // be made there, for any user, and the old file stays.
    EXPECT_FALSE(manager.saveLayoutsFile(path + "/layouts.txt"));
    EXPECT_EQ(contentsOf(path), old.str());
    // Writes that stop part way (the file-size limit holds for root too):
    // the save fails and the old file is whole.
    {
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // an error that the save can report.
        void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        // Only the soft limit is lowered; the hard one stays, so the old value can be restored
        // without privileges. The line for "Mine" alone takes 21 bytes, so 16 cannot hold the
        // file.
        small.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = manager.saveLayoutsFile(path);
        // Limit and handler are restored before the result is checked, so that reporting a failure
        // is not itself cut short by the limit.
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, handler);
        EXPECT_FALSE(saved);
    }
    EXPECT_EQ(contentsOf(path), old.str());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"layouts.txt"}) << "no temporary file stays behind";
    EXPECT_TRUE(manager.saveLayoutsFile(path)) << "without the limit the same save goes through";
    EXPECT_NE(contentsOf(path).find("More"), std::string::npos);
    // A path the new file cannot replace (a folder): the save fails and
    // what the folder holds stays.
    const std::string taken = std::string(folder) + "/taken";
    ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
    // The temporary stream closes at the end of the statement, so the word is on disk before the
    // save is tried.
    std::ofstream(taken + "/keep") << "kept";
    EXPECT_FALSE(manager.saveLayoutsFile(taken));
    std::ifstream kept(taken + "/keep");
    std::string word;
    kept >> word;
    EXPECT_EQ(word, "kept");
    // rmdir removes only empty folders, so the cleanup works from the inside out.
    std::remove((taken + "/keep").c_str());
    rmdir(taken.c_str());
    std::remove(path.c_str());
    rmdir(folder);
}

} // namespace
} // namespace qv::test
