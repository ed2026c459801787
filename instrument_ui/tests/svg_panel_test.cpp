// The panel description scan, its attribute and number reading, and panels
// made from our own drawings against the instrument's runtime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "audio_ui/selector.h"
#include "instrument_ui/param_binder.h"
#include "instrument_ui/param_enum.h"
#include "instrument_ui/param_widgets.h"
#include "instrument_ui/svg_panel.h"
#include "ui/image/svg_widget.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Checks the path from a drawing's text to a working panel. The scan reads the design size from
// the svg tag, then collects the groups that have an id and a role, with the pages of the groups
// around them. The PanelTest fixture builds panels from fixture files: a parameter key gives a
// runtime index, a factory may supply the widget, otherwise the role decides. Parameter widgets
// are bound in a later step, other controls while the panel is made.
std::vector<SvgPanelControl> parse(const std::string& text, bool expect = true) {
    std::vector<SvgPanelControl> controls;
    double w = 0, h = 0;
    EXPECT_EQ(SvgPanel::parseDescription(text, controls, w, h), expect) << text;
    return controls;
}

// The size attributes are needed, because a drawing without a usable size is refused as a whole.
std::string drawing(const std::string& body) {
    return "<svg width=\"100\" height=\"50\">" + body + "</svg>";
}

TEST(SvgDesignSize, WidthAndHeightElseTheViewBox) {
    struct Case {
        const char* tag;
        bool ok;
        double w, h;
    };
    // Width and height win when both are positive, so a height of 0 falls back to the viewBox.
    // From a viewBox the third and fourth numbers are taken, with spaces or commas between them:
    // -5 -5 12.5e1 8 gives 125 by 8. A negative extent, fewer than four numbers or unquoted values
    // leave no size.
    const Case cases[] = {
        {"<svg width=\"100\" height=\"0\" viewBox=\"0 0 640 480\">", true, 640, 480},
        {"<svg width=\"300\" height=\"200\" viewBox=\"0 0 640 480\">", true, 300, 200},
        {"<svg width=\"300\" height=\"200\" viewBox=\"nonsense\">", true, 300, 200},
        {"<svg viewBox=\"0,0,10,20\">", true, 10, 20},
        {"<svg viewBox=\" -5 -5  12.5e1 8 \">", true, 125, 8},
        {"<svg width='64px' height = '32'>", true, 64, 32},
        {"<svg viewBox=\"0 0 -5 10\">", false, 0, 0},
        {"<svg viewBox=\"0 0 5\">", false, 0, 0},
        {"<svg width=100 height=100>", false, 0, 0},
        {"<svg>", false, 0, 0},
    };
    for (const Case& c : cases) {
        double w = -1, h = -1;
        EXPECT_EQ(svgDesignSize(c.tag, w, h), c.ok) << c.tag;
        if (c.ok) {
            EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.tag;
        }
    }
}

TEST(SvgDescription, TextsThatAreNoDescription) {
    for (const char* text : {"", "<sv", "<g id=\"a\" data-role=\"knob\"/>", "<svg width=\"1\" height=\"1\"",
                             "<svg><g id=\"a\" data-role=\"knob\"/></svg>"})
        parse(text, false);
    EXPECT_TRUE(parse("<svg width=\"1\" height=\"1\"><g id=\"a\" data-role=\"knob\"").empty())
        << "an unended group ends the scan";
}

TEST(SvgDescription, ControlsCarryTheirAttributes) {
    const auto controls =
        parse(drawing("<g id=\"k\" data-role=\"knob\" data-options=\"below\" data-param=\"volume\" "
                      "data-x=\"1.5\" data-y=\"-2\" data-w=\"3e1\" data-h=\"4\"/>"
                      "<g id=\"no-role\"/><g data-role=\"knob\"/><g id=\"\" data-role=\"x\"/>"));
    ASSERT_EQ(controls.size(), 1u);
    const SvgPanelControl& c = controls[0];
    EXPECT_EQ(c.id, "k");
    EXPECT_EQ(c.role, "knob");
    EXPECT_EQ(c.options, "below");
    EXPECT_EQ(c.param, "volume");
    EXPECT_EQ((std::vector<double>{c.x, c.y, c.w, c.h}), (std::vector<double>{1.5, -2, 30, 4}));
    EXPECT_EQ(c.pages, "");
}

