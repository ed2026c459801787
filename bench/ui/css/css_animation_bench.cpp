// One frame of CSS animations as the paint pass sees it: 1,000 widgets
// with a running colour and length transition and 200 widgets with a
// keyframe animation of four properties are stepped through one update of
// the animation manager, and each widget's values are written into a
// scratch copy of its style.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/text_id.h"
#include "ui/core/widget.h"
#include "ui/css/css_parser.h"
#include "ui/css/keyframe_animation.h"
#include "ui/css/transitions.h"
#include "ui/style/style_context.h"

namespace {

using namespace qv;
using namespace qv::css;

// The name has to match the @keyframes rule in the sheet text below. With an infinite iteration
// count the animation has no end, so the 200 keyframe widgets keep their load however many frames
// are run.
const AnimationEntry kPulse = [] {
    AnimationEntry e;
    e.name = QVID("pulse").value, e.duration = 1000, e.iterations = kIterationInfinite, e.direction = 2;
    e.timing.kind = kTimingEasing;
    return e;
}();
// The access hook set in the constructor captures nothing, so it reaches the scene's sheet through
// this pointer.
const StyleSheet* gSheet = nullptr;

struct Scene {
    // Declared before the manager, which is given its address: advancing this variable is how the
    // loop moves time on.
    double clock = 0;
    AnimationManager manager{&clock};
    StyleContext context;
    StyleSheet sheet;
    TransitionEntry transitions[2];
    ComputedStyle from, to, animatedStyle;
    std::vector<std::unique_ptr<QVWidget>> transitioned, animated;

    Scene() {
        setCurrentAnimationManager(&manager);
        installCSSAnimations();
        const char* text =
            "@keyframes pulse { from { opacity: 1; outline-width: 0; column-rule-color: #000; "
            "padding-left: 0 } to { opacity: 0.5; outline-width: 4px; column-rule-color: #fff; "
            "padding-left: 8px } }";
        parseStyleSheetText(text, std::strlen(text), sheet, nullptr, nullptr, nullptr, false, nullptr);
        gSheet = &sheet;
        keyframeStyleAccess.animationsOf = [](const ComputedStyle&) { return std::span(&kPulse, 1); };
        keyframeStyleAccess.animationSheetOf = [](const ComputedStyle&) { return gSheet; };
        // The duration is far beyond what the loop is expected to step through, so the transitions
        // stay active; a finished one would make later frames cheaper.
        for (TransitionEntry& t : transitions) t.duration = 2000000000, t.timing.kind = kTimingCubicBezier;
        transitions[0].property = 35, transitions[1].property = 30;
        from.transitions = to.transitions = transitions;
        from.transitionCount = to.transitionCount = 2;
        // These are the differences between the two styles, one colour and one length. A
        // transition needs a changed value to have something to interpolate.
        to.columnRuleColor = 0xFFFFFFFFu, to.outlineWidth = 10;
        for (int i = 0; i < 1000; ++i) {
            transitioned.push_back(std::make_unique<QVWidget>());
            startCSSTransitions(transitioned.back().get(), &from, &to, 0, FallbackColors{});
        }
        for (int i = 0; i < 200; ++i) {
            animated.push_back(std::make_unique<QVWidget>());
            // The context is set before the animations start and taken away again in the
            // destructor, because the widget only borrows it from the scene.
            animated.back()->styleNode.styleContext = &context;
            startKeyframeAnimations(animated.back().get(), nullptr, &animatedStyle, 0);
        }
    }
    // The destructor body runs before the members are destroyed, so the widgets give up their
    // states while the manager, the sheet and the access hooks still exist. The global manager
    // pointer is cleared last.
    ~Scene() {
        for (auto& w : transitioned) w->releaseTransitionState();
        for (auto& w : animated) w->releaseAnimationState(), w->styleNode.styleContext = nullptr;
        keyframeStyleAccess = {};
        setCurrentAnimationManager(nullptr);
    }
};

void BM_AnimationFrame(benchmark::State& state) {
    Scene scene;
    ComputedStyle scratch;
    for (auto _ : state) {
        // The clock moves first, since update() works from its value; one iteration is a frame of
        // 1/60.
        scene.clock += 1.0 / 60;
        scene.manager.update();
        for (auto& w : scene.transitioned) {
            // Starting from a fresh copy keeps one widget's values from leaking into the next; the
            // cost of this copy is part of the measured time.
            scratch = scene.to;
            w->getTransitionState()->applyTo(scratch, 0);
        }
        for (auto& w : scene.animated) {
            CSSAnimationState* s = w->getAnimationState();
            scratch = scene.animatedStyle;
            s->restartPending();
            if (s->hasRunning() && s->differsFrom(scratch, 0)) s->applyTo(scratch, 0);
        }
        benchmark::DoNotOptimize(scratch);
    }
    // Shows how many animations were still running after the last frame, so a load that faded away
    // during the run can be noticed.
    state.counters["running"] = double(scene.manager.runningCount());
}
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
