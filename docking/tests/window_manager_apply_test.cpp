// Applying stored window sets onto the live docks, end to end on the real
// dock widgets: round trips between two arrangements, refused sets,
// re-entry and the layouts document's active arrangement.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/node_tree.h"
#include "base/text_id.h"
#include "docking/dock_rebuild.h"
#include "docking/tests/managed_dock_fixture.h"
#include "docking/tests/window_set_fixture.h"
#include "docking/window_set_capture.h"
#include "docking/window_set_merge.h"
#include "docking/window_ui_state.h"

namespace qv::test {
namespace {

// A dock window that keeps a state text in window layouts.
class StatefulWindow : public QVDockWindow, public IWindowUiState {
public:
    jx::ImmutableString getUiState() override { return state; }
    void setUiState(const jx::ImmutableString& text) override {
        state = text;
        ++given;
    }
    bool isOfTypeIdOrInterface(jx::TypeId id) const override {
        return id == IWindowUiState::interfaceTypeId() || QVDockWindow::isOfTypeIdOrInterface(id);
    }
    void* queryInterface(jx::TypeId id) override {
        if (id == IWindowUiState::interfaceTypeId()) return static_cast<IWindowUiState*>(this);
        return QVDockWindow::queryInterface(id);
    }
    jx::ImmutableString state;
    int32_t given = 0;
};

class ApplyTest : public ManagedDockTest {
protected:
    ApplyTest() {
        told.setCallback([this] { ++currentChanges; });
        manager.currentSetChanged.connect(told);
    }
    void store(const char* name, const std::string& shape) {
        auto set = std::make_unique<WindowSet>();
        set->setName(jx::ImmutableString(name));
        SetBuilder(*set).build(shape);
        manager.storeWindowSet(std::move(set));
    }
    // The live arrangement's kinds, window types, axes of splits and tab indexes.
    std::string live() {
        WindowSet s;
        captureWindowSet(manager, s, true);
        return kinds(s, s.root());
    }
    std::string kinds(const WindowSet& s, uint16_t h) {
        static const char kLetters[] = "RDMTCLWN";
        std::string out;
        for (uint16_t c = s.firstChild(h); c != WindowSet::kNone; c = s.nextSibling(c)) {
            const WindowSetNode& n = s.node(c);
            out += (out.empty() ? "" : ",") + std::string(1, kLetters[int(n.kind) & 7]);
            if (n.kind == WindowSetNode::Kind::Window) out += std::string(manager.windowTypeName(n.id).sv());
            if (n.kind == WindowSetNode::Kind::Tabs) out += std::to_string(n.tabIndex);
            if (s.childCount(c) > 1 && n.axis) out += "y";
            if (s.firstChild(c) != WindowSet::kNone) out += "(" + kinds(s, c) + ")";
        }
        return out;
    }

    // Kinds, types, split axes, gravities, tab indexes, drag scales and
    // removed marks of a set in the shape the merge gives it.
    std::string essentials(const WindowSet& set) {
        WindowSet s;
        window_set_ops::copyWindowSet(s, set);
        tidyWindowSet(s, s.root());
        normaliseWindowSet(s);
        return essentials(s, s.root());
    }
    std::string essentials(const WindowSet& s, uint16_t h) {
        static const char kLetters[] = "RDMTCLWN";
        std::string out;
        for (uint16_t c = s.firstChild(h); c != WindowSet::kNone; c = s.nextSibling(c)) {
            const WindowSetNode& n = s.node(c);
            char scale[16];
            std::snprintf(scale, sizeof scale, "%.2f", n.dragScale);
            out += (out.empty() ? "" : ",") + std::string(1, kLetters[int(n.kind) & 7]);
            if (n.kind == WindowSetNode::Kind::Window) out += std::string(manager.windowTypeName(n.id).sv());
            if (n.kind == WindowSetNode::Kind::Tabs) out += "t" + std::to_string(n.tabIndex);
            if (s.childCount(c) > 1 && n.axis) out += "y";
            out += "g" + std::to_string(n.gravity) + "s" + scale;
            if (n.applyFlags & WindowSetNode::kApplyRemoved) out += "-";
            if (s.firstChild(c) != WindowSet::kNone) out += "(" + essentials(s, c) + ")";
        }
        return out;
    }
    std::string liveEssentials() {
        WindowSet s;
        captureWindowSet(manager, s, false);
        return essentials(s);
    }

