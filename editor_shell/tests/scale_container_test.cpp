// The scale container: placement by edges, fitting to a design size, the
// "scale" property and the resource attributes.
#include <gtest/gtest.h>

#include "audio_ui/audio_kit_registration.h"
#include "editor_shell/scale_container.h"
#include "ui/properties/property_base.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Index handed to provideAudioKitClass; a row the kit refuses shows up as a fatal failure in
// provideScaleContainer.
constexpr size_t kScaleContainerRow = 15;

// What the editor's registration will do: fill the kit's row, then register.
void provideScaleContainer() {
    // ASSERT_TRUE returns from the enclosing function, which a constructor does not permit, so
    // this sits in a void helper. The failure ends only the helper: the fixture constructor
    // carries on. The helper runs anew for each test, so filling the row again with the same
    // values has to succeed too.
    ASSERT_TRUE(provideAudioKitClass(kScaleContainerRow,
                                     {"QVScaleContainer", &createScaleContainer,
                                      QVScaleContainer::staticTypeId(), 0, &scaleContainerPropertyTable}));
}

class ScaleContainerTest : public StandardWidgetsTest {
protected:
    ScaleContainerTest() {
        // The row has to be filled before the registration on the next line, which is what makes
        // the class known to the factories.
        provideScaleContainer();
        registerAudioKitWidgets(processWidgetFactories());
        container = place<QVScaleContainer>(panel, {0, 0, 400, 300});
    }
    // Gives the child a pixel rectangle only; a design rectangle comes from placeChild or from the
    // next scale change.
    QVWidget* child(jx::Rect r) { return place<QVWidget>(container, r); }
    QVScaleContainer* container = nullptr;
};

jx::Rect rectOf(const QVWidget* w) {
    return w->getRect();
}

TEST_F(ScaleContainerTest, FactorIsClampedAndTheCurrentOneReplacesNothing) {
    const double cases[][2] = {{0.0, 1e-6}, {-3.0, 1e-6}, {2.5, 2.5}, {1e-7, 1e-6}};
    for (const auto& c : cases) {
        container->setScaleFactor(c[0]);
        EXPECT_EQ(container->scaleFactor(), c[1]) << c[0];
    }
    // The loop leaves the factor at 1e-6. Setting 1 here makes the later call with 1 a repeat of
    // the current factor.
    container->setScaleFactor(1.0);
    QVWidget* w = child({0, 0, 10, 10});
    container->placeChild(w, 5, 5, 10, 10);
    // Moves the pixels behind the container's back, so any re-placement from the design rectangle
    // becomes visible.
    w->setRect({100, 100, 3, 3});
    container->setScaleFactor(1.0);
    EXPECT_EQ(rectOf(w), (jx::Rect{100, 100, 3, 3})) << "the same factor re-places nothing";
    container->relayoutChildren();
    EXPECT_EQ(rectOf(w), (jx::Rect{5, 5, 10, 10})) << "relayout places from the design rectangle";
}

TEST_F(ScaleContainerTest, ChildWithoutDesignRectTakesItsPixelsAtTheNextChange) {
    QVWidget* w = child({10, 20, 30, 40});
    EXPECT_EQ(QVScaleContainer::designRectOf(w), nullptr);
    container->setScaleFactor(2.0);
    EXPECT_EQ(rectOf(w), (jx::Rect{20, 40, 60, 80}));
    EXPECT_FLOAT_EQ(w->scale, 2.0f) << "the child's UI scale follows";
    EXPECT_FLOAT_EQ(container->getScale(), 2.0f);
    // Had this change read the pixels again, the doubled {20, 40, 60, 80} would have been taken as
    // the design.
    container->setScaleFactor(1.0);
    EXPECT_EQ(rectOf(w), (jx::Rect{10, 20, 30, 40})) << "the pixels became the design rectangle";
}

TEST_F(ScaleContainerTest, ForeignParentDataIsReplacedByADesignRect) {
    QVWidget* w = child({0, 0, 4, 4});
    // An object of another type in the slot must read as no design rectangle, not be cast to one.
    w->parentData.setObject(new jx::TypedObject());
    EXPECT_EQ(QVScaleContainer::designRectOf(w), nullptr);
    container->placeChild(w, 1, 2, 3, 4);
    const RectDBox* box = QVScaleContainer::designRectOf(w);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->height, 4.0);
    container->placeChild(w, 5, 6, 7, 8);
    EXPECT_EQ(QVScaleContainer::designRectOf(w), box) << "the box is overwritten in place";
}

