// The expander: its header, its section layout and its toggle container.
#include <gtest/gtest.h>

#include "base/easing.h"
#include "ui/core/box_layout.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/expander.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

using ExpanderTest = AnimatedWidgetsTest;

QVExpander* asExpander(QVWidget* w) {
    return jx::typedObjectCast<QVExpander>(w);
}

TEST_F(ExpanderTest, BuiltAsAHeaderAboveAContainer) {
    QVExpander e;
    EXPECT_EQ(e.getContentRoot(), &e.container);
    EXPECT_EQ(e.header.parent, &e.sectionLayout);
    EXPECT_EQ(e.container.parent, &e.sectionLayout);
    EXPECT_EQ(e.sectionLayout.firstChild(), &e.header);
    EXPECT_TRUE(e.sectionLayout.hasClass(QVID("section-layout")));
    EXPECT_TRUE(e.container.hasClass(QVID("section-container")));
    EXPECT_TRUE(e.header.getToggleMode());
    EXPECT_EQ(e.getValue(), 1);
    EXPECT_EQ(e.header.getValue(), 1);
    EXPECT_EQ(e.container.getToggle(), QVToggleContainer::kDrawerTop);
    EXPECT_EQ(e.getValueType(QVID()), 3u);
    e.setText(jx::ImmutableString("Advanced"));
    EXPECT_EQ(e.header.getText().sv(), "Advanced");
}

// The section layout takes its parent's background and is no value-group
// root: radio buttons of one group in two expanders still switch each
// other off.
TEST_F(ExpanderTest, RadioButtonsOfOneGroupSpanExpanders) {
    auto* first = place<QVExpander>(panel, {0, 0, 200, 100});
    auto* second = place<QVExpander>(panel, {0, 100, 200, 100});
    EXPECT_TRUE(first->sectionLayout.flags2 & QVWidget::kParentBackground);
    EXPECT_FALSE(first->sectionLayout.flags & QVWidget::kIsGroupRoot);
    auto* a = new QVRadioButton;
    auto* b = new QVRadioButton;
    a->groupId = b->groupId = QVID("choice");
    first->getContentRoot()->insertChild(a, 0, nullptr, 0);
    second->getContentRoot()->insertChild(b, 0, nullptr, 0);
    a->setValue(1);
    b->setValue(1);
    EXPECT_EQ(b->getValue(), 1);
    EXPECT_EQ(a->getValue(), 0) << "one group across both expanders";
}

TEST_F(ExpanderTest, DrawerEdgeFollowsAxisReverseOrderAndMoveContent) {
    QVExpander e;
    e.setReverseOrder(true);
    EXPECT_EQ(e.container.getToggle(), QVToggleContainer::kDrawerBottom);
    e.setAxis(QVBoxLayout::kAxisX);
    EXPECT_EQ(e.container.getToggle(), QVToggleContainer::kDrawerRight);
    EXPECT_EQ(e.header.getAxis(), QVBoxLayout::kAxisY);
    e.setMoveContent(false);
    EXPECT_EQ(e.container.getToggle(), QVToggleContainer::kDrawerLeft);
    e.setAxis(QVBoxLayout::kAxisY);
    EXPECT_EQ(e.container.getToggle(), QVToggleContainer::kDrawerTop);
}

TEST_F(ExpanderTest, ReadFromTextWithoutAnimationThenTheHeaderAnimates) {
    QVExpander* e = asExpander(load("QVExpander\n"
                                    "\tvalue 0\n"
                                    "\ttext Advanced\n"
                                    "\tQVCheckBox\n"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getValue(), 0);
    EXPECT_EQ(e->header.getValue(), 0);
    EXPECT_EQ(e->container.getVisibility(), QVWidget::kGone);
    EXPECT_EQ(e->sectionLayout.layoutAnimation, nullptr);
    ASSERT_NE(jx::typedObjectCast<QVCheckBox>(e->container.firstChild()), nullptr);
    e->setRect({0, 0, 200, 120});
    e->header.setRect({0, 0, 200, 24});
    click(100, 12);
    EXPECT_EQ(e->header.getValue(), 1);
    EXPECT_EQ(e->getValue(), 1);
    EXPECT_TRUE(e->container.isLayoutAnimated());
    EXPECT_NE(e->sectionLayout.layoutAnimation, nullptr);
    EXPECT_EQ(e->container.getVisibility(), QVWidget::kVisible);
    // The container's Changed event comes again from the expander.
    EXPECT_EQ(changesOf(e).size(), 1u);
}

TEST_F(ExpanderTest, NodesForTheHeaderTheContainerAndTheLayout) {
    QVExpander* e = asExpander(load("QVExpander\n"
                                    "\tvalue 1\n"
                                    "\tanimation-easing EaseOutBack\n"
                                    "\theader\n"
                                    "\t\tQVIcon\n"
                                    "\tcontainer\n"
                                    "\t\ttoggle opacity\n"
                                    "\t\tQVIcon\n"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getValue(), 1);
    EXPECT_EQ(e->container.getToggle(), QVToggleContainer::kOpacity);
    EXPECT_EQ(e->container.firstChild(), nullptr);
    EXPECT_EQ(e->container.getAnimationEasing(), int32_t(jx::Easing::EaseOutBack));
    EXPECT_EQ(WidgetAnimations::findAnimation(&e->container), nullptr);
    int icons = 0;
    for (QVWidget* w = e->header.layout.firstChild(); w; w = w->nextSibling())
        icons += jx::typedObjectCast<QVIcon>(w) != nullptr;
    EXPECT_EQ(icons, 1);

    QVExpander* r = asExpander(load("QVExpander\n\treverse-order true\n"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->container.getToggle(), QVToggleContainer::kDrawerBottom);
}

TEST_F(ExpanderTest, RegisteredWithTheirTables) {
    WidgetFactoryRegistry& registry = processWidgetFactories();
    ASSERT_NE(registry.findFactory("QVExpander"), nullptr);
    EXPECT_EQ(registry.findFactory("QVExpander")->valueType, 3);
    EXPECT_EQ(registry.findFactory("QVExpander")->properties, expanderPropertyTable());
    ASSERT_NE(registry.findFactory("QVExpanderHeader"), nullptr);
    EXPECT_EQ(registry.findFactory("QVExpanderHeader")->valueType, 3);
    EXPECT_EQ(registry.findFactory("QVExpanderHeader")->properties, buttonPropertyTable());
    EXPECT_EQ(expanderPropertyTable()->category(), PropertyTable::kCategoryOnOff);
    QVExpander e;
    PropertyView view = makePropertyView(&e);
    for (const char* key : {"animation-easing", "animation-duration", "reverse-order", "move-content"}) {
        const int32_t i = view.ownProperties->findByName(jx::StringView(key));
        ASSERT_GE(i, 0) << key;
        const PropertyBase& p = *view.ownProperties->at(uint32_t(i));
        EXPECT_FALSE(p.displayName().empty());
        // Only the duration declares a default: the others always have a value.
        EXPECT_EQ(p.isDefaultValue(view.context.withProperty(&p, 0)),
                  std::string(key) == "animation-duration")
            << key;
    }
}

} // namespace
} // namespace qv::test
