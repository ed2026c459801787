// The instrument editor's per-frame and load-time costs: ParamBinder::poll
// with the instrument's 43 parameters and 64 bound knobs, once with nothing
// changed and once with every value changed by the host, and the panel
// description scan of a 2 MB drawing with 64 control groups.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "audio_ui/knob.h"
#include "instrument_ui/param_binder.h"
#include "instrument_ui/svg_panel.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/widget_context.h"

namespace {

// Measures polling and drawing parsing on fixtures built in the process. BinderSetup joins a
// plugin runtime, a ParamBinder and the knobs, and each poll benchmark passes its CountingEditor
// to the binder, which can report changed parameters there. The parse benchmark needs none of
// this: it builds its text once and scans the same string in each iteration.
class CountingEditor : public qva::Editor {
public:
    qv::QVWidget* buildView(const qva::EditorContext&) override { return nullptr; }
    void parameterChanged(uint32_t, float) override { ++changes; }
    uint64_t changes = 0;
};

struct BinderSetup {
    BinderSetup() {
        runtime.initialize(ostrel::pluginEntryPoints());
        binder.attachRuntime(&runtime);
        for (size_t i = 0; i < 64; ++i) {
            knobs.push_back(std::make_unique<qv::QVKnob>());
            // The index wraps at the parameter count: with 43 parameters, knob 43 takes parameter
            // 0 again and knob 63 takes parameter 20, so parameters 0 to 20 have two knobs each.
            binder.bind(knobs.back().get(), uint32_t(i % ostrel::kParameterCount));
        }
    }
    // Members are destroyed in reverse order, so the knobs go before the binder. Detaching first
    // ends the binder's work while the knobs and the runtime still exist.
    ~BinderSetup() { binder.detach(); }
    kmo_test::LeastProcessEnv env;
    qv::ScopedWidgetContext scoped;
    qva::PluginRuntime runtime;
    qv::ParamBinder binder;
    CountingEditor editor;
    std::vector<std::unique_ptr<qv::QVKnob>> knobs;
};

void BM_PollUnchanged(benchmark::State& state) {
    BinderSetup s;
    // This untimed poll takes whatever is pending after the setup, so that the loop measures polls
    // with nothing new.
    s.binder.poll(&s.editor);
    for (auto _ : state) s.binder.poll(&s.editor);
    benchmark::DoNotOptimize(s.editor.changes);
}
BENCHMARK(BM_PollUnchanged);

void BM_PollEveryValueChanged(benchmark::State& state) {
    BinderSetup s;
    const qva::ParameterTable& table = s.runtime.parameters();
    bool high = false;
    for (auto _ : state) {
        state.PauseTiming();
        // Alternating between the ends of each range makes a write differ from the one before it:
        // the first iteration sets the maxima, the second the minima. The writes happen while the
        // timing is paused, so only the poll counts.
        high = !high;
        for (uint32_t i = 0; i < table.count(); ++i) {
            const qva::ParameterRow& row = table.row(i);
            s.runtime.setParameterFromHost(i, high ? row.maximum : row.minimum);
        }
        state.ResumeTiming();
        s.binder.poll(&s.editor);
    }
    benchmark::DoNotOptimize(s.editor.changes);
}
BENCHMARK(BM_PollEveryValueChanged);

// A drawing of about 2 MB: 64 control groups among path artwork.
std::string bigDrawing() {
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2652\" height=\"804\">\n";
    const std::string path =
        "<path class=\"plate\" d=\"M 10 10 L 2600 10 L 2600 790 L 10 790 Z\" fill=\"#202020\"/>\n";
    // Each of the 64 groups gets 2,097,152 / 64 = 32,768 bytes of artwork. The loop below appends
    // whole path lines, so a group can exceed this by less than one line.
    const size_t filler = (2u << 20) / 64;
    for (int i = 0; i < 64; ++i) {
        text += "<g data-page=\"page-" + std::to_string(i % 4) + "\">\n";
        for (size_t n = 0; n < filler; n += path.size()) text += path;
        text += "<g id=\"control-" + std::to_string(i) +
                "\" data-role=\"knob\" data-options=\"below\" data-x=\"" + std::to_string(i * 40) +
                "\" data-y=\"100.5\" data-w=\"38\" data-h=\"38\"/>\n</g>\n";
    }
    return text + "</svg>\n";
}

void BM_ParseDescription2MB(benchmark::State& state) {
    const std::string text = bigDrawing();
    std::vector<qv::SvgPanelControl> controls;
    double w = 0, h = 0;
    for (auto _ : state) {
        qv::SvgPanel::parseDescription(text, controls, w, h);
        benchmark::DoNotOptimize(controls.data());
    }
    // The same vector goes through all the runs, so a parse that found too few controls, or added
    // to the earlier ones, shows up here as an error instead of a time.
    if (controls.size() != 64) state.SkipWithError("the drawing did not give 64 controls");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseDescription2MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