TEST_F(ScaleContainerTest, EdgesAreRoundedSoTouchingChildrenStillTouch) {
    struct Case {
        double scale;
        double x, y, w, h;
        jx::Rect expected;
    };
    // Each edge is scaled and rounded, halves away from zero, and the size is the difference. In
    // the second row 0.5 * 3 = 1.5 gives 2 and 1.5 * 3 = 4.5 gives 5, so the width is 3. In the
    // third, -1.5 gives -2. Edges too large for a pixel coordinate come out as 0, as in the last
    // row.
    const Case cases[] = {
        {1.0, 0.5, 0.5, 1, 1, {1, 1, 1, 1}},
        {3.0, 0.5, 0.5, 1, 1, {2, 2, 3, 3}},
        {0.5, -3, -1, 3, 1, {-2, -1, 2, 1}},
        {1.0, 1e12, 0, 1, 1, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        container->setScaleFactor(c.scale);
        QVWidget* w = child({});
        container->placeChild(w, c.x, c.y, c.w, c.h);
        EXPECT_EQ(rectOf(w), c.expected) << c.scale << " " << c.x;
        // The child leaves the container before it is deleted, so the next factor change does not
        // reach a dead widget.
        container->removeChild(w, 0);
        delete w;
    }
    container->setScaleFactor(1.0);
    QVWidget* a = child({});
    QVWidget* b = child({});
    // Both children share the edge 0.3 + 1.4 = 1.7. At 5.5 it lands on 9.35, so 9 for both;
    // rounding position and width apart would end the first child at 2 + 8 = 10.
    container->placeChild(a, 0.3, 0, 1.4, 1);
    container->placeChild(b, 1.7, 0, 2.2, 1);
    for (double s : {1.3, 2.7, 0.77, 5.5}) {
        container->setScaleFactor(s);
        EXPECT_EQ(a->getRect().x + a->getRect().width, b->getRect().x) << s;
    }
}

TEST_F(ScaleContainerTest, FitsTheDesignSizeOnlyWhenBothSidesAreKnown) {
    container->setRect({0, 0, 1000, 300});
    // Setting the design size refits at once: the smaller of 1000 / 2000 and 300 / 400 wins.
    container->setDesignSize(2000, 400);
    EXPECT_EQ(container->scaleFactor(), 0.5);
    container->setRect({0, 0, 400, 4000});
    EXPECT_EQ(container->scaleFactor(), 0.2) << "letterboxed along the longer axis";

    container->setDesignSize(0, 0);
    container->setScaleFactor(1.5);
    container->setRect({0, 0, 800, 800});
    EXPECT_EQ(container->scaleFactor(), 1.5) << "no design size: the resize keeps the scale";
    container->setDesignSize(100, 100);
    EXPECT_EQ(container->scaleFactor(), 8.0);
    // A fit would give 1 / 100 = 0.01 here.
    container->setRect({0, 0, 1, 800});
    EXPECT_EQ(container->scaleFactor(), 8.0) << "under 2 pixels: the resize keeps the scale";
}

TEST_F(ScaleContainerTest, ScalePropertyPrintsFourDigits) {
    PropertyTable* table = scaleContainerPropertyTable();
    // The widget's own properties come first in the container's table, so their count is the index
    // of the one it adds.
    const uint32_t first = widgetPropertyTable()->ownProperties().size();
    ASSERT_EQ(table->ownProperties().size(), first + 1) << "design size is not a property";
    const PropertyBase* scale = table->ownProperties().at(first);
    EXPECT_EQ(scale->key().sv(), "scale");
    EXPECT_EQ(scale->displayName().sv(), "Scale");
    PropertyContext pc;
    pc.initForWidget(container, nullptr, scale, 0);
    jx::ImmutableString text;
    scale->getValueText(pc, text, false);
    EXPECT_EQ(text.sv(), "1");
    // An integer is converted to the factor, while the string further down is refused even though
    // it reads as a number.
    jx::Variant v;
    v.setInt(3);
    EXPECT_TRUE(scale->setValueVariant(pc, v));
    EXPECT_EQ(container->scaleFactor(), 3.0);
    v.setString(jx::ImmutableString("2"));
    EXPECT_FALSE(scale->setValueVariant(pc, v));
    container->setScaleFactor(1.0 / 3.0);
    scale->getValueText(pc, text, false);
    EXPECT_EQ(text.sv(), "0.3333");
    EXPECT_EQ(container->getProperties(), table);
}

TEST_F(ScaleContainerTest, ResourceTextFitsTheDesignSize) {
    auto* made = jx::typedObjectCast<QVScaleContainer>(load("QVScaleContainer\n"
                                                            "\tdesign-width 2000\n"
                                                            "\tdesign-height 400\n"
                                                            "\trect 0 0 1000 300\n"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->designWidth(), 2000.0);
    EXPECT_EQ(made->scaleFactor(), 0.5);
    // Without a design size nothing refits the container, so the scale from the text stays.
    auto* fixed = jx::typedObjectCast<QVScaleContainer>(load("QVScaleContainer\n\tscale 2\n"));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->scaleFactor(), 2.0);
    EXPECT_EQ(fixed->designWidth(), 0.0);
}

} // namespace
} // namespace qv::test
