// Keyframe animations over real @keyframes blocks and a hand-advanced clock.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/process_services.h"
#include "base/text_id.h"
#include "ui/core/widget.h"
#include "ui/css/keyframe_animation.h"
#include "ui/css/tests/sheet_text_support.h"
#include "ui/style/style_context.h"

namespace qv::css {
namespace {

constexpr uint8_t kRuleColor = 35;

struct Capture : jx::LogSink {
    Capture() : jx::LogSink(1) {}
    void write(const jx::LogRecord& r) override { lines.push_back(std::string(r.text.sv())); }
    std::vector<std::string> lines;
};

// Which entries each test style names, and the sheet they come from.
std::map<const ComputedStyle*, std::vector<AnimationEntry>> gEntries;
const StyleSheet* gSheet = nullptr;

AnimationEntry named(const char* name, int32_t durationMs) {
    AnimationEntry e;
    e.name = QVID(name).value, e.duration = durationMs;
    e.timing.kind = kTimingEasing; // linear
    return e;
}

class KeyframesTest : public ::testing::Test {
protected:
    KeyframesTest() {
        setCurrentAnimationManager(&manager);
        installCSSAnimations();
        keyframeStyleAccess.animationsOf = [](const ComputedStyle& s) -> std::span<const AnimationEntry> {
            auto it = gEntries.find(&s);
            return it == gEntries.end() ? std::span<const AnimationEntry>() : std::span(it->second);
        };
        keyframeStyleAccess.animationSheetOf = [](const ComputedStyle&) { return gSheet; };
        root.children.addLast(&widget);
        widget.parent = &root;
        widget.rect = {0, 0, 50, 50};
        widget.styleNode.styleContext = &context;
        logger.addSink(&capture, false);
        setThreadLogger(&logger);
    }
    ~KeyframesTest() override {
        widget.releaseAnimationState();
        root.children.remove(&widget);
        widget.parent = nullptr;
        widget.styleNode.styleContext = nullptr;
        setCurrentAnimationManager(nullptr);
        keyframeStyleAccess = {};
        gEntries.clear();
        gSheet = nullptr;
        setThreadLogger(nullptr);
        logger.removeSink(&capture);
    }
    void sheetText(const std::string& text) {
        sheet.parse(text);
        ASSERT_TRUE(sheet.ok) << sheet.messages();
        gSheet = &sheet.sheet;
    }
    void start(const AnimationEntry& e, const ComputedStyle* previous = nullptr) {
        gEntries[&style] = {e};
        startKeyframeAnimations(&widget, previous, &style, 0);
    }
    void advance(double seconds) {
        clock += seconds;
        manager.update();
    }
    CSSAnimationStateRecord* state() {
        return static_cast<CSSAnimationStateRecord*>(widget.getAnimationState());
    }
    CSSAnimationInstance* instance() { return state() ? state()->first : nullptr; }
    ComputedStyle shown() {
        ComputedStyle copy = style;
        if (state() && state()->differsFrom(copy, 0)) state()->applyTo(copy, 0);
        return copy;
    }

    double clock = 0;
    AnimationManager manager{&clock};
    StyleContext context;
    testing::SheetParse sheet;
    ComputedStyle style;
    QVWidget root, widget;
    Capture capture;
    jx::Logger logger{jx::ImmutableString("test"), 4};
};

TEST_F(KeyframesTest, ImplicitEndsAroundInnerKeyframes) {
    sheetText("@keyframes k { 20% { outline-width: 10px } 80% { outline-width: 30px } }");
    style.outlineWidth = 2;
    start(named("k", 1000));
    CSSAnimationInstance* i = instance();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->frameCount, 4);
    EXPECT_EQ(i->implicitStart, 1);
    EXPECT_EQ(i->implicitEnd, 1);
    advance(0.5);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 20.0f); // halfway between 20% and 80%
    advance(0.4);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 16.0f); // 90%: halfway from 30 back to 2
}

TEST_F(KeyframesTest, EqualOffsetsResolveToTheLastOfThem) {
    sheetText(
        "@keyframes k { 0% { opacity: 1 } 50% { opacity: 0.8 } 50% { opacity: 0.2 } 100% { opacity: 0 } }");
    start(named("k", 1000));
    instance()->step(0.5, true);
    EXPECT_FLOAT_EQ(shown().opacity, 0.2f);
    instance()->step(0.4999, true);
    EXPECT_NEAR(shown().opacity, 0.8f, 1e-3);
}

