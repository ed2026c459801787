// The analyzer stage: how a layer's reveal maps to opacity and transform,
// how long the reveal animations run, and how the stage places its
// analyzers and its settings panels with their columns and footer.
#include "analyzers/analyzer_stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/draw_list.h"
#include "ui/css/css_parser.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// A row or analyzer of a fixed preferred size.
class Block : public QVWidget {
public:
    Block(int32_t w = 0, int32_t h = 0) : width(w), height(h) {}
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize) override {
        out.minWidth = out.prefWidth = width;
        out.minHeight = out.prefHeight = height;
    }
    int32_t width, height;
};

class AnalyzerStageTest : public AnimatedWidgetsTest {
protected:
    LayerRevealAnimation* running(QVAnalyzerLayer* layer) {
        return static_cast<LayerRevealAnimation*>(
            WidgetAnimations::findAnimation(layer, LayerRevealAnimation::staticTypeId()));
    }
    // A stage with an analyzer and an overlay of `rows` rows of 40 x 20.
    QVAnalyzerStage* makeStage(jx::Rect r, int32_t rows, QVAnalyzerOverlay*& overlay) {
        auto* stage = place<QVAnalyzerStage>(root(), {0, 0, 0, 0});
        analyzer = new Block;
        stage->addChild(analyzer, 0, nullptr, 0);
        overlay = new QVAnalyzerOverlay;
        stage->addChild(overlay, 0, nullptr, 0);
        for (int32_t i = 0; i < rows; ++i) overlay->addChild(new Block(40 + i, 20), 0, nullptr, 0);
        stage->setRect(r);
        stage->placeLayers();
        return stage;
    }
    Block* analyzer = nullptr;
};

TEST_F(AnalyzerStageTest, RevealSetsOpacityAndTransform) {
    auto* layer = place<QVAnalyzerLayer>(root(), {0, 0, 100, 50});
    EXPECT_EQ(layer->opacity, 0.0f);
    struct Case {
        float reveal, opacity;
    };
    for (const Case c : {Case{0.0005f, 0.001f}, Case{0.0f, 0.0f}, Case{0.5f, 0.5f}, Case{1.0f, 1.0f},
                         Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}}) {
        layer->applyReveal(c.reveal);
        EXPECT_FLOAT_EQ(layer->opacity, c.opacity) << c.reveal;
    }
    layer->originX = 1.0f;
    layer->originY = 0.0f;
    layer->applyReveal(0.0f);
    const RenderTransform* t = layer->getRenderTransform();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->scale, 1.0f - 0.07999998f);
    EXPECT_EQ(t->rotation, 0.0f);
    EXPECT_EQ(t->originX, 1.0f);
    EXPECT_EQ(t->originY, 0.0f);
    EXPECT_LE(t->translateY, 0.0f); // lifted by 0.6 font sizes (none here)
    layer->applyReveal(1.0f);
    EXPECT_EQ(layer->getRenderTransform()->scale, 1.0f);
}

TEST_F(AnalyzerStageTest, FixedLayerOnlyFades) {
    auto* layer = place<QVAnalyzerLayer>(root(), {0, 0, 100, 50});
    layer->fixed = true;
    layer->applyReveal(0.25f);
    EXPECT_FLOAT_EQ(layer->opacity, 0.25f);
    EXPECT_EQ(layer->getRenderTransform(), nullptr);
}

TEST_F(AnalyzerStageTest, RevealAnimationsTakeTheirShareOfTheirDuration) {
    auto* layer = place<QVAnalyzerLayer>(root(), {0, 0, 100, 50});
    layer->setReveal(true, true);
    ASSERT_NE(running(layer), nullptr);
    EXPECT_DOUBLE_EQ(running(layer)->duration(), 0.22);
    frames(0.3, 10);
    EXPECT_EQ(running(layer), nullptr);
    EXPECT_EQ(layer->reveal(), 1.0f);

    layer->setReveal(false, true);
    ASSERT_NE(running(layer), nullptr);
    EXPECT_DOUBLE_EQ(running(layer)->duration(), 0.14);
    frames(0.2, 10);
    EXPECT_EQ(layer->reveal(), 0.0f);
    EXPECT_EQ(layer->opacity, 0.0f);

    layer->applyReveal(0.5f);
    layer->setReveal(false, true);
    ASSERT_NE(running(layer), nullptr);
    EXPECT_NEAR(running(layer)->duration(), 0.07, 1e-12);
    // Half-way through the hide the layer is between the two ends.
    frames(0.035, 1);
    EXPECT_GT(layer->reveal(), 0.0f);
    EXPECT_LT(layer->reveal(), 0.5f);

    layer->jumpReveal(1.0f);
    EXPECT_EQ(running(layer), nullptr);
    EXPECT_EQ(layer->reveal(), 1.0f);
    frames(0.2, 4);
    EXPECT_EQ(layer->reveal(), 1.0f); // the stopped hide does not come back
}

