// The spin box: stepping, clamping, the typed number, the button layouts,
// keys and edit mode, auto-repeat, the class table, the reader and the
// registration.
#include <gtest/gtest.h>

#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/spin_box.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

class SpinBoxTest : public StandardWidgetsTest {
protected:
    QVSpinBox* box(int32_t value, int32_t step, jx::Range limits = {-100, 100}) {
        auto* s = place<QVSpinBox>(panel, {100, 100, 120, 30});
        s->setLimits(limits);
        s->setValue(value);
        s->setStep(step);
        root()->layoutWindowTree();
        return s;
    }
    std::string text(QVSpinBox* s) const { return std::string(s->field.getText().view()); }
    // The children of the layout, in order.
    std::vector<QVWidget*> order(QVSpinBox* s) const {
        std::vector<QVWidget*> out;
        for (QVWidget* c = s->layout.firstChild(); c; c = c->nextSibling()) out.push_back(c);
        return out;
    }
};

TEST_F(SpinBoxTest, StepsGoToTheNextOrPreviousMultiple) {
    struct Case {
        int32_t value, step, up, down;
    } cases[] = {{7, 5, 10, 5}, {5, 5, 10, 0}, {-3, 5, 0, -5}, {0, 1, 1, -1}};
    for (const Case& c : cases) {
        QVSpinBox* s = box(c.value, c.step);
        EXPECT_TRUE(s->stepUp());
        EXPECT_EQ(s->getValue(), c.up) << c.value << " up";
        s->setValue(c.value);
        EXPECT_TRUE(s->stepDown());
        EXPECT_EQ(s->getValue(), c.down) << c.value << " down";
        EXPECT_EQ(text(s), std::to_string(c.down));
    }
    QVSpinBox* still = box(3, 0);
    EXPECT_FALSE(still->stepUp()) << "step 0 does nothing";
    EXPECT_EQ(still->getValue(), 3);
}

TEST_F(SpinBoxTest, ClampsAtTheLimitsWithoutChangedWhenNothingMoves) {
    QVSpinBox* s = box(100, 1, {0, 100});
    const int before = panel->countFrom(kEventChanged, s);
    EXPECT_TRUE(s->stepUp());
    EXPECT_EQ(s->getValue(), 100);
    s->setValue(100);
    EXPECT_EQ(panel->countFrom(kEventChanged, s), before) << "no Changed when the value stays";
    s->setValue(50);
    EXPECT_EQ(panel->countFrom(kEventChanged, s), before + 1);
    s->setLimits({50, 10});
    EXPECT_EQ(s->getLimits().min, 10);
    EXPECT_EQ(s->getLimits().max, 10);
    EXPECT_EQ(s->getValue(), 10);
    EXPECT_EQ(text(s), "10");
}

TEST_F(SpinBoxTest, StepsNextToThe32BitEndsSaturate) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    QVSpinBox* s = box(0, 1000, {kMin, kMax});
    s->setValue(kMax - 5);
    EXPECT_TRUE(s->stepUp());
    EXPECT_EQ(s->getValue(), kMax);
    s->setValue(kMin + 5);
    EXPECT_TRUE(s->stepDown());
    EXPECT_EQ(s->getValue(), kMin);
}

