// The window manager: the type index, the instance pool, placement, the
// stored sets and the layouts document.
#include "docking/window_manager.h"

#include <memory>
#include <string>
#include <vector>

#include "base/node_tree.h"
#include "base/text_id.h"
#include "base/virtual_file_system.h"
#include "docking/tests/dock_fixture.h"
#include "docking/tests/window_set_fixture.h"

namespace qv::test {
namespace {

// A dock window that asks for 200 x 100 design pixels.
class SizedWindow : public QVDockWindow {
public:
    // Resetting out first leaves the fields other than the two preferred sizes at their defaults.
    // The sizes go through the window's own DPI, so at scale 2 it asks for 400 x 200.
    const PreferredSize& calculateLayoutConstraints(PreferredSize& out, AvailableSize) override {
        out = PreferredSize{};
        out.prefWidth = getDpi().scaleLength(200);
        out.prefHeight = getDpi().scaleLength(100);
        return out;
    }
};

class WindowManagerTest : public DockTest {
protected:
    // The desktop is 1000 x 800, and the expected rectangles of the placement test are worked out
    // from that size. Each setsChanged notice adds one to changeCount, and the sink lets tests
    // count logged lines.
    WindowManagerTest() {
        desktop = place<QVWidget>(root(), {0, 0, 1000, 800});
        manager.setDesktop(desktop);
        changes.setCallback([this] { ++changeCount; });
        manager.setsChanged.connect(changes);
        env.logger().addSink(&log, false);
    }
    // The log member is destroyed right after this body runs, so the logger must let go of its
    // address first.
    ~WindowManagerTest() override { env.logger().removeSink(&log); }

    // With the default limit of 0 a type has no cap of its own: the pool test opens kPoolSize
    // windows of one such type. Registering a name twice is refused, so a test needs a new name
    // for each type.
    WindowManager::Handle type(const char* name, uint8_t flags = 0, int32_t limit = 0) {
        return manager.registerWindowType(
            jx::ImmutableString(name), [] { return static_cast<QVWindow*>(new SizedWindow); }, flags, limit);
    }
    // A stored set of the name with one docked window.
    void storeSet(const char* name) {
        auto set = std::make_unique<WindowSet>();
        set->setName(jx::ImmutableString(name));
        SetBuilder(*set).build("D(M(W{iWindowA}))");
        // Ownership passes to the manager here, and the stored set also becomes the current one.
        manager.storeWindowSet(std::move(set));
    }
    std::string names() const {
        std::string out;
        // The order is the stored order, which lets one string comparison check both content and
        // position. The comma comes before each name but the first, as in "First,Broken,Second".
        for (int32_t i = 0; i < manager.windowSetCount(); ++i)
            out += (i ? "," : "") + std::string(manager.windowSetAt(i)->name().sv());
        return out;
    }
    void file(const char* path, const std::string& text) {
        // The file is registered by pointer and length, so the bytes are kept in a member instead
        // of in the caller's argument, which may be a temporary.
        texts.push_back(text);
        jx::virtualFileSystem().addMemoryFile(path, texts.back().data(), int64_t(texts.back().size()));
    }