    // The one open window of the type.
    QVWidget* windowOf(const char* type) {
        QVWidget* found = nullptr;
        int32_t count = 0;
        for (const WindowManager::OpenWindow& w : manager.openWindows())
            if (w.type == manager.registry().find(QVID(type).value)) {
                found = w.window;
                ++count;
            }
        return count == 1 ? found : nullptr;
    }

    jx::Slot<> told;
    int32_t currentChanges = 0;
};

TEST_F(ApplyTest, TwoArrangementsApplyBackAndForthOnTheSameWindows) {
    const Panes panes = dockThree();
    WidgetSafePtrT<QVWidget> a(panes.a), b(panes.b);
    frames(1.0, 4);
    manager.saveCurrentWindowSetAs(jx::ImmutableString("first"));
    const std::string first = live();
    // B floats, C goes, D comes below A.
    store("second", "W{iB,r200:150:240:180},D(M(L{a1,d2}(W{iA},W{iD})))");
    ASSERT_TRUE(manager.applyWindowSetById(QVID("second").value));
    frames(2.0, 20);
    EXPECT_EQ(live(), "WB,D(M(Ly(WA,WD)))");
    EXPECT_EQ(manager.currentSetId(), QVID("second").value);
    EXPECT_EQ(currentChanges, 1);
    // A changed its split and stays the same object (the merge keeps no
    // twin windows); B left the docks: a window of its own floats at the
    // stored place and the docked one went with its fade.
    EXPECT_EQ(windowOf("A"), a.get());
    EXPECT_FALSE(b) << "B's docked window is handed to no other node";
    QVWidget* floating = windowOf("B");
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->getRect(), (jx::Rect{200, 150, 240, 180}));
    WidgetSafePtrT<QVWidget> floatingB(floating);
    ASSERT_TRUE(manager.applyWindowSetById(QVID("first").value));
    frames(2.0, 20);
    EXPECT_EQ(live(), first);
    EXPECT_EQ(currentChanges, 2);
    EXPECT_EQ(windowOf("A"), a.get());
    EXPECT_FALSE(floatingB);
    EXPECT_NE(windowOf("B"), nullptr);
    EXPECT_EQ(manager.usedInstances(), 3u);
}

// A window that stays in the docks (or stays floating) keeps its object
// while it changes its level or its tab group; one that leaves the docks
// or comes into them is a window of its own there: the placement moves a
// real window to another node only where an instance limit makes it.
TEST_F(ApplyTest, WindowsKeepTheirObjectsInTheDocksAndAreNewWhenTheyCrossOut) {
    const Panes panes = dockThree();
    QVDockWindow* d = open("D");
    d->setRect({420, 260, 200, 150});
    frames(1.0, 4);
    struct Step {
        const char* set;
        const char* live;
        const char* kept; // the types whose windows stay the same objects
    };
    // Tab pages float, floating windows dock, windows change levels.
    const Step steps[] = {
        // A group opens on its first tab, whatever tab the set stored.
        {"W{iA,r40:40:200:150},D(M(L{a1,d2}(T{t1,d2}(W{iB},W{iD}),W{iC})))", "WA,D(M(Ly(T0(WB,WD),WC)))",
         "BC"},
        {"W{iB,r60:60:200:150},W{iD,r300:60:200:150},D(M(L{d2}(W{iA},W{iC})))", "WB,WD,D(M(WA,WC))", "C"},
        {"D(M(L{a1,d2}(L{d2}(W{iA},W{iB}),L{d2}(W{iC},W{iD}))))", "D(M(Ly(L(WA,WB),L(WC,WD))))", "AC"},
        {"D(M(L{d2}(L{a1,d2}(W{iA},W{iC}),L{a1,d2}(W{iB},W{iD}))))", "D(M(Ly(WA,WC),Ly(WB,WD)))", "ABCD"},
    };
    std::pair<const char*, WidgetSafePtrT<QVWidget>> windows[] = {{"A", WidgetSafePtrT<QVWidget>(panes.a)},
                                                                  {"B", WidgetSafePtrT<QVWidget>(panes.b)},
                                                                  {"C", WidgetSafePtrT<QVWidget>(panes.c)},
                                                                  {"D", WidgetSafePtrT<QVWidget>(d)}};
    int32_t n = 0;
    for (const Step& step : steps) {
        const std::string name = "step" + std::to_string(n++);
        store(name.c_str(), step.set);
        ASSERT_TRUE(manager.applyWindowSetById(QVID(std::string_view(name)).value));
        frames(2.0, 20);
        EXPECT_EQ(live(), step.live) << step.set;
        for (auto& [type, window] : windows) {
            const bool kept = std::string(step.kept).find(type) != std::string::npos;
            QVWidget* now = windowOf(type);
            ASSERT_NE(now, nullptr) << type << " in " << step.set;
            if (kept) {
                EXPECT_EQ(now, window.get()) << type << " in " << step.set;
            } else {
                EXPECT_FALSE(window) << type << "'s old window in " << step.set;
            }
            window = WidgetSafePtrT<QVWidget>(now);
        }
        EXPECT_EQ(manager.usedInstances(), 4u) << step.set;
    }
}

TEST_F(ApplyTest, WithoutLayoutTimeDroppedWindowsStillFadeForAFifthOfASecond) {
    DockLayoutAnimationSettings& settings = dockLayoutAnimationSettings();
    const DockLayoutAnimationSettings saved = settings;
    settings.layoutAnimTimeScale = 0;
    const Panes panes = dockThree();
    QVDockWindow* floating = open("D");
    floating->setRect({300, 200, 150, 100});
    frames(1.0, 4);
    WidgetSafePtrT<QVWidget> dropped(floating), docked(panes.c);
    store("lean", "D(M(L{d2}(W{iA},W{iB})))");
    ASSERT_TRUE(manager.applyWindowSetById(QVID("lean").value));
    frames(0.01, 1);
    // The docked window contracted at once; the floating one fades.
    EXPECT_FALSE(docked);
    ASSERT_TRUE(dropped);
    frames(0.09, 3);
    ASSERT_TRUE(dropped);
    EXPECT_GT(dropped->opacity, 0.0f);
    EXPECT_LT(dropped->opacity, 1.0f);
    frames(0.2, 4);
    EXPECT_FALSE(dropped);
    settings = saved;
}

TEST_F(ApplyTest, AnInvalidStoredSetIsRefusedAndChangesNothing) {
    const Panes panes = dockThree();
    frames(1.0, 4);
    store("broken", "D(M(W{iA})),D(M(W{iB}))");
    store("fine", "D(M(W{iA}))");
    const std::string before = live();
    EXPECT_FALSE(manager.applyWindowSetById(QVID("broken").value));
    frames(1.0, 4);
    EXPECT_EQ(live(), before);
    EXPECT_EQ(manager.currentSetId(), QVID("fine").value);
    EXPECT_EQ(currentChanges, 0);
    EXPECT_NE(manager.findWindowSet(QVID("broken").value), nullptr);
    EXPECT_FALSE(manager.applyWindowSetById(QVID("missing").value));
    EXPECT_EQ(nearestDockContainer(panes.c), container);
}

TEST_F(ApplyTest, AnApplyAskedForDuringAnApplyIsRefused) {
    int32_t refused = 0;
    manager.registerWindowType(
        jx::ImmutableString("Nested"),
        [&] {
            refused += manager.applyWindowSetById(QVID("other").value) ? 0 : 1;
            return static_cast<QVWindow*>(new QVDockWindow);
        },
        0, 0);
    store("other", "D(M(W{iA}))");
    store("withNested", "D(M(W{iNested}))");
    ASSERT_TRUE(manager.applyWindowSetById(QVID("withNested").value));
    frames(2.0, 20);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(live(), "D(M(WNested))");
    EXPECT_EQ(manager.currentSetId(), QVID("withNested").value);
}

TEST_F(ApplyTest, LoadingADocumentBringsBackItsActiveArrangement) {
    dockThree();
    frames(1.0, 4);
    manager.saveCurrentWindowSetAs(jx::ImmutableString("kept"));
    const std::string saved = live();
    std::unique_ptr<QVNode> document(QVNode::create("document"));
    manager.saveLayouts(document.get());
    store("single", "D(M(W{iD}))");
    ASSERT_TRUE(manager.applyWindowSetById(QVID("single").value));
    frames(2.0, 20);
    ASSERT_EQ(live(), "D(M(WD))");
    ASSERT_TRUE(manager.loadLayouts(document.get(), true));
    frames(2.0, 20);
    EXPECT_EQ(live(), saved);
    EXPECT_EQ(manager.currentSetId(), QVID("kept").value);
    store("single", "D(M(W{iD}))");
    // An active arrangement that does not read (no dock container) is
    // not applied.
    ASSERT_TRUE(manager.applyWindowSetById(QVID("single").value));
    frames(2.0, 20);
    std::unique_ptr<QVNode> unreadable(QVNode::create("document"));
    ASSERT_TRUE(unreadable->readData("last_layout single\nlayouts\nwindow_layout active_layout\n"));
    ASSERT_TRUE(manager.loadLayouts(unreadable.get(), true));
    EXPECT_EQ(manager.currentSetId(), QVID("single").value);
    frames(2.0, 20);
    EXPECT_EQ(live(), "D(M(WD))");
}

TEST_F(ApplyTest, WindowsShownForALayoutTakeTheStateItKeptForThem) {
    manager.registerWindowType(
        jx::ImmutableString("S"), [] { return static_cast<QVWindow*>(new StatefulWindow); }, 0, 0);
    manager.registerWindowType(
        jx::ImmutableString("T"), [] { return static_cast<QVWindow*>(new StatefulWindow); }, 0, 0);
    auto* kept = static_cast<StatefulWindow*>(open("S"));
    kept->state = jx::ImmutableString("page 3");
    kept->dockIntoContainer(container);
    frames(1.0, 4);
    WindowSet captured;
    captureWindowSet(manager, captured, true);
    const uint16_t h = captured.findKind(captured.root(), WindowSetNode::Kind::Window);
    ASSERT_NE(h, WindowSet::kNone);
    EXPECT_EQ(captured.node(h).uiState.sv(), "page 3");
    // A window kept in place keeps its own state; the windows the layout
    // opens, docked and floating, take the layout's.
    store("states", "W{iT,r40:40:200:150,ufloating},D(M(L{d2}(W{iS,uother},W{iT,udocked})))");
    ASSERT_TRUE(manager.applyWindowSetById(QVID("states").value));
    frames(2.0, 20);
    EXPECT_EQ(kept->state.sv(), "page 3");
    EXPECT_EQ(kept->given, 0);
    std::vector<std::string> states;
    for (const WindowManager::OpenWindow& w : manager.openWindows())
        if (w.type == manager.registry().find(QVID("T").value)) {
            auto* t = static_cast<StatefulWindow*>(w.window);
            states.push_back(std::string(t->state.sv()) + (t->isDocked() ? " in the docks" : " floating"));
        }
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector<std::string>{"docked in the docks", "floating floating"}));
}

