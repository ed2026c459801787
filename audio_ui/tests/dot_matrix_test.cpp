// The dot matrix and the framebuffer view: placement in the widget, the
// dot texture's uploads (only on change, a new texture for a new grid
// size, nothing for too few dots), sampling, and the textures' ownership.
#include <gtest/gtest.h>

#include <vector>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/dot_matrix.h"
#include "audio_ui/tests/texture_layer.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv {
namespace {

// The smaller of the two axis ratios sets the scale: 300/128 = 2.34 is below 200/64 = 3.125,
// giving 300 x 150 with 25 left above. With integer scale 2.34 drops to 2, so 256 x 128 sits at
// (22, 36), and a content origin of (10, 5) moves it to (32, 41). A ratio of 0.5 is kept as it is.
TEST(DotGridPlacement, ScaledToFitAndCentred) {
    struct Case {
        jx::Rect content;
        int32_t columns, rows;
        bool integer;
        jx::RectF expected;
    } cases[] = {
        {{0, 0, 300, 200}, 128, 64, false, {0, 25, 300, 150}},
        {{0, 0, 300, 200}, 128, 64, true, {22, 36, 256, 128}},
        {{10, 5, 300, 200}, 128, 64, true, {32, 41, 256, 128}},
        // Smaller than the grid: integer scale does not apply below 1.
        {{0, 0, 64, 32}, 128, 64, true, {0, 0, 64, 32}},
    };
    for (const Case& c : cases) {
        jx::RectF out;
        ASSERT_TRUE(placeDotGrid(c.content, c.columns, c.rows, c.integer, out));
        EXPECT_FLOAT_EQ(out.x, c.expected.x);
        EXPECT_FLOAT_EQ(out.y, c.expected.y);
        EXPECT_FLOAT_EQ(out.width, c.expected.width);
        EXPECT_FLOAT_EQ(out.height, c.expected.height);
    }
    jx::RectF out;
    // An empty grid or an empty content has no placement; out is not looked at then.
    EXPECT_FALSE(placeDotGrid({0, 0, 300, 200}, 0, 64, false, out));
    EXPECT_FALSE(placeDotGrid({0, 0, 0, 200}, 128, 64, false, out));
}

// Aspect 0 stands for the texture's own 160:144, so 500 wide gives 450 high. The whole multiple is
// 3, from 500/160 = 3.125, giving 480 x 432 at (10, 34). Aspect 2 replaces the texture's shape:
// 500 x 250.
TEST(FramebufferPlacement, AspectAndIntegerScale) {
    struct Case {
        jx::Rect content;
        float aspect;
        bool integer;
        jx::RectF expected;
    } cases[] = {
        {{0, 0, 500, 500}, 0, false, {0, 25, 500, 450}},
        {{0, 0, 500, 500}, 0, true, {10, 34, 480, 432}},
        {{0, 0, 500, 500}, 2, false, {0, 125, 500, 250}},
        // Smaller than the texture: scaled down, no whole multiple.
        {{0, 0, 100, 100}, 0, true, {0, 5, 100, 90}},
    };
    for (const Case& c : cases) {
        jx::RectF out;
        ASSERT_TRUE(QVFramebufferView::placePicture(c.content, 160, 144, c.aspect, c.integer, out));
        EXPECT_FLOAT_EQ(out.x, c.expected.x);
        EXPECT_FLOAT_EQ(out.y, c.expected.y);
        // Width is compared within 0.001, looser than the 4 units in the last place that
        // EXPECT_FLOAT_EQ allows.
        EXPECT_NEAR(out.width, c.expected.width, 1e-3);
        EXPECT_FLOAT_EQ(out.height, c.expected.height);
    }
    jx::RectF out;
    EXPECT_FALSE(QVFramebufferView::placePicture({0, 0, 500, 500}, 0, 144, 0, false, out));
    EXPECT_FALSE(QVFramebufferView::placePicture({0, 0, 0, 500}, 160, 144, 0, false, out));
}

// Fixture that calls onPaint directly and checks two records: after paint(), rec holds the drawing
// of that paint alone, while layer holds the texture calls of the whole test. The matrix is
// allocated here and deleted in TearDown, before root goes.
class DotMatrixPaint : public ::testing::Test {
protected:
    void SetUp() override {
        css::installStyleEngine();
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.rect = {0, 0, 400, 400};
        matrix = new QVDotMatrix();
        root.insertChild(matrix, 0, nullptr, 0);
        matrix->setRect({0, 0, 300, 200});
    }
    void TearDown() override {
        // Null after a test that deletes the matrix itself, which delete accepts. Only a test that
        // loads a style sheet gives holder a context to detach.
        delete matrix;
        if (holder.context) holder.detach(root);
    }
    // 16 x 8 with the first dot off and the second on.
    void setGrid(int32_t columns, int32_t rows, size_t count) {
        // count is separate from columns * rows so that a test can pass too few dots, such as 512
        // for 64 x 32.
        std::vector<uint8_t> dots(count, 0);
        if (count > 1) dots[1] = 1;
        matrix->setDots(columns, rows, std::move(dots));
    }
    void paint(uint32_t text = 0xff10ff10) {
        rec.list.clear();
        PaintProps props;
        props.textColor = text;
        matrix->onPaint(rec.list, props);
    }
    // The order matters: layer takes rec.context, so rec is declared first, and members are
    // destroyed in reverse, with scoped last.
    ScopedWidgetContext scoped;
    test::RecordingList rec;
    test::TextureLayer layer{rec.context};
    QVWidget root;
    css::StyleContextHolder holder;
    QVDotMatrix* matrix = nullptr;
};

TEST_F(DotMatrixPaint, UploadsOnceAndDrawsWithItsSampling) {
    setGrid(16, 8, 128);
    paint();
    ASSERT_EQ(layer.calls.size(), 1u);
    // A copy, because later paints append to calls and may move its elements.
    const test::TextureLayer::Call create = layer.calls[0];
    EXPECT_EQ(create.kind, 'c');
    EXPECT_EQ(create.width, 16);
    EXPECT_EQ(create.height, 8);
    EXPECT_EQ(create.format, 5u);
    EXPECT_EQ(create.firstPixel, 0u) << "off: no style, transparent";
    EXPECT_EQ(matrix->texture(), create.handle);
    const std::vector<uint32_t> ops = rec.opcodes();
    const std::vector<uint32_t> expected = {kOpSave, kOpImageSampling, kOpMesh, kOpRestore};
    EXPECT_EQ(ops, expected);

    paint();
    EXPECT_EQ(layer.calls.size(), 1u) << "nothing changed: nothing uploaded";
    // The text colour is the colour of dots that are on, so a new one rewrites the pixels, in the
    // same texture: kind 'u' with the old handle.
    paint(0xff0000ff);
    ASSERT_EQ(layer.calls.size(), 2u) << "a new on colour";
    EXPECT_EQ(layer.calls[1].kind, 'u');
    EXPECT_EQ(layer.calls[1].width, 16);
    EXPECT_EQ(layer.calls[1].handle, create.handle);

    matrix->setFilterNearest(false);
    paint(0xff0000ff);
    uint32_t mode = 0;
    rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
        if (op == kOpImageSampling) mode = readField<uint32_t>(p, 0);
    });
    EXPECT_EQ(mode, 6u) << "linear";
}

