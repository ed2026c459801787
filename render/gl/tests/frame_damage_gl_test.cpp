// Frames drawn with damage: a viewport's second frame draws only what
// changed into the target that holds its first, and the target then holds,
// pixel for pixel, what a whole redraw of the second frame gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/gl/tests/gl_fixture.h"

namespace qv {
namespace {

constexpr int32_t kW = 256, kH = 160;

EffectLayerParams backdropBlur(float x, float y, float w, float h, float blur) {
    EffectLayerParams p{};
    const float f[10] = {x, y, w, h, x, y, w, h, 1.0f, blur};
    std::memcpy(p.parameters, f, sizeof f);
    p.flag0 = 1;
    return p;
}

// A plain offscreen layer (blurred when blur > 0) over x, y, w, h.
EffectLayerParams layer(float x, float y, float w, float h, float opacity, float blur = 0) {
    EffectLayerParams p{};
    const float f[10] = {x, y, w, h, x, y, w, h, opacity, blur};
    std::memcpy(p.parameters, f, sizeof f);
    return p;
}

// A row of plates inside a layer, the one at `moving` moved by `by`.
void plates(DrawList& L, float x, float y, int count, int moving, float by) {
    for (int i = 0; i < count; ++i)
        L.fillRect(x + 24.0f * i + (i == moving ? by : 0.0f), y, 16, 16, 0xFFC08040u + uint32_t(i) * 0x0810);
}

// A panel: a gradient-free background, a row of plates, a translucent
// overlap and a stroked arc, with one part that a case changes.
void panel(DrawList& L) {
    L.fillRect(0, 0, kW, kH, 0xFF302820);
    for (int i = 0; i < 6; ++i) L.fillRect(8 + 40.0f * i, 100, 32, 48, 0xFF6080A0u + uint32_t(i) * 0x0808);
    L.beginPath();
    L.arc(200, 40, 18, 0.5f, 4.0f, 0);
    L.strokeColor(0xFFE0E0E0, 3, 0);
    L.drawBoxShadowRect({20, 20, 40, 30}, 4, 6, 0x80000000, 0);
}

struct Case {
    const char* name;
    // Draws frame 0 or 1 of the case after the panel.
    std::function<void(DrawList&, int frame, uint16_t texture)> draw;
    // Changes texels between the frames (or nothing).
    std::function<void(DrawContext&, uint16_t texture)> between;
    bool changes = true;
    // A rectangle the damage must keep off.
    DamageRect untouched{};
    // The first layer is drawn again in its target only in part.
    bool layerInParts = false;
};

class FrameDamageGLTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (!context) return;
        setSize(kW, kH);
        viewport.clearColor = 0xFF000000;
        renderer.attachViewport(&viewport);
        texture = context->createTexture(16, 16, 0, kTextureRGBA8, nullptr);
        fillTexture(0xFF2040C0);
    }
    void fillTexture(uint32_t colour) {
        std::vector<uint32_t> texels(16 * 16, colour);
        context->updateTexture(texture, 0, 0, 16, 16, texels.data());
    }
    void record(const Case& c, int frame) {
        list().clear();
        panel(list());
        c.draw(list(), frame, texture);
    }
    // One viewport frame into the viewport's target, as the back end draws it.
    void drawFrame() {
        renderer.drawViewport(&viewport, 0);
        renderer.endFrame();
        getRenderGlobals().evictUnused();
    }
    std::vector<uint8_t> target() {
        const auto* record = static_cast<const gl::ViewportRecord*>(viewport.rendererRecord);
        std::vector<uint8_t> out(size_t(kW) * kH * 4);
        const gl::Functions& g = renderer.functions();
        g.BindFramebuffer(GL_READ_FRAMEBUFFER, record->framebuffer);
        g.PixelStorei(GL_PACK_ALIGNMENT, 1);
        g.ReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        g.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return out;
    }
    int64_t damagedArea() const {
        int64_t area = 0;
        for (const DamageRect& r : *RendererGL::lastDamage(&viewport)) area += r.area();
        return area;
    }
    uint16_t texture = 0xFFFF;
};

std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) {
            const size_t pixel = i / 4;
            return "pixel " + std::to_string(pixel % kW) + "," + std::to_string(pixel / kW) + " channel " +
                   std::to_string(i % 4) + ": damaged " + std::to_string(a[i]) + ", whole " +
                   std::to_string(b[i]);
        }
    return a.size() == b.size() ? "" : "sizes differ";
}