TEST_F(ApplyTest, WithoutAMainContainerOnlyTheFloatingWindowsAreRebuilt) {
    manager.setMainDockContainer(nullptr);
    QVDockWindow* a = open("A");
    a->setRect({100, 100, 200, 150});
    WidgetSafePtrT<QVWidget> kept(a);
    frames(1.0, 4);
    store("floats", "W{iA,r300:200:200:150},W{iC,r50:300:220:160},D(M(W{iB}))");
    ASSERT_TRUE(manager.applyWindowSetById(QVID("floats").value));
    frames(2.0, 20);
    ASSERT_TRUE(kept);
    EXPECT_EQ(windowOf("A"), a);
    EXPECT_EQ(a->getRect(), (jx::Rect{300, 200, 200, 150}));
    QVWidget* c = windowOf("C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent, root());
    EXPECT_EQ(c->getRect(), (jx::Rect{50, 300, 220, 160}));
    EXPECT_FLOAT_EQ(c->opacity, 1.0f);
    // Nothing docks without a container, and the container stays empty.
    EXPECT_EQ(manager.openCount(manager.registry().find(QVID("B").value)), 0);
    EXPECT_EQ(mainTree(), "C");
    EXPECT_EQ(container->contentLayout.firstChild(), nullptr);
}

TEST_F(ApplyTest, ALayoutsFileBringsBackPanesWeightsTabsAndStatesOnAFreshManager) {
    char folder[] = "/tmp/kmo_apply_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/window.layouts";
    auto stateful = [] { return static_cast<QVWindow*>(new StatefulWindow); };
    manager.registerWindowType(jx::ImmutableString("S"), stateful, 0, 0);
    // A | tabs(B, S on S) | C, the panes weighing 2.5, 1 and 0.5.
    const Panes panes = dockThree();
    ASSERT_TRUE(panes.c->dockBeside(panes.b, kDockRight));
    auto* s = static_cast<StatefulWindow*>(open("S"));
    s->state = jx::ImmutableString("scrolled 40");
    ASSERT_TRUE(s->dockBeside(panes.b, kDockMiddle));
    frames(1.0, 4);
    ASSERT_EQ(live(), "D(M(WA,T1(WB,WS),WC))");
    QVWidget* tabs = panes.a->nextSibling();
    // Through the box: while its layout animation runs down the entries
    // keep the weights.
    auto* panesBox = jx::typedObjectCast<QVBoxLayout>(panes.a->parent);
    ASSERT_NE(panesBox, nullptr);
    panesBox->setChildLayoutValue(panes.a, 2.5);
    panesBox->setChildLayoutValue(tabs, 1.0);
    panesBox->setChildLayoutValue(panes.c, 0.5);
    frames(1.0, 4);
    manager.saveCurrentWindowSetAs(jx::ImmutableString("three"));
    ASSERT_TRUE(manager.saveLayoutsFile(path));
    const jx::Rect wide = panes.a->getRect();

    // The same desktop and container under a fresh manager.
    for (const WindowManager::OpenWindow& w : manager.openWindows()) w.window->removeAndDelete();
    frames(2.0, 20);
    WindowManager fresh;
    fresh.setDesktop(root());
    fresh.setMainDockContainer(container);
    for (const char* name : {"A", "B", "C", "D"})
        fresh.registerWindowType(
            jx::ImmutableString(name), [] { return static_cast<QVWindow*>(new QVDockWindow); }, 0, 0);
    fresh.registerWindowType(jx::ImmutableString("S"), stateful, 0, 0);
    ASSERT_TRUE(fresh.loadLayoutsFile(path));
    frames(2.0, 20);
    EXPECT_EQ(fresh.windowSetCount(), 1);
    EXPECT_EQ(fresh.currentSetId(), QVID("three").value);
    WindowSet back;
    captureWindowSet(fresh, back, true);
    std::string weights, states;
    for (uint16_t h = back.root(); h != WindowSet::kNone; h = back.nextPreorder(h)) {
        const WindowSetNode& n = back.node(h);
        if (n.kind != WindowSetNode::Kind::Window && n.kind != WindowSetNode::Kind::Tabs) continue;
        weights += (weights.empty() ? "" : " ") + std::to_string(n.dragScale).substr(0, 3);
        if (n.kind == WindowSetNode::Kind::Tabs) weights += "(" + std::to_string(n.tabIndex) + ")";
        states += n.uiState.sv();
    }
    EXPECT_EQ(weights, "2.5 1.0(0) 1.0 1.0 0.5") << "the tab group opens on its first tab";
    EXPECT_EQ(states, "scrolled 40");
    // The frame's layout pass gives the panes their shares again.
    container->layoutWindowTree();
    QVWidget* a = container->contentLayout.firstChild();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getRect().width, wide.width);
}