TEST(SvgDescription, AGlyphAfterAControlMakesNoControlAndNoPage) {
    // The control k closes itself and leaves page a open. Were glyph read as a g tag, it would
    // push page b, the next closing tag would pop b, and the last control would still be on page
    // a.
    const auto controls = parse(drawing("<g data-page=\"a\"><g id=\"k\" data-role=\"knob\"/>"
                                        "<glyph id=\"x\" data-role=\"knob\" data-page=\"b\">"
                                        "</g><g id=\"after\" data-role=\"knob\"/>"));
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].pages, "a");
    EXPECT_EQ(controls[1].id, "after");
    EXPECT_EQ(controls[1].pages, "") << "the glyph pushed no page, so </g> closed a";
}

TEST(SvgDescription, PagesComeFromEnclosingGroups) {
    // A page is pushed when a group opens and popped when it closes, so the self-closing control
    // sees just fx, while the one named open has a separate closing tag and counts its own q after
    // p. The closings of that control and of p empty the stack, and the two further ones must
    // leave it empty.
    const auto controls = parse(
        drawing("<g data-page=\"fx\"><g id=\"own\" data-role=\"knob\" data-page=\"mine\"/></g>"
                "<g data-page=\"a\"><g data-page=\"b\">\n<g\tid=\"deep\" data-role=\"knob\">x</g></g></g>"
                "<g data-page=\"p\"><g id=\"open\" data-role=\"knob\" data-page=\"q\"></g></g>"
                "</g></g><g id=\"outside\" data-role=\"knob\"/>"));
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0].pages, "fx") << "a self-closing control's own page does not count";
    EXPECT_EQ(controls[1].pages, "a b");
    EXPECT_EQ(controls[2].pages, "p q");
    EXPECT_EQ(controls[3].pages, "") << "extra closings pop nothing";
}

TEST(SvgAttributes, SpacingQuotesAndNeighbours) {
    struct Case {
        const char* tag;
        const char* name;
        const char* value;
    };
    // The name has to match whole, so data-id is not id and data-xy is not data-x. Spaces or tabs
    // may stand around the equals sign, but a carriage return before the name does not separate
    // it. A name without an equals sign is passed over and the search goes on, which finds 3.
    const Case cases[] = {
        {"<g data-x = '12' >", "data-x", "12"},
        {"<g\tdata-x\t=\t\"7\">", "data-x", "7"},
        {"<g data-x=12>", "data-x", ""},
        {"<g data-x=\"12>", "data-x", ""},
        {"<g\rdata-x=\"5\">", "data-x", ""},
        {"<g data-id=\"no\" id=\"yes\">", "id", "yes"},
        {"<g data-xy=\"1\" data-x=\"2\">", "data-x", "2"},
        {"<g data-x \"1\" data-x=\"3\">", "data-x", "3"},
        {"<g title=\"it's\" id='a\"b'>", "id", "a\"b"},
        {"<g id=\"\">", "id", ""},
        {"<g>", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(svgTagAttribute(c.tag, c.name), c.value) << c.tag;
    const auto controls = parse(drawing("<g id=\"k\" data-role=\"knob\" data-x=40 data-y = '9'/>"));
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].x, 0.0) << "an unquoted value is absent";
    EXPECT_EQ(controls[0].y, 9.0);
}

TEST(SvgAttributes, NumbersAreLeadingDecimals) {
    // Reading stops at the first character that does not fit, so 7px gives 7, 1e gives 1 and 0x10
    // gives 0. A value out of range gives 0 instead of infinity. At most 63 characters are read:
    // of 62 zeros followed by 12, the 2 is cut off and 1 remains.
    const std::pair<std::string, double> cases[] = {
        {"12.5", 12.5}, {" -3e2", -300}, {"+.5", 0.5}, {"5.", 5},
        {"abc", 0},     {"1e", 1},       {"7px", 7},   {"", 0},
        {"-", 0},       {".", 0},        {"1e999", 0}, {std::string(62, '0') + "12", 1},
        {"0x10", 0},    {"\n 4", 4},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(svgNumber(text), value) << text;
}

TEST(SvgOptions, EmptyPiecesAreDropped) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(splitOptions("A||B|"), (V{"A", "B"}));
    EXPECT_EQ(splitOptions(""), V{});
    EXPECT_EQ(splitOptions("|"), V{});
    EXPECT_EQ(splitOptions("one"), V{"one"});
}

