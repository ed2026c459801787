/*
 * Checks what painting does by watching its outputs: painters installed as function pointers write
 * to a log, and the commands in the draw list are read back by opcode and payload. The fixture
 * owns the draw context, layer pool, list and log, points the globals at them and resets those
 * when it ends. Stub style sets, stores and states stand in for the style engine, so a test picks
 * styles and flags directly. A second paint adds to the same list, so tests clear it where
 * leftover commands would matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/style/css_animation_state.h"

#include "render/draw_commands.h"
#include "render/draw_context.h"
#include "render/layer_pool.h"
#include "render/tests/recording_renderer.h"
#include "style_fakes.h"
#include "test_widgets.h"
#include "ui/core/box_layout.h"
#include "ui/style/css_box_painter.h"
#include "ui/style/style_context.h"
#include "ui/style/style_variant_set.h"

using namespace qv;
using namespace qv::test;

namespace {

// The painters are plain functions with no place for test data, so they reach the fixture's log
// through this pointer; while it is null they record nothing.
std::vector<std::string>* gLog = nullptr;

void recordBox(DrawList&, const jx::Rect&, const css::ComputedStyle&, int32_t part, ImageFragmentTable*,
               float) {
    static const char* names[] = {"box", "before", "after"};
    if (gLog) gLog->push_back(names[part]);
}
// Pseudo-elements are painted by the icon painter alone (it paints their
// boxes); the test styles name the part in their content code point.
void recordIcon(DrawList&, const jx::Rect&, const css::ComputedStyle& style, uint32_t, int32_t,
                ImageFragmentTable*, float, jx::StringView, const jx::FontDescription&, int32_t) {
    static const char* names[] = {"box", "before", "after"};
    // Code point 1 gives before and 2 gives after, as the Variants constructor sets them.
    if (gLog) gLog->push_back(names[style.contentCodepoint % 3]);
}

// Answers every key with the same style. Pseudo-elements exist only once their flag is set; part 1
// is before and any other part is treated as after.
struct Variants : StyleVariantSet {
    css::ComputedStyle style, before, after;
    bool hasBefore = false, hasAfter = false;
    Variants() { before.contentCodepoint = 1, after.contentCodepoint = 2; }
    const css::ComputedStyle* computedStyleFor(uint32_t) const override { return &style; }
    const css::ComputedStyle* pseudoStyleFor(int32_t part, uint32_t) const override {
        if (part == 1) return hasBefore ? &before : nullptr;
        return hasAfter ? &after : nullptr;
    }
};

// Logs its name when its content is painted. It has no style until styled() is called; the context
// and variants are its own members.
struct Painted : QVWidget {
    std::string name;
    StyleContext context;
    Variants variants;
    explicit Painted(std::string n = "") : name(std::move(n)) {}
    void styled() {
        styleNode.styleContext = &context;
        styleNode.styleVariants = &variants;
    }
    // The context and variants are destroyed before the QVWidget base destructor runs, so the
    // pointers to them are cleared first.
    ~Painted() override {
        styleNode.styleContext = nullptr;
        styleNode.styleVariants = nullptr;
    }
    void onPaint(DrawList&, PaintProps&) override {
        if (gLog) gLog->push_back(name);
    }
};

class WidgetPaintTest : public WidgetTest {
protected:
    WidgetPaintTest() : pool(nullptr) {
        list.listHandle = draw.context->allocateList(0);
        pool.attachContext(draw.context);
        LayerPool::setCurrent(&pool);
        gLog = &log;
        css::installedBoxPainter = &recordBox;
        css::installedIconPainter = &recordIcon;
    }
    ~WidgetPaintTest() override {
        css::installedBoxPainter = nullptr;
        css::installedIconPainter = nullptr;
        gLog = nullptr;
        // Layers go back while the draw context is still alive; the pool is then withdrawn as the
        // current one, since it is about to be destroyed.
        pool.releaseAll();
        LayerPool::setCurrent(nullptr);
    }
    // Gives the opcodes in recorded order. A list without a record gives an empty result too, so a
    // test for emptiness accepts both.
    std::vector<uint32_t> ops(const DrawList& l) {
        std::vector<uint32_t> out;
        const DrawListRecord* r = draw.context->listRecord(l.listHandle);
        if (!r) return out;
        CommandReader reader(*r);
        uint32_t op, size;
        const uint8_t* payload;
        while (reader.next(op, payload, size)) out.push_back(op);
        return out;
    }
    // The payload of the first command with the opcode, or null.
    const uint8_t* payloadOf(uint32_t wanted) {
        const DrawListRecord* r = draw.context->listRecord(list.listHandle);
        if (!r) return nullptr;
        CommandReader reader(*r);
        uint32_t op, size;
        const uint8_t* payload;
        while (reader.next(op, payload, size))
            if (op == wanted) return payload;
        return nullptr;
    }
    float floatAt(const uint8_t* payload, uint32_t offset) {
        float f;
        std::memcpy(&f, payload + offset, sizeof f);
        return f;
    }
    bool has(uint32_t op) {
        const auto v = ops(list);
        return std::find(v.begin(), v.end(), op) != v.end();
    }
    void paint(QVWidget& root) {
        PaintProps props;
        root.paintRoot(list, props);
    }

    // Members are destroyed in reverse order, so the context outlives the pool and the list that
    // use it.
    ContextFixture draw;
    LayerPool pool;
    DrawList list;
    std::vector<std::string> log;
};

} // namespace

TEST_F(WidgetPaintTest, PassesRunInTheirOrder) {
    Painted root("root");
    root.setRect({0, 0, 100, 100});
    auto* child = new Painted("child");
    child->setRect({0, 0, 10, 10});
    root.insertChild(child, 0, nullptr, 0);
    root.styled();
    root.variants.hasBefore = root.variants.hasAfter = true;
    // With z-index -1 the before part is painted ahead of the widget's own content; with 0,
    // further down, it comes between the content and the children. The after part at 1 follows the
    // children.
    root.variants.before.zIndex = -1;
    root.variants.after.zIndex = 1;
    paint(root);
    EXPECT_EQ(log, (std::vector<std::string>{"box", "before", "root", "child", "after"}));
    log.clear();
    root.variants.before.zIndex = 0;
    root.invalidate();
    paint(root);
    EXPECT_EQ(log, (std::vector<std::string>{"box", "root", "before", "child", "after"}));
}

TEST_F(WidgetPaintTest, OpacityChoosesNothingAnEffectLayerOrAlpha) {
    Painted w("w");
    w.setRect({0, 0, 50, 50});
    w.setOpacity(0.0f);
    paint(w);
    // Opacity 0 stops painting before the first command, so neither a painter nor the list sees
    // anything.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(ops(list).empty());
    w.setOpacity(0.5f);
    paint(w);
    EXPECT_TRUE(has(kOpMultiplyAlpha));
    EXPECT_FALSE(has(kOpBeginEffectLayer));
    // Without this the kOpMultiplyAlpha of the previous paint would still be found below.
    list.clear();
    w.setOpacityAsLayer(true);
    paint(w);
    EXPECT_TRUE(has(kOpBeginEffectLayer));
    EXPECT_FALSE(has(kOpMultiplyAlpha));
}

TEST_F(WidgetPaintTest, OutOfFlowChildTakesItsWidthFromTheInsets) {
    QVWidget parent;
    parent.setRect({0, 0, 200, 100});
    auto* child = new Painted("child");
    child->setRect({0, 0, 5, 5});
    parent.insertChild(child, 0, nullptr, 0);
    child->styled();
    child->styleFlags |= QVWidget::kOutOfFlow;
    css::ComputedStyle& s = child->variants.style;
    // With both insets set and no width given, the width is what they leave: 200 - 10 - 10 = 180.
    // The 5 by 5 rect from the setup is replaced during the parent's paint.
    s.leftSet = s.rightSet = 1;
    s.left = s.right = 10;
    s.height = 20;
    paint(parent);
    EXPECT_EQ(child->rect, (jx::Rect{10, 0, 180, 20}));
    // Border-box takes the margins from a given width.
    s.width = 100;
    s.boxSizing = css::kKwBorderBox;
    s.marginRight = s.marginLeft = 5;
    // Without the right inset the given width decides: 100 - 5 - 5 = 90, placed at the left inset
    // plus the margin, 10 + 5 = 15.
    s.rightSet = 0;
    child->placeOutOfFlow(s);
    EXPECT_EQ(child->rect.width, 90);
    EXPECT_EQ(child->rect.x, 15);
}

TEST_F(WidgetPaintTest, ChildrenOutsideTheWidenedClipAreSkipped) {
    QVWidget root;
    root.setRect({0, 0, 100, 100});
    auto* near = new Painted("near");
    // Starts 50 pixels past the root's right edge and is still painted; the child at 300, which is
    // 200 pixels past it, is not.
    near->setRect({150, 0, 10, 10});
    auto* far = new Painted("far");
    far->setRect({300, 0, 10, 10});
    root.insertChild(near, 0, nullptr, 0);
    root.insertChild(far, 0, nullptr, 0);
    paint(root);
    EXPECT_EQ(log, (std::vector<std::string>{"near"}));
}

// A widget without a size paints nothing, so nothing it asks to repaint
// may keep the window drawing: after one frame the tree settles, visible
// or not, with children or not.
TEST_F(WidgetPaintTest, ADirtyWidgetWithoutASizeLetsTheTreeSettle) {
    for (const int32_t visibility : {QVWidget::kVisible, QVWidget::kInvisible}) {
        SCOPED_TRACE(visibility);
        QVWidget root;
        root.setRect({0, 0, 100, 100});
        auto* empty = new QVWidget;
        root.insertChild(empty, 0, nullptr, 0);
        auto* inner = new Painted("inner");
        empty->insertChild(inner, 0, nullptr, 0);
        inner->setRect({0, 0, 10, 10});
        empty->setVisibility(visibility);
        inner->invalidate();
        empty->invalidate();
        for (int frame = 0; frame < 3; ++frame) {
            root.layoutWindowTree();
            paint(root);
        }
        root.layoutWindowTree();
        EXPECT_FALSE(root.flags & (QVWidget::kDirty | QVWidget::kDirtyDescendant));
        EXPECT_TRUE(log.empty());
        // Once it has a size it is painted, children and all.
        empty->setVisibility(QVWidget::kVisible);
        // Getting a size has to mark the tree again, and the layout pass must leave that mark for
        // the paint to act on.
        empty->setRect({0, 0, 50, 50});
        root.layoutWindowTree();
        EXPECT_TRUE(root.flags & (QVWidget::kDirty | QVWidget::kDirtyDescendant));
        paint(root);
        EXPECT_EQ(log, (std::vector<std::string>{"inner"}));
        log.clear();
    }
}

TEST_F(WidgetPaintTest, FocusRingOnlyWhileFocusIsShown) {
    QVWidget::StyleDefaults& d = QVWidget::builtInStyleDefaults();
    // The defaults are one shared object, so the change is undone at the end; otherwise later
    // tests would draw with it.
    const QVWidget::StyleDefaults saved = d;
    d.focusBorder = 2;
    QVWidget root;
    root.setRect({0, 0, 100, 100});
    auto* child = new Painted("child");
    child->setRect({10, 10, 20, 20});
    root.insertChild(child, 0, nullptr, 0);
    root.flags2 |= QVWidget::kContainsFocused;
    ctx().focused = child;
    paint(root);
    EXPECT_FALSE(has(kOpStrokeColor));
    // This bit turns the ring on; being focused is not enough, as the paint before shows.
    ctx().inputFlags |= 0x2;
    root.invalidate();
    paint(root);
    EXPECT_TRUE(has(kOpStrokeColor));
    ctx().inputFlags &= ~0x2;
    ctx().focused = nullptr;
    d = saved;
}

// The ring is the theme's outline: solid, its width and colour, at its
// distance outside the box, all scaled to the widget; the engine's outline
// painter draws it where it is installed.
TEST_F(WidgetPaintTest, FocusRingIsTheThemesOutlineOutsideTheBox) {
    QVWidget::StyleDefaults& d = QVWidget::builtInStyleDefaults();
    const QVWidget::StyleDefaults saved = d;
    d.focusBorder = 2;
    d.focusBorderOffset = 1;
    d.focusBorderColor = 0xFF00FF00u;
    Painted w("w");
    w.setRect({0, 0, 40, 20});
    w.scale = 1.5f;
    w.paintFocusRing(list);
    const uint8_t* path = payloadOf(kOpRect);
    ASSERT_NE(path, nullptr);
    // Everything is scaled by 1.5: the offset 1 becomes 1.5 and the width 2 becomes 3. A stroke is
    // centred on its path, so half its width is added to keep its inner edge at the offset. The
    // reach is 3 and the path is {-3, -3, 46, 26}.
    const float reach = 1.5f + 3.0f / 2; // offset and half the width
    const float want[4] = {-reach, -reach, 40 + 2 * reach, 20 + 2 * reach};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(floatAt(path, 4 * i), want[i]) << i;
    const uint8_t* stroke = payloadOf(kOpStrokeColor);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(floatAt(stroke, 0), 3.0f);
    uint32_t colour = 0;
    std::memcpy(&colour, stroke + 8, 4);
    EXPECT_EQ(colour, 0xFF00FF00u);

    // Static, because a lambda converts to a function pointer only without captures, and using a
    // static needs none.
    static struct {
        float offset, width;
        uint32_t style, colour;
    } seen;
    css::installedOutlinePainter = [](DrawList&, float, float, float, float, float width, uint32_t colour,
                                      float offset, uint32_t style, const float*) {
        seen = {offset, width, style, colour};
    };
    list.clear();
    w.paintFocusRing(list);
    css::installedOutlinePainter = nullptr;
    EXPECT_EQ(seen.offset, 1.5f);
    EXPECT_EQ(seen.width, 3.0f);
    EXPECT_EQ(seen.style, uint32_t(css::kKwSolid));
    EXPECT_EQ(seen.colour, 0xFF00FF00u);
    d = saved;
}

TEST_F(WidgetPaintTest, CachedLayerIsReplayedWhileItsKeyHolds) {
    Painted w("w");
    w.setRect({0, 0, 40, 40});
    w.setLayerCached(true);
    // The counter belongs to the class and not to this widget, so only the difference counts.
    const uint32_t before = QVWidget::layerRecordCount;
    paint(w);
    paint(w);
    // Two paints make one recording: the second replays the layer, so onPaint ran once. A
    // different text colour in the props breaks the key and records again, and so does
    // invalidate() with the same props.
    EXPECT_EQ(QVWidget::layerRecordCount, before + 1);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(has(kOpDrawLayer));
    PaintProps other;
    other.textColor = 0xFF112233u;
    w.paintRoot(list, other);
    EXPECT_EQ(QVWidget::layerRecordCount, before + 2);
    w.invalidate();
    w.paintRoot(list, other);
    EXPECT_EQ(QVWidget::layerRecordCount, before + 3);
    w.setLayerCached(false);
    EXPECT_EQ(w.layerHandle, kNoHandle);
}

// A cached layer recorded under a transformed parent list starts marked, so
// its painters draw as in a transformed list (the box painter then fills
// paths instead of device-aligned rectangles); under a plain one, unmarked.
TEST_F(WidgetPaintTest, CachedLayerTakesItsParentsTransformMark) {
    struct MarkProbe : QVWidget {
        // Neither of the expected marks, so a widget that never paints cannot pass.
        int seen = 99;
        void onPaint(DrawList& l, PaintProps&) override { seen = l.transformMark; }
    };
    for (const bool scaled : {true, false}) {
        SCOPED_TRACE(scaled ? "scaled parent" : "plain parent");
        MarkProbe w;
        w.setRect({0, 0, 40, 40});
        w.setLayerCached(true);
        list.clear();
        if (scaled) list.scale(2, 2);
        paint(w);
        ASSERT_NE(w.layerHandle, kNoHandle);
        EXPECT_EQ(w.seen, scaled ? 0 : -1);
        w.setLayerCached(false);
    }
}

TEST_F(WidgetPaintTest, ScrolledBoxPaintsItsChildrenTranslated) {
    QVBoxLayout box(QVBoxLayout::kAxisX);
    box.setSpacing(0);
    box.setDistribution(QVBoxLayout::kDistributePreferred);
    for (const char* n : {"a", "b", "c"}) {
        auto* c = new Painted(n);
        LayoutParams lp;
        // An equal minimum keeps the box from shrinking the children: 3 x 200 = 600 in a width of
        // 300 leaves a scroll limit of 300.
        lp.prefWidth = lp.minWidth = 200;
        c->setLayoutParams(lp);
        c->setGravity(15);
        box.insertChild(c, 0, nullptr, 0);
    }
    box.setRect({0, 0, 300, 40});
    box.relayoutAtSize();
    ASSERT_EQ(box.getScrollLimit(), 300);
    box.setScrollOffset(300, true);
    paint(box);
    // Child a lies 300 pixels out of view on the left: culled; b and c are shown.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(has(kOpTranslate));
}

namespace {

// A style context of its own per widget, and a variant set that logs the keys asked for.
struct KeyLog : StyleVariantSet {
    css::ComputedStyle style;
    mutable std::vector<uint32_t> keys;
    KeyLog() { variants[0] = &style; }
    const css::ComputedStyle* computedStyleFor(uint32_t key) const override {
        keys.push_back(key);
        return &style;
    }
};

struct KeyWidget : QVWidget {
    KeyLog set;
    explicit KeyWidget(StyleContext& c) {
        styleNode.styleContext = &c;
        styleNode.styleVariants = &set;
        setRect({0, 0, 20, 20});
    }
};

} // namespace

TEST_F(WidgetPaintTest, PaintKeyTakesAncestorAndPrecedingSiblingStates) {
    StyleContext context;
    KeyWidget parent(context);
    parent.setRect({0, 0, 100, 100});
    // The parent is in state 0x400 and publishes it to its children. It shows up in a child's key
    // as the bit that the child's own parentStateMask names, 0x800 for first, so a child without
    // that mask shows nothing.
    parent.styleFlags |= QVWidget::kStatesMatterToDescendants;
    parent.set.descendantStateMask = 0x400; // children's rules read "selected"
    parent.setState(0x400);
    auto* first = new KeyWidget(context);
    auto* second = new KeyWidget(context);
    auto* third = new KeyWidget(context);
    for (QVWidget* w : {first, second, third}) {
        parent.insertChild(w, 0, nullptr, 0);
        // Set after insertion, so the child ends up with this context and its own set whatever
        // insertion did to its style node.
        w->styleNode.styleContext = &context;
        w->styleNode.styleVariants = &static_cast<KeyWidget*>(w)->set;
    }
    first->set.parentStateMask = 0x800; // reads parent-selected
    // siblingStateBits is what first offers to later siblings, siblingTakenMask is what a sibling
    // accepts, and marks says how far back it looks. second sees first directly; third reaches it
    // only while it depends on all preceding siblings.
    first->set.siblingStateBits = 0x1000;
    first->setState(0x1000);
    third->set.marks = StyleVariantSet::kDependsOnAllPreceding;
    third->set.siblingTakenMask = 0x1000;
    second->set.marks = StyleVariantSet::kDependsOnPreviousSibling;
    second->set.siblingTakenMask = 0x1000;
    paint(parent);
    ASSERT_FALSE(first->set.keys.empty());
    EXPECT_EQ(first->set.keys[0] & 0x800u, 0x800u); // the parent's state, through the props
    EXPECT_EQ(second->set.keys[0] & 0x800u, 0u);    // not read by its rules
    EXPECT_EQ(second->set.keys[0] & 0x1000u, 0x1000u);
    EXPECT_EQ(third->set.keys[0] & 0x1000u, 0x1000u); // all preceding: reaches past the second
    // With the previous sibling only, the first's state does not reach the third.
    third->set.marks = StyleVariantSet::kDependsOnPreviousSibling;
    third->set.keys.clear();
    third->invalidate();
    paint(parent);
    ASSERT_FALSE(third->set.keys.empty());
    // The sibling just before third is second, which does not have the state 0x1000.
    EXPECT_EQ(third->set.keys[0] & 0x1000u, 0u);
    unstyle(parent);
}

namespace {

std::vector<std::string>* gStarts = nullptr;
// Keeps the address, not a copy, so the test can tell a shared look from the scratch copy made for
// a running transition.
const css::ComputedStyle* gPaintedBox = nullptr;

// Adds "moved" only if both styles exist and differ, which shows that the starter was given an old
// and a new look.
void logTransitions(QVWidget*, const css::ComputedStyle* from, const css::ComputedStyle* to, uint8_t part,
                    uint32_t, uint32_t, uint32_t) {
    if (gStarts)
        gStarts->push_back("transition " + std::to_string(part) + (from && to && from != to ? " moved" : ""));
}
void logAnimations(QVWidget*, const css::ComputedStyle*, const css::ComputedStyle*, uint8_t part) {
    if (gStarts) gStarts->push_back("animation " + std::to_string(part));
}
void keepBox(DrawList&, const jx::Rect&, const css::ComputedStyle& style, int32_t part, ImageFragmentTable*,
             float) {
    if (part == 0) gPaintedBox = &style;
}

// Fades the box to half while it runs.
struct Fading : CSSTransitionState {
    bool running = true;
    bool hasStateVariant(uint8_t part) const override { return running && part == 0; }
    void applyTo(css::ComputedStyle& style, uint8_t) const override { style.opacity = 0.5f; }
    bool hasRunning() const override { return running; }
};

// Holds a single state under handle 0, which is a valid handle; others give null. Releasing only
// counts, since the state is a member and outlives the call.
struct OneStateStore : CSSTransitionStateStore {
    Fading state;
    int releases = 0;
    uint16_t allocateFor(QVWidget*) override { return 0; }
    CSSTransitionState* stateOf(uint16_t h) override { return h == 0 ? &state : nullptr; }
    void releaseHandle(uint16_t) override { ++releases; }
};

} // namespace

TEST_F(WidgetPaintTest, TransitionsStartAtThePaintAfterAStateChangeAndPaintThroughACopy) {
    std::vector<std::string> starts;
    gStarts = &starts;
    css::installedTransitionStarter = &logTransitions;
    css::installedAnimationStarter = &logAnimations;
    css::installedBoxPainter = &keepBox;
    OneStateStore store;
    // The installed store is a local, so it has to be removed before the test returns.
    CSSTransitionStateStore::installed() = &store;

    StyleContext context;
    QVWidget w;
    w.setRect({0, 0, 30, 30});
    TwoLooks looks(0x400);
    looks.marks = StyleVariantSet::kHasTransitions | StyleVariantSet::kStateDependent;
    w.styleNode.styleContext = &context;
    w.styleNode.styleVariants = &looks;
    w.flags |= QVWidget::kStyleHasStateVariants;
    paint(w);
    EXPECT_TRUE(starts.empty()); // nothing painted before: nothing to move from
    w.setState(0x400);
    EXPECT_TRUE(starts.empty()); // not at the change
    paint(w);
    EXPECT_EQ(starts, (std::vector<std::string>{"transition 0 moved"}));
    // The starter would allocate the state; the paint then draws a copy with the current values.
    w.getOrCreateTransitionState();
    list.clear();
    w.invalidate();
    paint(w);
    ASSERT_NE(gPaintedBox, nullptr);
    // The fade goes into a copy and not into the look itself, and its opacity of 0.5 also drives
    // the alpha command.
    EXPECT_NE(gPaintedBox, &looks.on);
    EXPECT_EQ(gPaintedBox->opacity, 0.5f);
    EXPECT_TRUE(has(kOpMultiplyAlpha));
    const css::ComputedStyle* copy = gPaintedBox;
    w.invalidate();
    paint(w);
    EXPECT_EQ(gPaintedBox, copy); // the scratch record is reused
    // Once nothing runs, the state is given back.
    store.state.running = false;
    w.invalidate();
    paint(w);
    // With nothing running, the paint falls back to the shared look itself, releases the handle
    // once and clears the widget's flag.
    EXPECT_EQ(gPaintedBox, &looks.on);
    EXPECT_EQ(store.releases, 1);
    EXPECT_FALSE(w.flags & QVWidget::kHasTransitionState);

    CSSTransitionStateStore::installed() = nullptr;
    css::installedTransitionStarter = nullptr;
    css::installedAnimationStarter = nullptr;
    gStarts = nullptr;
    unstyle(w);
}

TEST_F(WidgetPaintTest, OverflowClipIsRoundedInsideTheMargins) {
    struct Case {
        float radius, margin;
        bool rounded;
        // The inner radius is the corner radius less the margin: 8 - 3 = 5. When the margin uses
        // it up, as in 8 - 10, only the plain rectangular clip remains.
        float inner;
    } cases[] = {{8, 0, true, 8}, {8, 3, true, 5}, {8, 10, false, 0}, {0, 0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius + c.margin);
        Painted w("w");
        w.setRect({0, 0, 60, 40});
        w.styled();
        css::ComputedStyle& s = w.variants.style;
        s.overflow = css::kKwHidden;
        for (float* r : {&s.borderTopLeftRadius, &s.borderTopRightRadius, &s.borderBottomRightRadius,
                         &s.borderBottomLeftRadius})
            *r = c.radius;
        s.marginLeft = s.marginTop = s.marginRight = s.marginBottom = c.margin;
        if (c.margin > 0) w.styleFlags |= QVWidget::kHasMargins;
        list.clear();
        paint(w);
        EXPECT_TRUE(has(kOpClipRect));
        EXPECT_EQ(has(kOpPushClipRoundedRect), c.rounded);
        EXPECT_EQ(has(kOpPopClipRoundedRect), c.rounded);
        if (const uint8_t* p = payloadOf(kOpPushClipRoundedRect)) {
            EXPECT_EQ(floatAt(p, 16), c.inner);
        }
    }
}

TEST_F(WidgetPaintTest, EffectLayerBoundsReachShadowsAndOutline) {
    Painted w("w");
    w.setRect({0, 0, 50, 40});
    w.scale = 2.0f;
    w.styled();
    w.setOpacityAsLayer(true);
    w.setOpacity(0.5f);
    // The second shadow is the inset one; if it counted, its 30 would push the bounds far beyond
    // those checked.
    const css::ShadowValue shadows[2] = {{3, -5, 4, 1, 0xFF000000u, 0}, {0, 0, 30, 0, 0xFF000000u, 1}};
    css::ComputedStyle& s = w.variants.style;
    s.boxShadows = shadows;
    s.boxShadowCount = 2; // the inset one does not reach out
    paint(w);
    const uint8_t* p = payloadOf(kOpBeginEffectLayer);
    ASSERT_NE(p, nullptr);
    // e = 4 + max(3, 5) + 1 = 10 design pixels, 20 at scale 2.
    EXPECT_EQ(floatAt(p, 0), -21.0f);
    // The layer reaches one pixel further out than the shadow on each side: it starts at -20 - 1 =
    // -21, and its width is 50 + 2 x 20 + 2 = 92.
    EXPECT_EQ(floatAt(p, 8), 50.0f + 40 + 2);
    EXPECT_EQ(floatAt(p, 32), 0.5f);
    s.outlineWidth = 9;
    // Outline and shadows do not add up; the larger reach wins: (9 + 3) x 2 = 24, plus the one
    // pixel, gives -25.
    s.outlineOffset = 3; // 12 > 10
    list.clear();
    w.invalidate();
    paint(w);
    p = payloadOf(kOpBeginEffectLayer);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(floatAt(p, 0), -25.0f);
}

TEST_F(WidgetPaintTest, FocusRingFollowsTheCornersAndYieldsToAnOwnOutline) {
    QVWidget::StyleDefaults& d = QVWidget::builtInStyleDefaults();
    const QVWidget::StyleDefaults saved = d;
    d.focusBorder = 2;
    Painted w("w");
    w.setRect({0, 0, 40, 20});
    w.styled();
    w.variants.style.borderTopLeftRadius = w.variants.style.borderTopRightRadius = 4;
    w.variants.style.borderBottomRightRadius = w.variants.style.borderBottomLeftRadius = 4;
    w.paintFocusRing(list);
    EXPECT_TRUE(has(kOpRoundedRectVarying));
    EXPECT_TRUE(has(kOpStrokeColor));
    list.clear();
    // A widget with a solid outline of its own gets no ring, so not a single command is recorded.
    w.variants.style.outlineWidth = 1;
    w.variants.style.outlineStyle = css::kKwSolid;
    w.paintFocusRing(list);
    EXPECT_TRUE(ops(list).empty());
    d = saved;
}

namespace {

uint32_t gIconColor = 0;
void keepIconColor(DrawList&, const jx::Rect&, const css::ComputedStyle& style, uint32_t colour, int32_t,
                   ImageFragmentTable*, float, jx::StringView, const jx::FontDescription&, int32_t) {
    // Keeps the colour only if the argument and the style's own colour agree, so one check covers
    // both ways a painter can read it; a mismatch gives 0.
    gIconColor = style.color == colour ? colour : 0;
}

} // namespace

TEST_F(WidgetPaintTest, PseudoContentTakesTheTextColourWhenItsStyleSetsNone) {
    css::installedIconPainter = &keepIconColor;
    Painted w("w");
    w.setRect({0, 0, 40, 20});
    w.styled();
    w.variants.hasBefore = true;
    PaintProps props;
    props.textColor = 0xFF445566u;
    w.paintRoot(list, props);
    EXPECT_EQ(gIconColor, 0xFF445566u);
    w.variants.before.color = 0xFF000011u;
    // The style's own colour wins over the props once colorSet is true; before that, 0xFF445566
    // from the props was used.
    w.variants.before.colorSet = true;
    w.paintRoot(list, props);
    EXPECT_EQ(gIconColor, 0xFF000011u);
    css::installedIconPainter = nullptr;
}

namespace {

// Never runs and never differs from a style, so a start seen in the test comes from the widget's
// own reasons: missing state, a state change or a new style.
struct Idle : CSSAnimationState {
    void applyTo(css::ComputedStyle&, uint8_t) const override {}
    void restartPending() override { ++restarts; }
    bool hasRunning() const override { return false; }
    bool differsFrom(const css::ComputedStyle&, uint8_t) const override { return false; }
    int restarts = 0;
};

struct IdleStore : CSSAnimationStateStore {
    Idle state;
    int releases = 0;
    uint16_t allocateFor(QVWidget*) override { return 0; }
    CSSAnimationState* stateOf(uint16_t h) override { return h == 0 ? &state : nullptr; }
    void releaseHandle(uint16_t) override { ++releases; }
};

} // namespace

TEST_F(WidgetPaintTest, AnimationsStartWithoutStateOnAStateChangeOrANewStyle) {
    std::vector<std::string> starts;
    gStarts = &starts;
    css::installedAnimationStarter = &logAnimations;
    IdleStore store;
    CSSAnimationStateStore::installed() = &store;
    StyleContext context;
    QVWidget w;
    w.setRect({0, 0, 30, 30});
    TwoLooks looks(0x400);
    looks.marks = StyleVariantSet::kHasAnimations;
    looks.on.animationCount = 1;
    w.styleNode.styleContext = &context;
    w.styleNode.styleVariants = &looks;
    paint(w);
    EXPECT_EQ(starts.size(), 1u); // no animation state yet
    // The starter here only logs and creates no state, so the test creates it by hand before the
    // next paint.
    w.getOrCreateAnimationState();
    paint(w);
    EXPECT_EQ(starts.size(), 1u);       // nothing changed
    EXPECT_EQ(store.state.restarts, 1); // pending instances restart when the state is fetched
    EXPECT_EQ(store.releases, 1);       // nothing runs and the style names no animation
    w.setState(0x400);
    // The state was given back in the last paint, so it is created again; without it a start could
    // be put down to the missing state instead of the state change.
    w.getOrCreateAnimationState();
    paint(w);
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(store.releases, 1); // the new style names an animation: kept
    // This mark alone starts animations again, though the widget's state has not changed since the
    // last paint.
    w.flags2 |= QVWidget::kStyleChangedSincePaint;
    paint(w);
    EXPECT_EQ(starts.size(), 3u);
    // A set without animations gives the state back.
    looks.marks = 0;
    paint(w);
    EXPECT_EQ(store.releases, 2);
    EXPECT_FALSE(w.flags & QVWidget::kHasAnimationState);
    CSSAnimationStateStore::installed() = nullptr;
    css::installedAnimationStarter = nullptr;
    gStarts = nullptr;
    unstyle(w);
}