TEST_F(ApplyTest, TwoSetsAppliedInTurnLeaveWhatTheySayOnTheSameWindows) {
    type("E", 0);
    // A: A | D | tabs(B, C) on C. B: a column of A over tabs(B, E), C
    // floating, D gone.
    store("setA", "D(M(L{d2}(W{iA,s1.5},W{iD,s0.5},T{t1,d2}(W{iB},W{iC}))))");
    store("setB", "W{iC,g5,r120:80:260:200},D(M(L{a1,d2}(W{iA,s2},T{d2}(W{iB},W{iE}))))");
    const WindowSet& a = *manager.findWindowSet(QVID("setA").value);
    const WindowSet& b = *manager.findWindowSet(QVID("setB").value);
    ASSERT_TRUE(manager.applyWindowSetById(QVID("setA").value));
    frames(2.0, 20);
    std::string firstTab = essentials(a);
    ASSERT_NE(firstTab.find("Tt1"), std::string::npos);
    firstTab.replace(firstTab.find("Tt1"), 3, "Tt0");
    ASSERT_EQ(liveEssentials(), firstTab);
    // A and B stay in the docks; C goes between the docks and floating, a
    // window of its own each way.
    std::vector<std::pair<const char*, WidgetSafePtrT<QVWidget>>> both;
    for (const char* t : {"A", "B"}) both.emplace_back(t, WidgetSafePtrT<QVWidget>(windowOf(t)));
    for (const WindowSet* set : {&b, &a, &b}) {
        ASSERT_TRUE(manager.applyWindowSetById(set->id()));
        frames(2.0, 20);
        // Set A's tab group stored its second tab; it opens on its first.
        std::string expected = essentials(*set);
        if (const size_t at = expected.find("Tt1"); at != std::string::npos) expected.replace(at, 3, "Tt0");
        EXPECT_EQ(liveEssentials(), expected) << set->name().sv();
        for (const auto& [t, window] : both) {
            EXPECT_TRUE(window) << t;
            EXPECT_EQ(windowOf(t), window.get()) << t << " after " << set->name().sv();
        }
        EXPECT_NE(windowOf("C"), nullptr) << set->name().sv();
    }
    EXPECT_EQ(manager.usedInstances(), 4u);
}

