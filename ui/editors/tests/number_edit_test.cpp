// The number field: texts and formats, value rules, the drag mapping,
// pointer drags, keys, typed text and focus.
#include "ui/editors/number_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "number_edit_support.h"
#include "ui/core/widget_context.h"

namespace qv::test {
namespace {

using Clamp = NumberEditClampT<int32_t>;

TEST_F(NumberEditTest, TextsOfNewDigitsFormatAndHugeValues) {
    auto* i = field<QVNumberEditInt>();
    auto* f = field<QVNumberEditFloat>();
    EXPECT_EQ(textOf(i), "0");
    EXPECT_EQ(textOf(f), "0");
    f->setDigits(2);
    EXPECT_EQ(textOf(f), "0.00");
    f->setFormatStr(jx::ImmutableString("%.1f%%"));
    EXPECT_EQ(textOf(f), "0.0%");
    f->setFormatStr(jx::ImmutableString());
    f->setValueDouble(1e300);
    char full[400];
    std::snprintf(full, sizeof full, "%.2f", 1e300);
    EXPECT_EQ(textOf(f), std::string(full, 31));
    f->setDigits(250);
    EXPECT_EQ(f->getDigits(), 100);
    f->setDigits(-7);
    EXPECT_EQ(f->getDigits(), -1);
    i->setFormatStr(jx::ImmutableString("%04x"));
    i->setValue(255);
    EXPECT_EQ(textOf(i), "00ff");
}

TEST_F(NumberEditTest, FormatsThatDoNotFitFallBackWithOneWarning) {
    CapturedLog log;
    auto* i = field<QVNumberEditInt>();
    auto* f = field<QVNumberEditFloat>();
    i->setValue(7);
    f->setValueDouble(0.5);
    struct Case {
        QVEditFieldCustom* target;
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {f, "%s", "0.5"},
        {f, "%n", "0.5"},
        {f, "%d%d", "0.5"},
        {i, "%f", "7"},
        {i, "%d%d", "7"},
        {i, "%ld", "7"},
        {f, "%*f", "0.5"},
        {f, "%.1f %e", "0.5"},
        {i, "%", "7"},
        {f, "%.1900000000f000915", "0.5"},
        {f, "%.65f", "0.5"},
        {i, "%65d", "7"},
        {i, "%0000000000000000000000000000000000099999999999d", "7"},
    };
    for (const Case& c : cases) {
        const size_t before = log.warnings.size();
        if (c.target == i)
            i->setFormatStr(jx::ImmutableString(c.format));
        else
            f->setFormatStr(jx::ImmutableString(c.format));
        EXPECT_EQ(textOf(c.target), c.shown) << c.format;
        ASSERT_EQ(log.warnings.size(), before + 1) << c.format;
        EXPECT_NE(log.warnings.back().find(c.format), std::string::npos) << log.warnings.back();
    }
    EXPECT_TRUE(isNumberFormatValid("%+08.3f%%", true));
    EXPECT_TRUE(isNumberFormatValid("%% %-5d%%", false));
    EXPECT_TRUE(isNumberFormatValid("%64.64f", true));
    EXPECT_TRUE(isNumberFormatValid("%064x", false));
    EXPECT_FALSE(isNumberFormatValid("no conversion", false));
    EXPECT_FALSE(isNumberFormatValid("%d", true));
}

TEST_F(NumberEditTest, SetValueClampsAndSendsOneFinalChange) {
    auto* f = field<QVNumberEditInt>();
    f->setClamp(Clamp{0, 3});
    f->setValue(5);
    EXPECT_EQ(f->getValue(), 3);
    EXPECT_EQ(changesOf(f), std::vector<int>{0});
    f->setValue(3);
    EXPECT_EQ(changesOf(f).size(), 1u);
    f->setClamp(Clamp{10, 5});
    for (int32_t v : {-100, 7, 10, 1000}) {
        f->setValue(v);
        EXPECT_EQ(f->getValue(), 10) << v;
    }
}

TEST_F(NumberEditTest, EffectiveDragRangeRows) {
    struct Case {
        std::optional<int32_t> min, max;
        int32_t lo, hi;
    };
    const Case cases[] = {
        {{}, {}, 0, 100},
        {{}, 40, 0, 40},
        {{}, 500, 0, 100},
        {{}, -20, -120, -20},
        {5, {}, 5, 105},
        {5, 50, 5, 50},
        {50, 5, 50, 50},
        {{},
         std::numeric_limits<int32_t>::min() + 3,
         std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int32_t>::min() + 3},
    };
    for (const Case& c : cases) {
        QVNumberEditInt f;
        f.setClamp(Clamp{c.min, c.max});
        EXPECT_EQ(f.effectiveDragRange().min, c.lo) << c.lo << ".." << c.hi;
        EXPECT_EQ(f.effectiveDragRange().max, c.hi) << c.lo << ".." << c.hi;
    }
    QVNumberEditFloat d;
    d.setDragRange(jx::RangeD{1, -1});
    d.setClamp({0.0, {}});
    EXPECT_EQ(d.effectiveDragRange().min, 0.0);
    EXPECT_EQ(d.effectiveDragRange().max, 1.0);
}

TEST_F(NumberEditTest, DragMappingScalesPowerAndSnaps) {
    QVNumberEditInt f;
    EXPECT_EQ(f.dragValueDelta(300, 0), 100);
    EXPECT_EQ(f.dragValueDelta(30, kModShift), 100);
    EXPECT_EQ(f.dragValueDelta(6000, kModAlt), 100);
    EXPECT_EQ(f.dragValueDelta(300, kModCtrl | kModShift), 100) << "other modifiers change nothing";
    EXPECT_EQ(f.dragValueDelta(1, 0), 0);
    EXPECT_EQ(f.dragValueDelta(2, 0), 1);
    f.setPower(2);
    f.setValue(25);
    EXPECT_EQ(f.dragValueDelta(3, 0), 1);
    f.setValue(0);
    EXPECT_EQ(f.dragValueDelta(3, 0), 0);
    QVNumberEditFloat d;
    d.setDragRange(jx::RangeD{0, 1});
    d.setValueDouble(0.2);
    const double step = d.dragValueDelta(7, 0);
    const double multiple = (0.2 + step) / 0.001;
    EXPECT_NEAR(multiple, std::round(multiple), 1e-6);
    EXPECT_NEAR(step, 7.0 / 300, 0.001);
    d.setPower(std::nan(""));
    EXPECT_FALSE(std::isnan(d.dragValueDelta(7, 0)));
}

TEST_F(NumberEditTest, DragsStepReportAndEndWithOneFinalChange) {
    auto* f = field<QVNumberEditInt>();
    drag(50, 20, {300});
    EXPECT_EQ(f->getValue(), 100);
    EXPECT_EQ(changesOf(f), (std::vector<int>{1, 0}));
    EXPECT_TRUE(f->getReadOnly()) << "a drag that changed the value is not a click";
    f->setValue(0);
    panel->events.clear();
    press(50, 20);
    int32_t x = 50;
    for (int i = 0; i < 10; ++i) move(x += (i % 2 ? 1 : 2), 20);
    release(x, 20);
    EXPECT_EQ(f->getValue(), 5) << "many small motions advance by 1 every 2 px";
    std::vector<int> expected(5, 1);
    expected.push_back(0);
    EXPECT_EQ(changesOf(f), expected);
}

TEST_F(NumberEditTest, DragLimitsAndEmptyValues) {
    struct Case {
        bool dragClamp;
        std::optional<int32_t> emptyValue;
        int32_t start;
        int32_t pixels;
        int32_t expected;
    };
    const Case cases[] = {
        {true, {}, 0, 3000, 10},   // clamp (0, 10) with drag clamp
        {false, {}, 0, 3000, 10},  // without it only the clamp maximum stops it
        {true, -1, -1, 3, 1},      // the empty value starts at the range start
        {false, -500, -500, 3, 0}, // outside the range: a jump to 0
    };
    for (const Case& c : cases) {
        auto* f = field<QVNumberEditInt>();
        f->setDragClamp(c.dragClamp);
        if (c.emptyValue)
            f->setEmptyValue(c.emptyValue);
        else
            f->setClamp(Clamp{0, 10});
        f->setValue(c.start);
        if (c.emptyValue) {
            EXPECT_EQ(textOf(f), "");
        }
        drag(50, 20, {c.pixels});
        EXPECT_EQ(f->getValue(), c.expected) << c.start << " " << c.pixels;
        panel->removeChild(f, 0);
        delete f;
    }
    auto* free = field<QVNumberEditInt>();
    free->setDragClamp(false);
    free->setClamp({{}, 400});
    drag(50, 20, {600});
    EXPECT_EQ(free->getValue(), 200) << "beyond the drag range linearly";
    drag(50, 20, {900});
    EXPECT_EQ(free->getValue(), 400);
}

TEST_F(NumberEditTest, ArrowKeysStepAndKeyUpFinishes) {
    auto* f = field<QVNumberEditInt>();
    QVWidget::setFocusedWidget(f, 0);
    key(key::kRight, true);
    key(key::kRight, true);
    EXPECT_EQ(f->getValue(), 2);
    EXPECT_EQ(changesOf(f), (std::vector<int>{1, 1}));
    key(key::kRight, false);
    EXPECT_EQ(changesOf(f), (std::vector<int>{1, 1, 0}));
    tap(key::kLeft);
    EXPECT_EQ(f->getValue(), 1);
    f->setDragRange(jx::Range{0, 10});
    panel->events.clear();
    tap(key::kRight);
    EXPECT_EQ(f->getValue(), 1) << "a drag range narrower than 50 gives no int step";
    EXPECT_TRUE(changesOf(f).empty());
    auto* d = field<QVNumberEditFloat>();
    d->setDragRange(jx::RangeD{0, 2});
    QVWidget::setFocusedWidget(d, 0);
    tap(key::kRight);
    EXPECT_DOUBLE_EQ(d->getValueDouble(), 0.02);
}

TEST_F(NumberEditTest, ClicksEnterTextEditingUnlessThePointerMoved) {
    auto* f = field<QVNumberEditInt>();
    EXPECT_TRUE(f->hasClass(QVID("draggable")));
    EXPECT_EQ(f->getCursor().kind, 0);
    press(50, 20);
    move(51, 20);
    release(51, 20);
    EXPECT_TRUE(f->getReadOnly()) << "one pixel of travel is not a click";
    click(50, 20);
    EXPECT_FALSE(f->getReadOnly());
    EXPECT_EQ(f->getCursor().kind, 10);
    EXPECT_FALSE(f->hasClass(QVID("draggable")));
    EXPECT_TRUE(f->document.isAllSelected());
    EXPECT_TRUE(changesOf(f).empty());
}

TEST_F(NumberEditTest, SecondPressOfADoubleClickPlacesTheCaret) {
    auto* f = field<QVNumberEditInt>();
    f->setValue(12345);
    click(50, 20);
    ASSERT_FALSE(f->getReadOnly());
    ASSERT_TRUE(f->document.isAllSelected());
    press(50, 20);
    release(50, 20);
    EXPECT_FALSE(f->document.isAllSelected());
    EXPECT_FALSE(f->getReadOnly());
    EXPECT_EQ(f->getValue(), 12345);
}

TEST_F(NumberEditTest, TypedTextAppliesRevertsAndEscapes) {
    auto* f = field<QVNumberEditInt>();
    f->setValue(3);
    panel->events.clear();
    click(50, 20);
    ASSERT_EQ(QVWidget::getFocusedWidget(), f);
    typeText("2*(3+4)");
    EXPECT_EQ(textOf(f), "2*(3+4)");
    EXPECT_EQ(f->getValue(), 3) << "typing changes only the text";
    panel->events.clear();
    tap(key::kEnter);
    EXPECT_EQ(f->getValue(), 14);
    EXPECT_EQ(textOf(f), "14");
    EXPECT_TRUE(f->getReadOnly());
    EXPECT_EQ(changesOf(f), std::vector<int>{0});
    click(50, 20);
    typeText("abc");
    tap(key::kEnter);
    EXPECT_EQ(f->getValue(), 14);
    EXPECT_EQ(textOf(f), "14") << "a draggable field restores its text";
    click(50, 20);
    typeText("99");
    panel->events.clear();
    tap(key::kEsc);
    EXPECT_EQ(textOf(f), "14");
    EXPECT_TRUE(f->getReadOnly());
    EXPECT_EQ(f->getValue(), 14);
    EXPECT_TRUE(changesOf(f).empty());
    click(50, 20);
    typeText("0/0");
    tap(key::kEnter);
    EXPECT_EQ(f->getValue(), 14) << "NaN leaves an int field unchanged";
    EXPECT_EQ(textOf(f), "14");
    f->setClamp(Clamp{-5, {}});
    click(50, 20);
    typeText("-1e12");
    tap(key::kEnter);
    EXPECT_EQ(f->getValue(), -5);
}

TEST_F(NumberEditTest, NonDraggableFieldsKeepTypedTextAndLossyTexts) {
    auto* f = field<QVNumberEditFloat>();
    f->setDraggable(false);
    EXPECT_FALSE(f->getReadOnly());
    EXPECT_FALSE(f->hasClass(QVID("draggable")));
    f->setDigits(0);
    f->setValueDouble(2.7);
    EXPECT_EQ(textOf(f), "3");
    panel->events.clear();
    QVWidget::setFocusedWidget(f, 2);
    QVWidget::setFocusedWidget(nullptr, 0);
    EXPECT_EQ(f->getValueDouble(), 2.7) << "text the field wrote is not applied again";
    EXPECT_TRUE(changesOf(f).empty());
    QVWidget::setFocusedWidget(f, 2);
    f->setTextWithCaret(jx::ImmutableString("abc"), true);
    tap(key::kEnter);
    EXPECT_EQ(f->getValueDouble(), 2.7);
    EXPECT_EQ(textOf(f), "abc") << "a non-draggable field keeps the typed text";
    f->setTextWithCaret(jx::ImmutableString("0/0"), true);
    tap(key::kEnter);
    EXPECT_EQ(f->getValueDouble(), 2.7);
    f->setTextWithCaret(jx::ImmutableString("1/4"), true);
    QVWidget::setFocusedWidget(nullptr, 0);
    EXPECT_EQ(f->getValueDouble(), 0.25) << "edited text is applied on focus loss";
}

TEST_F(NumberEditTest, EmptyValueAndFocusReasons) {
    auto* f = field<QVNumberEditInt>();
    f->setEmptyValue(-1);
    f->setValue(-1);
    EXPECT_TRUE(f->isEmptyState());
    EXPECT_EQ(textOf(f), "");
    panel->events.clear();
    QVWidget::setFocusedWidget(f, 0x4 | 0x8);
    EXPECT_FALSE(f->getReadOnly()) << "focus reasons 0x4 | 0x8 enter text editing";
    tap(key::kEnter);
    EXPECT_EQ(f->getValue(), -1);
    EXPECT_TRUE(changesOf(f).empty());
    f->setEmptyValue(std::nullopt);
    EXPECT_EQ(textOf(f), "-1");
    QVWidget::setFocusedWidget(nullptr, 0);
    QVWidget::setFocusedWidget(f, 0x4);
    EXPECT_TRUE(f->getReadOnly()) << "one bit alone does not";
}

TEST_F(NumberEditTest, IdentityAnswers) {
    QVNumberEditFloat f;
    QVNumberEditInt i;
    QVID id;
    jx::ImmutableString name;
    EXPECT_EQ(std::string(f.getCssTypeName(name).sv()), "QVNumberEditFloat");
    EXPECT_EQ(std::string(i.getCssTypeName(name).sv()), "QVNumberEditInt");
    QVNumberEditT<double> plain;
    EXPECT_EQ(std::string(plain.getCssTypeName(name).sv()), "QVNumberEdit");
    EXPECT_EQ(plain.getCssTypeId(id), QVID("QVNumberEdit"));
    const char* chain[8] = {};
    f.getTypeNameChain(chain);
    ASSERT_EQ(f.getTypeDepth(), 4);
    EXPECT_STREQ(chain[0], "TypedObject");
    EXPECT_STREQ(chain[1], "QVWidget");
    EXPECT_STREQ(chain[2], "QVEditFieldCustom");
    EXPECT_STREQ(chain[3], "QVNumberEditT<ValueT>");
    EXPECT_STREQ(chain[4], "QVNumberEditFloat");
}

// Deleting a field through any of its interfaces runs the widget's own
// destructor: a weak pointer to it clears.
TEST_F(NumberEditTest, DeletingThroughAnInterfaceDeletesTheWidget) {
    auto* a = new QVNumberEditFloat();
    auto* b = new QVNumberEditInt();
    auto* c = new QVNumberEditInt();
    WidgetSafePtrT<QVWidget> wa(a), wb(b), wc(c);
    MessageHandler* handler = a;
    delete handler;
    EXPECT_EQ(wa.get(), nullptr) << "through MessageHandler";
    StyleEditListener* listener = b;
    delete listener;
    EXPECT_EQ(wb.get(), nullptr) << "through StyleEditListener";
    TextSelectSource* source = c;
    delete source;
    EXPECT_EQ(wc.get(), nullptr) << "through TextSelectSource";
}

} // namespace
} // namespace qv::test
