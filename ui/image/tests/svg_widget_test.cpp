// The SVG widget's recording: sizes, the class test, fill antialiasing
// beside strokes, dashes, re-recording, text runs as glyph outlines, the
// texture path's fall-back, and loading files without a terminator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/image/image_widget.h"
#include "ui/image/shape_widget.h"
#include "ui/image/svg_widget.h"
#include "ui/image/tests/image_test_support.h"
#include "ui/image/tests/picture_test_support.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/label_test_support.h"

namespace qv {
namespace {

using test::RecordedCommand;

// Feeds small SVG strings to the widget through a mounted file, paints it into a recording canvas
// and checks the commands that come out, without looking at pixels. A test loads a document, may
// change the parameters, then calls recorded(), which paints and returns the commands of the
// widget's cached layer; the canvas's own list holds just what refers to that layer. Counters and
// flags on the widget show when it recorded again or fell back. Later tests cover text runs with
// real fonts, widgets read from resource text and the factory registry.
class SvgWidgetTest : public ::testing::Test {
protected:
    void load(const std::string& svg) {
        // Tests that load several documents reuse this one path, so they also rely on setFilePath
        // reading the file again when the path has not changed.
        files.add("/doc.svg", std::vector<uint8_t>(svg.begin(), svg.end()));
        widget.setFilePath(jx::ImmutableString("/doc.svg"));
    }
    // Paints and answers the commands of the widget's cached layer.
    std::vector<RecordedCommand> recorded() {
        // Cleared first, so the canvas's list holds this paint alone and a count of one draw
        // command means one per paint.
        canvas.list().clear();
        widget.onPaint(canvas.list(), props);
        if (widget.layer == QVSVGWidget::kNone) return {};
        return canvas.commands(canvas.pool->slot(widget.layer));
    }
    // Keeps the commands with one opcode, in recorded order, so that index 0 is the first one
    // drawn.
    static std::vector<RecordedCommand> only(const std::vector<RecordedCommand>& all, uint32_t op) {
        std::vector<RecordedCommand> out;
        for (const RecordedCommand& c : all)
            if (c.opcode == op) out.push_back(c);
        return out;
    }