TEST_F(KeyframesTest, IterationCountsDirectionAndFillForwards) {
    sheetText("@keyframes k { from { outline-width: 0 } to { outline-width: 10px } }");
    AnimationEntry e = named("k", 100);
    e.iterations = 512, e.direction = 2, e.fillMode = 1; // 2, alternate, forwards
    start(e);
    advance(0.25);
    CSSAnimationInstance* i = instance();
    ASSERT_NE(i, nullptr);
    EXPECT_TRUE(i->iterationsDone);
    EXPECT_FALSE(i->isRunning()); // left its manager, keeps its values
    EXPECT_FLOAT_EQ(shown().outlineWidth, 0.0f);
    EXPECT_EQ(state()->first, i);

    widget.releaseAnimationState();
    e.iterations = 384, e.direction = 0; // 1.5
    start(e);
    advance(0.2);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 5.0f);
}

TEST_F(KeyframesTest, FillModesDuringTheDelay) {
    sheetText("@keyframes k { from { outline-width: 4px } to { outline-width: 10px } }");
    style.outlineWidth = 1;
    AnimationEntry e = named("k", 1000);
    e.delay = 1000;
    start(e);
    advance(0.5);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 1.0f);
    widget.releaseAnimationState();
    e.fillMode = 2; // backwards
    start(e);
    advance(0.5);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 4.0f);
}

TEST_F(KeyframesTest, ZeroDurations) {
    sheetText("@keyframes k { from { outline-width: 4px } to { outline-width: 10px } }");
    AnimationEntry e = named("k", 0);
    start(e);
    EXPECT_EQ(instance(), nullptr); // fill none: no instance
    e.fillMode = 1;
    start(e);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 10.0f);
    widget.releaseAnimationState();
    e.delay = 300;
    start(e);
    advance(0.2);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 0.0f);
    advance(0.2);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 10.0f);
}

TEST_F(KeyframesTest, PausedEntriesHoldAndResumeFromThere) {
    sheetText("@keyframes k { from { outline-width: 0 } to { outline-width: 10px } }");
    AnimationEntry e = named("k", 1000);
    e.playState = 1;
    start(e);
    advance(0.5);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 0.0f);
    ComputedStyle old = style;
    gEntries[&old] = {e};
    e.playState = 0;
    start(e, &old);
    advance(0.25);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 2.5f);
}

TEST_F(KeyframesTest, HiddenWidgetsStopAdvancingAndResumeWhenPainted) {
    sheetText("@keyframes k { from { outline-width: 0 } to { outline-width: 10px } }");
    start(named("k", 1000));
    advance(0.2);
    widget.setVisibility(QVWidget::kInvisible);
    advance(0); // the first step that finds it hidden
    EXPECT_TRUE(instance()->suspended);
    advance(5.0);
    widget.setVisibility(QVWidget::kVisible);
    state()->restartPending(); // the next paint
    advance(0.1);
    EXPECT_NEAR(shown().outlineWidth, 3.0f, 1e-4);
}

TEST_F(KeyframesTest, ASubtreeTakenOutOfItsTreeStopsAdvancing) {
    sheetText("@keyframes k { from { outline-width: 0 } to { outline-width: 10px } }");
    start(named("k", 1000));
    advance(0.2);
    root.flags2 |= QVWidget::kWasAdded; // the root was added to a parent once and has none now
    advance(0);
    EXPECT_TRUE(instance()->suspended);
    advance(5.0);
    root.flags2 &= ~QVWidget::kWasAdded; // back in a tree whose root was never added
    state()->restartPending();
    advance(0.1);
    EXPECT_NEAR(shown().outlineWidth, 3.0f, 1e-4);
}

TEST_F(KeyframesTest, SeventeenChangingPropertiesDropTheLast) {
    std::string text = "@keyframes k { to { color: #fff; ";
    const char* names[] = {"column-rule-color",
                           "row-rule-color",
                           "padding-top",
                           "padding-right",
                           "padding-bottom",
                           "padding-left",
                           "margin-top",
                           "margin-right",
                           "margin-bottom",
                           "margin-left",
                           "row-gap",
                           "column-gap",
                           "border-top-width",
                           "border-right-width",
                           "border-bottom-width",
                           "border-left-width",
                           "outline-width"};
    text += "column-rule-color: #fff; row-rule-color: #fff; ";
    for (int n = 2; n < 16; ++n) text += std::string(names[n]) + ": 3px; ";
    text += "} }";
    sheetText(text);
    // Border widths change only on sides whose style draws a border.
    style.borderTopStyle = style.borderRightStyle = style.borderBottomStyle = style.borderLeftStyle =
        kKwSolid;
    start(named("k", 1000));
    CSSAnimationInstance* i = instance();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->animatedCount, 16);
    EXPECT_EQ(i->animated[0].property, 50);
    EXPECT_EQ(i->animated[15].property, 16); // border-bottom-width; border-left-width dropped
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("CSS @keyframes animates more than 16 properties; 1 dropped. Raise "
                                    "CSSAnimationInstance::kMaxCached if this is intentional."),
              std::string::npos)
        << capture.lines[0];
}