TEST_F(ApplyTest, AWindowTakenBackWhileItFadesOutStays) {
    dockThree();
    frames(1.0, 4);
    store("floatB", "W{iB,g5,r100:100:200:150},D(M(L{d2}(W{iA},W{iC})))");
    store("noB", "D(M(L{d2}(W{iA},W{iC})))");
    store("dockB", "D(M(L{d2}(W{iA},W{iB},W{iC})))");
    struct Case {
        const char* back;
        const char* live;
        bool same; // the fading window itself comes back
    };
    // B floats, is dropped and fades; before the fade ends a set wants it
    // back floating (the fading window returns) or in the docks (a window
    // of its own there; the floating one fades on and goes).
    for (const Case& c : {Case{"dockB", "D(M(WA,WB,WC))", false}, Case{"floatB", "WB,D(M(WA,WC))", true}}) {
        ASSERT_TRUE(manager.applyWindowSetById(QVID("floatB").value));
        frames(2.0, 20);
        WidgetSafePtrT<QVWidget> b(windowOf("B"));
        ASSERT_TRUE(b);
        ASSERT_TRUE(manager.applyWindowSetById(QVID("noB").value));
        frames(0.05, 1);
        ASSERT_TRUE(b);
        ASSERT_TRUE(manager.applyWindowSetById(QVID(c.back).value));
        frames(2.0, 20);
        EXPECT_EQ(live(), c.live);
        EXPECT_EQ(bool(b), c.same) << c.back;
        QVWidget* now = windowOf("B");
        ASSERT_NE(now, nullptr) << c.back;
        if (c.same) {
            EXPECT_EQ(now, b.get()) << c.back;
        }
        EXPECT_FLOAT_EQ(now->opacity, 1.0f) << c.back;
    }
}