TEST_F(SpinBoxTest, TypedNumbersAreParsedSaturatedAndShownWhenEditingEnds) {
    struct Case {
        const char* text;
        int32_t parsed;
    } cases[] = {{"500", 500},
                 {"  -42x", -42},
                 {"+7", 7},
                 {"abc", 0},
                 {"", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(QVSpinBox::parseNumber(c.text), c.parsed) << c.text;

    QVSpinBox* s = box(7, 5, {0, 100});
    s->field.setText(jx::ImmutableString("500"));
    EXPECT_EQ(s->getValue(), 100);
    EXPECT_EQ(text(s), "500") << "the text is left alone while the user types";
    s->field.setText(jx::ImmutableString("99999999999"));
    EXPECT_EQ(s->getValue(), 100);
    s->field.setText(jx::ImmutableString("abc"));
    EXPECT_EQ(s->getValue(), 0);
    s->field.setText(jx::ImmutableString("500"));
    click(160, 115);
    EXPECT_EQ(QVWidget::getFocusedWidget(), &s->field) << "a click into the field starts typing";
    QVWidget::setFocusedWidget(nullptr, 2);
    EXPECT_EQ(text(s), "100") << "once editing ends the field shows the value";
    EXPECT_FALSE(s->field.flags & QVWidget::kFocusable);
}

TEST_F(SpinBoxTest, ButtonLayoutsAndArrowClasses) {
    QVSpinBox* s = box(0, 1);
    using V = std::vector<QVWidget*>;
    EXPECT_EQ(order(s), (V{&s->decButton, &s->field, &s->incButton})) << "[dec][value][inc]";
    EXPECT_TRUE(s->decIcon.hasClass(QVID("arrow-left")));
    EXPECT_TRUE(s->incIcon.hasClass(QVID("arrow-right")));
    s->setButtons(SpinButtonLayout::Gone);
    EXPECT_EQ(order(s), (V{&s->field}));
    s->setButtons(SpinButtonLayout::Both);
    EXPECT_EQ(order(s), (V{&s->decButton, &s->field, &s->incButton}));
    s->setButtons(SpinButtonLayout::Before);
    EXPECT_EQ(order(s), (V{&s->decButton, &s->incButton, &s->field}));
    s->setButtons(SpinButtonLayout::After);
    EXPECT_EQ(order(s), (V{&s->field, &s->decButton, &s->incButton}));
    s->setButtons(SpinButtonLayout::Both);
    s->setAxis(1);
    EXPECT_EQ(order(s), (V{&s->incButton, &s->field, &s->decButton})) << "vertical: inc on top";
    EXPECT_TRUE(s->decIcon.hasClass(QVID("arrow-down")));
    EXPECT_TRUE(s->incIcon.hasClass(QVID("arrow-up")));
    s->setRotateArrows(true);
    EXPECT_TRUE(s->decIcon.hasClass(QVID("arrow-left")));
    EXPECT_FALSE(s->decIcon.hasClass(QVID("arrow-down")));
}

TEST_F(SpinBoxTest, KeysStepAlongTheAxisAndEnterSwitchesToTyping) {
    QVSpinBox* s = box(10, 5);
    QVWidget::setFocusedWidget(s, 2);
    key(key::kRight, true), key(key::kRight, false);
    EXPECT_EQ(s->getValue(), 15);
    key(key::kLeft, true), key(key::kLeft, false);
    EXPECT_EQ(s->getValue(), 10);
    key(key::kUp, true), key(key::kUp, false);
    EXPECT_EQ(s->getValue(), 10) << "a horizontal box leaves Up to its parents";
    s->setAxis(1);
    key(key::kUp, true), key(key::kUp, false);
    EXPECT_EQ(s->getValue(), 15);
    key(key::kRight, true), key(key::kRight, false);
    EXPECT_EQ(s->getValue(), 15) << "a vertical box reacts to Up and Down only";
    key(key::kEnter, true), key(key::kEnter, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), &s->field);
    key(key::kEnter, true), key(key::kEnter, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), s) << "Enter returns to stepping";
}

TEST_F(SpinBoxTest, InKeyboardNavigationModeArrowsMoveFocusUntilEnter) {
    ctx().config.arrowKeysChangeFocus = 1;
    QVSpinBox* s = box(10, 5);
    s->setAxis(1);
    place<QVButton>(panel, {100, 20, 60, 30})->flags |= QVWidget::kFocusable;
    QVWidget::setFocusedWidget(s, 2);
    QVWidget::setFocusVisible(true);
    key(key::kUp, true), key(key::kUp, false);
    EXPECT_EQ(s->getValue(), 10);
    EXPECT_NE(QVWidget::getFocusedWidget(), s) << "Up moved the focus away";
    QVWidget::setFocusedWidget(s, 2);
    QVWidget::setFocusVisible(true);
    key(key::kEnter, true), key(key::kEnter, false);
    EXPECT_FALSE(QVWidget::getFocusVisible());
    key(key::kUp, true), key(key::kUp, false);
    EXPECT_EQ(s->getValue(), 15) << "after Enter it steps";
}

TEST_F(SpinBoxTest, HeldArrowButtonsRepeat) {
    QVSpinBox* s = box(0, 1);
    // Unstyled buttons have no size of their own.
    LayoutParams lp;
    lp.prefWidth = 20, lp.prefHeight = 30;
    s->incButton.setLayoutParams(lp);
    root()->layoutWindowTree();
    const jx::Rect inc = s->incButton.getRectInRoot();
    ASSERT_GT(inc.width, 0) << inc.x << "," << inc.y << " " << inc.width << "x" << inc.height;
    press(inc.x + inc.width / 2, inc.y + inc.height / 2);
    release(inc.x + inc.width / 2, inc.y + inc.height / 2);
    const int32_t afterClick = s->getValue();
    press(inc.x + inc.width / 2, inc.y + inc.height / 2);
    runUntil(0.5);
    runUntil(0.6);
    runUntil(0.7);
    EXPECT_EQ(s->getValue(), afterClick + 3) << "0.5 s, then every 0.1 s";
    release(inc.x + inc.width / 2, inc.y + inc.height / 2);
    const int32_t released = s->getValue();
    runUntil(2.0);
    EXPECT_EQ(s->getValue(), released) << "the repeat ends with the release";
}