TEST_F(FrameDamageGLTest, ADamagedFrameEqualsAWholeRedrawOfTheSameState) {
    const auto none = [](DrawContext&, uint16_t) {};
    const Case cases[] = {
        {"a plate moves",
         [](DrawList& L, int f, uint16_t) { L.fillRect(60.0f + 9 * f, 60, 20, 20, 0xFF40D040); }, none},
        {"a colour changes",
         [](DrawList& L, int f, uint16_t) { L.fillRect(100, 10, 30, 20, f ? 0xFF0000FFu : 0xFF00FFFFu); },
         none},
        {"a plate goes",
         [](DrawList& L, int f, uint16_t) {
             if (f == 0) L.fillRect(140, 70, 24, 24, 0xFFFFFFFF);
         },
         none},
        {"two translucent plates swap their order",
         [](DrawList& L, int f, uint16_t) {
             const uint32_t a = 0x80FF0000, b = 0x8000FF00;
             L.fillRect(30, 60, 30, 30, f ? b : a);
             L.fillRect(45, 70, 30, 30, f ? a : b);
         },
         none},
        {"a frosted bar over a moving plate",
         [](DrawList& L, int f, uint16_t) {
             L.fillRect(150.0f + 12 * f, 4, 20, 40, 0xFFFFFF00);
             L.beginEffectLayer(backdropBlur(120, 0, 100, 30, 12));
             L.fillRect(120, 0, 100, 30, 0x40FFFFFF);
             L.endEffectLayer();
         },
         none},
        {"a texture's texels change under the same quad",
         [](DrawList& L, int, uint16_t t) {
             L.drawImage(imageRefForTexture(t), 200, 90, 32, 32, 0xFFFFFFFF, 0);
         },
         [this](DrawContext&, uint16_t) { fillTexture(0xFF20C040); }},
        {"a part of a texture changes: only the quad sampling it",
         [](DrawList& L, int, uint16_t t) {
             L.drawImageRegion(imageRefForTexture(t), 8, 8, 32, 32, 0, 0, 8, 16, 0xFFFFFFFF, 0);
             L.drawImageRegion(imageRefForTexture(t), 200, 100, 32, 32, 8, 0, 8, 16, 0xFFFFFFFF, 0);
         },
         [](DrawContext& c, uint16_t t) {
             // Rows of the texture's width apart.
             std::vector<uint32_t> texels(16 * 4, 0xFF00FFFF);
             c.updateTexture(t, 1, 2, 4, 4, texels.data());
         },
         true,
         {190, 90, 52, 52}},
        {"nothing changes", [](DrawList& L, int, uint16_t) { L.fillRect(10, 10, 8, 8, 0xFFFFFFFF); }, none,
         false},
        {"a clip shape moves over the same content: only the content it masks",
         [](DrawList& L, int f, uint16_t) {
             test::clipToRect(L, 40.0f + 20 * f, 50, 30, 30);
             L.fillRect(20, 40, 100, 50, 0xFF40D040);
             L.endClipShape();
         },
         none,
         true,
         {130, 0, 126, 160}},
        {"the inner of two clip shapes moves",
         [](DrawList& L, int f, uint16_t) {
             test::clipToRect(L, 20, 20, 120, 80);
             test::clipToRect(L, 60.0f + 10 * f, 30, 40, 40);
             L.fillRect(36, 36, 80, 50, 0xFFD04040);
             L.endClipShape();
             L.endClipShape();
         },
         none,
         true,
         {170, 0, 86, 160}},
        {"a plate moves inside a translucent layer: only its part of the layer",
         [](DrawList& L, int f, uint16_t) {
             L.beginEffectLayer(layer(20, 10, 200, 80, 0.75f));
             L.fillRect(20, 10, 200, 80, 0xFF204060);
             plates(L, 28, 20, 8, 1, 5.0f * f);
             plates(L, 28, 60, 8, -1, 0);
             L.endEffectLayer();
         },
         none,
         true,
         {150, 50, 70, 40},
         true},
        {"a blurred layer's content changes at its edge: the blur's reach, cut to the layer",
         [](DrawList& L, int f, uint16_t) {
             L.beginEffectLayer(layer(16, 16, 160, 64, 1.0f, 12.0f));
             plates(L, 24, 40, 6, -1, 0);
             L.fillRect(150, 20, 6, 8, f ? 0xFF00FF00u : 0xFFFF00FFu);
             L.endEffectLayer();
         },
         none,
         true,
         {16, 16, 40, 64}},
        {"a layer over its backdrop changes in part: drawn whole, shown in part",
         [](DrawList& L, int f, uint16_t) {
             // Composited as it stands, so the backdrop under its content
             // shows as the target holds it.
             EffectLayerParams p = backdropBlur(20, 10, 200, 80, 0);
             p.flag1 = 1;
             L.beginEffectLayer(p);
             L.fillRect(20, 10, 200, 80, 0x40FFFFFF);
             plates(L, 28, 20, 8, 1, 5.0f * f);
             L.endEffectLayer();
         },
         none,
         true,
         {150, 50, 70, 40}},
        {"nested layers: a change in the inner one",
         [](DrawList& L, int f, uint16_t) {
             L.beginEffectLayer(layer(10, 10, 220, 120, 0.9f));
             L.fillRect(10, 10, 220, 120, 0xFF403020);
             plates(L, 150, 100, 3, -1, 0);
             L.beginEffectLayer(layer(40, 30, 120, 60, 0.8f));
             L.fillRect(40, 30, 120, 60, 0xFF208040);
             plates(L, 44, 36, 4, 0, 3.0f * f);
             L.endEffectLayer();
             L.endEffectLayer();
         },
         none,
         true,
         {170, 96, 60, 34},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillTexture(0xFF2040C0);
        // The first frame of the case, drawn until the next one's damage is
        // against this case alone (a blur's scratch target can take the
        // target a layer had, so its layer settles a frame later).
        record(c, 0);
        drawFrame();
        drawFrame();
        drawFrame();
        EXPECT_EQ(damagedArea(), 0) << "an unchanged frame draws nothing";
        record(c, 1);
        c.between(*context, texture);
        drawFrame();
        const int64_t area = damagedArea();
        for (const DamageRect& r : *RendererGL::lastDamage(&viewport))
            EXPECT_FALSE(r.intersects(c.untouched)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
        if (c.changes) {
            EXPECT_GT(area, 0);
            EXPECT_LT(area, int64_t(kW) * kH / 2) << "the damage is not confined to the change";
        } else {
            EXPECT_EQ(area, 0);
        }
        if (c.layerInParts) {
            const auto* record = static_cast<const gl::ViewportRecord*>(viewport.rendererRecord);
            const LayerDamage* need = record->damage.layerDamage(0);
            ASSERT_NE(need, nullptr);
            EXPECT_TRUE(need->inPlace);
            int64_t redrawn = 0;
            for (const DamageRect& r : need->redraw) redrawn += r.area();
            EXPECT_GT(redrawn, 0);
            EXPECT_LT(redrawn, int64_t(kW) * kH / 4) << "the layer is drawn again whole";
        }
        const std::vector<uint8_t> damaged = target();
        ASSERT_TRUE(capture());
        EXPECT_EQ(firstDifference(damaged, pixels), "");
    }
}

TEST_F(FrameDamageGLTest, WithDamageOffEveryFrameIsDrawnWhole) {
    renderer.setDamageRedraw(false);
    list().fillRect(0, 0, kW, kH, 0xFF808080);
    drawFrame();
    drawFrame();
    EXPECT_EQ(damagedArea(), int64_t(kW) * kH);
}

TEST(FrameDamageTiles, MarkedTilesUniteIntoFewRectangles) {
    // 8 x 4 tiles of 10 pixels in a frame of 75 x 40.
    struct TileCase {
        const char* name;
        std::vector<const char*> rows;
        uint32_t maxRects;
        std::vector<DamageRect> want;
    };
    const TileCase cases[] = {
        {"nothing", {"........", "........", "........", "........"}, 4, {}},
        {"one block", {"........", "..##....", "..##....", "........"}, 4, {{20, 10, 20, 20}}},
        {"two blocks",
         {"#.......", "........", "........", ".......#"},
         4,
         {{0, 0, 10, 10}, {70, 30, 5, 10}}},
        {"an L in two",
         {"#.......", "#.......", "###.....", "........"},
         4,
         {{0, 0, 10, 20}, {0, 20, 30, 10}}},
        {"united to one", {"#......#", "........", "........", "#......#"}, 1, {{0, 0, 75, 40}}},
        {"the pair that wastes least first",
         {"##...#..", "........", "........", "......##"},
         2,
         {{0, 0, 60, 10}, {60, 30, 15, 10}}},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> marked;
        for (const char* row : c.rows)
            for (const char* p = row; *p; ++p) marked.push_back(*p == '#');
        const std::vector<DamageRect> got = FrameDamage::uniteTiles(marked, 8, 4, 10, 75, 40, c.maxRects);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == c.want[i])
                << i << ": " << got[i].x << "," << got[i].y << " " << got[i].width << "x" << got[i].height;
    }
}

} // namespace
} // namespace qv
