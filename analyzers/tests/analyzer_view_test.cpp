// The analyzer view: what a new view shows, switching modes, the settings
// panel and the press watcher that closes it, what the settings rows do to
// the analyzers, and looks: their exact bytes, reading, built-in looks and
// saving, listing and removing look files in a folder.
#include "analyzers/analyzer_view.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyzers/analyzer_registration.h"
#include "analyzers/oscilloscope_view.h"
#include "analyzers/spectrogram_view.h"
#include "analyzers/spectrum_analyzer.h"
#include "analyzers/tests/analyzer_test_support.h"
#include "audio/audio_tap.h"
#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/icon_button.h"
#include "audio_ui/value_chip.h"
#include "base/virtual_file_system.h"
#include "render/draw_list.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/editors/color_swatch.h"
#include "ui/editors/gradient_panel.h"
#include "ui/text/style_edit.h"
#include "ui/widgets/button.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

using kmo_test::ThreadStartHook;
using Bytes = std::vector<uint8_t>;
constexpr AnalyzerMode kSpectrum = AnalyzerMode::Spectrum;
constexpr AnalyzerMode kScope = AnalyzerMode::Oscilloscope;

// Each test gets its own 800 x 400 view that is already laid out, so rectangles can be read at
// once. The helpers reach into the view by row or mode number. Modes 0, 1 and 2 are spectrum,
// spectrogram and oscilloscope.
class AnalyzerViewTest : public AnimatedWidgetsTest {
protected:
    // The widget classes are registered and the thread's UI config is set before the view is
    // placed, so that building and layout already find them.
    AnalyzerViewTest() {
        provideAnalyzerWidgetClasses();
        registerAudioKitWidgets(processWidgetFactories());
        setThreadUIConfig(&ctx().config);
        view = place<QVAnalyzerView>(root(), {0, 0, 800, 400});
        root()->layoutWindowTree();
    }
    // Taken down in the reverse order: the view is detached and deleted while the thread's UI
    // config is still set.
    ~AnalyzerViewTest() override {
        root()->removeChild(view, 0);
        delete view;
        setThreadUIConfig(nullptr);
    }
    // Gives the text a chip would show for its present value. The cast is unchecked, so the row
    // must be one whose control is a value chip.
    std::string chipText(int32_t row) {
        auto* chip = static_cast<QVValueChip*>(view->control(row));
        return chip->formatValue(chip->getValueDouble());
    }
    // A Changed event as a control sends it.
    void changed(QVWidget* w) {
        // Sent straight to the widget without touching its value, so a test can send Changed from
        // a button that is off.
        WidgetEvent e(kEventChanged);
        QVWidget::invokeEvent(w, e);
    }
    // Clicks the centre of the widget's rectangle in root coordinates, so the widget must have
    // been laid out with a size.
    void clickAt(QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        click(r.x + r.width / 2, r.y + r.height / 2);
    }
    // The reveal animation found on mode m's overlay, or null when there is none. Null is how a
    // test sees that a panel was switched without animating.
    LayerRevealAnimation* reveal(int32_t m) {
        return static_cast<LayerRevealAnimation*>(
            WidgetAnimations::findAnimation(view->overlay(m), LayerRevealAnimation::staticTypeId()));
    }
    // Runs the frames the reveal needs to reach 1, then lays out again so that the rows in the
    // panel have rectangles to press on.
    void openPanel() {
        view->setSettingsOpen(true);
        frames(0.3, 6);
        root()->layoutWindowTree();
    }
    // Layout is where the view takes over values the oscilloscope changed by itself. The
    // invalidation comes first so that the pass really visits the view.
    void relayout() {
        view->invalidateLayout(3, false);
        root()->layoutWindowTree();
    }
    // Null when the third analyzer is absent or of another type, so callers assert on the result
    // before using it.
    QVOscilloscope* oscilloscope() {
        QVWidget* w = view->analyzer(2);
        return w && w->isOfTypeId(QVOscilloscope::staticTypeId()) ? static_cast<QVOscilloscope*>(w) : nullptr;
    }
    Bytes look(AnalyzerMode m) {
        Bytes b;
        view->writeLook(m, b);
        return b;
    }

    // Member initialisers run before the constructor body, so the hook is in place before the view
    // and its analyzers are built. It also outlives them, because the destructor body deletes the
    // view first.
    ThreadStartHook hook{&ThreadStartHook::pretend};
    QVAnalyzerView* view = nullptr;
};

