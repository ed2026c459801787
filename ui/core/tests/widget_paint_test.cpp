#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/css_box_painter.h"
#include "css/style_context.h"
#include "css/style_variant_set.h"
#include "render/draw_commands.h"
#include "render/draw_context.h"
#include "render/layer_pool.h"
#include "render/tests/recording_renderer.h"
#include "test_widgets.h"
#include "ui/core/box_layout.h"

using namespace qv;
using namespace qv::test;

namespace {

std::vector<std::string>* gLog = nullptr;

void recordBox(DrawList&, const jx::Rect&, const css::ComputedStyle&, int32_t part, float) {
    static const char* names[] = {"box", "before", "after"};
    if (gLog) gLog->push_back(names[part]);
}

struct Variants : StyleVariantSet {
    css::ComputedStyle style, before, after;
    bool hasBefore = false, hasAfter = false;
    const css::ComputedStyle* computedStyleFor(uint32_t) const override { return &style; }
    const css::ComputedStyle* pseudoStyleFor(int32_t part, uint32_t) const override {
        if (part == 1) return hasBefore ? &before : nullptr;
        return hasAfter ? &after : nullptr;
    }
};

struct Painted : QVWidget {
    std::string name;
    StyleContext context;
    Variants variants;
    explicit Painted(std::string n = "") : name(std::move(n)) {}
    void styled() {
        styleNode.styleContext = &context;
        styleNode.styleVariants = &variants;
    }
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
    }
    ~WidgetPaintTest() override {
        css::installedBoxPainter = nullptr;
        gLog = nullptr;
        pool.releaseAll();
        LayerPool::setCurrent(nullptr);
    }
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
    bool has(uint32_t op) {
        const auto v = ops(list);
        return std::find(v.begin(), v.end(), op) != v.end();
    }
    void paint(QVWidget& root) {
        PaintProps props;
        root.paintRoot(list, props);
    }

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
    root.variants.before.pseudoOrder = -1;
    root.variants.after.pseudoOrder = 1;
    paint(root);
    EXPECT_EQ(log, (std::vector<std::string>{"box", "before", "root", "child", "after"}));
    log.clear();
    root.variants.before.pseudoOrder = 0;
    root.invalidate();
    paint(root);
    EXPECT_EQ(log, (std::vector<std::string>{"box", "root", "before", "child", "after"}));
}

TEST_F(WidgetPaintTest, OpacityChoosesNothingAnEffectLayerOrAlpha) {
    Painted w("w");
    w.setRect({0, 0, 50, 50});
    w.setOpacity(0.0f);
    paint(w);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(ops(list).empty());
    w.setOpacity(0.5f);
    paint(w);
    EXPECT_TRUE(has(kOpMultiplyAlpha));
    EXPECT_FALSE(has(kOpBeginEffectLayer));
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
    s.insetSet[0] = s.insetSet[2] = true;
    s.insets[0] = s.insets[2] = 10;
    s.height = 20;
    paint(parent);
    EXPECT_EQ(child->rect, (jx::Rect{10, 0, 180, 20}));
    // Border-box takes the margins from a given width.
    s.width = 100;
    s.borderBox = true;
    s.margins[1] = s.margins[3] = 5;
    s.insetSet[2] = false;
    child->placeOutOfFlow(s);
    EXPECT_EQ(child->rect.width, 90);
    EXPECT_EQ(child->rect.x, 15);
}

TEST_F(WidgetPaintTest, ChildrenOutsideTheWidenedClipAreSkipped) {
    QVWidget root;
    root.setRect({0, 0, 100, 100});
    auto* near = new Painted("near");
    near->setRect({150, 0, 10, 10});
    auto* far = new Painted("far");
    far->setRect({300, 0, 10, 10});
    root.insertChild(near, 0, nullptr, 0);
    root.insertChild(far, 0, nullptr, 0);
    paint(root);
    EXPECT_EQ(log, (std::vector<std::string>{"near"}));
}

TEST_F(WidgetPaintTest, FocusRingOnlyWhileFocusIsShown) {
    QVWidget::StyleDefaults& d = QVWidget::builtInStyleDefaults();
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
    EXPECT_FALSE(has(kOpStrokeRect));
    ctx().inputFlags |= 0x2;
    root.invalidate();
    paint(root);
    EXPECT_TRUE(has(kOpStrokeRect));
    ctx().inputFlags &= ~0x2;
    ctx().focused = nullptr;
    d = saved;
}

TEST_F(WidgetPaintTest, CachedLayerIsReplayedWhileItsKeyHolds) {
    Painted w("w");
    w.setRect({0, 0, 40, 40});
    w.setLayerCached(true);
    const uint32_t before = QVWidget::layerRecordCount;
    paint(w);
    paint(w);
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

TEST_F(WidgetPaintTest, ScrolledBoxPaintsItsChildrenTranslated) {
    QVBoxLayout box(QVBoxLayout::kAxisX);
    box.setSpacing(0);
    box.setDistribution(QVBoxLayout::kDistributePreferred);
    for (const char* n : {"a", "b", "c"}) {
        auto* c = new Painted(n);
        LayoutParams lp;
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