TEST_F(DotMatrixPaint, BackgroundColourChangeRebuildsWithoutTouchingDots) {
    holder.ensureOwnContext(root);
    ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                        ".a { background-color: red } .b { background-color: blue }", 1));
    matrix->setCssClass(jx::ImmutableString("a"));
    root.resolveStyle();
    setGrid(16, 8, 128);
    const std::vector<uint8_t> before = matrix->dots();
    paint();
    ASSERT_EQ(layer.calls.size(), 1u);
    // Red is 0xff0000ff and blue below is 0xffff0000, so red sits in the lowest byte and alpha in
    // the highest.
    EXPECT_EQ(layer.calls[0].firstPixel, 0xff0000ffu) << "the first dot is off: red";
    matrix->setCssClass(jx::ImmutableString("b"));
    // The new class reaches the matrix through root's style pass, so this must come before the
    // paint.
    root.resolveStyle();
    paint();
    ASSERT_EQ(layer.calls.size(), 2u);
    EXPECT_EQ(layer.calls[1].kind, 'u');
    EXPECT_EQ(layer.calls[1].firstPixel, 0xffff0000u) << "blue";
    EXPECT_EQ(matrix->dots(), before);
}

// The grid's size comes with its dots; a new size gets a texture of its
// size, and too few dots draw and upload nothing.
TEST_F(DotMatrixPaint, NewGridSizeGetsNewTextureAndShortDotsDrawNothing) {
    setGrid(16, 8, 128);
    paint();
    const uint16_t first = matrix->texture();
    setGrid(32, 16, 512);
    paint();
    // One create from the first grid, then a release and a create: the old texture goes before the
    // new one comes.
    ASSERT_EQ(layer.calls.size(), 3u);
    EXPECT_EQ(layer.calls[1].kind, 'r');
    EXPECT_EQ(layer.calls[1].handle, first);
    EXPECT_EQ(layer.calls[2].kind, 'c');
    EXPECT_EQ(layer.calls[2].width, 32);
    EXPECT_EQ(layer.calls[2].height, 16);
    EXPECT_EQ(layer.calls[2].firstPixel, 0u);

    setGrid(64, 32, 512);
    paint();
    EXPECT_EQ(layer.calls.size(), 3u) << "512 dots for 2048 cells: no upload";
    EXPECT_TRUE(rec.opcodes().empty()) << "and no drawing";
    // Here the dots suffice for the cells, so it is the width that stops the upload.
    setGrid(100000, 1, 100000);
    paint();
    EXPECT_EQ(layer.calls.size(), 3u) << "wider than any texture";
}