    test::RecordingCanvas canvas;
    test::MountedFiles files;
    QVSVGWidget widget;
    PaintProps props;
};

TEST_F(SvgWidgetTest, PrefersTheDocumentSizeAtBothScales) {
    PreferredSize size;
    widget.calculateContentPreferredSize(size, {});
    EXPECT_EQ(size.prefWidth, 0) << "no document: the base answer";
    load("<svg width=\"100\" height=\"50\"/>");
    // The qualified call sets the base widget's scale and the plain one the drawing's own. They
    // multiply: 100 * 1.5 * 2 = 300 and 50 * 1.5 * 2 = 150.
    widget.QVWidget::setScale(1.5f, true);
    widget.setScale(2.0);
    widget.calculateContentPreferredSize(size, {});
    EXPECT_EQ(size.prefWidth, 300);
    EXPECT_EQ(size.prefHeight, 150);
    // Minimum and maximum equal the preferred size, so a layout is told not to stretch or shrink
    // the drawing.
    EXPECT_EQ(size.minWidth, 300);
    EXPECT_EQ(size.maxHeight, 150);
}

TEST(SvgClassTest, HiddenWordsMatchWholeClassWords) {
    // A word of 64 characters does not match even itself. The cases keep pointers into this
    // string, so it has to outlive them.
    static const std::string tooLong(64, 'k');
    const struct {
        const char* classes;
        const char* hidden;
        bool result;
    } cases[] = {
        {"knob", "knob led", true},   {"panel led", "knob led", true},
        {"knobs", "knob led", false}, {"xknob", "knob", false},
        {"a knob b", "knob", true},   {"knob", "", false},
        {"", "knob", false},          {"knob", "  knob  ", true},
        {"ledknob led", "led", true}, {tooLong.c_str(), tooLong.c_str(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVSVGWidget::hiddenByClasses(c.classes, c.hidden), c.result)
            << c.classes << " / " << c.hidden;
}

// With "knob led" hidden, the class "knobs" stays visible because words are compared whole, which
// leaves the green rectangle alone. Hiding both classes then has to empty the canvas's list too,
// not just the layer.
TEST_F(SvgWidgetTest, HiddenClassesLeaveTheirShapesOutAndAllHiddenDrawsNothing) {
    load("<svg width=\"10\" height=\"10\"><rect class=\"knob\" width=\"2\" height=\"2\" fill=\"#F00\"/>"
         "<rect class=\"knobs\" width=\"3\" height=\"3\" fill=\"#0F0\"/></svg>");
    QVSVGWidget::Params p = widget.getParams();
    p.hiddenClasses = jx::ImmutableString("knob led");
    widget.setParams(p);
    const auto fills = only(recorded(), kOpFillColor);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].u(4), 0xFF00FF00u);
    EXPECT_FALSE(widget.allHidden);
    p.hiddenClasses = jx::ImmutableString("knobs knob");
    widget.setParams(p);
    EXPECT_TRUE(only(recorded(), kOpFillColor).empty());
    EXPECT_TRUE(widget.allHidden);
    EXPECT_TRUE(canvas.commands().empty()) << "nothing is drawn";
}

// The fill loses its antialiasing only when the stroke drawn over its edge hides it: opaque, at
// least as wide as the 1 used here, and not switched off by noStroke. A width of 0.5, a stroke
// opacity or a group opacity of 0.5 each bring it back.
TEST_F(SvgWidgetTest, OpaqueSolidStrokesCoverTheFillsEdges) {
    const struct {
        const char* stroke;
        bool noStroke;
        bool antialiased;
    } cases[] = {
        {"", false, true},
        {"stroke=\"#000\" stroke-width=\"1\"", false, false},
        {"stroke=\"#000\" stroke-width=\"1\"", true, true},
        {"stroke=\"#000\" stroke-width=\"0.5\"", false, true},
        {"stroke=\"#000\" stroke-opacity=\"0.5\"", false, true},
        {"stroke=\"#000\" opacity=\"0.5\"", false, true},
    };
    for (const auto& c : cases) {
        load(std::string("<svg width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\" fill=\"#F00\" ") +
             c.stroke + "/></svg>");
        // Fresh parameters for each case, since the widget is shared and noStroke would otherwise
        // carry over from the case before.
        QVSVGWidget::Params p;
        p.noStroke = c.noStroke;
        widget.setParams(p);
        const auto fills = only(recorded(), kOpFillColor);
        ASSERT_EQ(fills.size(), 1u) << c.stroke;
        // Bit 2 of the command's first word tells whether the fill is antialiased; bit 0 has to
        // stay set in either case.
        EXPECT_EQ((fills[0].u(0) & 4) != 0, c.antialiased) << c.stroke << " " << c.noStroke;
        EXPECT_EQ(fills[0].u(0) & 1, 1u);
    }
}

// The command carries a period and the fraction of it that is drawn. A lone "4" serves as dash and
// gap, giving period 8 and 0.5; "4 2 1" gives 4 + 2 = 6 and 4/6, the third entry adding nothing.
TEST_F(SvgWidgetTest, DashesUseTheFirstTwoEntries) {
    const struct {
        const char* dashes;
        float period, on;
    } cases[] = {{"4", 8, 0.5f}, {"4 2 1", 6, 4.f / 6}, {"4,2", 6, 4.f / 6}};
    for (const auto& c : cases) {
        load(std::string(
                 "<svg width=\"10\" height=\"10\"><line x2=\"10\" stroke=\"#000\" stroke-dasharray=\"") +
             c.dashes + "\"/></svg>");
        const auto dashed = only(recorded(), kOpStrokeColorDashed);
        ASSERT_EQ(dashed.size(), 1u) << c.dashes;
        EXPECT_FLOAT_EQ(dashed[0].f(12), c.period) << c.dashes;
        EXPECT_FLOAT_EQ(dashed[0].f(16), c.on) << c.dashes;
    }
}

TEST_F(SvgWidgetTest, SettingParamsReRecordsOnceAndALostLayerDrawsNothing) {
    load("<svg width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"/></svg>");
    recorded();
    recorded();
    EXPECT_EQ(widget.recordCount, 1u);
    // Setting equal parameters still counts as a change: the next paint records again, and the one
    // after it reuses that recording.
    widget.setParams(widget.getParams());
    recorded();
    recorded();
    EXPECT_EQ(widget.recordCount, 2u);
    EXPECT_EQ(only(canvas.commands(), kOpDrawLayer).size(), 1u);
    // The layer is released behind the widget's back, so it still holds the old handle. Painting
    // must notice this and emit nothing rather than draw a dead layer.
    canvas.pool->release(widget.layer);
    canvas.list().clear();
    widget.onPaint(canvas.list(), props);
    EXPECT_TRUE(canvas.commands().empty());
}

// The drawing's layer keeps its tessellated geometry: replayed frame after
// frame at one scale, it is tessellated once and then drawn from the cache.
TEST_F(SvgWidgetTest, TheLayerIsTessellatedOnceAndReplayedFromItsCache) {
    load("<svg width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\" fill=\"red\"/>"
         "<circle cx=\"7\" cy=\"7\" r=\"2\" stroke=\"blue\"/></svg>");
    DrawContext& draw = *canvas.context;
    uint32_t triangles[3] = {};
    // Three frames: the first has to tessellate, the other two should be served from the cache.
    for (uint32_t& drawn : triangles) {
        canvas.list().clear();
        widget.onPaint(canvas.list(), props);
        // The batches are added up after the replay and before the frame is closed, so each total
        // belongs to its own frame. Three indices make one triangle.
        draw.beginViewportFrame(64, 64, 1);
        draw.replayList(canvas.list().listHandle);
        // What the batches hand the renderer (which counts what it draws).
        for (uint32_t k = 0; k < draw.frame().batchCount; ++k)
            drawn += draw.frame().batches[k].indexCount / 3;
        draw.endViewportFrame();
        draw.nextFrame();
    }
    EXPECT_EQ(widget.recordCount, 1u);
    EXPECT_EQ(draw.counter(kStatRebuilds), 1u) << "tessellated once";
    EXPECT_GT(draw.counter(kStatCachedCommands), 0u) << "later frames come from the cache";
    EXPECT_GT(triangles[0], 0u);
    // Equal totals show that the cached frames draw the whole geometry; a cache that replayed
    // nothing would pass the counter checks above.
    EXPECT_EQ(triangles[1], triangles[0]);
    EXPECT_EQ(triangles[2], triangles[0]);
}

TEST_F(SvgWidgetTest, ARenderTargetThatCannotBeMadeIsNotTriedAgain) {
    load("<svg width=\"100\" height=\"50\"><rect width=\"5\" height=\"5\"/></svg>");
    QVSVGWidget::Params p;
    p.textureCache = 1;
    widget.setParams(p);
    recorded();
    EXPECT_TRUE(widget.textureFailed) << "no renderer: no render target";
    EXPECT_EQ(only(canvas.commands(), kOpDrawLayer).size(), 1u) << "drawn through the layer instead";
    // The second paint finds textureFailed already set, and must still draw through the layer.
    recorded();
    EXPECT_EQ(widget.targetRenderCount, 0u);
    EXPECT_EQ(only(canvas.commands(), kOpDrawLayer).size(), 1u);
}

// The inputs stop inside a tag, inside text, before the closing tag, after a single "<", or are
// not markup at all; one is complete but padded with 4093 spaces. Nothing is asserted about the
// drawing, since the point is that parsing and painting end normally. The path is kept whatever
// the content.
TEST_F(SvgWidgetTest, FilesWithoutATerminatorLoadWithinTheirBytes) {
    for (const std::string& svg : std::vector<std::string>{
             "<svg width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"",
             "<svg width=\"10\" height=\"10\"><text>abc", "<svg width=\"7\" height=\"3\">",
             std::string("<svg width=\"10\" height=\"10\">") + std::string(4093, ' ') + "</svg>", "<", "x"}) {
        load(svg);
        EXPECT_EQ(std::string(widget.getFilePath().sv()), "/doc.svg");
        recorded();
    }
    widget.setFilePath(jx::ImmutableString("/missing.svg"));
    EXPECT_EQ(widget.document, nullptr);
}

// Adds real fonts to the widget tests, because text runs are recorded as outlines of glyphs. A
// skip in SetUp keeps the test body from running when the font is absent.
class SvgTextTest : public SvgWidgetTest {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    // The x extent of the text run's outline points.
    std::pair<float, float> extent(const char* anchor) {
        load(std::string("<svg width=\"100\" height=\"40\"><text x=\"80\" y=\"30\" font-size=\"20\" "
                         "font-family=\"DejaVu Sans\" text-anchor=\"") +
             anchor + "\" fill=\"#00F\">AW</text></svg>");
        // The limits start inverted, so a run without any points returns lo above hi and fails the
        // checks on its place. Curve commands are left out, which suits "AW" because its letters
        // have straight edges.
        float lo = 1e9f, hi = -1e9f;
        const auto all = recorded();
        for (const RecordedCommand& c : all)
            if (c.opcode == kOpMoveTo || c.opcode == kOpLineTo)
                lo = std::min(lo, c.f(0)), hi = std::max(hi, c.f(0));
        EXPECT_EQ(only(all, kOpFillColor).size(), 1u);
        return {lo, hi};
    }
    test::LabelFonts fonts;
};

// The same two letters are placed at x = 80 with each anchor in turn. The slack of 1 to 3 units
// allows for the gap between a glyph's outline and its advance.
TEST_F(SvgTextTest, RunsAreGlyphOutlinesPlacedByTheirAnchor) {
    const auto start = extent("start");
    const auto end = extent("end");
    const auto middle = extent("middle");
    EXPECT_GE(start.first, 80 - 1.f);
    EXPECT_LE(end.second, 80 + 0.5f) << "an end-anchored run finishes at its x";
    EXPECT_GE(end.second, 80 - 3.f);
    // The outlines are identical, so the distance between their left edges is the run's advance; a
    // middle anchor has to move the run by half of it.
    const float width = start.first - end.first;
    EXPECT_GT(width, 20);
    EXPECT_NEAR(start.first - middle.first, width / 2, 0.01f);
    const auto fills = only(recorded(), kOpFillColor);
    ASSERT_EQ(fills.size(), 1u);
    // Colours are packed with alpha in the top byte and red in the lowest, so #00F becomes
    // 0xFFFF0000.
    EXPECT_EQ(fills[0].u(4), 0xFFFF0000u);
}

TEST_F(SvgTextTest, GradientRunsFillWithTheirPaintAndStrayIndicesFallBackToTheColour) {
    load("<svg width=\"100\" height=\"40\"><linearGradient id=\"g\"><stop stop-color=\"#F00\"/>"
         "<stop offset=\"1\" stop-color=\"#00F\"/></linearGradient><text x=\"5\" y=\"30\" "
         "font-size=\"20\" fill=\"url(#g)\">AW</text></svg>");
    ASSERT_EQ(widget.textRuns.size(), 1u);
    ASSERT_EQ(widget.textRuns[0].gradient, 0);
    auto all = recorded();
    EXPECT_EQ(only(all, kOpFillPaint).size(), 1u);
    EXPECT_TRUE(only(all, kOpFillColor).empty());
    widget.textRuns[0].gradient = 7;
    // The run was edited directly, which the widget cannot see. Setting the parameters makes it
    // record again; without this the cached layer would still show the gradient.
    widget.setParams(widget.getParams());
    all = recorded();
    EXPECT_TRUE(only(all, kOpFillPaint).empty()) << "an index outside the list names no gradient";
    const auto fills = only(all, kOpFillColor);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].u(4), 0xFF0000FFu) << "the first stop's colour";
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(SvgWidgetResourceText, ParameterKeysGoThroughOneSetParamsCall) {
    test::MountedFiles files;
    const std::string svg = "<svg width=\"40\" height=\"20\"/>";
    // Mounted before the text is read, because the filepath key loads the document during the
    // read.
    files.add("/panel.svg", std::vector<uint8_t>(svg.begin(), svg.end()));
    test::ResourceRoot r;
    // A block with one key must leave the other parameters at their defaults, such as a width
    // multiplier of 1.
    QVSVGWidget* w = r.read<QVSVGWidget>("QVSVGWidget\n\tno-fill 1\n");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->params.noFill);
    EXPECT_FLOAT_EQ(w->params.widthMultiply, 1);
    EXPECT_FALSE(w->params.noStroke);
    EXPECT_EQ(w->params.strokeJoin, 0);
    w = r.read<QVSVGWidget>("QVSVGWidget\n\tfilepath /panel.svg\n\tscale 1.5\n\tstroke-join 2\n"
                            "\toverride-stroke-join 1\n\twidth-multiply 0.5\n");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->document, nullptr);
    EXPECT_DOUBLE_EQ(w->svgScale, 1.5);
    EXPECT_EQ(w->params.strokeJoin, 2);
    EXPECT_TRUE(w->params.overrideStrokeJoin);
    EXPECT_FLOAT_EQ(w->params.widthMultiply, 0.5f);
    // Nothing has been painted yet, so the recording is still due.
    EXPECT_TRUE(w->dirty);
}