TEST_F(ApplyTest, APaneCaughtHalfWayGoesOnFromWhereItWas) {
    // A | (B / C); "lean" drops C. Half way through C's contraction the
    // first arrangement comes back, and half way through its expansion
    // "lean" again: each time C goes on from the height it had.
    const Panes panes = dockThree();
    frames(1.0, 4);
    root()->layoutWindowTree();
    manager.saveCurrentWindowSetAs(jx::ImmutableString("first"));
    store("lean", "D(M(L{d2}(W{iA},W{iB})))");
    const int32_t full = panes.c->getRect().height;
    auto heightOfC = [&] {
        root()->layoutWindowTree();
        QVWidget* c = windowOf("C");
        return c ? c->getRect().height : -1;
    };
    const struct {
        const char* before;
        const char* there;
        const char* back;
        int32_t direction;
        int32_t end;
    } cases[] = {{nullptr, "lean", "first", 1, full}, {"lean", "first", "lean", -1, -1}};
    for (const auto& step : cases) {
        if (step.before) {
            ASSERT_TRUE(manager.applyWindowSetById(QVID(step.before).value));
            frames(2.0, 10);
            ASSERT_EQ(heightOfC(), -1);
        }
        ASSERT_TRUE(manager.applyWindowSetById(QVID(step.there).value));
        for (int32_t i = 0; i < 6; ++i) frames(0.05, 1);
        int32_t height = heightOfC();
        ASSERT_GT(height, 0) << step.there;
        ASSERT_LT(height, full) << step.there;
        ASSERT_TRUE(manager.applyWindowSetById(QVID(step.back).value));
        for (int32_t i = 0; i < 30; ++i) {
            frames(0.025, 1);
            const int32_t now = heightOfC();
            if (now < 0) break;
            EXPECT_GE(step.direction * (now - height), -1) << step.back << " frame " << i;
            height = now;
        }
        frames(1.0, 4);
        EXPECT_EQ(heightOfC(), step.end) << step.back;
    }
    EXPECT_EQ(live(), "D(M(WA,WB))");
}

