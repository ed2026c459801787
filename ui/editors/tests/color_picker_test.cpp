// The colour picker and its parts, the swatch and the colour button: the
// grey rule, drags and their in-progress events, painting, sizes and the
// picker popup.
#include "ui/editors/color_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "number_edit_support.h"
#include "paint_recording.h"
#include "ui/editors/color_swatch.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv::test {
namespace {

// Adds layout and a ready-made picker to the number field fixture. Tests place widgets in the
// panel, which records their events, and then drive them with simulated presses or by direct
// calls.
class ColorPickerTest : public NumberEditTest {
protected:
    void settle() { root()->layoutWindowTree(); }
    static WidgetPoint centre(const QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // The picker is laid out at once, because the tests read the rectangles of its parts to aim
    // their presses.
    QVColorPicker* picker() {
        auto* p = place<QVColorPicker>(panel, {10, 10, 300, 260});
        settle();
        return p;
    }
};

// A grey has no hue of its own, and black has neither hue nor saturation, so the picker keeps the
// last ones. Grey 128 after hue 0.3 gives saturation 0 and value 128/255, about 0.502; black after
// 0.6 and 0.7 keeps both and only drops the value to 0.
TEST_F(ColorPickerTest, GreyAndBlackKeepTheHue) {
    auto* p = picker();
    p->setColorHSVA(ColorHSVA{0.3f, 0.8f, 0.9f, 1}, false);
    p->setColor(jx::Color(128, 128, 128, 255));
    EXPECT_FLOAT_EQ(p->getColorHSVA().h, 0.3f);
    EXPECT_EQ(p->getColorHSVA().s, 0.0f);
    EXPECT_NEAR(p->getColorHSVA().v, 128.0f / 255.0f, 1e-6);
    p->setColorHSVA(ColorHSVA{0.6f, 0.7f, 0.9f, 1}, false);
    p->setColor(jx::Color(0, 0, 0, 255));
    EXPECT_FLOAT_EQ(p->getColorHSVA().h, 0.6f);
    EXPECT_FLOAT_EQ(p->getColorHSVA().s, 0.7f);
    EXPECT_EQ(p->getColorHSVA().v, 0.0f);
    // Red does have a hue, so its 0 replaces the kept 0.6 and is not taken for a missing one.
    p->setColor(jx::Color(255, 0, 0, 255));
    EXPECT_EQ(p->getColorHSVA().h, 0.0f);
    EXPECT_EQ(p->getColorHSVA().s, 1.0f);
    EXPECT_EQ(p->svSelector.colour, p->getColorHSVA()) << "the parts follow";
    EXPECT_EQ(p->hueSlider.hue, 0.0f);
}

// Switching opacity off turns alpha 100 into 255, which is a change of colour and is reported once
// as a final one.
TEST_F(ColorPickerTest, OpacityOffMakesOpaqueWithOneChange) {
    auto* p = picker();
    p->setColor(jx::Color(10, 20, 30, 100));
    panel->events.clear();
    p->setShowOpacity(false);
    EXPECT_EQ(p->getColor().a, 255);
    EXPECT_EQ(changesOf(p), std::vector<int>{0});
    EXPECT_EQ(p->opacitySlider.getVisibility(), QVWidget::kGone);
    // The rule also holds for later colours: with opacity off, the alpha of 0.25 is replaced by 1.
    p->setColorHSVA(ColorHSVA{0.5f, 0.5f, 0.5f, 0.25f}, false);
    EXPECT_EQ(p->getColorHSVA().a, 1.0f);
    p->setShowOpacity(false);
    // The two changes are the first switch and the colour set after it. Switching off what is
    // already off adds none.
    EXPECT_EQ(changesOf(p).size(), 2u);
}

// The press, the move and the release each report, so at least three changes arrive, and only the
// release may send the final one.
TEST_F(ColorPickerTest, SquareDragEndsWithOneFinalChange) {
    auto* p = picker();
    const jx::Rect r = p->svSelector.getRectInRoot();
    ASSERT_GT(r.width, 100);
    panel->events.clear();
    press(r.x + r.width / 4, r.y + r.height / 4);
    move(r.x + r.width / 2, r.y + r.height / 2);
    release(r.x + r.width / 2, r.y + r.height / 2);
    const std::vector<int> changes = changesOf(p);
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes.front(), 1);
    EXPECT_EQ(changes.back(), 0);
    EXPECT_EQ(std::count(changes.begin(), changes.end(), 0), 1);
    // Saturation runs from left to right and value from bottom to top, so the centre is 0.5 for
    // both. Had only the press at a quarter counted, they would be about 0.25 and 0.75. The
    // tolerance covers whole-pixel positions.
    EXPECT_NEAR(p->getColorHSVA().s, 0.5f, 0.02f);
    EXPECT_NEAR(p->getColorHSVA().v, 0.5f, 0.02f);
}

// Even without a move, the press reports an interim change at once and the release the final one.
// A press at half the strip's height gives hue 0.5.
TEST_F(ColorPickerTest, HueClickSendsInterimThenFinal) {
    auto* p = picker();
    const jx::Rect r = p->hueSlider.getRectInRoot();
    ASSERT_GT(r.height, 100);
    panel->events.clear();
    press(r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_EQ(changesOf(p), std::vector<int>{1});
    release(r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_EQ(changesOf(p), (std::vector<int>{1, 0}));
    EXPECT_NEAR(p->getColorHSVA().h, 0.5f, 0.01f);
}

// The getters return scaled pixels: 6 and 10 at scale 1 become 12 and 20 at scale 2.
TEST_F(ColorPickerTest, SpacingsAreDesignPixels) {
    auto* p = picker();
    EXPECT_EQ(p->outer.getSpacing(), 6);
    EXPECT_EQ(p->inner.getSpacing(), 10);
    p->setScale(2.0f, false);
    EXPECT_EQ(p->outer.getSpacing(), 12);
    EXPECT_EQ(p->inner.getSpacing(), 20);
}

// Measures widgets that stand alone, with no parent and no layout. The strips and the square are
// checked for lower bounds and must be free to grow; the swatch and the button have exact sizes.
TEST_F(ColorPickerTest, StripsAndSquareAskForTheirSizes) {
    struct Case {
        QVWidget* w;
        int32_t width, height;
    };
    QVColorHueSlider hue;
    QVColorOpacitySlider opacity;
    QVColorSaturationValueSelector square;
    for (const Case& c : {Case{&hue, 20, 200}, Case{&opacity, 20, 200}, Case{&square, 200, 200}}) {
        PreferredSize s;
        c.w->calculateContentPreferredSize(s, AvailableSize{});
        EXPECT_GE(s.prefWidth, c.width) << c.w->getClassName();
        EXPECT_GE(s.prefHeight, c.height);
        EXPECT_GE(s.maxWidth, 10000);
    }
    QVColorSwatch swatch;
    PreferredSize s;
    swatch.calculateContentPreferredSize(s, AvailableSize{});
    EXPECT_EQ(s.prefWidth, 60);
    EXPECT_EQ(s.prefHeight, 60);
    QVColorButton button;
    button.calculateContentPreferredSize(s, AvailableSize{});
    EXPECT_EQ(s.prefWidth, 40);
    EXPECT_EQ(s.prefHeight, 20);
    EXPECT_EQ(s.minWidth, 0);
    EXPECT_EQ(s.maxHeight, 10000);
    // The scale is set directly on the field here: 40 by 20 at 1.5 gives 60 by 30. Below, the
    // swatch's 60 at 2 gives 120.
    button.scale = 1.5f;
    button.calculateContentPreferredSize(s, AvailableSize{});
    EXPECT_EQ(s.prefWidth, 60) << "design pixels";
    EXPECT_EQ(s.prefHeight, 30);
    swatch.scale = 2.0f;
    swatch.calculateContentPreferredSize(s, AvailableSize{});
    EXPECT_EQ(s.prefWidth, 120);
}

TEST_F(ColorPickerTest, HueStripPaintsSixBands) {
    // A height of 120 makes each of the six bands exactly 20 pixels tall.
    auto* hue = place<QVColorHueSlider>(panel, {0, 0, 20, 120});
    PaintRecording rec;
    PaintProps props;
    hue->onPaint(rec.list, props);
    const std::vector<RecordedMesh> bands = rec.meshes();
    ASSERT_EQ(bands.size(), 6u);
    // Red, yellow, green, cyan, blue, magenta and red again, with red in the lowest byte. Six
    // bands need seven entries, because each band ends in the colour the next one starts with.
    const uint32_t expected[7] = {0xFF0000FFu, 0xFF00FFFFu, 0xFF00FF00u, 0xFFFFFF00u,
                                  0xFFFF0000u, 0xFFFF00FFu, 0xFF0000FFu};
    for (size_t k = 0; k < 6; ++k) {
        ASSERT_EQ(bands[k].colours.size(), 4u);
        // Vertex 0 lies on the band's upper edge and vertex 2 on its lower one, so the two show
        // the blend's start and end.
        EXPECT_EQ(bands[k].colours[0], expected[k]) << k;
        EXPECT_EQ(bands[k].colours[2], expected[k + 1]) << k;
        EXPECT_FLOAT_EQ(bands[k].positions[0].y, 20.0f * float(k));
    }
    const std::vector<uint32_t> ops = rec.opcodes();
    // The clip has to be opened and closed once each; an unmatched one would affect what is
    // painted later.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), uint32_t(kOpApplyClipShape)), 1);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), uint32_t(kOpEndClipShape)), 1);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), uint32_t(kOpPolygon)), 2) << "the two marker arrows";
}

// Each strip's marker: two arrows r + 1 wide and 2r tall standing on their
// vertical sides just outside the strip's edges (x - 1 and x + w + 1) and
// pointing into it, at the marker's height.
TEST_F(ColorPickerTest, StripMarkersStandOnTheStripsEdgesAndPointInward) {
    struct Case {
        float scale;
        float r; // min(10 scale, trunc(0.35 w + scale)) for the 20-px strip
    };
    // For a width of 20, scale 1 gives min(10, trunc(7 + 1)) = 8 and scale 2 gives min(20, trunc(7
    // + 2)) = 9, so the strip's width sets the limit in both cases.
    for (const Case c : {Case{1.0f, 8.0f}, Case{2.0f, 9.0f}}) {
        SCOPED_TRACE(c.scale);
        auto* hue = place<QVColorHueSlider>(panel, {0, 0, 20, 120});
        hue->scale = c.scale;
        PaintRecording rec;
        PaintProps props;
        hue->onPaint(rec.list, props);
        const auto arrows = rec.polygons();
        ASSERT_EQ(arrows.size(), 2u);
        // The second point of an arrow is its tip. The marker's height is taken from it, so the
        // test checks the shape and not where the hue puts it.
        const float y = arrows[0][1].y;
        const jx::Vec2F left[3] = {{-1, y - c.r}, {c.r, y}, {-1, y + c.r}};
        // At r = 8 the left tip is at 8 and the right one at 20 - 8 = 12, which leaves four pixels
        // between them.
        const jx::Vec2F right[3] = {{21, y - c.r}, {20 - c.r, y}, {21, y + c.r}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(arrows[0][size_t(i)], left[i]) << i;
            EXPECT_EQ(arrows[1][size_t(i)], right[i]) << i;
        }
        // Removing the strip does not delete it, so the test does, and the next scale starts with
        // a fresh one.
        panel->removeChild(hue, 0);
        delete hue;
    }
}

// The square is two blends laid over each other: white to the hue from left to right, then clear
// to black from top to bottom. Their order matters, as the black has to darken the hue.
TEST_F(ColorPickerTest, SquarePaintsTwoFillsAndItsMarker) {
    auto* sq = place<QVColorSaturationValueSelector>(panel, {0, 0, 100, 100});
    // Hue 1/3 is pure green. In a 100 pixel square, saturation 0.25 puts the marker at x = 25 and
    // value 0.5 puts it at y = 50. The alpha of 0.5 is there to show that the marker ignores it.
    sq->setColorHSVA(ColorHSVA{1.0f / 3.0f, 0.25f, 0.5f, 0.5f}, false);
    PaintRecording rec;
    PaintProps props;
    sq->onPaint(rec.list, props);
    const std::vector<RecordedMesh> fills = rec.meshes();
    ASSERT_EQ(fills.size(), 2u);
    // The vertices go round from the top left corner: top left, top right, bottom right, bottom
    // left.
    EXPECT_EQ(fills[0].colours, (std::vector<uint32_t>{0xFFFFFFFFu, 0xFF00FF00u, 0xFF00FF00u, 0xFFFFFFFFu}))
        << "white to the pure hue";
    EXPECT_EQ(fills[1].colours, (std::vector<uint32_t>{0u, 0u, 0xFF000000u, 0xFF000000u}))
        << "transparent to black";
    const std::vector<std::vector<float>> circles = rec.floatsOf(kOpCircle, 3);
    // One circle is the marker's fill and the other two are its outlines, which match the two
    // stroke widths below.
    ASSERT_EQ(circles.size(), 3u);
    EXPECT_EQ(circles[0], (std::vector<float>{25.0f, 50.0f, 7.5f}))
        << "at saturation and value, not captured";
    EXPECT_EQ(circles[1][2], 7.5f + 0.75f);
    EXPECT_EQ(rec.fillColours(),
              std::vector<uint32_t>{fromColorHSVA(ColorHSVA{1.0f / 3.0f, 0.25f, 0.5f, 1}).packed()})
        << "the marker is filled opaque";
    std::vector<std::vector<float>> strokes = rec.floatsOf(kOpStrokeColor, 1);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_FLOAT_EQ(strokes[0][0], 2.25f);
    EXPECT_FLOAT_EQ(strokes[1][0], 1.5f);
}

// The swatch paints a checkerboard first and then the colour in two halves, the left one opaque
// and the right one with its real alpha.
TEST_F(ColorPickerTest, TranslucentButtonSwatchIsHalfOpaqueOverTheCheckerboard) {
    auto* swatch = place<QVColorSwatch>(panel, {0, 0, 16, 8});
    swatch->setColor(jx::Color(255, 0, 0, 128));
    PaintRecording rec;
    PaintProps props;
    swatch->onPaint(rec.list, props);
    const std::vector<RectCommand> rects = rec.rects();
    ASSERT_GE(rects.size(), 3u);
    EXPECT_EQ(rects[0].colour, 0xFFFFFFFFu) << "the checkerboard's white ground";
    size_t squares = 0;
    for (const RectCommand& r : rects) {
        // Counts only the grey squares. In 16 by 8 pixels there are four columns and two rows of 4
        // pixel cells, and half of those eight are grey: columns 0 and 2 in the first row, 1 and 3
        // in the second.
        if (r.colour != 0xFFD3D3D3u) continue;
        ++squares;
        EXPECT_EQ(r.w, 4.0f);
        EXPECT_EQ(int(r.x / 4 + r.y / 4) % 2, 0) << "squares alternate, rows shifted by one";
    }
    EXPECT_EQ(squares, 4u);
    // The two halves are painted last, so they are the last two rectangles. Alpha 128 shows as 80
    // in the top byte of the right one.
    const RectCommand& left = rects[rects.size() - 2];
    const RectCommand& right = rects.back();
    EXPECT_EQ(left.colour, 0xFF0000FFu);
    EXPECT_EQ(left.w, 8.0f);
    EXPECT_EQ(right.colour, 0x800000FFu);
    EXPECT_EQ(right.x, 8.0f);
}

// Button and picker follow each other in both directions, and each change must leave the button
// just once, with no echo from the picker.
TEST_F(ColorPickerTest, ButtonOpensPickerAndFollowsIt) {
    auto* b = place<QVColorButton>(panel, {10, 10, 60, 24});
    b->setColor(jx::Color(51, 102, 204, 255));
    settle();
    panel->events.clear();
    const WidgetPoint c = centre(b);
    click(c.x, c.y);
    QVPopupWindow* popup = b->getPopup();
    ASSERT_NE(popup, nullptr);
    QVColorPicker* p = colorPickerOfPopup(popup);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getColor().packed(), b->getColor().packed());
    EXPECT_TRUE(p->hasClass(QVID("category-toolbar")));
    // The colour is set on the picker by code, which stands for a finished choice: the button
    // takes it and reports one final change.
    p->setColorHSVA(ColorHSVA{0.0f, 1.0f, 1.0f, 1.0f}, false);
    EXPECT_EQ(b->getColor().packed(), 0xFF0000FFu);
    EXPECT_EQ(changesOf(b), std::vector<int>{0});

    b->setColor(jx::Color(0, 255, 0, 255));
    EXPECT_EQ(p->getColor().packed(), 0xFF00FF00u) << "the open picker shows a colour set by code";
    EXPECT_EQ(changesOf(b).size(), 2u) << "only the button's own change leaves it";

    WidgetSafePtrT<QVWidget> alive(popup);
    // Press and release are sent separately to show that the press alone closes the popup. The
    // release on the same button would otherwise complete a click and open it again.
    press(c.x, c.y);
    EXPECT_FALSE(alive) << "a press on the button closes the popup";
    release(c.x, c.y);
    EXPECT_EQ(b->getPopup(), nullptr) << "and the click does not reopen it";
}

TEST_F(ColorPickerTest, CloseWindowOnEventRules) {
    // Starts as true to show that the call clears it even when there is no window.
    bool cancel = true;
    WidgetEvent down(kEventMouseDown);
    EXPECT_FALSE(closeWindowOnEvent(nullptr, down, cancel));
    EXPECT_FALSE(cancel);
    auto* b = place<QVColorButton>(panel, {10, 10, 60, 24});
    QVPopupWindow* w = openColorPickerPopup(b, jx::Color(1, 2, 3), ColorPickerOptions{});
    ASSERT_NE(w, nullptr);
    WidgetSafePtrT<QVWidget> alive(w);
    WidgetEvent inside(kEventMouseDown);
    // A press on the picker belongs to the popup and must leave it open.
    inside.target = colorPickerOfPopup(w);
    EXPECT_FALSE(closeWindowOnEvent(w, inside, cancel));
    WidgetEvent other(kEventKeyDown);
    EXPECT_FALSE(closeWindowOnEvent(w, other, cancel));
    WidgetEvent outside(kEventMouseDown);
    // The panel is not part of the popup, so this press closes it and asks for the click to be
    // cancelled.
    outside.target = panel;
    EXPECT_TRUE(closeWindowOnEvent(w, outside, cancel));
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(alive);
    // Without an owner no popup is opened, and the caller gets null.
    EXPECT_EQ(openColorPickerPopup(nullptr, jx::Color(), ColorPickerOptions{}), nullptr);
}

// The swatch opens a picker only once it is editable, and being editable also makes it focusable.
TEST_F(ColorPickerTest, EditableSwatchFollowsItsPicker) {
    auto* s = place<QVColorSwatch>(panel, {10, 10, 40, 40});
    const WidgetPoint c = centre(s);
    click(c.x, c.y);
    EXPECT_EQ(s->getPopup(), nullptr) << "a plain swatch opens nothing";
    s->setEditable(true);
    EXPECT_TRUE(s->flags & QVWidget::kFocusable);
    click(c.x, c.y);
    QVColorPicker* p = colorPickerOfPopup(s->getPopup());
    ASSERT_NE(p, nullptr);
    panel->events.clear();
    p->setColorHSVA(ColorHSVA{0.25f, 0.5f, 0.5f, 0.5f}, false);
    // The HSVA values arrive unchanged, with no detour through 8-bit red, green and blue, which
    // would round them.
    EXPECT_EQ(s->colour, (ColorHSVA{0.25f, 0.5f, 0.5f, 0.5f})) << "taken as it is";
    EXPECT_EQ(changesOf(s), std::vector<int>{0});
    s->setColor(jx::Color(0, 0, 255, 255));
    EXPECT_EQ(p->getColor().packed(), 0xFFFF0000u);
    // Unlike the colour button, the swatch sends no Changed event for a colour set by code, though
    // its open picker still follows. The count therefore stays at the one change that came from
    // the picker.
    EXPECT_EQ(changesOf(s).size(), 1u);
}

} // namespace
} // namespace qv::test
