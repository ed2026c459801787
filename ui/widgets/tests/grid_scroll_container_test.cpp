// The grid scroll container's grid, keys and zoom; the render-scale
// container's scale, property and paint; the extra types by name.
#include <gtest/gtest.h>

#include <vector>

#include "render/draw_list.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/grid_scroll_container.h"
#include "ui/widgets/ruler.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

struct Fills : GridLineOutput {
    std::vector<std::pair<jx::Rect, uint32_t>> rects;
    void fill(const jx::Rect& r, uint32_t colour) override { rects.push_back({r, colour}); }
    int count(uint32_t colour) const {
        int n = 0;
        for (const auto& f : rects) n += f.second == colour;
        return n;
    }
};

class GridContainerTest : public StandardWidgetsTest {
protected:
    GridContainerTest() {
        savedInstant_ = QVWidget::scrollInstantMode;
        QVWidget::scrollInstantMode = true;
        setThreadUIConfig(&ctx().config);
    }
    ~GridContainerTest() override {
        setThreadUIConfig(nullptr);
        QVWidget::scrollInstantMode = savedInstant_;
    }
    bool savedInstant_ = false;
};

TEST_F(GridContainerTest, BaseStepAndLevels) {
    EXPECT_EQ(gridBaseStep(12, 100, 600), 2.0) << "12 px × 100 / 600";
    EXPECT_EQ(gridBaseStep(12, 600, 600), 16.0);

    QVGridScrollContainer grid;
    Fills out;
    // 64 × 64 units over 64 × 64 px: base step 16 → level 0 every 16,
    // level 1 every 64, level 2 every 256 units.
    grid.paintGrid({0, 0, 64, 64}, 0, 0, 64, 64, 1.0, out);
    EXPECT_EQ(out.count(0x40FF0000u), 6) << "16, 32, 48 on both axes; 0 is level 1's";
    EXPECT_EQ(out.count(0xC0FF0000u), 0) << "0 is level 2's: every fourth skipped";
    EXPECT_EQ(out.count(0xFFFF00FFu), 2) << "level 2 draws all its lines";
    EXPECT_EQ(out.rects[0].first, (jx::Rect{16, 0, 1, 64})) << "w / 2 is 0 for 1 px";

    out.rects.clear();
    grid.paintGrid({0, 0, 64, 64}, 0, 0, 0.5, 64, 1.0, out);
    EXPECT_TRUE(out.rects.empty()) << "a window under one unit";
    grid.paintGrid({0, 0, 0, 64}, 0, 0, 64, 64, 1.0, out);
    EXPECT_TRUE(out.rects.empty());
}

TEST_F(GridContainerTest, CtrlArrowsDoNotScrollAndZoomIsOff) {
    auto* grid = place<QVGridScrollContainer>(panel, {0, 0, 200, 100});
    EXPECT_TRUE(grid->getClipAlways());
    EXPECT_TRUE(grid->hasClass(QVID("padding")));
    EXPECT_TRUE(grid->hasClass(QVID("large")));
    auto* content = new QVWidget;
    content->setLayoutParams({kUnsetLength, 1000, kUnsetLength, kUnsetLength, 1000, kUnsetLength});
    content->flags |= QVWidget::kFocusable;
    grid->root.insertChild(content, 0, nullptr, 0);
    grid->setPadding(0, 0, 0, 0);
    grid->invalidateLayout(3, false);
    grid->runPendingLayout();
    ASSERT_GT(grid->getScrollInfo().yMax, 0);
    QVWidget::setFocusedWidget(content, 0);
    key(key::kDown, true, kModCtrl);
    key(key::kDown, false, kModCtrl);
    EXPECT_EQ(grid->getScrollInfo().y, 0);
    key(key::kDown, true);
    key(key::kDown, false);
    EXPECT_EQ(grid->getScrollInfo().y, 40);
    EXPECT_FALSE(grid->getZoomInfo().canZoom());
    grid->zoomAt(2.0, 2.0, {0, 0}, true);
    EXPECT_EQ(grid->getScrollInfo().y, 40);

    DrawList list;
    PaintProps props;
    grid->paintRoot(list, props);
}