TEST_F(ApplyTest, SplitAndTabGroupTakeTurnsWithoutLeavingGroupsBehind) {
    // A | (B / C), and B and C as one tab group, in turn: each time the
    // docks are what the set says, one page of the group shows, and C is
    // back in its pane afterwards.
    const Panes panes = dockThree();
    frames(1.0, 4);
    root()->layoutWindowTree();
    manager.saveCurrentWindowSetAs(jx::ImmutableString("split"));
    const jx::Rect b0 = panes.b->getRect(), c0 = panes.c->getRect();
    store("tabs", "D(M(L{d2}(W{iA},T{d2}(W{iB},W{iC}))))");
    auto shown = [](QVWidget* w) { return w->getVisibility() == QVWidget::kVisible; };
    for (int32_t round = 0; round < 3; ++round) {
        ASSERT_TRUE(manager.applyWindowSetById(QVID("tabs").value));
        frames(2.0, 20);
        root()->layoutWindowTree();
        EXPECT_EQ(live(), "D(M(WA,T0(WB,WC)))") << round;
        EXPECT_NE(shown(panes.b), shown(panes.c)) << "one page shows, round " << round;
        ASSERT_TRUE(manager.applyWindowSetById(QVID("split").value));
        frames(2.0, 20);
        root()->layoutWindowTree();
        EXPECT_EQ(live(), "D(M(WA,Ly(WB,WC)))") << round;
        EXPECT_TRUE(shown(panes.b) && shown(panes.c)) << round;
        EXPECT_EQ(panes.b->getRect(), b0) << round;
        EXPECT_EQ(panes.c->getRect(), c0) << round;
    }
}