TEST(SvgOptions, SelectorsTakeTheLabelsAndTheShape) {
    // Two labels remain once the empty pieces are dropped. At 40 by 20 the control is wider than
    // tall, so the options lie in one row of 2 columns; at 10 by 20 they stack in 1 column.
    // createSelector hands over ownership, so the widgets are deleted here.
    SvgPanelControl c;
    c.options = "A||B|";
    c.w = 40;
    c.h = 20;
    QVSelector* wide = SvgPanel::createSelector(c);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->optionCount(), 2);
    EXPECT_TRUE(wide->getHorizontalFirst());
    EXPECT_EQ(wide->getColumns(), 2);
    delete wide;
    c.w = 10;
    QVSelector* tall = SvgPanel::createSelector(c);
    EXPECT_FALSE(tall->getHorizontalFirst());
    EXPECT_EQ(tall->getColumns(), 1);
    delete tall;
    for (const char* none : {"", "|"}) {
        c.options = none;
        EXPECT_EQ(SvgPanel::createSelector(c), nullptr) << none;
    }
}

std::string fixture(const char* name) {
    return std::string(KMO_TEST_SOURCE_DIR) + "/tests/fixtures/" + name;
}

// The index is the runtime's parameter index, or -1 when the key is unknown or no runtime was
// given.
struct FactoryCall {
    std::string id;
    int32_t index;
};

// The runtime is initialised before the binder is attached to it, and is declared first so that it
// is destroyed after the binder. The static lists would carry over between tests, so the
// constructor clears them.
class PanelTest : public StandardWidgetsTest {
protected:
    PanelTest() {
        EXPECT_TRUE(runtime.initialize(ostrel::pluginEntryPoints()));
        binder.attachRuntime(&runtime);
        calls.clear();
        made.clear();
    }
    ~PanelTest() override {
        // The binder's slots point at widgets inside the panel, so it is detached before the panel
        // is deleted. panelWidget is null when a test kept no panel, which delete accepts.
        binder.detach();
        delete panelWidget;
    }
    // Call it once per test: the destructor deletes the panel stored here, and a second call would
    // overwrite the pointer to the first. The fixture passes itself as the editor, which factory()
    // casts back.
    SvgPanel* create(const char* name, SvgControlFactory factory = nullptr) {
        const std::string path = fixture(name);
        panelWidget = SvgPanel::create({&runtime, &binder, nullptr}, jx::StringView(path.c_str()), options,
                                       factory, this);
        return panelWidget;
    }
    QVWidget* widgetOf(const char* id) {
        for (size_t i = 0; i < panelWidget->controls().size(); ++i)
            if (panelWidget->controls()[i].id == id) return panelWidget->controlWidget(i);
        return nullptr;
    }
    int32_t index(const char* key) {
        // This fixture holds no scope open, so one is opened for the lookup. The key gives an id,
        // and the id gives the runtime's index; a negative id means no parameter and must not
        // reach the unsigned cast.
        ParamEnumScope scope(ostrel::pluginDescriptor().parameters, ostrel::kParameterCount);
        const int64_t id = paramEnumInfo().valueOfName(jx::StringView(key), kNoParameter);
        return id < 0 ? -1 : runtime.parameters().indexOfId(uint32_t(id));
    }
    bool isBound(const QVWidget* w) const {
        for (const auto& s : binder.slots())
            if (s->widget == w) return true;
        return false;
    }
    // A missing widget gives a rectangle of -1s that no test expects, so the comparison fails
    // instead of a null pointer being read.
    static jx::Rect rectOf(const QVWidget* w) { return w ? w->getRect() : jx::Rect{-1, -1, -1, -1}; }

    // Records every call; gives a plain widget for "tune" and "nothing-here",
    // a knob for "volume", the panel's own otherwise.
    static QVWidget* factory(void* editor, const SvgPanelControl& control, int32_t index) {
        calls.push_back({control.id, index});
        auto* self = static_cast<PanelTest*>(editor);
        QVWidget* w = nullptr;
        if (control.id == "tune" || control.id == "nothing-here") w = new QVWidget;
        if (control.id == "volume") w = new ParamKnob;
        if (control.id == "oversample") {
            w = new QVWidget;
            self->view.insertChild(w, 0, nullptr, 0);
        }
        if (w) made.push_back(w);
        return w;
    }

    static inline std::vector<FactoryCall> calls;
    static inline std::vector<QVWidget*> made;
    qva::PluginRuntime runtime;
    ParamBinder binder;
    SvgPanelOptions options;
    SvgPanel* panelWidget = nullptr;
    QVWidget view;
};