TEST_F(AnalyzerStageTest, UnanimatedRevealIsImmediate) {
    auto* layer = place<QVAnalyzerLayer>(root(), {0, 0, 100, 50});
    layer->setReveal(true, false);
    EXPECT_EQ(running(layer), nullptr);
    EXPECT_EQ(layer->reveal(), 1.0f);
}

TEST_F(AnalyzerStageTest, OverlayLaysRowsOutInColumnsWithTheFooterUnderThem) {
    QVAnalyzerOverlay* overlay = nullptr;
    makeStage({0, 0, 800, 100}, 12, overlay);
    auto* footer = new QVWidget;
    // The footer measures by its one child.
    auto* footerChild = new Block(30, 7);
    footer->addChild(footerChild, 0, nullptr, 0);
    overlay->addChild(footer, 0, nullptr, 0);
    overlay->footer = footer;

    const OverlayGrid g = overlay->measure(107);
    EXPECT_EQ(g.rowHeight, 20);
    EXPECT_EQ(g.footerHeight, 7);
    EXPECT_EQ(g.rowsPerColumn, 5);
    EXPECT_EQ(g.gridHeight, 100);
    EXPECT_EQ(g.totalHeight, 107);
    // Columns of rows 0-4, 5-9 and 10-11: widest 44, 49 and 51.
    EXPECT_EQ(g.width, 44 + 49 + 51 + 2 * g.gap);

    overlay->setRect({0, 0, g.width, 107});
    overlay->placeRows();
    std::vector<int32_t> columnOf;
    for (QVWidget* c = overlay->firstChild(); c != footer; c = c->nextSibling()) {
        const jx::Rect r = c->getRect();
        EXPECT_EQ(r.height, 20);
        EXPECT_EQ(r.y % 20, 0);
        columnOf.push_back(r.x);
    }
    EXPECT_EQ(columnOf, (std::vector<int32_t>{0, 0, 0, 0, 0, 44 + g.gap, 44 + g.gap, 44 + g.gap, 44 + g.gap,
                                              44 + g.gap, 93 + 2 * g.gap, 93 + 2 * g.gap}));
    EXPECT_EQ(footer->getRect(), (jx::Rect{0, 100, g.width, 7}));
}

TEST_F(AnalyzerStageTest, OverlayWithoutRowsIsItsFooter) {
    QVAnalyzerOverlay* overlay = nullptr;
    makeStage({0, 0, 800, 100}, 0, overlay);
    const OverlayGrid g = overlay->measure(100);
    EXPECT_EQ(g.totalHeight, 0);
    EXPECT_EQ(g.rowsPerColumn, 1);
}

TEST_F(AnalyzerStageTest, TheOverlaysBackgroundIsTheColourASheetGivesItsName) {
    QVAnalyzerOverlay* overlay = nullptr;
    makeStage({0, 0, 800, 100}, 0, overlay);
    const auto backgroundOf = [&](const char* sheetText) {
        css::EngineStyleContext context;
        auto sheet = std::make_unique<css::StyleSheet>();
        const std::string text = sheetText;
        css::parseStyleSheetText(text.data(), text.size(), *sheet, nullptr, nullptr, nullptr, false, nullptr);
        context.attachSheet(sheet.get(), 1, false);
        overlay->bindStyleContext(&context);
        DrawList list;
        PaintProps props;
        props.textColor = 0xFF000001u + uint32_t(text.size()); // a new paint reads it again
        overlay->onPaint(list, props);
        overlay->bindStyleContext(nullptr);
        return overlay->background;
    };
    EXPECT_EQ(backgroundOf(":root{}"), 0xD8000000u);
    EXPECT_EQ(backgroundOf(":root{--analyzer-overlay-background-htdmepm: #112233}"), 0xFF332211u);
    EXPECT_EQ(QVID(QVAnalyzerOverlay::kBackgroundName).value, 0x7CFDA737u);
}