TEST_F(ApplyTest, ATabGroupLeftWithOnePageGoesWithoutTakingTheRebuildWithIt) {
    // The group keeps one page and drops the others: the dropped pages go
    // at once, the group dissolves around the page that stays while the
    // rebuild still walks it, and the rebuild goes on without it.
    const struct {
        const char* from;
        const char* to;
        const char* live;
    } cases[] = {
        {"D(M(L{d2}(W{iA},T{d2}(W{iB},W{iC}))))", "D(M(L{d2}(W{iA},T{d1}(W{iB}))))", "D(M(WA,WB))"},
        {"D(M(L{d2}(W{iA},T{d2}(W{iB},W{iC},W{iD}))))", "D(M(L{d2}(W{iA},T{d1}(W{iC}))))", "D(M(WA,WC))"},
        {"D(M(L{d2}(W{iA},T{d2}(W{iB},W{iC}))))", "D(M(L{d2}(T{d1}(W{iB}),W{iA})))", "D(M(WB,WA))"},
    };
    int32_t k = 0;
    for (const auto& c : cases) {
        const std::string from = "from" + std::to_string(k), to = "to" + std::to_string(k);
        ++k;
        store(from.c_str(), c.from);
        store(to.c_str(), c.to);
        ASSERT_TRUE(manager.applyWindowSetById(QVID(std::string_view(from)).value));
        frames(2.0, 20);
        ASSERT_TRUE(manager.applyWindowSetById(QVID(std::string_view(to)).value));
        frames(2.0, 20);
        EXPECT_EQ(live(), c.live) << c.to;
    }
}

TEST_F(ApplyTest, EachOfTenArrangementsAfterEachOtherEndsAsItSays) {
    // Splits both ways, tab groups, columns and floating windows: applied
    // one after another in every order, the docks end as the second set
    // says (no group or split of the first left behind, none of its
    // windows kept that the second drops).
    const char* sets[] = {
        "D(M(L{d2}(W{iA},L{a1,d2}(W{iB},W{iC}))))",
        "D(M(L{d2}(W{iA},T{d2}(W{iB},W{iC}))))",
        "D(M(L{a1,d2}(W{iA},W{iB},W{iC})))",
        "D(M(L{d2}(T{d2}(W{iA},W{iB}),W{iC})))",
        "W{iC,g5,r120:80:260:200},D(M(L{d2}(W{iA},W{iB})))",
        "D(M(L{d2}(L{a1,d2}(W{iA},W{iB}),L{a1,d2}(W{iC},W{iD}))))",
        "D(M(T{d2}(W{iA},W{iB},W{iC})))",
        "D(M(L{a1,d2}(T{d2}(W{iA},W{iD}),L{d2}(W{iB},W{iC}))))",
        "W{iA,g5,r40:40:200:150},W{iD,g5,r300:60:200:150},D(M(L{d2}(W{iB},W{iC})))",
        "D(M(L{a1,d2}(W{iD},T{d2}(W{iC},W{iB},W{iA}))))",
    };
    const int32_t n = int32_t(std::size(sets));
    auto id = [](int32_t i) { return QVID(std::string_view("set" + std::to_string(i))).value; };
    for (int32_t i = 0; i < n; ++i) store(("set" + std::to_string(i)).c_str(), sets[i]);
    for (int32_t x = 0; x < n; ++x)
        for (int32_t y = 0; y < n; ++y) {
            if (x == y) continue;
            ASSERT_TRUE(manager.applyWindowSetById(id(x)));
            frames(2.0, 20);
            ASSERT_TRUE(manager.applyWindowSetById(id(y)));
            frames(2.0, 20);
            runUntil(clock.now + 0.01); // the messages of the frames
            EXPECT_EQ(liveEssentials(), essentials(*manager.findWindowSet(id(y)))) << x << " then " << y;
            // And every window outside a tab group shows, with a size.
            root()->layoutWindowTree();
            for (const WindowManager::OpenWindow& w : manager.openWindows()) {
                if (!w.window || dockTabContainerOf(w.window)) continue;
                EXPECT_EQ(w.window->getVisibility(), QVWidget::kVisible) << x << " then " << y;
                EXPECT_GE(std::min(w.window->getRect().width, w.window->getRect().height), 10)
                    << x << " then " << y;
            }
        }
}

} // namespace
} // namespace qv::test