    QVWidget* desktop = nullptr;
    WindowManager manager;
    // Members are destroyed in reverse order, so this slot goes before the manager whose signal it
    // is connected to.
    jx::Slot<> changes;
    // Tests set this back to 0 after their set-up, so that the later checks count just the notices
    // of the calls under test.
    int changeCount = 0;
    LogLines log;
    std::vector<std::string> texts;
};

TEST_F(WindowManagerTest, TypeIdsFindTheirHomeSlotsAndProbeOnWrapping) {
    // The literal values pin the name hash itself. A changed hash shows up here first, before the
    // slot checks below, which depend on it.
    EXPECT_EQ(QVID("WindowA").value, 0x34404AF4u);
    EXPECT_EQ(QVID("WindowB").value, 0x37404FADu);
    EXPECT_EQ(WindowTypeRegistry::homeSlot(QVID("WindowA")), 64u);
    EXPECT_EQ(WindowTypeRegistry::homeSlot(QVID("WindowB")), 82u);
    EXPECT_EQ(WindowTypeRegistry::homeSlot(1), 77u);
    // Two names sharing home slot 95: the second wraps to slot 0.
    std::vector<std::string> at95;
    // Tries T0, T1, T2 and so on until three names share the home slot. The hash is fixed, so each
    // run finds the same three.
    for (int i = 0; at95.size() < 3; ++i) {
        const std::string name = "T" + std::to_string(i);
        if (WindowTypeRegistry::homeSlot(QVID(std::string_view(name))) == 95) at95.push_back(name);
    }
    WindowTypeRegistry registry;
    for (const std::string& name : at95)
        EXPECT_NE(registry.registerType(jx::ImmutableString(name), nullptr, 0, 0), WindowTypeRegistry::kNone);
    // Slot 95 is the last one. The first name takes it, the second finds it taken and wraps to 0,
    // and the third finds both taken and ends in 1.
    EXPECT_EQ(registry.slotOf(QVID(std::string_view(at95[0]))), 95);
    EXPECT_EQ(registry.slotOf(QVID(std::string_view(at95[1]))), 0);
    EXPECT_EQ(registry.slotOf(QVID(std::string_view(at95[2]))), 1);
    // find gives the position in order of registration, not the slot: the third type is index 2
    // although it sits in slot 1.
    EXPECT_EQ(registry.find(QVID(std::string_view(at95[2]))), 2u);
    // A name already registered and an empty name are both refused. Neither uses up an entry, as
    // the count below relies on: 3 types so far plus 61 more make exactly 64.
    EXPECT_EQ(registry.registerType(jx::ImmutableString(at95[1]), nullptr, 0, 0), WindowTypeRegistry::kNone);
    EXPECT_EQ(registry.registerType(jx::ImmutableString(""), nullptr, 0, 0), WindowTypeRegistry::kNone);
    EXPECT_EQ(registry.find(QVID("missing")), WindowTypeRegistry::kNone);
    // 64 types fill the registry; the 65th is refused.
    for (int i = 0; i < 61; ++i)
        EXPECT_NE(registry.registerType(jx::ImmutableString("F" + std::to_string(i)), nullptr, 0, 0),
                  WindowTypeRegistry::kNone);
    EXPECT_EQ(registry.registerType(jx::ImmutableString("full"), nullptr, 0, 0), WindowTypeRegistry::kNone);
    // The refused type must not disturb the full index: the 61 types added last are still found,
    // however far their probing went.
    for (int i = 0; i < 61; ++i)
        EXPECT_NE(registry.find(QVID(std::string_view("F" + std::to_string(i)))), WindowTypeRegistry::kNone);
}

TEST_F(WindowManagerTest, NewWindowsAreCentredWithTheirScaledLeastSize) {
    struct Case {
        float scale;
        jx::Rect expected;
    };
    // The least size is 400 x 300 design pixels and wins over the 200 x 100 the window asks for.
    // At scale 1 the left edge is (1000 - 400) / 2 = 300 and the top (800 - 300) / 2 = 250. At
    // scale 2 the size is 800 x 600, which gives 100 and 100.
    for (const Case& c : {Case{1.0f, {300, 250, 400, 300}}, Case{2.0f, {100, 100, 800, 600}}}) {
        // The scale has to be set before the window is shown, because size and position are worked
        // out from it then.
        desktop->setScale(c.scale, true);
        const WindowManager::Handle h = type(c.scale == 1.0f ? "One" : "Two");
        QVWindow* w = manager.showWindow(h);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parent, desktop);
        EXPECT_EQ(w->getRect(), c.expected) << c.scale;
    }
    EXPECT_EQ(manager.showWindow(WindowManager::kNone), nullptr);
    EXPECT_EQ(manager.showWindowById(QVID("missing")), nullptr);
    // "One" is still registered, so the null result that follows comes from the absent desktop and
    // not from an unknown type.
    manager.setDesktop(nullptr);
    EXPECT_EQ(manager.showWindowById(QVID("One")), nullptr);
}

TEST_F(WindowManagerTest, LimitedTypesReuseTheirWindowUntilItIsDeleted) {
    const WindowManager::Handle h = type("Single", 0, 1);
    QVWindow* first = manager.showWindow(h);
    ASSERT_NE(first, nullptr);
    // The limit of 1 is reached, so the request is answered with the open window instead of
    // failing.
    EXPECT_EQ(manager.showWindow(h), first);
    EXPECT_EQ(manager.openCount(h), 1);
    // A deleted window frees its instance: the next request makes a new one.
    desktop->removeChild(first, 0);
    delete first;
    // No call told the manager of the deletion, yet both the count of the type and the pool entry
    // are released.
    EXPECT_EQ(manager.openCount(h), 0);
    EXPECT_EQ(manager.usedInstances(), 0u);
    QVWindow* second = manager.showWindow(h);
    // The pointer is not compared with first: the allocator may hand out the same address again,
    // so a comparison would prove nothing.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(manager.openCount(h), 1);
}

TEST_F(WindowManagerTest, HiddenOnCloseWindowsComeBackAsTheSameObject) {
    const WindowManager::Handle h = type("Kept", WindowTypeRegistry::kHideOnClose);
    QVWindow* w = manager.showWindow(h);
    ASSERT_NE(w, nullptr);
    w->close();
    // Visibility 2 is the hidden state and 0 the shown one. Closing keeps the object alive and
    // moves it from the open count to the hidden count; showing the type again moves it back.
    EXPECT_EQ(w->getVisibility(), 2);
    EXPECT_EQ(manager.hiddenCount(h), 1);
    EXPECT_EQ(manager.openCount(h), 0);
    EXPECT_EQ(manager.showWindow(h), w);
    EXPECT_EQ(w->getVisibility(), 0);
    EXPECT_EQ(manager.openCount(h), 1);
    EXPECT_EQ(manager.hiddenCount(h), 0);
}

TEST_F(WindowManagerTest, AFullPoolOrAnEmptyFactoryMakesNothingAndKeepsThePool) {
    const WindowManager::Handle many = type("Many");
    for (int i = 0; i < WindowManager::kPoolSize; ++i) ASSERT_NE(manager.showWindow(many), nullptr) << i;
    // The type has no limit, so it is the pool that runs out. The request fails outright instead
    // of reusing a window, and the counts stay at kPoolSize.
    EXPECT_EQ(manager.showWindow(many), nullptr);
    EXPECT_EQ(manager.usedInstances(), WindowManager::kPoolSize);
    EXPECT_EQ(manager.openCount(many), int32_t(WindowManager::kPoolSize));

    // A second manager is needed because the pool of the first is now full, which would hide the
    // effect of the factory.
    WindowManager other;
    other.setDesktop(desktop);
    const WindowManager::Handle none = other.registerWindowType(
        jx::ImmutableString("None"), [] { return static_cast<QVWindow*>(nullptr); }, 0, 0);
    EXPECT_EQ(other.showWindow(none), nullptr);
    // An instance whose factory returned null must not stay taken, or repeated failures would use
    // up the pool.
    EXPECT_EQ(other.usedInstances(), 0u);
    EXPECT_EQ(other.openCount(none), 0);
}

TEST_F(WindowManagerTest, StoredSetsAreNamedRenamedMovedAndDeletedById) {
    EXPECT_EQ(std::string(manager.proposeWindowSetName().sv()), "Window Set 1");
    storeSet("Window Set 3");
    storeSet("Window Set 4");
    // With 3 and 4 stored the proposal is 5, although 1 and 2 are free.
    EXPECT_EQ(std::string(manager.proposeWindowSetName().sv()), "Window Set 5");
    storeSet("Other");
    EXPECT_EQ(manager.currentSetId(), QVID("Other").value);
    // Storing under a stored name replaces that set in place.
    WindowSet* before = manager.findWindowSet(QVID("Window Set 3"));
    storeSet("Window Set 3");
    EXPECT_EQ(names(), "Window Set 3,Window Set 4,Other");
    // The new set is built while the old one still exists, so the addresses must differ. Pointers
    // from findWindowSet do not survive a replacement; before is only compared here, never
    // followed.
    EXPECT_NE(manager.findWindowSet(QVID("Window Set 3")), before);
    EXPECT_EQ(manager.currentSetId(), QVID("Window Set 3").value);

    changeCount = 0;
    // Renaming a set to the name it already has succeeds but sends no notice.
    EXPECT_TRUE(manager.renameWindowSet(QVID("Window Set 3"), jx::ImmutableString("Window Set 3")));
    EXPECT_EQ(changeCount, 0);
    // The target name is taken, so the set that held it is dropped and the renamed one keeps its
    // own place: three sets become two. The current id follows the rename, since ids come from
    // names.
    EXPECT_TRUE(manager.renameWindowSet(QVID("Window Set 3"), jx::ImmutableString("Other")));
    EXPECT_EQ(names(), "Other,Window Set 4");
    EXPECT_EQ(manager.currentSetId(), QVID("Other").value);
    // The root node of the set carries the id of the name too, so a rename has to update both.
    EXPECT_EQ(manager.findWindowSet(QVID("Other"))->node(manager.findWindowSet(QVID("Other"))->root()).id,
              QVID("Other").value);
    EXPECT_FALSE(manager.renameWindowSet(QVID("nothing"), jx::ImmutableString("x")));
    EXPECT_EQ(changeCount, 1);

    // True moves a set towards the front and false towards the back. "Other" is already first and
    // "Window Set 4" already last, so both calls fail.
    EXPECT_FALSE(manager.moveWindowSet(QVID("Other"), true));
    EXPECT_FALSE(manager.moveWindowSet(QVID("Window Set 4"), false));
    EXPECT_TRUE(manager.moveWindowSet(QVID("Window Set 4"), true));
    EXPECT_EQ(names(), "Window Set 4,Other");
    EXPECT_FALSE(manager.deleteWindowSet(QVID("nothing")));
    EXPECT_TRUE(manager.deleteWindowSet(QVID("Other")));
    // The deleted set was the current one, so the current id falls back to 0 and no neighbour is
    // chosen.
    EXPECT_EQ(manager.currentSetId(), 0u);
    EXPECT_EQ(names(), "Window Set 4");
    // One notice each for the rename, the move and the deletion. The calls that failed or changed
    // nothing add none.
    EXPECT_EQ(changeCount, 3);
}

// Tabs give the nesting. Under "layouts" there are two good sets, a child of another kind and a
// set without a DockContainer; the active_layout entry stands outside "layouts" and so is not
// among the stored sets.
const char* const kDocument = "last_layout Second\n"
                              "layouts\n"
                              "\twindow_layout First\n"
                              "\t\titem DockContainer\n"
                              "\t\t\titem DockContainerMain\n"
                              "\tnot_a_layout Skipped\n"
                              "\twindow_layout Broken\n"
                              "\t\titem Window\n"
                              "\twindow_layout Second\n"
                              "\t\titem DockContainer\n"
                              "\t\t\titem DockContainerMain\n"
                              "\t\t\t\titem Window\n"
                              "\t\t\t\t\tid Learned\n"
                              "window_layout active_layout\n"
                              "\titem DockContainer\n";

TEST_F(WindowManagerTest, LoadingTakesTheLayoutsChildrenAndKeepsFailedReads) {
    std::unique_ptr<QVNode> document(QVNode::create(""));
    ASSERT_TRUE(document->readData(kDocument));
    storeSet("Old");
    changeCount = 0;
    // Loading replaces the stored sets, so "Old" is gone afterwards. One broken set does not make
    // the whole load fail.
    EXPECT_TRUE(manager.loadLayouts(document.get(), true));
    EXPECT_EQ(names(), "First,Broken,Second");
    EXPECT_EQ(log.count("[WindowSet Broken] No DockContainer found"), 1u);
    // The second argument decides whether last_layout picks the current set. With true it is
    // "Second"; the load with false below leaves the current id at 0.
    EXPECT_EQ(manager.currentSetId(), QVID("Second").value);
    // Three sets arrive but listeners hear of the load once.
    EXPECT_EQ(changeCount, 1);
    // No type of this name was registered: the manager picked up the text for the id while reading
    // the window item.
    EXPECT_EQ(std::string(manager.windowTypeName(QVID("Learned")).sv()), "Learned");
    EXPECT_TRUE(manager.loadLayouts(document.get(), false));
    EXPECT_EQ(manager.currentSetId(), 0u);
}

// A set that fails to read keeps what was read of it: it is not applied,
// and saving the layouts writes it back whole.
TEST_F(WindowManagerTest, ASetThatFailsToReadKeepsWhatWasReadAndIsSavedBackWhole) {
    // The closing Layout item is a sibling of DockContainerMain, which gives DockContainer a
    // second child and breaks its rule.
    const char* const text = "layouts\n"
                             "\twindow_layout Tilted\n"
                             "\t\titem DockContainer\n"
                             "\t\t\titem DockContainerMain\n"
                             "\t\t\t\titem Window\n"
                             "\t\t\t\t\tid Learned\n"
                             "\t\t\titem Layout\n";
    std::unique_ptr<QVNode> document(QVNode::create(""));
    ASSERT_TRUE(document->readData(text));
    EXPECT_TRUE(manager.loadLayouts(document.get(), false));
    ASSERT_EQ(names(), "Tilted");
    EXPECT_GE(log.count("DockContainer may only have one child"), 1u);
    const WindowSet* kept = manager.windowSetAt(0);
    // The nodes are the root, DockContainer, DockContainerMain, Window and the offending Layout;
    // the id line belongs to the window and is no node.
    EXPECT_EQ(kept->nodeCount(), 5u) << "the root and the four items read";
    EXPECT_FALSE(manager.applyWindowSetById(QVID("Tilted").value)) << "it does not validate";

    std::unique_ptr<QVNode> saved(QVNode::create(""));
    manager.saveLayouts(saved.get());
    // A fresh manager holds no sets, so what it reports can only have come from the saved
    // document.
    WindowManager again;
    EXPECT_TRUE(again.loadLayouts(saved.get(), false));
    ASSERT_EQ(again.windowSetCount(), 1);
    EXPECT_EQ(again.windowSetAt(0)->nodeCount(), 5u) << "written back with its items";
}

TEST_F(WindowManagerTest, UnusableDocumentsLeaveTheStoredSetsAsTheyWere) {
    storeSet("Kept");
    changeCount = 0;
    std::unique_ptr<QVNode> document(QVNode::create(""));
    // Both lines are ones a layouts document may hold, but without a "layouts" node there is
    // nothing to take sets from, so the load fails before anything stored is touched.
    ASSERT_TRUE(document->readData("last_layout Kept\nwindow_layout active_layout\n"));
    EXPECT_FALSE(manager.loadLayouts(document.get(), true));
    EXPECT_EQ(log.count("without \"layouts\""), 1u);

    // 5 << 20 is 5,242,880 bytes. The file exists but is refused, with the same message as the
    // missing one.
    file("/mem/big.layouts", std::string(5u << 20, '#'));
    EXPECT_FALSE(manager.loadLayoutsFile("/mem/big.layouts"));
    EXPECT_FALSE(manager.loadLayoutsFile("/mem/missing.layouts"));
    EXPECT_EQ(log.count("[WindowSet] Layouts file '/mem/big.layouts' not read"), 1u);
    EXPECT_EQ(log.count("[WindowSet] Layouts file '/mem/missing.layouts' not read"), 1u);
    EXPECT_EQ(names(), "Kept");
    EXPECT_EQ(manager.currentSetId(), QVID("Kept").value);
    EXPECT_EQ(changeCount, 0);
}

TEST_F(WindowManagerTest, LayoutsFilesAreDataWithinTheirLimits) {
    // Another file of the reader's that an "@file" line would copy in.
    file("/mem/private.txt", "window_layout Private\n\titem DockContainer\n\t\titem DockContainerMain\n");
    std::string deep =
        "layouts\n\twindow_layout Deep\n\t\titem DockContainer\n\t\t\titem DockContainerMain\n";
    // Depth 1 is DockContainer with two tabs and depth 2 is DockContainerMain, so the chain starts
    // at depth 3 with four tabs. It ends at 65, one level past the limit of 64.
    for (int depth = 3; depth <= 65; ++depth) deep += std::string(size_t(depth + 1), '\t') + "item Layout\n";
    std::string wide = "\twindow_layout Wide\n\t\titem DockContainer\n\t\t\titem DockContainerMain\n";
    // 1023 windows with the root, DockContainer and DockContainerMain make 1026 nodes, just over
    // the limit of 1024.
    for (int i = 0; i < 1023; ++i) wide += "\t\t\t\titem Window\n";
    // The text of wide starts with one tab, so it continues the "layouts" node opened in deep.
    // "Fine" comes last to show that reading goes on after two sets over their limits and a
    // refused directive.
    file("/mem/shared.layouts", deep + wide +
                                    "\t@file private.txt\n\twindow_layout Fine\n\t\titem DockContainer\n"
                                    "\t\t\titem DockContainerMain\n");
    EXPECT_TRUE(manager.loadLayoutsFile("/mem/shared.layouts"));
    // The sets that broke a limit keep their places in the list, like other failed reads.
    EXPECT_EQ(names(), "Deep,Wide,Fine");
    EXPECT_EQ(log.count("[WindowSet Deep] Layout nested deeper than 64 levels"), 1u);
    EXPECT_EQ(log.count("[WindowSet Wide] Layout has more than 1024 nodes"), 1u);
    EXPECT_EQ(log.count("Directive '@file' not allowed here"), 1u);
    EXPECT_EQ(manager.findWindowSet(QVID("Private")), nullptr);
}

TEST_F(WindowManagerTest, ThePlaceholderIsADockWindowOfItsOwnClass) {
    WindowManager::PlaceholderWindow placeholder;
    EXPECT_STREQ(placeholder.getClassName(), "WindowManager::PlaceholderWindow");
    EXPECT_TRUE(placeholder.isOfTypeId(QVDockWindow::staticTypeId()));
    // One level deeper than QVDockWindow means that it derives from it directly.
    EXPECT_EQ(placeholder.getTypeDepth(), QVDockWindow::kTypeDepth + 1);
    QVDockWindow window;
    window.setGravity(5);
    window.setRect({1, 2, 30, 40});
    // Gravity and rectangle are taken over from the window, while the id comes from the second
    // argument: the window itself was given none here.
    placeholder.standFor(&window, QVID("WindowA"));
    EXPECT_EQ(placeholder.id, QVID("WindowA"));
    EXPECT_EQ(placeholder.getGravity(), 5u);
    EXPECT_EQ(placeholder.getRect(), (jx::Rect{1, 2, 30, 40}));
    EXPECT_EQ(placeholder.dockTarget, 1);
    EXPECT_EQ(placeholder.dockable, 1);
    // The placeholder can be docked and docked onto, but standing for a window does not make it
    // count as docked.
    EXPECT_EQ(placeholder.docked, 0);
}

TEST_F(WindowManagerTest, DestroyingTheManagerTellsItsListeners) {
    // Held by pointer so that the manager can be destroyed in mid-test while the desktop and the
    // window live on.
    auto other = std::make_unique<WindowManager>();
    other->setDesktop(desktop);
    const WindowManager::Handle h = other->registerWindowType(
        jx::ImmutableString("Kept"), [] { return static_cast<QVWindow*>(new SizedWindow); },
        WindowTypeRegistry::kHideOnClose, 0);
    QVWindow* w = other->showWindow(h);
    int told = 0;
    jx::Slot<> gone([&] { ++told; });
    other->destroyed.connect(gone);
    other.reset();
    // The notice is sent during destruction, so the count is already 1 when reset returns.
    EXPECT_EQ(told, 1);
    // The window outlives the manager; closing it no longer reaches it.
    w->close();
}

} // namespace
} // namespace qv::test