TEST_F(PanelTest, TheTablesRolesMakeTheirWidgets) {
    options.knobSizeFactor = 0.8f;
    SvgPanel* p = create("panel_basic.svg");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->designWidth(), 640);
    EXPECT_EQ(p->designHeight(), 320);
    EXPECT_EQ(p->getGravity(), 15u);
    auto* toggle = jx::typedObjectCast<ParamCheckBox>(widgetOf("power"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->parameterId, int64_t(ostrel::pluginDescriptor().parameters[ostrel::kPower].id));
    auto* combo = jx::typedObjectCast<ParamComboBox>(widgetOf("oversample"));
    ASSERT_NE(combo, nullptr);
    auto* selector = jx::typedObjectCast<QVSelector>(widgetOf("wave-1"));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->optionCount(), 3);
    EXPECT_EQ(selector->getColumns(), 3);
    auto* knob = jx::typedObjectCast<ParamKnob>(widgetOf("volume"));
    ASSERT_NE(knob, nullptr);
    // The knob is square, sized from the shorter side: 50 * 0.8 = 40. Centred in its rectangle it
    // starts at 10 + (100 - 40) / 2 = 40 and 20 + (50 - 40) / 2 = 25.
    EXPECT_EQ(rectOf(knob), (jx::Rect{40, 25, 40, 40})) << "factor 0.8 on (10, 20, 100, 50)";
    EXPECT_EQ(knob->getTooltipSide(), TooltipSide::Below);
    auto* otherKnob = jx::typedObjectCast<ParamKnob>(widgetOf("tune-1"));
    ASSERT_NE(otherKnob, nullptr);
    EXPECT_EQ(otherKnob->getTooltipSide(), TooltipSide::Auto) << "an unknown side is auto";
    auto* v = jx::typedObjectCast<QVSlider>(widgetOf("voice-1-level"));
    auto* h = jx::typedObjectCast<QVSlider>(widgetOf("amp-level"));
    ASSERT_TRUE(v && h);
    EXPECT_EQ(v->getAxis(), 1);
    EXPECT_EQ(h->getAxis(), 0);
    EXPECT_EQ(rectOf(v), (jx::Rect{350, 20, 20, 100}));
    EXPECT_EQ(widgetOf("tune"), nullptr) << "an unknown role";
    EXPECT_EQ(widgetOf("nothing-here"), nullptr) << "no parameter";
    EXPECT_EQ(widgetOf("empty-selector"), nullptr) << "a selector without labels";

    // The panel binds the selector and the sliders while it is made. The three Param widgets just
    // hold a parameterId until bindParameterWidgets goes through the panel and binds them.
    for (QVWidget* w :
         {static_cast<QVWidget*>(selector), static_cast<QVWidget*>(v), static_cast<QVWidget*>(h)})
        EXPECT_TRUE(isBound(w));
    for (QVWidget* w :
         {static_cast<QVWidget*>(toggle), static_cast<QVWidget*>(combo), static_cast<QVWidget*>(knob)})
        EXPECT_FALSE(isBound(w)) << "bound when the view opens";
    bindParameterWidgets(p, {&runtime, &binder, nullptr});
    EXPECT_TRUE(isBound(toggle) && isBound(combo) && isBound(knob));
}

TEST_F(PanelTest, TheArtworkLiesUnderEverythingAndIgnoresInput) {
    SvgPanel* p = create("panel_basic.svg");
    ASSERT_NE(p, nullptr);
    QVSVGWidget* art = p->artwork();
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(p->firstChild(), art);
    EXPECT_TRUE(art->flags & QVWidget::kIgnoreInput);
    EXPECT_EQ(rectOf(art), (jx::Rect{0, 0, 640, 320}));
    EXPECT_NE(art->document, nullptr) << "it loaded the same file";
    // Half the design size of 640 by 320 gives a scale of 0.5, so the slider at (350, 20, 20, 100)
    // moves to (175, 10, 10, 50).
    p->setRect({0, 0, 320, 160});
    EXPECT_EQ(p->scaleFactor(), 0.5);
    EXPECT_EQ(rectOf(art), (jx::Rect{0, 0, 320, 160}));
    EXPECT_EQ(rectOf(widgetOf("voice-1-level")), (jx::Rect{175, 10, 10, 50}));
}

TEST_F(PanelTest, KeysComeFromTheParamElseTheId) {
    ASSERT_NE(create("panel_basic.svg", &factory), nullptr);
    auto indexCalled = [&](const char* id) {
        for (const FactoryCall& c : calls)
            if (c.id == id) return c.index;
        // The value -2 marks a control the factory was not asked about, which keeps it apart from
        // the -1 of an unknown key.
        return -2;
    };
    EXPECT_EQ(indexCalled("tune-1"), int32_t(ostrel::kTune1));
    EXPECT_EQ(indexCalled("reg-1-32"), int32_t(ostrel::kReg1));
    EXPECT_EQ(indexCalled("tune"), int32_t(ostrel::kTune));
    EXPECT_EQ(indexCalled("nothing-here"), -1);
    EXPECT_EQ(calls.size(), panelWidget->controls().size()) << "asked once per control";
    EXPECT_EQ(index("wave-1"), int32_t(ostrel::kWave1));
}