TEST(PictureRegistration, TheThreeTypesComeWithTheirTables) {
    WidgetFactoryRegistry registry;
    registerPictureWidgetClasses(registry);
    registerPictureWidgetClasses(registry);
    ASSERT_EQ(registry.entryCount(), 3u) << "a second call registers nothing";
    const struct {
        const char* name;
        jx::TypeId type;
        PropertyTable* table;
    } cases[] = {
        {"QVImageWidget", QVImageWidget::staticTypeId(), QVImageWidget::propertyTable()},
        {"QVSVGWidget", QVSVGWidget::staticTypeId(), QVSVGWidget::propertyTable()},
        {"QVShape", QVShape::staticTypeId(), QVShape::propertyTable()},
    };
    // Each entry has to agree with the object it creates, on the type id and on the very same
    // property table. The created widget belongs to the caller, hence the delete.
    for (const auto& c : cases) {
        const WidgetFactoryEntry* e = registry.findFactory(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->valueType, 0);
        EXPECT_EQ(e->typeId, c.type);
        EXPECT_EQ(e->properties, c.table);
        QVWidget* w = e->create();
        EXPECT_TRUE(w->isOfTypeId(c.type));
        EXPECT_EQ(w->getProperties(), c.table);
        delete w;
    }
    const PropertyList& svg = QVSVGWidget::propertyTable()->ownProperties();
    const int32_t params = svg.findByName("params");
    // The index is negative when the name is not found, so it is checked before the casts below.
    ASSERT_GE(params, 0);
    EXPECT_EQ(std::string(svg.at(uint32_t(params))->displayName().sv()), "Rendering params");
    EXPECT_NE(svg.at(uint32_t(params))->getSubProperties(), nullptr);
}

} // namespace
} // namespace qv