TEST_F(DotMatrixPaint, TexturesAreReleasedWithTheWidgets) {
    setGrid(16, 8, 128);
    paint();
    const uint16_t dots = matrix->texture();
    // Taken out of root before the delete, then set to null so that TearDown does not delete it
    // twice.
    root.removeChild(matrix, 0);
    delete matrix;
    matrix = nullptr;
    ASSERT_EQ(layer.calls.back().kind, 'r');
    EXPECT_EQ(layer.calls.back().handle, dots);

    auto* view = new QVFramebufferView();
    const uint16_t a = createTexture(160, 144, nullptr, 5, 0);
    const uint16_t b = createTexture(160, 144, nullptr, 5, 0);
    view->setTexture(a, 160, 144);
    view->setTexture(a, 160, 144);
    // The one release so far is the matrix's own.
    EXPECT_EQ(layer.count('r'), 1u) << "the same handle again is kept";
    view->setTexture(b, 160, 144);
    EXPECT_EQ(layer.calls.back().kind, 'r');
    EXPECT_EQ(layer.calls.back().handle, a);
    delete view;
    EXPECT_EQ(layer.calls.back().handle, b);
    // The matrix's texture, a and b, one release each.
    EXPECT_EQ(layer.count('r'), 3u);
}

TEST_F(DotMatrixPaint, FramebufferDrawsItsTexture) {
    QVFramebufferView view;
    root.insertChild(&view, 0, nullptr, 0);
    view.setRect({0, 0, 500, 500});
    PaintProps props;
    view.onPaint(rec.list, props);
    EXPECT_TRUE(rec.opcodes().empty()) << "no texture yet";
    view.setTexture(createTexture(160, 144, nullptr, 5, 0), 160, 144);
    // The first paint wrote nothing, so without clearing, the list holds this paint alone.
    view.onPaint(rec.list, props);
    const std::vector<uint32_t> expected = {kOpSave, kOpImageSampling, kOpMesh, kOpRestore};
    EXPECT_EQ(rec.opcodes(), expected);
    // The view lives on the stack and root outlives it, so it must leave the tree before the scope
    // ends.
    root.removeChild(&view, 0);
}

class DisplayResource : public test::StandardWidgetsTest {
protected:
    // The kit's classes must be registered before load can create them by name.
    DisplayResource() { registerAudioKitWidgets(processWidgetFactories()); }
};

TEST_F(DisplayResource, FlagsFromResourceText) {
    auto* matrix = jx::typedObjectCast<QVDotMatrix>(load("QVDotMatrix\n\tinteger-scale 1\n"));
    ASSERT_NE(matrix, nullptr);
    EXPECT_TRUE(matrix->isIntegerScale());
    EXPECT_TRUE(matrix->isFilterNearest()) << "kept";
    EXPECT_FALSE(matrix->flags & QVWidget::kFocusable);
    auto* view = jx::typedObjectCast<QVFramebufferView>(load("QVFramebufferView\n\tfilter-nearest 0\n"));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isFilterNearest());
    EXPECT_FALSE(view->isIntegerScale());
    EXPECT_STREQ(view->getClassName(), "QVFramebufferView");
}

} // namespace
} // namespace qv