TEST_F(PanelTest, AFactorysWidgetIsPlacedAndBoundUnlessItIsAParameterWidget) {
    SvgPanel* p = create("panel_basic.svg", &factory);
    ASSERT_NE(p, nullptr);
    QVWidget* lamp = widgetOf("tune");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->parent, p);
    EXPECT_EQ(rectOf(lamp), (jx::Rect{490, 20, 10, 10}));
    EXPECT_TRUE(isBound(lamp)) << "a valid index binds at once";
    QVWidget* orphan = widgetOf("nothing-here");
    ASSERT_NE(orphan, nullptr) << "the factory may make widgets for unknown keys";
    EXPECT_FALSE(isBound(orphan));
    QVWidget* knob = widgetOf("volume");
    EXPECT_EQ(rectOf(knob), (jx::Rect{10, 20, 100, 50})) << "the factory's widget takes the whole rectangle";
    EXPECT_FALSE(isBound(knob));
    QVWidget* elsewhere = widgetOf("oversample");
    EXPECT_EQ(elsewhere->parent, &view) << "a widget with a parent stays there";
    EXPECT_NE(widgetOf("power"), nullptr) << "a null answer leaves the control to the panel";
}

TEST_F(PanelTest, HiddenClassesAndPagesReachTheArtworkAndTheControls) {
    options.hiddenClasses = "deco";
    options.cached = 0;
    SvgPanel* p = create("panel_basic.svg");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->cached());
    EXPECT_EQ(p->artwork()->getParams().hiddenClasses.sv(), "deco");
    EXPECT_EQ(p->artwork()->getParams().textureCache, 0u);
    QVWidget* fx = widgetOf("voice-2-level");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->getVisibility(), QVWidget::kVisible);
    // A call replaces the set of hidden pages. The page name becomes the class page-fx, added
    // after the fixed hidden classes for the artwork, while controls on the page are made
    // invisible themselves; an empty set brings both back.
    p->setHiddenPages({"fx"});
    EXPECT_EQ(p->hiddenClassText(), "deco page-fx");
    EXPECT_EQ(p->artwork()->getParams().hiddenClasses.sv(), "deco page-fx");
    EXPECT_EQ(fx->getVisibility(), QVWidget::kInvisible);
    EXPECT_EQ(widgetOf("volume")->getVisibility(), QVWidget::kVisible) << "no pages: left alone";
    p->setHiddenPages({});
    EXPECT_EQ(fx->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(p->artwork()->getParams().hiddenClasses.sv(), "deco");
}

TEST_F(PanelTest, ProceduralKnobsTakeTheStyle) {
    options.proceduralKnobs = 1;
    options.knobStyle.ringColor = 0xff123456;
    options.knobSizeFactor = 0;
    ASSERT_NE(create("panel_basic.svg"), nullptr);
    auto* knob = jx::typedObjectCast<ParamKnob>(widgetOf("volume"));
    ASSERT_NE(knob, nullptr);
    EXPECT_TRUE(knob->getProcedural());
    EXPECT_EQ(knob->getProceduralStyle().ringColor, 0xff123456u);
    // With factor 1 the side is the full 50, so x is 10 + (100 - 50) / 2 = 35 and y stays 20.
    EXPECT_EQ(rectOf(knob), (jx::Rect{35, 20, 50, 50})) << "factor 0 means 1";
}

TEST_F(PanelTest, FilesThatAreNoPanelGiveNull) {
    for (const char* name : {"missing.svg", "not_svg.txt", "no_size.svg"}) {
        const std::string path = fixture(name);
        EXPECT_EQ(SvgPanel::create({&runtime, &binder, nullptr}, jx::StringView(path.c_str()), options,
                                   nullptr, nullptr),
                  nullptr)
            << name;
    }
    EXPECT_TRUE(binder.slots().empty());
}

TEST_F(PanelTest, WithoutARuntimeOnlyTheFactoryMakesControls) {
    const std::string path = fixture("panel_basic.svg");
    // The context is left empty although the fixture's runtime is initialised. No key can be
    // resolved then, so the factory gets -1 for each control, and the panel makes no widget
    // itself.
    panelWidget = SvgPanel::create({}, jx::StringView(path.c_str()), options, &factory, this);
    ASSERT_NE(panelWidget, nullptr);
    EXPECT_EQ(widgetOf("power"), nullptr);
    EXPECT_NE(widgetOf("tune"), nullptr);
    for (const FactoryCall& c : calls) EXPECT_EQ(c.index, -1) << c.id;
}

} // namespace
} // namespace qv::test
