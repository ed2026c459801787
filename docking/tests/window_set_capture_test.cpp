// Capturing the live docks as a window set, and saving it in the layouts
// document.
#include "docking/window_set_capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/node_tree.h"
#include "base/text_id.h"
#include "docking/tests/dock_fixture.h"
#include "docking/tests/window_set_fixture.h"
#include "docking/window_manager.h"

namespace qv::test {
namespace {

class CaptureTest : public DockTest {
protected:
    CaptureTest() {
        manager.setDesktop(root());
        manager.setMainDockContainer(container);
        for (const char* name : {"A", "B", "C"}) type(name, 0);
        type("Hidden", WindowTypeRegistry::kExcludeFromWindowSets);
    }
    void type(const char* name, uint8_t flags) {
        manager.registerWindowType(
            jx::ImmutableString(name), [] { return static_cast<QVWindow*>(new QVDockWindow); }, flags, 0);
    }
    QVDockWindow* open(const char* name) {
        return static_cast<QVDockWindow*>(manager.showWindowById(QVID(name)));
    }
    std::string shape(bool forSaving = true) {
        captureWindowSet(manager, set, forSaving);
        return describeKinds(set, set.root());
    }
    // Kinds with the window type names, no measurements.
    std::string describeKinds(const WindowSet& s, uint16_t h) {
        static const char kLetters[] = "RDMTCLWN";
        std::string out;
        for (uint16_t c = s.firstChild(h); c != WindowSet::kNone; c = s.nextSibling(c)) {
            if (!out.empty()) out += ",";
            out += kLetters[int(s.node(c).kind) & 7];
            if (s.node(c).kind == WindowSetNode::Kind::Window)
                out += std::string(manager.windowTypeName(s.node(c).id).sv());
            if (s.firstChild(c) != WindowSet::kNone) out += "(" + describeKinds(s, c) + ")";
        }
        return out;
    }

    WindowManager manager;
    WindowSet set;
};

TEST_F(CaptureTest, WithoutDesktopOrContainerTheSetStaysSmall) {
    open("A");
    WindowManager bare;
    captureWindowSet(bare, set, true);
    EXPECT_EQ(set.nodeCount(), 1u);
    EXPECT_EQ(set.node(set.root()).kind, WindowSetNode::Kind::Root);
    manager.setMainDockContainer(nullptr);
    EXPECT_EQ(shape(), "WA");
    EXPECT_EQ(set.dockContainerHandle, WindowSet::kNone);
    EXPECT_EQ(set.dockContainerMainHandle, WindowSet::kNone);
    const WindowSetNode& w = set.node(set.firstChild(set.root()));
    EXPECT_EQ(w.rect[2], w.widget->getRect().width);
    EXPECT_EQ(w.viewport, 0);
}

TEST_F(CaptureTest, FloatingDockedAndGroupedWindowsTakeTheirPlaces) {
    QVDockWindow* a = open("A");
    QVDockWindow* b = open("B");
    ASSERT_TRUE(b->dockBeside(a, kDockRight));
    QVDockWindow* c = open("C");
    c->dockIntoContainer(container);
    open("Hidden");
    // A window of no registered type.
    floating("plain");
    frames(1.0, 4);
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
    ASSERT_TRUE(b->dockBeside(a, kDockRight));
    frames(1.0, 4);
    EXPECT_EQ(shape(), "D(M(WA,WB))");
    const uint16_t wa = set.firstChild(set.dockContainerMainHandle);
    const WindowSetNode& n = set.node(wa);
    QVBoxLayout& content = container->contentLayout;
    EXPECT_EQ(n.dragScale, content.getChildWeight(a));
    EXPECT_EQ(n.layoutState.sizeWeight, content.getChildWeight(a));
    EXPECT_EQ(n.layoutState.animAxis, content.getAxis());
    const double spacing = content.getEffectiveSpacing();
    EXPECT_EQ(n.layoutState.extentX, spacing + a->getRect().width);
    EXPECT_EQ(n.layoutState.extentY, set.node(set.dockContainerMainHandle).layoutState.extentY);
    EXPECT_EQ(n.widget.get(), a);
}

TEST_F(CaptureTest, PlaceholdersCountAsTheirWindowType) {
    QVDockWindow* a = open("A");
    a->dockIntoContainer(container);
    auto* placeholder = new WindowManager::PlaceholderWindow;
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
    frames(0.05, 1);
    ASSERT_FALSE(QVWidget::isDyingInTree(a));
    EXPECT_EQ(shape(true), "WB,D(M)");
    EXPECT_EQ(shape(false), "WA,WB,D(M)");
    frames(1.0, 4);
    // A closed window is on its way out in both captures.
    b->close();
    frames(0.01, 1);
    EXPECT_EQ(shape(false), "WA,D(M)");
    frames(2.0, 4);
}

TEST_F(CaptureTest, SavedDocumentsHoldTheSetsAndTheLiveArrangement) {
    open("A")->dockIntoContainer(container);
    frames(1.0, 4);
    manager.saveCurrentWindowSetAs(jx::ImmutableString("Mine"));
    manager.saveCurrentWindowSetAs(jx::ImmutableString("Other"));
    manager.saveCurrentWindowSetAs(jx::ImmutableString("Mine"));
    ASSERT_EQ(manager.windowSetCount(), 2);
    EXPECT_EQ(manager.indexOfWindowSet(QVID("Mine")), 0);
    EXPECT_EQ(manager.currentSetId(), QVID("Mine").value);
    std::unique_ptr<QVNode> document(QVNode::create(""));
    document->addChild("stale");
    manager.saveLayouts(document.get());
    std::string names;
    for (QVNode* n = document->firstChild(); n; n = n->nextSibling())
        names += std::string(n->name()) + " " + std::string(n->value().getString().sv()) + ";";
    EXPECT_EQ(names, "last_layout Mine;layouts ;window_layout active_layout;");
    manager.deleteWindowSet(QVID("Mine"));
    manager.saveLayouts(document.get());
    EXPECT_STREQ(document->firstChild()->name(), "layouts");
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
    other.registerWindowType(jx::ImmutableString("A"), nullptr, 0, 0);
    ASSERT_TRUE(other.loadLayoutsFile(path));
    EXPECT_EQ(other.windowSetCount(), 1);
    EXPECT_EQ(other.currentSetId(), QVID("Mine").value);

    manager.saveCurrentWindowSetAs(jx::ImmutableString("More"));
    ASSERT_EQ(chmod(folder, 0500), 0);
    const bool writable = access(folder, W_OK) == 0; // as root the folder stays writable
    if (!writable) {
        EXPECT_FALSE(manager.saveLayoutsFile(path));
        std::ifstream again(path, std::ios::binary);
        std::stringstream now;
        now << again.rdbuf();
        EXPECT_EQ(now.str(), old.str());
    }
    chmod(folder, 0700);
    // A path the new file cannot replace (a folder): the save fails and
    // what the folder holds stays.
    const std::string taken = std::string(folder) + "/taken";
    ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
    std::ofstream(taken + "/keep") << "kept";
    EXPECT_FALSE(manager.saveLayoutsFile(taken));
    std::ifstream kept(taken + "/keep");
    std::string word;
    kept >> word;
    EXPECT_EQ(word, "kept");
    std::remove((taken + "/keep").c_str());
    rmdir(taken.c_str());
    std::remove(path.c_str());
    rmdir(folder);
}

} // namespace
} // namespace qv::test
