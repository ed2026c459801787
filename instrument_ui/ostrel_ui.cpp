/*
 * Turns the control groups of the SVG drawing into live widgets and supplies the help text shown
 * for each parameter. controlFactory gets the editor as an untyped pointer, passes the group to
 * createControl, then puts the group's id and tooltip on whatever comes back; null means the group
 * gets no control. createControl chooses the widget by the group's role and looks up further
 * attributes in drawingText, so drawingText, root and runtime have to be set before the panel asks
 * for controls. One parameter index selects both the help text and the descriptor row, which ties
 * the order of the two tables together.
 */
#include "instrument_ui/ostrel_ui.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "base/c_numbers.h"
#include "editor_shell/ost_root.h"
#include "instrument_ui/panel_controls.h"
#include "instrument_ui/svg_group_attribute.h"
#include "instrument_ui/svg_panel.h"

namespace ostrel {

namespace {

// Indexed by parameter index, so the order must match the descriptor's parameter table.
// Neighbouring string literals join into one entry: a lost comma would merge two texts, shift the
// later ones by one and leave a null at the end, all without a compile error.
constexpr const char* kHelpTexts[kHelpTextCount] = {
    "TUNE 1 (НАСТРОЙКА 1): pitch of voice 1, about half an octave either side of the centre mark",
    "TUNE 2 (НАСТРОЙКА 2): pitch of voice 2, about half an octave either side of the centre mark",
    "TUNE 3 (НАСТРОЙКА 3): pitch of voice 3, about half an octave either side of the centre mark",
    "MASTER TUNE (ОБЩАЯ): pitch of all three voices together, about a tenth of an octave either side",
    "LFO RATE (ЧАСТОТА): speed of the vibrato / tremolo oscillator",
    "VOICE 1 LEVEL: loudness of voice 1 in the mix",
    "VOICE 2 LEVEL: loudness of voice 2 in the mix",
    "VOICE 3 LEVEL: loudness of voice 3 in the mix",
    "VIBRATO DEPTH (ГЛУБИНА ВИБРАТО): how far the LFO bends the pitch of the voices whose VIBRATO button is "
    "in",
    "TREMOLO DEPTH (ГЛУБИНА ТРЕМОЛО): how far the LFO moves the filter while the TREMOLO button is in",
    "UNISON 16': level of the 16' line when UNISON is in",
    "FILTER RANGE (ДИАПАЗОН): cutoff. Brightest at the top (0), softest at the bottom (10)",
    "FILTER SHARPNESS (ОСТРОТА): resonance. None at the top (0); at the very bottom the filter sings by "
    "itself",
    "FILTER ENVELOPE DEPTH (ГЛУБИНА): how far the filter envelope opens the filter. At 0 the three sliders "
    "beside it do nothing",
    "FILTER ATTACK (АТАКА): rise time of the filter envelope. Sharp at the top (0), soft at the bottom (10)",
    "FILTER DECAY (ЗАТУХАНИЕ): fall time of the filter envelope. Shortest at the top (0), longest at the "
    "bottom (10)",
    "FILTER LEVEL (УРОВЕНЬ): level the filter envelope falls to while a key is held. Lowest at the top (0), "
    "highest at the bottom (10)",
    "VOICE 1 REGISTER (РЕГИСТРЫ): octave of voice 1, 32' (lowest) to 2' (highest)",
    "VOICE 1 WAVEFORM (ТЕМБР): square, narrow pulse or sawtooth",
    "VOICE 1 VIBRATO: lets the LFO bend this voice's pitch",
    "VOICE 1 ON (ВКЛ.): puts voice 1 into the mix",
    "VOICE 2 REGISTER (РЕГИСТРЫ): octave of voice 2, 32' (lowest) to 2' (highest)",
    "VOICE 2 WAVEFORM (ТЕМБР): square, narrow pulse or sawtooth",
    "VOICE 2 VIBRATO: lets the LFO bend this voice's pitch",
    "VOICE 2 ON (ВКЛ.): puts voice 2 into the mix",
    "VOICE 3 REGISTER (РЕГИСТРЫ): octave of voice 3, 32' (lowest) to 2' (highest)",
    "VOICE 3 WAVEFORM (ТЕМБР): square, narrow pulse or sawtooth",
    "VOICE 3 VIBRATO: lets the LFO bend this voice's pitch",
    "VOICE 3 ON (ВКЛ.): puts voice 3 into the mix",
    "MOD 1*3 (МОД 1*3): voice 3 modulates the pitch of voice 1",
    "LFO WAVEFORM: triangle, square, rising ramp or falling ramp",
    "KEYBOARD CONTROL 1 (КОНТРОЛЬ ОТ КЛАВИАТУРЫ): the filter follows the keyboard",
    "KEYBOARD CONTROL 2 (КОНТРОЛЬ ОТ КЛАВИАТУРЫ): the filter follows the keyboard further; with both in the "
    "tone brightens up the keys",
    "TREMOLO (ТРЕМОЛО): sends the LFO to the filter, by TREMOLO DEPTH",
    "DECAY (ЗАТУХАНИЕ): in, the note stops at once on key-up and the loudness DECAY slider does nothing",
    "UNISON (УНИСОН): all three voices as narrow pulses at 2' 4' 8' 16' at once; the three voice level "
    "sliders then set 2', 4' and 8'",
    "STRINGS (СТРУННЫЕ): slowly detunes voices 2 and 3 against each other, an ensemble effect",
    "LOUDNESS ATTACK (АТАКА): rise time of the note. Sharp at the top (0), soft at the bottom (10)",
    "LOUDNESS DECAY (ЗАТУХАНИЕ): fall time of the note. Shortest at the top (0), longest at the bottom (10)",
    "LOUDNESS LEVEL (УРОВЕНЬ): level the note falls to while a key is held. Lowest at the top (0), highest "
    "at the bottom (10)",
    "VOLUME (ГРОМКОСТЬ): output level",
    "POWER (СЕТЬ): mains switch",
    "Oversampling: the circuits run at this multiple of the host's sample rate",
};

// The leading integer of a text, 0 when it has none.
int32_t leadingInt(const std::string& text) {
    // strtol skips leading blanks and stops at the first character that is no digit, so "44 keys"
    // gives 44 and "keys" gives 0.
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

void markAsPanelControl(qv::QVWidget* w) {
    w->flags &= ~qv::QVWidget::kFocusable;
    w->flags |= qv::QVWidget::kNoBackground;
    w->addClass(QVID("ost-controls"));
}

} // namespace

const char* parameterHelpText(int32_t index) {
    // The range check also covers the negative index of a group without a parameter, which
    // controlFactory passes on untested.
    return index >= 0 && index < kHelpTextCount ? kHelpTexts[index] : nullptr;
}

OstrelUI* OstrelUI::create() {
    // Gives null instead of throwing when memory runs out, so the caller has to test the result.
    return new (std::nothrow) OstrelUI();
}

qv::QVWidget* OstrelUI::controlFactory(void* editor, const qv::SvgPanelControl& control, int32_t index) {
    // A static_cast from void* adjusts nothing: the pointer must have been stored as an OstrelUI*,
    // not as its Editor base.
    auto* ui = static_cast<OstrelUI*>(editor);
    qv::QVWidget* w = ui ? ui->createControl(control, index) : nullptr;
    if (!w) return nullptr;
    w->setId(QVID(jx::StringView(control.id.data(), control.id.size())));
    if (const char* help = parameterHelpText(index)) qv::QVWidget::setTooltip(w, jx::ImmutableString(help));
    return w;
}

qv::QVWidget* OstrelUI::createControl(const qv::SvgPanelControl& control, int32_t index) {
    // Handled before the index test below, because a keyboard needs no parameter. Its options read
    // "first|count": "36|49" gives 49 keys from note 36. Without a bar, or with a number below 1,
    // the value falls back to first note 41 or to 44 keys; both defaults together span notes 41 to
    // 84.
    if (control.role == "keyboard") {
        const size_t bar = control.options.find('|');
        int32_t first = bar == std::string::npos ? 0 : leadingInt(control.options.substr(0, bar));
        int32_t count = bar == std::string::npos ? 0 : leadingInt(control.options.substr(bar + 1));
        if (first < 1) first = 41;
        if (count < 1) count = 44;
        // A processor of another type gives null here. The keys are built all the same, but then
        // do not show which note the processor is sounding.
        auto* dsp = runtime ? dynamic_cast<OstrelDSP*>(runtime->processor()) : nullptr;
        auto* keys = new qv::OstKeys(root ? root->framePoll : nullptr, runtime, dsp, first, count);
        markAsPanelControl(keys);
        return keys;
    }
    if (index < 0) return nullptr;
    // OstCap::onPaint doubles this number to find the cap's pair of sprite rows, so the values
    // must follow the order of the sheet.
    const int32_t style = control.options == "square-red" ? 2 : control.options == "square" ? 1 : 0;
    if (control.role == "toggle" || control.role == "radio") {
        auto* cap = new qv::OstCap();
        cap->kind = control.role == "toggle" ? qv::OstCap::kToggle : qv::OstCap::kRadio;
        // A radio cap writes this number when pressed and is on while the value equals it, so caps
        // sharing a parameter need different numbers. A toggle's state is tested against zero
        // instead.
        cap->index = cap->kind == qv::OstCap::kToggle
                         ? 1
                         : leadingInt(qv::svgGroupAttribute(drawingText, control.id, "index"));
        cap->style = style;
        markAsPanelControl(cap);
        return cap;
    }
    if (control.role != "slider") return nullptr;
    const bool horizontal = qv::svgGroupAttribute(drawingText, control.id, "orient") == "h";
    double a = 0, b = 0;
    // The two end positions of the cap's centre in drawing coordinates, such as "300,100". The
    // comma must follow the first number directly. The string has to stay alive while end and
    // second point into it.
    const std::string travel = qv::svgGroupAttribute(drawingText, control.id, "travel");
    char* end = nullptr;
    a = jx::strtodC(travel.c_str(), &end);
    if (end == travel.c_str() || *end != ',') return nullptr;
    const char* second = end + 1;
    b = jx::strtodC(second, &end);
    if (end == second) return nullptr;
    const double offset = horizontal ? control.x : control.y;
    const double length = horizontal ? control.w : control.h;
    // Written as a negation so that a NaN length is refused too. The refusals all come before the
    // slider is allocated, so none of them leaks one.
    if (!(length > 0)) return nullptr;
    auto* s = new qv::OstSlider();
    s->horizontal = horizontal;
    // The ends become fractions of the group's box. For travel "300,100" in a box at y 50 and 300
    // high, the start is 250/300 = 0.833 and the end 50/300 = 0.167. Value 1 belongs to the start
    // and value 0 to the end.
    s->travelStart = (a - offset) / length;
    s->travelEnd = (b - offset) / length;
    s->colour = qv::OstSlider::colourOf(control.options);
    s->black = control.options == "black";
    s->volume = control.id == "volume";
    const qva::PluginDescriptor* d = runtime ? runtime->descriptor() : nullptr;
    if (d && d->parameters && uint32_t(index) < d->parameterCount) {
        // Points into the descriptor's table, which must therefore outlive the slider. A slider
        // left without a row still moves, but neither snaps nor shows a readout.
        s->row = d->parameters + index;
        s->defaultValue = s->row->defaultValue;
    }
    // Becomes the side of the readout bubble. Yellow faders, and upright ones other than "tune",
    // get 1; the rest get 2.
    s->readoutPlacement = ((!horizontal && control.id != "tune") || control.options == "yellow") ? 1 : 2;
    markAsPanelControl(s);
    return s;
}

} // namespace ostrel