TEST_F(GridContainerTest, RenderScaleStoresClampsAndPrints) {
    QVRenderScaleContainer c;
    EXPECT_EQ(c.getRenderScale(), 1.0);
    c.setRenderScale(0);
    EXPECT_EQ(c.getRenderScale(), 0.000001);
    c.setRenderScale(-3);
    EXPECT_EQ(c.getRenderScale(), 0.000001);
    c.setRenderScale(1.5);
    ASSERT_NE(c.getRenderTransform(), nullptr);
    EXPECT_EQ(c.getRenderTransform()->scale, 1.5f);
    EXPECT_EQ(c.getRenderTransform()->rotation, 0.0f);

    PropertyTable* table = renderScaleContainerPropertyTable();
    const uint32_t first = widgetPropertyTable()->ownProperties().size();
    ASSERT_EQ(table->ownProperties().size(), first + 1);
    const PropertyBase* scale = table->ownProperties().at(first);
    EXPECT_EQ(scale->key().sv(), "scale");
    EXPECT_EQ(scale->displayName().sv(), "Scale");
    PropertyContext pc;
    pc.initForWidget(&c, nullptr, scale, 0);
    jx::ImmutableString text;
    scale->getValueText(pc, text, false);
    EXPECT_EQ(text.sv(), "1.5");
    c.setRenderScale(0.33333);
    scale->getValueText(pc, text, false);
    EXPECT_EQ(text.sv(), "0.3333");

    jx::Variant v;
    v.setInt(2);
    EXPECT_TRUE(scale->setValueVariant(pc, v));
    EXPECT_EQ(c.getRenderScale(), 2.0);
    v.setString(jx::ImmutableString("3"));
    EXPECT_FALSE(scale->setValueVariant(pc, v)) << "only numbers";
    EXPECT_EQ(c.getRenderScale(), 2.0);

    PaintProps props;
    DrawList list;
    c.onPaint(list, props);
    EXPECT_EQ(props.noCulling, 1) << "children painted without culling";
}

TEST_F(GridContainerTest, ExtraTypesRegisterInOrderOnce) {
    WidgetFactoryRegistry registry;
    registerExtraStandardWidgets(registry);
    registerExtraStandardWidgets(registry);
    const char* names[] = {"QVGridScrollContainer", "QVRenderScaleContainer", "QVRuler"};
    ASSERT_EQ(registry.entryCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(registry.entryAt(i).name, names[i]);
        EXPECT_EQ(registry.entryAt(i).valueType, 0);
    }
    EXPECT_EQ(registry.findFactory("QVGridScrollContainer")->properties, scrollContainerPropertyTable());
    EXPECT_EQ(registry.findFactory("QVRenderScaleContainer")->properties,
              renderScaleContainerPropertyTable());
    EXPECT_EQ(registry.findFactory("QVRuler")->properties, rulerPropertyTable());

    registerExtraStandardWidgets(processWidgetFactories());
    auto* plain = jx::typedObjectCast<QVRenderScaleContainer>(load("QVRenderScaleContainer\n"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getRenderScale(), 1.0);
    auto* scaled = jx::typedObjectCast<QVRenderScaleContainer>(load("QVRenderScaleContainer\n\tscale 0.5\n"));
    EXPECT_EQ(scaled->getRenderScale(), 0.5);
    auto* grid = jx::typedObjectCast<QVGridScrollContainer>(load("QVGridScrollContainer\n\tQVWidget\n"));
    ASSERT_NE(grid, nullptr);
    EXPECT_NE(grid->contentWidget(), nullptr);
    EXPECT_NE(jx::typedObjectCast<QVRuler>(load("QVRuler\n")), nullptr);
}

} // namespace
} // namespace qv::test