TEST_F(KeyframesTest, FiveShadowLayersAreNotAnimatedButColoursAre) {
    sheetText(
        "@keyframes k { to { column-rule-color: #f00; box-shadow: 1px 1px red, 2px 2px red, 3px 3px red, "
        "4px 4px red, 5px 5px red } }");
    start(named("k", 1000));
    CSSAnimationInstance* i = instance();
    ASSERT_NE(i, nullptr);
    ASSERT_EQ(i->animatedCount, 1);
    EXPECT_EQ(i->animated[0].property, kRuleColor);
    ASSERT_FALSE(capture.lines.empty());
    EXPECT_NE(capture.lines[0].find("CSS @keyframes box-shadow has more than 4 layers; not animated."),
              std::string::npos);
}

TEST_F(KeyframesTest, ShadowLayersBlendBetweenFrames) {
    sheetText("@keyframes k { from { box-shadow: 0 0 red } to { box-shadow: 4px 2px red, 8px 8px blue } }");
    start(named("k", 1000));
    advance(0.5);
    const ComputedStyle s = shown();
    ASSERT_EQ(s.boxShadowCount, 2);
    EXPECT_EQ(s.boxShadows[0].offsetX, 2);
    EXPECT_EQ(s.boxShadows[0].offsetY, 1);
    EXPECT_EQ(s.boxShadows[1].offsetX, 4);
    EXPECT_FALSE(state()->differsFrom(s, 0));
}

TEST_F(KeyframesTest, FinishedAnimationsRestartOnlyWhenTheirNameComesBack) {
    sheetText("@keyframes k { to { opacity: 0 } }");
    const AnimationEntry e = named("k", 100);
    start(e);
    advance(0.2);
    EXPECT_EQ(instance(), nullptr); // done, fill none
    ComputedStyle old = style;
    gEntries[&old] = {e};
    start(e, &old);
    EXPECT_EQ(instance(), nullptr);
    ComputedStyle without = style;
    startKeyframeAnimations(&widget, &old, &without, 0);
    gEntries[&without] = {};
    start(e, &without);
    EXPECT_NE(instance(), nullptr);
}

TEST_F(KeyframesTest, DestroyingTheSheetOrTheContextStopsAtOnce) {
    sheetText("@keyframes k { to { opacity: 0 } }");
    start(named("k", 1000));
    ASSERT_NE(instance(), nullptr);
    sheet.sheet.destroy();
    EXPECT_EQ(instance(), nullptr);

    sheetText("@keyframes k { to { opacity: 0 } }");
    auto* own = new StyleContext();
    widget.styleNode.styleContext = own;
    start(named("k", 1000));
    ASSERT_NE(instance(), nullptr);
    delete own;
    widget.styleNode.styleContext = &context;
    EXPECT_EQ(instance(), nullptr);
    EXPECT_FALSE(manager.hasRunning());
}

TEST_F(KeyframesTest, WithoutAManagerItRunsFromItsStartOnceOneIsFound) {
    sheetText("@keyframes k { from { outline-width: 0 } to { outline-width: 10px } }");
    setCurrentAnimationManager(nullptr);
    start(named("k", 1000));
    ASSERT_NE(instance(), nullptr);
    state()->restartPending(); // painted, still no manager
    EXPECT_TRUE(instance()->suspended);
    setCurrentAnimationManager(&manager);
    advance(3.0);
    state()->restartPending();
    advance(0.5);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 5.0f);
}

TEST_F(KeyframesTest, KeyframeTimingAndKindZeroEasing) {
    sheetText("@keyframes k { from { outline-width: 0; animation-timing-function: steps(2) } "
              "to { outline-width: 10px } }");
    start(named("k", 1000));
    advance(0.3);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 0.0f);
    advance(0.3);
    EXPECT_FLOAT_EQ(shown().outlineWidth, 5.0f);
}

} // namespace
} // namespace qv::css