TEST_F(SpinBoxTest, TableReaderAndRegistration) {
    const PropertyTable* table = spinBoxPropertyTable();
    const PropertyTable* base = widgetPropertyTable();
    EXPECT_EQ(table->category(), PropertyTable::kCategoryChoice);
    const char* rows[][3] = {
        {"buttons", "Button Layout", "Button placement relative to the value."},
        {"rotate-arrows", "Rotate Arrows", "Rotate arrows when the dropdown is opened."},
        {"step", "Step Size", "Increment/decrement step size."},
        {"limits", "Limits", "Min and max limits."},
    };
    const uint32_t first = base->ownProperties().size();
    ASSERT_EQ(table->ownProperties().size(), first + 4);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(table->ownProperties().at(first + i)->key().sv(), rows[i][0]);
        EXPECT_EQ(table->ownProperties().at(first + i)->displayName().sv(), rows[i][1]);
        EXPECT_EQ(table->ownProperties().at(first + i)->description().sv(), rows[i][2]);
    }

    auto read = [&](const std::string& attrs) {
        return jx::typedObjectCast<QVSpinBox>(load("QVSpinBox\n" + attrs));
    };
    QVSpinBox* inverted = read("\tlimits\n\t\tmin 5\n\t\tmax 3\n");
    ASSERT_NE(inverted, nullptr);
    EXPECT_EQ(inverted->getLimits().min, 3);
    EXPECT_EQ(inverted->getLimits().max, 3);
    EXPECT_EQ(inverted->getValue(), 3);
    EXPECT_EQ(read("\tbuttons gone\n")->getButtons(), SpinButtonLayout::Gone);
    EXPECT_EQ(read("\tbuttons Gone\n")->getButtons(), SpinButtonLayout::Both);
    QVSpinBox* full = read("\tlimits\n\t\tmin 0\n\t\tmax 100\n\tstep 5\n\trotate-arrows true\n\tvalue 7\n");
    EXPECT_EQ(full->getStep(), 5);
    EXPECT_TRUE(full->getRotateArrows());
    EXPECT_EQ(full->getValue(), 7);
    EXPECT_EQ(text(full), "7");

    const WidgetFactoryRegistry& r = processWidgetFactories();
    const WidgetFactoryEntry* e = r.findFactory("QVSpinBox");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 4);
    for (size_t i = 0; i + 1 < r.entryCount(); ++i) {
        if (r.entryAt(i).name == "QVButton") {
            EXPECT_EQ(r.entryAt(i + 1).name, "QVSpinBox");
        }
    }
}

// The spin box's rows declare no defaults: a fresh box's values are values
// (shown by the inspector, written in text). The spinner's speed has the
// drag range 0.01 to 10 and no bounds.
TEST_F(SpinBoxTest, TablesDeclareNoDefaultsAndTheSpeedsDragRange) {
    QVSpinBox* b = box(0, 1);
    const PropertyView view = makePropertyView(b);
    for (const char* key : {"buttons", "rotate-arrows", "step"}) {
        const int32_t i = view.ownProperties->findByName(jx::StringView(key));
        ASSERT_GE(i, 0) << key;
        const PropertyBase& p = *view.ownProperties->at(uint32_t(i));
        EXPECT_FALSE(p.isDefaultValue(view.context.withProperty(&p, 0))) << key;
    }
    QVProgressSpinner spinner;
    const PropertyView spun = makePropertyView(&spinner);
    const int32_t i = spun.ownProperties->findByName(jx::StringView("speed"));
    ASSERT_GE(i, 0);
    const auto* speed = dynamic_cast<const PropertyT<float>*>(spun.ownProperties->at(uint32_t(i)));
    ASSERT_NE(speed, nullptr);
    ASSERT_TRUE(speed->limits().dragRange.has_value());
    EXPECT_EQ(*speed->limits().dragRange, std::make_pair(0.01f, 10.0f));
    EXPECT_FALSE(speed->limits().min.has_value());
    EXPECT_FALSE(speed->limits().max.has_value());
    spinner.setSpeed(20.0f);
    EXPECT_EQ(spinner.getSpeed(), 20.0f) << "nothing clamps";
}

} // namespace
} // namespace qv::test
