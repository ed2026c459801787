// The texture view: the zoomed size and its design-pixel constraints, the
// centring, the empty state, and zoom requests clamped by the container
// with one "zoom" event for each applied zoom.
#include <gtest/gtest.h>

#include "devtools/pages/tests/texture_page_support.h"
#include "devtools/pages/texture_view.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Checks how a texture viewer turns zoom and display scale into a shown size, and how its scroll
// container limits zoom requests. Tests of the size use a bare viewer, while those of the zoom
// place the container in the fixture's panel, which collects the events that reach it. The
// constructor registers the texture widgets first, so that the container can also be made from
// resource text.
class TextureViewTest : public StandardWidgetsTest {
protected:
    TextureViewTest() { registerTextureWidgets(processWidgetFactories()); }
    int zoomEvents() const {
        int n = 0;
        // Adds 1 for each custom event with the zoom id. The count runs over the whole test, so
        // the checks compare running totals.
        for (const auto& e : panel->events) n += e.type == kEventCustom && e.refId == QVID("zoom").value;
        return n;
    }
    TextureScrollContainer* container() {
        auto* c = place<TextureScrollContainer>(panel, {0, 0, 400, 300});
        return c;
    }
};

TEST_F(TextureViewTest, ZoomedSizeAndDesignPixelConstraints) {
    struct Case {
        float scale;
        int32_t width, height;
        double zoom;
        int32_t shownW, shownH, designW, designH;
    };
    // The shown size is the texture's size times the zoom, rounded: 3 * 1.5 = 4.5 gives 5, and 4 *
    // 0.1 gives 0. Dividing by the scale gives the design size: 600 / 2 = 300, and 3 / 1.5 = 2.
    const Case cases[] = {
        {1.0f, 300, 200, 2.0, 600, 400, 600, 400},
        {2.0f, 300, 200, 2.0, 600, 400, 300, 200},
        {1.0f, 3, 3, 1.5, 5, 5, 5, 5},
        {1.5f, 3, 3, 1.0, 3, 3, 2, 2},
        {1.0f, 4, 4, 0.1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TextureViewer v;
        // Scale and zoom are set first, because setTexture works out the size from them.
        v.scale = c.scale;
        v.zoom = c.zoom;
        v.setTexture(1, {0, 0, c.width, c.height});
        EXPECT_EQ(v.displayedWidth, c.shownW) << c.width << " at " << c.zoom;
        EXPECT_EQ(v.displayedHeight, c.shownH);
        const LayoutParams* lp = v.getLayoutParams();
        ASSERT_NE(lp, nullptr);
        // Equal minimum, preferred and maximum values pin the size, so the layout can neither
        // stretch nor shrink the picture.
        EXPECT_EQ(lp->minWidth, c.designW);
        EXPECT_EQ(lp->prefWidth, c.designW);
        EXPECT_EQ(lp->maxWidth, c.designW);
        EXPECT_EQ(lp->minHeight, c.designH);
        EXPECT_EQ(lp->maxHeight, c.designH);
    }
}

TEST_F(TextureViewTest, AnOddExtraPixelGoesRightAndDown) {
    TextureViewer v;
    v.setTexture(1, {0, 0, 10, 10});
    v.setRect({0, 0, 13, 15});
    const jx::Rect d = v.destinationRect();
    // Of the 3 spare pixels in width 1 goes left and 2 go right; of the 5 in height 2 go above and
    // 3 below.
    EXPECT_EQ(d, (jx::Rect{1, 2, 10, 10}));
}

TEST_F(TextureViewTest, AnEmptySourceLeavesNoSizeAndNoConstraints) {
    TextureViewer v;
    v.setTexture(1, {0, 0, 64, 32});
    v.setTexture(kNoHandle, {});
    EXPECT_EQ(v.displayedWidth, 0);
    EXPECT_EQ(v.displayedHeight, 0);
    const LayoutParams* lp = v.getLayoutParams();
    // Having no parameters and having default ones both count as unconstrained.
    if (lp) {
        EXPECT_EQ(*lp, LayoutParams{});
    }
}

TEST_F(TextureViewTest, ZoomRequestsAreClampedAndEachAppliedZoomSendsOneEvent) {
    TextureScrollContainer* c = container();
    c->viewer.setTexture(1, {0, 0, 10, 10});
    EXPECT_EQ(c->viewer.parent, c->getScrollTarget()) << "the viewer is the scrolled content";
    const ZoomInfo z = c->getZoomInfo();
    EXPECT_EQ(z.xMin, 0.1);
    EXPECT_EQ(z.yMax, 100.0);
    EXPECT_TRUE(z.canZoom());
    c->zoomAt(500, 500, {0, 0}, true);
    // The request for 500 stops at the upper limit of 100, which shows the 10 pixel texture 1000
    // wide.
    EXPECT_EQ(c->getZoomInfo().xZoom, 100.0);
    EXPECT_EQ(c->viewer.displayedWidth, 1000);
    EXPECT_EQ(zoomEvents(), 1);
    c->zoomAt(0.01, 0.01, {0, 0}, true);
    EXPECT_EQ(c->viewer.zoom, 0.1);
    EXPECT_EQ(zoomEvents(), 2);
    // 0.05 is raised to 0.1, the zoom already in force, so nothing is applied and no event is
    // sent.
    c->zoomAt(0.05, 0.05, {0, 0}, true);
    EXPECT_EQ(zoomEvents(), 2) << "the clamped request equals the current zoom";
}

TEST_F(TextureViewTest, ResourceTextCreatesTheContainerWithItsScrollAxes) {
    QVWidget* w =
        load("TextureScrollContainer\n\tid view\n\tscroll-axis-x\n\t\tscrollbar off\n\t\talign center\n");
    auto* c = jx::typedObjectCast<TextureScrollContainer>(w);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, QVID("view"));
    // The settings nested under the axis in the text must arrive in the container's own horizontal
    // axis.
    EXPECT_EQ(c->getScrollAxisX().scrollbar, ScrollbarMode::Off);
    EXPECT_EQ(c->getScrollAxisX().align, AlignContent::Center);
}

} // namespace
} // namespace qv::test