TEST_F(AnalyzerStageTest, StagePlacesAnalyzersAndTheOverlayInItsCorner) {
    QVAnalyzerOverlay* overlay = nullptr;
    QVAnalyzerStage* stage = makeStage({0, 0, 800, 300}, 3, overlay);
    EXPECT_EQ(analyzer->getRect(), (jx::Rect{0, 0, 800, 300}));
    const jx::Rect o = overlay->getRect();
    EXPECT_EQ(o.height, 60);
    EXPECT_EQ(o.x + o.width, 800); // no font here, so no inset
    EXPECT_EQ(o.y, 0);

    // Narrower than the panel: the panel gets the whole width from the left edge.
    stage->setRect({0, 0, 30, 300});
    stage->placeLayers();
    EXPECT_EQ(overlay->getRect().x, 0);
    EXPECT_EQ(overlay->getRect().width, 30);
    EXPECT_EQ(analyzer->getRect(), (jx::Rect{0, 0, 30, 300}));
}

// The panel is measured against at most 30000 pixels however tall the
// stage: nine rows of 4000 on a 40000-pixel stage fill columns of seven.
TEST_F(AnalyzerStageTest, PanelsAreMeasuredAgainstAtMost30000Pixels) {
    auto* stage = place<QVAnalyzerStage>(root(), {0, 0, 0, 0});
    auto* overlay = new QVAnalyzerOverlay;
    stage->addChild(overlay, 0, nullptr, 0);
    for (int32_t i = 0; i < 9; ++i) overlay->addChild(new Block(40, 4000), 0, nullptr, 0);
    stage->setRect({0, 0, 800, 40000});
    stage->placeLayers();
    EXPECT_EQ(overlay->getRect().height, 7 * 4000);
    EXPECT_EQ(overlay->getRect().width, 2 * 40);
    QVWidget* last = overlay->firstChild();
    while (last->nextSibling()) last = last->nextSibling();
    EXPECT_EQ(last->getRect(), (jx::Rect{40, 4000, 40, 4000})); // row 8: second column, second row
}

// With a 16-pixel font: the lift of a hidden layer, the gap between the
// panel's columns and the stage's inset of half a font size.
TEST_F(AnalyzerStageTest, FontSizedLiftGapAndInset) {
    LabelFonts fonts;
    if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    QVAnalyzerOverlay* overlay = nullptr;
    QVAnalyzerStage* stage = makeStage({0, 0, 800, 300}, 12, overlay);
    overlay->applyReveal(0.0f);
    EXPECT_FLOAT_EQ(overlay->getRenderTransform()->translateY, -0.6f * 16.0f);
    overlay->applyReveal(0.5f);
    EXPECT_FLOAT_EQ(overlay->getRenderTransform()->translateY, -0.3f * 16.0f);
    const OverlayGrid g = overlay->measure(100);
    EXPECT_GT(g.gap, 0);
    EXPECT_EQ(g.width, 44 + 49 + 51 + 2 * g.gap);
    // m = 8: the panel sits 8 pixels in from the top and right edges.
    stage->placeLayers();
    const jx::Rect o = overlay->getRect();
    EXPECT_EQ(o.y, 8);
    EXPECT_EQ(o.x + o.width, 792);
    EXPECT_EQ(o.height, 12 * 20); // 284 pixels hold all twelve rows in one column
    stage->setRect({0, 0, 60, 300});
    stage->placeLayers();
    EXPECT_EQ(overlay->getRect().x, 8);
    EXPECT_EQ(overlay->getRect().width, 60 - 16);
}

TEST_F(AnalyzerStageTest, ClassNamesAndChains) {
    QVAnalyzerOverlay overlay;
    EXPECT_STREQ(overlay.getClassName(), "QVAnalyzerOverlay");
    EXPECT_TRUE(overlay.isOfTypeId(QVAnalyzerLayer::staticTypeId()));
    jx::ImmutableString name;
    EXPECT_EQ(overlay.getCssTypeName(name).sv(), "QVAnalyzerOverlay");
    QVID id;
    EXPECT_EQ(overlay.getCssTypeId(id), QVID("QVAnalyzerOverlay"));
}

} // namespace
} // namespace qv::test