TEST_F(AnalyzerViewTest, NewViewShowsTheSpectrum) {
    EXPECT_EQ(view->mode(), 0);
    ASSERT_NE(view->spectrum(), nullptr);
    ASSERT_NE(view->spectrogram(), nullptr);
    EXPECT_EQ(view->spectrum()->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(view->spectrogram()->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(chipText(kRowSpectrumFft), "8192");
    EXPECT_EQ(chipText(kRowSpectrumTilt), "+0 dB/oct");
    EXPECT_EQ(view->holder(kRowSpectrumFft)->parent, view->section(0));
    EXPECT_FALSE(view->settingsOpen());
    EXPECT_EQ(view->overlay(0)->reveal(), 0.0f);
    EXPECT_EQ(view->recordButton()->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(view->recordPill()->getVisibility(), QVWidget::kGone);
    const char* tips[] = {"Spectrum", "Spectrogram", "Oscilloscope"};
    // Counts the buttons that are on. Together with the check of button 0 below, a count of 1
    // proves that the other two are off.
    int on = 0;
    for (int32_t m = 0; m < 3; ++m) {
        EXPECT_EQ(QVWidget::getTooltip(view->modeButton(m)).sv(), tips[m]);
        EXPECT_EQ(view->modeButton(m)->groupId, QVID("analyzer-mode"));
        on += view->modeButton(m)->getValue() != 0;
    }
    EXPECT_EQ(on, 1);
    EXPECT_EQ(view->modeButton(0)->getValue(), 1);
    // Control ids are a fixed base plus the row, so row 5 has 0x616E6C05. Code that holds only a
    // control can get its row back by subtracting the base, as the mode button test does.
    for (int32_t row = 0; row < kAnalyzerSettingCount; ++row)
        EXPECT_EQ(view->control(row)->id.value, 0x616E6C00u + uint32_t(row)) << row;
    // The set-up: the palette chip spans the palettes, "CORR" follows the processor.
    QVValueChip* map = view->holder(kRowMap);
    // The chip's value is a palette index: 0 to 23 are 24 positions, one for each palette.
    EXPECT_EQ(map->minimum(), 0.0);
    EXPECT_EQ(map->maximum(), 23.0);
    EXPECT_EQ(map->stepCount(), 24);
    EXPECT_TRUE(map->hasSwatches());
    EXPECT_NE(map->swatchFor(5), nullptr);
    // The chip holds a step number and shows the size it stands for: 3 is 8192, and 4 is 16384 in
    // the oscilloscope test below.
    EXPECT_EQ(view->rowValue(kRowScopeCorr), 3.0);
    EXPECT_EQ(chipText(kRowScopeCorr), "8192");
}

TEST_F(AnalyzerViewTest, ModeButtonsSwitchTheAnalyzerAndItsSection) {
    // Without a style sheet the icons have no size of their own.
    LayoutParams lp;
    // A 24 pixel box gives each button a centre that clickAt can hit. The layout pass after the
    // loop puts it into effect.
    lp.minWidth = lp.prefWidth = lp.minHeight = lp.prefHeight = 24;
    for (int32_t m = 0; m < 3; ++m) view->modeButton(m)->setLayoutParams(lp);
    root()->layoutWindowTree();
    clickAt(view->modeButton(2));
    EXPECT_EQ(view->mode(), 2);
    EXPECT_EQ(view->spectrum()->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(view->section(0)->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(view->section(2)->getVisibility(), QVWidget::kVisible);
    std::vector<std::string> labels;
    // Value chips are named through the settings table, with the row worked out from the control's
    // id. The other children give their own text. The list is compared in child order, so it also
    // fixes the order on screen.
    for (QVWidget* c = view->section(2)->firstChild(); c; c = c->nextSibling())
        labels.push_back(c->isOfTypeId(QVValueChip::staticTypeId())
                             ? std::string(kAnalyzerSettings[c->id.value - kAnalyzerControlIdBase].label)
                             : std::string(c->getText().sv()));
    EXPECT_EQ(labels, (std::vector<std::string>{"SCALE", "TIME", "XY", "FREEZE"}));
    EXPECT_EQ(view->modeButton(0)->getValue(), 0);

    // A Changed event of a button that is off switches nothing.
    {
        // The button is put into its off state in a scope of its own, which ends before changed()
        // sends the event by hand. The mode must then still be 2.
        WidgetBatchScope quiet(view->modeButton(1));
        view->modeButton(1)->setValue(0);
    }
    changed(view->modeButton(1));
    EXPECT_EQ(view->mode(), 2);
}

TEST_F(AnalyzerViewTest, PressesOutsideThePanelCloseIt) {
    openPanel();
    EXPECT_EQ(view->overlay(0)->reveal(), 1.0f);
    EXPECT_EQ(view->settingsButton()->getValue(), 1);
    // A press on a chip in the panel keeps it open.
    QVValueChip* chip = view->holder(10);
    // Without a width the press two pixels inside the corner would miss the chip, and the check
    // would be about something else.
    ASSERT_GT(chip->getRect().width, 0);
    press(chip->getRectInRoot().x + 2, chip->getRectInRoot().y + 2);
    release(chip->getRectInRoot().x + 2, chip->getRectInRoot().y + 2);
    EXPECT_TRUE(view->settingsOpen());
    // So does a press inside a chip's menu, which belongs to its chip.
    QVValueChip* menuChip = view->holder(5);
    menuChip->openMenu();
    ASSERT_NE(menuChip->menu(), nullptr);
    // The menu is not found by position here: the press goes to the context's event hook with the
    // menu as its target. The view has to trace the menu back to its chip to know that the press
    // belongs to the panel.
    WidgetEvent down(kEventMouseDown);
    bool handled = false;
    ctx().eventHook.emit(menuChip->menu(), down, handled);
    EXPECT_TRUE(view->settingsOpen());
    // The menu is taken away first, so that the next press meets the analyzer and not the menu.
    menuChip->menu()->removeAndDelete();
    frames(0.3, 3);

    // A press on the analyzer closes it with the 0.14 s hide.
    press(20, 300);
    // The open flag and the settings button change with the press, while the overlay still has its
    // hide animation to run. Only after the frames below is the reveal back at 0.
    release(20, 300);
    EXPECT_FALSE(view->settingsOpen());
    EXPECT_EQ(view->settingsButton()->getValue(), 0);
    ASSERT_NE(reveal(0), nullptr);
    EXPECT_DOUBLE_EQ(reveal(0)->duration(), 0.14);
    frames(0.2, 4);
    EXPECT_EQ(view->overlay(0)->reveal(), 0.0f);
}

TEST_F(AnalyzerViewTest, SwitchingModesWithThePanelOpenShowsTheNewPanelAtOnce) {
    openPanel();
    // The panel is already open, so the new overlay starts fully revealed with no animation, and
    // the old one drops to 0 in the same call.
    view->setMode(1);
    EXPECT_EQ(reveal(1), nullptr);
    EXPECT_EQ(view->overlay(1)->reveal(), 1.0f);
    EXPECT_EQ(view->overlay(0)->reveal(), 0.0f);
    // The overlays share one footer, which moves to the one being shown. The old overlay's pointer
    // has to be cleared as well, or it would still refer to a child it no longer has.
    EXPECT_EQ(view->panelFooter()->parent, view->overlay(1));
    EXPECT_EQ(view->overlay(1)->footer, view->panelFooter());
    EXPECT_EQ(view->overlay(0)->footer, nullptr);
}

TEST_F(AnalyzerViewTest, SpectrumRows) {
    QVSpectrumAnalyzer* s = view->spectrum();
    // The two limits are set crossed, the minimum at -12 and the maximum at -60. The analyzer
    // still gets an ordered range, -66 to -6, which holds both values and has their midpoint, -36,
    // at its centre.
    view->control(kRowSpectrumMin)->setValueDouble(-12);
    view->control(kRowSpectrumMax)->setValueDouble(-60);
    EXPECT_EQ(s->root.valueMin(), -66.0f);
    EXPECT_EQ(s->root.valueMax(), -6.0f);
    // The chips keep what was set; the ordering is done only in what the analyzer receives.
    EXPECT_EQ(view->rowValue(kRowSpectrumMin), -12.0);
    EXPECT_EQ(view->rowValue(kRowSpectrumMax), -60.0);

    view->control(kRowSpectrumScale)->setValueDouble(0); // LIN
    // The tilt chip is disabled while the scale is linear and comes back with the logarithmic one.
    EXPECT_TRUE(view->holder(kRowSpectrumTilt)->computeStyleState() & QVWidget::kStateDisabled);
    EXPECT_FALSE(s->root.isLogarithmic());
    view->control(kRowSpectrumScale)->setValueDouble(1);
    EXPECT_FALSE(view->holder(kRowSpectrumTilt)->computeStyleState() & QVWidget::kStateDisabled);

    // This value is a step number, not a size: 2 selects 1024 points. The tilt below is the plain
    // figure in dB per octave.
    view->control(kRowSpectrumFft)->setValueDouble(2);
    EXPECT_EQ(s->processor.fftSize(), 1024);
    view->control(kRowSpectrumTilt)->setValueDouble(-3);
    EXPECT_EQ(s->getTilt(), -3.0);
    view->control(kRowSpectrumFreeze)->setValue(1);
    EXPECT_TRUE(s->processor.paused());

    // A transparent "COLOR" follows the theme colour; the peak trace takes alpha x 0.6.
    const uint32_t theme = view->themeColor();
    EXPECT_EQ(s->root.leftStyle.upperEdgeColour, theme);
    // The alpha byte is scaled and rounded while the colour bytes stay. An opaque 0xFF is 255, and
    // 255 x 0.6 = 153, which is the 0x99 expected for the peak trace further down.
    EXPECT_EQ(s->root.rightStyle.upperEdgeColour >> 24, uint32_t(std::lround((theme >> 24) * 0.6)));
    // Storing a row's colour and applying it are separate calls; the analyzer is checked after the
    // second.
    view->setRowColour(kRowColor, 0xFF4080C0u);
    view->applySetting(kRowColor);
    EXPECT_EQ(s->root.leftStyle.upperEdgeColour, 0xFF4080C0u);
    // The fill takes the line's colour with a lower alpha: 0x38 is 56 of 255, about 0.22.
    EXPECT_EQ(s->root.leftStyle.fillTopColour, 0x384080C0u);
    EXPECT_EQ(s->root.rightStyle.upperEdgeColour, 0x994080C0u);
    EXPECT_EQ(s->root.rightStyle.strokeWidth, 1.125f);
    // With the ramp off the "RAMP" button shows the two-stop fill that is drawn.
    ASSERT_EQ(view->rowStops(kRowRamp)->count(), 2u);
    EXPECT_EQ((*view->rowStops(kRowRamp))[0].colour.packed(), 0x384080C0u);
}

TEST_F(AnalyzerViewTest, TheThemeColourIsTheStyleColourOfItsIdElseTheTextColour) {
    // The context is private to this test, so the variables added to it reach no other one. It is
    // destroyed at the end of the test body, before the fixture deletes the view, which is why the
    // view is unbound on the last line.
    std::unique_ptr<StyleContext> own(StyleContext::create());
    StyleContext* context = own.get();
    view->bindStyleContext(context);
    // The theme colour is worked out while painting, so the helper paints once with the given text
    // colour and then reads the result.
    const auto paintWith = [&](uint32_t text) {
        DrawList list;
        PaintProps props;
        props.textColor = text;
        view->onPaint(list, props);
        return view->themeColor();
    };
    EXPECT_EQ(paintWith(0xFF405060u), 0xFF405060u) << "no such colour: the text colour";
    // Two variables with different colours go in, so the result tells which id the view reads. It
    // must be 0xFF112233, from kThemeColorId, and neither the dashed name nor the text colour.
    context->variables.add(QVAnalyzerView::kThemeColorId.value, css::StyleValue::color(0xFF112233u));
    context->variables.add(QVID("--analyzer-theme-color").value, css::StyleValue::color(0xFF445566u));
    EXPECT_EQ(paintWith(0xFF506070u), 0xFF112233u);
    EXPECT_EQ(view->spectrum()->root.leftStyle.upperEdgeColour, 0xFF112233u)
        << "a transparent COLOR follows it";
    view->bindStyleContext(nullptr);
}

TEST_F(AnalyzerViewTest, SpectrogramRows) {
    QVSpectrogram* g = view->spectrogram();
    view->control(kRowMap)->setValueDouble(2);
    EXPECT_EQ(g->paletteIndex, 2);
    // Rows without a named constant are addressed by their number in the settings table.
    view->control(25)->setValueDouble(-60);
    EXPECT_EQ(g->floorDb, -60.0);
    view->control(30)->setValueDouble(2);
    EXPECT_EQ(g->direction, 2);
    view->control(24)->setValue(1);
    EXPECT_TRUE(g->processor.paused());
    view->control(33)->setValueDouble(1);
    // This row is checked by its effect on the scroll state: the change leaves resyncFrames at 3,
    // read here before another frame runs.
    EXPECT_EQ(g->scroll.resyncFrames, 3);
}

TEST_F(AnalyzerViewTest, OscilloscopeRows) {
    // The chip's step is not the trigger mode itself: step 2 becomes mode 3, while step 1 is mode
    // 1.
    view->control(42)->setValueDouble(2); // "CORR"
    EXPECT_EQ(view->scope.triggerMode, 3);
    view->control(42)->setValueDouble(1);
    EXPECT_EQ(view->scope.triggerMode, 1);

    // The second trace's colour row has a use only when two traces are drawn, so it appears for
    // "L+R" and goes again for "MID".
    QVValueChip* trace2 = view->holder(kRowTrace2);
    EXPECT_EQ(trace2->getVisibility(), QVWidget::kGone);
    view->control(kRowScopeChan)->setValueDouble(3); // "L+R"
    EXPECT_EQ(trace2->getVisibility(), QVWidget::kVisible);
    view->control(kRowScopeChan)->setValueDouble(2); // "MID"
    EXPECT_EQ(trace2->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(view->scope.channelMode, 2);

    const auto disabled = [&](int32_t row) {
        return (view->holder(row)->computeStyleState() & QVWidget::kStateDisabled) != 0;
    };
    // The chip holds a position, not the factor: 0.75 stands for a scale of 4. The layout test
    // below goes the other way and gets 0.75 from 4.
    view->control(kRowScopeScale)->setValueDouble(0.75);
    EXPECT_FLOAT_EQ(view->scope.scale, 4.0f);
    view->control(kRowScopeFit)->setValueDouble(1);
    EXPECT_TRUE(disabled(kRowScopeScale));
    EXPECT_TRUE(view->scope.autoScale);
    // Changes the scale behind the chip's back, as fitting would. Without this the scale would
    // still be 4, and the check after switching "FIT" off would pass even if nothing were applied
    // again.
    view->scope.scale = 1.0f;
    view->control(kRowScopeFit)->setValueDouble(0);
    EXPECT_FALSE(disabled(kRowScopeScale));
    EXPECT_FLOAT_EQ(view->scope.scale, 4.0f); // "SCALE" applied again

    view->control(kRowScopeXy)->setValue(1);
    EXPECT_TRUE(disabled(kRowScopeTime));
    EXPECT_TRUE(view->scope.xyMode);

    // Position 1 stands for 2 seconds of persistence. The conversion is not exact in floating
    // point, hence the tolerance.
    view->control(kRowPersist)->setValueDouble(1);
    EXPECT_NEAR(view->scope.persistence, 2.0, 1e-12);
    view->control(kRowScopeTime)->setValueDouble(1);
    EXPECT_NEAR(view->scope.timeSpan, 10.0, 1e-9);
}

TEST_F(AnalyzerViewTest, TimeAndScaleFollowTheOscilloscope) {
    QVOscilloscope* osc = oscilloscope();
    ASSERT_NE(osc, nullptr);
    osc->timeSpan = 0.5;
    // The generation number marks the new span as the oscilloscope's own change. The next layout
    // then writes it into the "TIME" chip, converted to a chip position by timeChipOfSpan.
    ++osc->timeSpanGeneration;
    relayout();
    EXPECT_NEAR(view->rowValue(kRowScopeTime), timeChipOfSpan(0.5), 1e-9);
    // The written chip is not applied back.
    EXPECT_EQ(view->scope.timeSpan, 0.5);
    EXPECT_EQ(osc->timeSpan, 0.5);

    osc->autoScale = true;
    // 4 is the fitted scale whose chip position is 0.75, so one number serves both checks: not
    // followed in spectrum mode, followed once mode 2 is set.
    osc->currentScale = 4.0f;
    relayout();
    EXPECT_NE(view->rowValue(kRowScopeScale), 0.75); // only while the oscilloscope is open
    view->setMode(2);
    relayout();
    EXPECT_NEAR(view->rowValue(kRowScopeScale), 0.75, 1e-9);
}

// Each setting reaches the oscilloscope, its phosphor or its graticule.
TEST_F(AnalyzerViewTest, SettingsReachTheOscilloscope) {
    QVOscilloscope* osc = oscilloscope();
    ASSERT_NE(osc, nullptr);
    EXPECT_EQ(osc->processor.triggerMode, view->scope.triggerMode); // applied on building
    // One setting: its row, the value given to the control, and a condition read from the live
    // objects afterwards. The cases run in order on one view without a reset, so earlier values
    // are still in force for later ones.
    struct Case {
        int32_t row;
        double value;
        std::function<bool()> holds;
    };
    PlotLayerPhosphor& p = osc->phosphor;
    // The time case looks at the view's own span and not the oscilloscope's, because the
    // oscilloscope may hold a different span when it cannot show the one asked for.
    const Case cases[] = {
        {kRowScopeScale, 0.75, [&] { return osc->scale == 4.0f; }},
        {kRowScopeTime, 1.0, [&] { return std::abs(view->scope.timeSpan - 10.0) < 1e-9; }},
        {kRowScopeSync, 1, [&] { return osc->processor.triggerMode == 1; }},
        {kRowScopeCorr, 4, [&] { return osc->processor.correlationSize() == 16384; }},
        {kRowScopeChan, 4, [&] { return p.channelMode == 4 && osc->graticule.split; }},
        {kRowBeam, 30, [&] { return p.beamWidth == 30.0f; }},
        {48, 2.5, [&] { return p.intensity == 2.5f; }},
        {49, 0, [&] { return !p.autoIntensity; }},
        {kRowPersist, 1, [&] { return std::abs(p.persistence - 2.0) < 1e-12; }},
        {51, 2, [&] { return p.trail == 2.0f; }},
        {52, 1.5, [&] { return p.gamma == 1.5f; }},
        {53, 0, [&] { return !p.bloomEnabled; }},
        {54, 3, [&] { return p.glow == 3.0f; }},
        {55, 50, [&] { return p.bloomRadius == 50.0f; }},
        {57, 1, [&] { return p.inkBlend; }},
        {58, 0.25, [&] { return p.lift == 0.25f; }},
        {64, 0.5, [&] { return p.dust == 0.5f; }},
        {kRowScopeFit, 1, [&] { return osc->autoScale; }},
        {kRowScopeXy, 1, [&] { return p.xyMode && !osc->graticule.isEnabled(); }},
        {kRowScopeFreeze, 1, [&] { return osc->processor.frozen; }},
    };
    for (const Case& c : cases) {
        view->control(c.row)->setValueDouble(c.value);
        EXPECT_TRUE(c.holds()) << "row " << c.row;
    }
    // A time span the oscilloscope cannot show is kept as it shows it.
    EXPECT_GT(osc->timeSpan, 0.0);

    // Colour rows are set through setRowColour and applySetting, so they are tested outside the
    // table of control values.
    view->setRowColour(kRowGrid, 0x80FF0000u);
    view->applySetting(kRowGrid);
    EXPECT_EQ(osc->graticule.color, 0x80FF0000u);
    view->setRowColour(kRowFace, 0xFF123456u);
    view->applySetting(kRowFace);
    EXPECT_EQ(p.faceColor, 0xFF123456u);

    // A look carries its gradients and screen into the phosphor.
    view->loadLook(kScope, 4); // "AMBER TUBE"
    EXPECT_NEAR(p.persistence, 0.05, 1e-9);
    EXPECT_EQ(p.faceColor, 0xFF000712u);
    EXPECT_TRUE(p.customGradient[0] && p.customGradient[1]);
    // The view's stops and the phosphor's are compared as whole gradients, so a stop lost on the
    // way would show.
    EXPECT_TRUE(p.gradient[0] == view->scope.gradient[0]);
    EXPECT_EQ(osc->graticule.color, view->scope.gridColor);
    // Gradients aside, the layer's settings are the view's.
    EXPECT_EQ(p.beamWidth, view->scope.beamWidth);
    EXPECT_EQ(p.glow, view->scope.glow);
}

// ---- looks ----

void put(Bytes& b, std::initializer_list<uint8_t> bytes) {
    b.insert(b.end(), bytes);
}
// Appends one record of 12 bytes: a two-byte key, a two-byte length of 8, and the bits of the
// double. All of it is low byte first, so key 0x10 starts with 10 00 08 00.
void putDouble(Bytes& b, uint16_t key, double v) {
    put(b, {uint8_t(key), uint8_t(key >> 8), 8, 0});
    uint64_t u;
    std::memcpy(&u, &v, 8);
    // Shifting, unlike copying memory, puts the low byte first on a machine of either byte order.
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(u >> (8 * i)));
}

TEST_F(AnalyzerViewTest, AFreshSpectrumLookIsTheseBytes) {
    Bytes want;
    // Eight header bytes come first, then the records. Here that is 8 for the header, 7 x 12 for
    // the doubles, 2 x 8 for the colours and 6 for the empty ramp, 114 in all.
    put(want, {0x41, 0x4E, 0x4C, 0x56, 1, 0, 0, 0});
    putDouble(want, 0x10, 1.0);
    putDouble(want, 0x11, 1.0);
    putDouble(want, 0x12, 1.5);
    // A colour record holds four bytes with alpha last. Alpha is 0 here, the transparent state in
    // which a colour is not set by the user.
    put(want, {0x18, 0, 4, 0, 0xFF, 0xFF, 0xFF, 0});
    // A gradient record starts with a two-byte count of stops. A count of 0 means there is no
    // gradient, and the record is then 6 bytes long.
    put(want, {0x19, 0, 2, 0, 0, 0});
    putDouble(want, 0x1A, 0.0);
    putDouble(want, 0x1D, 40.0);
    putDouble(want, 0x2B, 1.0);
    putDouble(want, 0x5B, 0.0);
    put(want, {0x1B, 0, 4, 0, 0xFF, 0xFF, 0xFF, 0});
    ASSERT_EQ(want.size(), 114u);
    EXPECT_EQ(look(kSpectrum), want);
}

TEST_F(AnalyzerViewTest, AFreshOscilloscopeLook) {
    const Bytes b = look(kScope);
    // 8 header bytes, two empty gradients of 6, 17 doubles of 12 and two colours of 8 make 240.
    ASSERT_EQ(b.size(), 240u);
    const Bytes start = {0x41, 0x4E, 0x4C, 0x56, 1,    0, 0, 0, 0x45, 0, 2, 0, 0, 0, 0x46, 0,
                         2,    0,    0,    0,    0x47, 0, 8, 0, 0,    0, 0, 0, 0, 0, 0x2E, 0x40};
    // The opening bytes are the header, the empty gradients under keys 69 and 70, and key 71 with
    // a double of 15, which is the beam width a new view has.
    EXPECT_TRUE(std::equal(start.begin(), start.end(), b.begin()));
    std::vector<uint16_t> keys;
    // Walks the records: the four bytes of key and length must fit, then the step is 4 plus the
    // length. The first record, at 8 with length 2, puts the next one at 14.
    for (size_t at = 8; at + 4 <= b.size();) {
        const uint16_t key = uint16_t(b[at] | b[at + 1] << 8), n = uint16_t(b[at + 2] | b[at + 3] << 8);
        keys.push_back(key);
        if (key == 80) {
            EXPECT_EQ(Bytes(b.begin() + long(at) + 4, b.begin() + long(at) + 8), (Bytes{0, 0, 0, 0xFF}));
        }
        at += 4 + n;
    }
    // The keys are not in rising order: 90 follows 80, and 87 comes last. The order is checked as
    // part of the written form.
    EXPECT_EQ(keys, (std::vector<uint16_t>{69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
                                           80, 90, 81, 82, 83, 84, 85, 88, 89, 87}));
    // A custom first trace of three stops adds 36 bytes.
    view->applyBuiltinLook(kScope, 0);
    // A built-in look sets both traces. Switching the second off leaves its record empty, so the
    // whole growth comes from the first, at 12 bytes for each of its three stops.
    view->scope.customGradient[1] = false;
    EXPECT_EQ(look(kScope).size(), 240u + 36u);
}

TEST_F(AnalyzerViewTest, WrittenLooksReadBackIntoEveryRow) {
    view->applyBuiltinLook(kScope, 1);
    view->applyBuiltinLook(kSpectrum, 2);
    const Bytes scope = look(kScope), spectrum = look(kSpectrum);
    std::vector<double> values;
    std::vector<uint32_t> colours;
    for (int32_t row = 0; row < kAnalyzerSettingCount; ++row) {
        // Rows that are not part of a look get a 0 only to keep the index equal to the row; the
        // comparison below skips them.
        values.push_back(kAnalyzerSettings[row].look ? view->rowValue(row) : 0);
        colours.push_back(view->rowColour(row));
    }
    // Copied by value, because rowStops points at the live gradient and the looks applied next
    // overwrite it.
    const GradientStops trace = *view->rowStops(kRowTrace), ramp = *view->rowStops(kRowRamp);
    // Other looks are put in between, so that matching values afterwards can only have come from
    // the bytes read.
    view->applyBuiltinLook(kScope, 12);
    view->applyBuiltinLook(kSpectrum, 0);
    ASSERT_TRUE(view->readLook(kScope, scope.data(), scope.size()));
    ASSERT_TRUE(view->readLook(kSpectrum, spectrum.data(), spectrum.size()));
    for (int32_t row = 0; row < kAnalyzerSettingCount; ++row) {
        if (!kAnalyzerSettings[row].look) continue;
        EXPECT_EQ(view->rowValue(row), values[size_t(row)]) << kAnalyzerSettings[row].label;
        EXPECT_EQ(view->rowColour(row), colours[size_t(row)]) << kAnalyzerSettings[row].label;
    }
    EXPECT_TRUE(*view->rowStops(kRowTrace) == trace);
    EXPECT_TRUE(*view->rowStops(kRowRamp) == ramp);
    EXPECT_TRUE(view->rampEnabled());
}

TEST_F(AnalyzerViewTest, RefusedAndPartialLooks) {
    const Bytes before = look(kScope);
    // Three reasons to refuse: fewer bytes than a header, a different fourth byte, and a 2 where
    // the written looks have a 1. A refused look must leave the view as it was.
    const Bytes refused[] = {Bytes{0x41, 0x4E, 0x4C}, Bytes{0x41, 0x4E, 0x4C, 0x57, 1, 0, 0, 0},
                             Bytes{0x41, 0x4E, 0x4C, 0x56, 2, 0, 0, 0}};
    for (const Bytes& b : refused) EXPECT_FALSE(view->readLook(kScope, b.data(), b.size()));
    EXPECT_EQ(look(kScope), before);

    // Read under the guard: the chip's Changed is not applied on its own.
    Bytes b = {0x41, 0x4E, 0x4C, 0x56, 1, 0, 0, 0};
    putDouble(b, 71, 30.0);
    putDouble(b, 72, 2.0);
    // The second record now claims 8 bytes and has 7. Reading stops there but still succeeds, and
    // the record before it counts.
    b.pop_back();
    ASSERT_TRUE(view->readLook(kScope, b.data(), b.size()));
    EXPECT_EQ(view->rowValue(kRowBeam), 30.0);
    EXPECT_EQ(view->rowValue(48), 1.0); // the truncated record is not read
    // Reading changes only the controls: the chip is at 30 while the oscilloscope's settings still
    // hold 15. applyLookSettings is the step that carries them over.
    EXPECT_EQ(view->scope.beamWidth, 15.0f);
    view->applyLookSettings(kScope);
    EXPECT_EQ(view->scope.beamWidth, 30.0f);

    // An empty ramp record turns the ramp off and leaves the traces alone.
    view->applyBuiltinLook(kSpectrum, 2);
    view->applyBuiltinLook(kScope, 3);
    const GradientStops trace = *view->rowStops(kRowTrace);
    Bytes ramp = {0x41, 0x4E, 0x4C, 0x56, 1, 0, 0, 0, 25, 0, 2, 0, 0, 0};
    // Key 25 is 0x19, the ramp, with a count of 0. For the ramp that is a setting in its own
    // right: off.
    ASSERT_TRUE(view->readLook(kSpectrum, ramp.data(), ramp.size()));
    EXPECT_FALSE(view->rampEnabled());
    Bytes traces = {0x41, 0x4E, 0x4C, 0x56, 1, 0, 0, 0, 69, 0, 2, 0, 0, 0};
    // The same empty record under key 69 must not wipe the trace stops that the row shows.
    ASSERT_TRUE(view->readLook(kScope, traces.data(), traces.size()));
    EXPECT_TRUE(*view->rowStops(kRowTrace) == trace);
}

TEST_F(AnalyzerViewTest, BuiltinLooks) {
    view->control(kRowScopeLook)->setValueDouble(4); // "AMBER TUBE"
    // The chip is logarithmic, with 0.0005 s at 0 and 2 s at 1, a ratio of 4000. For 0.05 s the
    // ratio is 100, and log 100 / log 4000 = 0.5552.
    EXPECT_NEAR(view->rowValue(kRowPersist), std::log(100.0) / std::log(4000.0), 1e-9);
    EXPECT_NEAR(view->rowValue(kRowPersist), 0.5552, 1e-4);
    EXPECT_NEAR(view->scope.persistence, 0.05, 1e-9);
    EXPECT_EQ(view->scope.faceColor, 0xFF000712u);
    EXPECT_EQ(view->catalog(kScope).selected, 4);
    view->control(kRowSpectrumLook)->setValueDouble(1); // "OUTLINE"
    EXPECT_FALSE(view->rowOn(kRowFill));
    EXPECT_EQ(view->rowValue(kRowWidth), 1.5); // 1.25 lies between the chip's half-pixel steps
    EXPECT_FALSE(view->rampEnabled());
    EXPECT_EQ(view->spectrum()->root.leftStyle.upperEdgeColour, 0xFFF8F0E8u);
}

// Every built-in look puts its table row into the controls.
TEST_F(AnalyzerViewTest, EachBuiltinLookAppliesItsRow) {
    for (int32_t i = 0; i < kScopeBuiltinLooks; ++i) {
        const ScopeLook& l = kScopeLooks[i];
        view->loadLook(kScope, i);
        EXPECT_EQ(view->catalog(kScope).selected, i);
        EXPECT_EQ(view->rowValue(kRowScopeLook), double(i));
        // Row 49 is expected to be 1 for each look, as no table column is read for it. Persistence
        // is held in seconds in the table and must be converted to a chip position first.
        const std::pair<int32_t, double> rows[] = {{kRowBeam, l.beam},
                                                   {48, l.gain},
                                                   {49, 1},
                                                   {51, l.trail},
                                                   {52, l.gamma},
                                                   {53, l.bloom},
                                                   {54, l.glow},
                                                   {55, l.radius},
                                                   {57, l.blend},
                                                   {58, l.lift},
                                                   {59, l.vignette},
                                                   {60, l.scan},
                                                   {61, l.grain},
                                                   {62, l.glass},
                                                   {63, l.bend},
                                                   {64, l.dust},
                                                   {kRowPersist, persistChipOfSeconds(l.persistSeconds)}};
        for (const auto& [row, want] : rows)
            EXPECT_NEAR(view->rowValue(row), want, 1e-12) << l.name << " " << row;
        // The table keeps red and blue the other way round and gives the face no alpha. For "AMBER
        // TUBE" 0x120700 becomes 0xFF000712. The grid colour has an alpha of its own, so nothing
        // is added to it.
        EXPECT_EQ(view->rowColour(kRowFace), swapRedBlue(0xFF000000u | l.face)) << l.name;
        EXPECT_EQ(view->rowColour(kRowGrid), swapRedBlue(l.grid)) << l.name;
        EXPECT_TRUE(view->scope.gradient[0] == lookStops(l.trace, l.traceStops)) << l.name;
        EXPECT_TRUE(view->scope.customGradient[1]);
        EXPECT_NEAR(view->scope.persistence, l.persistSeconds, 1e-9) << l.name;
        EXPECT_EQ(view->scope.gridColor, swapRedBlue(l.grid));
    }
    for (int32_t i = 0; i < kSpectrumBuiltinLooks; ++i) {
        const SpectrumLook& l = kSpectrumLooks[i];
        view->loadLook(kSpectrum, i);
        const std::pair<int32_t, double> rows[] = {{kRowFill, l.fill},       {kRowLine, l.line},
                                                   {kRowRampBy, l.rampBy},   {kRowDepth, l.depth},
                                                   {kRowStretch, l.stretch}, {kRowEven, l.even}};
        for (const auto& [row, want] : rows)
            EXPECT_NEAR(view->rowValue(row), want, 1e-12) << l.name << " " << row;
        EXPECT_EQ(view->rowColour(kRowColor), swapRedBlue(l.color)) << l.name;
        EXPECT_EQ(view->rowColour(kRowPeak), swapRedBlue(l.peak)) << l.name;
        EXPECT_EQ(view->rampEnabled(), l.rampStops > 0) << l.name;
        // Without a ramp the row shows the two-stop fill instead, so there is nothing in the table
        // to compare it with.
        if (l.rampStops > 0) {
            EXPECT_TRUE(*view->rowStops(kRowRamp) == lookStops(l.ramp, l.rampStops)) << l.name;
            EXPECT_TRUE(view->spectrum()->root.leftStyle.gradientStops == lookStops(l.ramp, l.rampStops));
        }
    }
}

// Adds a folder of look files to the view. Both modes share it, and each test gets an empty one.
class AnalyzerLookFilesTest : public AnalyzerViewTest {
protected:
    AnalyzerLookFilesTest() {
        // The process id and the test's name keep tests that run side by side out of each other's
        // folders. Anything left from an earlier run under the same name is removed first.
        folder = std::filesystem::temp_directory_path() /
                 ("analyzer_looks_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        jx::virtualFileSystem().mountDefaults();
        view->setLookFolder(kScope, folder.string());
        view->setLookFolder(kSpectrum, folder.string());
    }
    // This runs before the base destructor, so the folder is already gone when the view is
    // deleted.
    ~AnalyzerLookFilesTest() override { std::filesystem::remove_all(folder); }
    bool has(const std::string& name) { return std::filesystem::exists(folder / (name + ".qvalook")); }
    std::filesystem::path folder;
};

TEST_F(AnalyzerLookFilesTest, SavingNamesAndListing) {
    // "MODERN" is the name of a built-in look, so the file gets the next number. The returned
    // index is the first one after the built-in looks.
    EXPECT_EQ(view->saveLook(kScope, "MODERN"), kScopeBuiltinLooks);
    EXPECT_TRUE(has("MODERN 2"));
    // Spaces in front and dots at the end are dropped.
    EXPECT_GE(view->saveLook(kScope, "  name.."), 0);
    EXPECT_TRUE(has("name"));
    // Characters that would act as path separators are replaced by dashes, so the file stays in
    // the folder.
    EXPECT_GE(view->saveLook(kScope, "a/b:c"), 0);
    EXPECT_TRUE(has("a-b-c"));
    // Nothing is left of this name after trimming, so nothing is saved and -1 comes back.
    EXPECT_EQ(view->saveLook(kScope, ". . .."), -1);
    // Names are cut to 47 bytes.
    EXPECT_GE(view->saveLook(kScope, std::string(60, 'L')), 0);
    EXPECT_TRUE(has(std::string(47, 'L')));
    // A name cut inside "é" keeps whole characters.
    EXPECT_GE(view->saveLook(kScope, std::string(46, 'e') + "\xC3\xA9"), 0);
    EXPECT_TRUE(has(std::string(46, 'e')));
    // Written without the view's knowledge, so it has to list again. The content is no look at
    // all, yet the file appears, since listing goes by the file name.
    std::ofstream(folder / "abc.qvalook") << "x";
    view->relistLooks(kScope);
    bool listed = false;
    for (const LookEntry& e : view->catalog(kScope).entries) listed |= std::string(e.name) == "abc";
    EXPECT_TRUE(listed);
}

TEST_F(AnalyzerLookFilesTest, SavingBesideALookThatCleansAlike) {
    ASSERT_GE(view->saveLook(kScope, "a-b"), 0);
    const auto first = std::filesystem::file_size(folder / "a-b.qvalook");
    // A saved look becomes the selected one. Selecting a built-in look first makes the next save a
    // new look and not a replacement.
    view->selectLook(kScope, 0);
    ASSERT_GE(view->saveLook(kScope, "a:b"), 0);
    // Both names clean to "a-b", so the second gets a number and the first file must keep its
    // size.
    EXPECT_TRUE(has("a-b 2"));
    EXPECT_EQ(std::filesystem::file_size(folder / "a-b.qvalook"), first);
    // The selected file look is replaced by a save under its own name.
    QVLookPicker* p = view->picker(kScope);
    p->beginNaming();
    // The field proposes the selected file's own name, and accepting it overwrites that file. For
    // a built-in look it proposes a numbered name instead, as seen below.
    EXPECT_EQ(p->nameField->getText().sv(), "a-b 2");
    p->endNaming(true);
    EXPECT_FALSE(has("a-b 2 2"));
    view->selectLook(kScope, 0);
    p->beginNaming();
    EXPECT_EQ(p->nameField->getText().sv(), "MODERN 2");
    p->endNaming(false);
}

TEST_F(AnalyzerLookFilesTest, LoadingAndRemovingFiles) {
    view->applyBuiltinLook(kScope, 5);
    const int32_t saved = view->saveLook(kScope, "mine");
    ASSERT_GE(saved, kScopeBuiltinLooks);
    view->applyBuiltinLook(kScope, 0);
    view->loadLook(kScope, saved);
    EXPECT_EQ(view->rowValue(kRowBeam), 7.0);
    EXPECT_EQ(view->scope.beamWidth, 7.0f);
    EXPECT_TRUE(view->picker(kScope)->removeButton->getVisibility() == QVWidget::kVisible);

    // A file larger than any look is not read.
    view->applyBuiltinLook(kScope, 0);
    Bytes big = look(kScope);
    // A proper look padded with zeros, so its size is the only thing that can speak against it.
    big.resize(100 * 1024, 0);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the folder is listed.
    std::ofstream(folder / "big.qvalook", std::ios::binary)
        .write(reinterpret_cast<const char*>(big.data()), std::streamsize(big.size()));
    view->relistLooks(kScope);
    int32_t bigIndex = -1;
    for (int32_t i = 0; i < view->catalog(kScope).count(); ++i)
        if (std::string(view->catalog(kScope).entries[size_t(i)].name) == "big") bigIndex = i;
    ASSERT_GE(bigIndex, 0);
    // A marker value: if the load did anything, the beam would no longer be 20.
    view->control(kRowBeam)->setValueDouble(20);
    view->loadLook(kScope, bigIndex);
    EXPECT_EQ(view->rowValue(kRowBeam), 20.0);

    // Listing again may have moved the entries, so "mine" is looked up by name and the index from
    // saveLook is not used.
    for (int32_t i = 0; i < view->catalog(kScope).count(); ++i)
        if (std::string(view->catalog(kScope).entries[size_t(i)].name) == "mine") view->selectLook(kScope, i);
    ASSERT_TRUE(view->removeLook(kScope));
    EXPECT_TRUE(has("big"));
    EXPECT_FALSE(has("mine"));
    // Removing the selected look falls back to built-in look 0, which is why a second removal has
    // nothing it may delete.
    EXPECT_EQ(view->catalog(kScope).selected, 0);
    EXPECT_FALSE(view->removeLook(kScope)); // a built-in look stays
}

TEST_F(AnalyzerLookFilesTest, TheNameFieldSavesOnEnterOnly) {
    QVLookPicker* p = view->picker(kScope);
    EXPECT_EQ(p->saveButton->getVisibility(), QVWidget::kVisible);
    p->beginNaming();
    EXPECT_EQ(p->chooser->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(p->saveButton->getVisibility(), QVWidget::kGone);
    p->nameField->setText(jx::ImmutableString("typed"));
    WidgetEvent close(kEventShortcut);
    // A "close" shortcut sent to the field ends the naming without saving, even though a name has
    // been typed.
    close.refId = QVID("close").value;
    QVWidget::invokeEvent(p->nameField, close);
    EXPECT_FALSE(p->isNaming());
    EXPECT_FALSE(has("typed"));
    p->beginNaming();
    p->nameField->setText(jx::ImmutableString("typed"));
    WidgetEvent enter(kEventKeyDown);
    enter.key = kKeyEnter;
    QVWidget::invokeEvent(p->nameField, enter);
    EXPECT_FALSE(p->isNaming());
    EXPECT_TRUE(has("typed"));
    EXPECT_EQ(p->chooser->getVisibility(), QVWidget::kVisible);
}

TEST_F(AnalyzerLookFilesTest, AFifoNamedLikeALookIsNotRead) {
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a load
    // that simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo((folder / "pipe.qvalook").c_str(), 0600), 0);
    view->relistLooks(kScope);
    // The FIFO is listed by its name like any look. As the only entry in the folder it takes the
    // first index after the built-in looks, which the load below relies on.
    ASSERT_EQ(view->catalog(kScope).count(), kScopeBuiltinLooks + 1);
    view->control(kRowBeam)->setValueDouble(20);
    view->loadLook(kScope, kScopeBuiltinLooks); // returns at once instead of waiting for a writer
    EXPECT_EQ(view->rowValue(kRowBeam), 20.0);
    EXPECT_EQ(view->catalog(kScope).selected, 0);
}

TEST_F(AnalyzerViewTest, NoFolderHidesSaveAndRemove) {
    // The base fixture sets no folder. With nowhere to write, saving is refused and the catalog
    // holds just the built-in looks.
    EXPECT_EQ(view->picker(kScope)->saveButton->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(view->picker(kSpectrum)->removeButton->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(view->saveLook(kScope, "x"), -1);
    EXPECT_EQ(view->catalog(kScope).count(), kScopeBuiltinLooks);
    EXPECT_STREQ(view->catalog(kSpectrum).itemNames[0], "THEME");
}

TEST_F(AnalyzerViewTest, CreatedFromResourceTextAndFedByATap) {
    // Goes through the widget factory by class name, the way a resource file would create the
    // view. The cast gives null if something else was made.
    auto* made = jx::typedObjectCast<QVAnalyzerView>(load("QVAnalyzerView\n"));
    ASSERT_NE(made, nullptr);
    qva::AudioTap tap;
    const int32_t reached = attachVisualizers(made, &tap);
    EXPECT_GE(reached, 3); // the view and its analyzers
    EXPECT_GE(tap.readerCount(), 2);
    panel->removeChild(made, 0);
    delete made;
    // The view is deleted while the tap still exists, and its analyzers must have taken themselves
    // off as readers by then. A reader left behind would point at a deleted analyzer.
    EXPECT_EQ(tap.readerCount(), 0);
}

} // namespace
} // namespace qv::test
