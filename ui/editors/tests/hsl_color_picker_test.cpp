// The HSL wheel and picker: ring and triangle input, the hue rules of the
// fields, the end of a drag, the ring mesh and the preferred size.
#include "ui/editors/hsl_color_picker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "number_edit_support.h"
#include "paint_recording.h"

namespace qv::test {
namespace {

// Drives the wheel alone and the whole picker, in which the wheel, the number fields and the hex
// field show one colour.
class HslPickerTest : public NumberEditTest {
protected:
    void settle() { root()->layoutWindowTree(); }
    // A 300 x 300 wheel at (0, 0): centre (150, 150), R = 142.
    QVHslColorWheel* wheel() {
        auto* w = place<QVHslColorWheel>(panel, {0, 0, 300, 300});
        settle();
        return w;
    }
    // Types a value into one field as the user would and commits it.
    static void typeInto(QVNumberEditInt& f, int32_t v) { f.setValueChecked(v, false, false); }
};

// The ring reaches from 0.78 * 142 = 110.76 to 142 pixels from the centre. Distances 130 and 120
// lie on it and give mode 1; every other press, even one beyond the outer edge, gives mode 2 for
// the triangle.
TEST_F(HslPickerTest, PressOnTheRingDragsHueElsewhereTheTriangle) {
    auto* w = wheel();
    const float outer = w->outerRadius();
    ASSERT_FLOAT_EQ(outer, 142.0f);
    struct Case {
        int32_t dx, dy;
        uint8_t mode;
    } cases[] = {
        {0, -130, 1}, // between 0.78 R and R, straight up
        {-120, 0, 1}, // on the left
        {0, -60, 2},  // inside the ring's inner edge
        {148, 0, 2},  // beyond the outer edge
        {0, 0, 2},    // the centre
    };
    for (const Case& c : cases) {
        // Resets the colour before each press, so that the part a drag must leave alone has a
        // known value.
        w->setHSLA(ColorHSLA{0.1f, 0.5f, 0.5f, 1}, false);
        press(150 + c.dx, 150 + c.dy);
        EXPECT_EQ(w->dragMode, c.mode) << c.dx << "," << c.dy;
        if (c.mode == 1) {
            EXPECT_FLOAT_EQ(w->getHSLA().s, 0.5f);
            // Hue starts at the right and grows counter-clockwise: straight up is a quarter turn,
            // 0.25, and left is a half, 0.5. The small tolerance allows for presses on whole
            // pixels.
            EXPECT_NEAR(w->getHSLA().h, c.dx == 0 ? 0.25f : 0.5f, 0.002f);
        } else {
            EXPECT_FLOAT_EQ(w->getHSLA().h, 0.1f);
        }
        release(150 + c.dx, 150 + c.dy);
    }
}

// White has no hue of its own, so a hue computed back from the colour would be lost. The wheel
// keeps the 0.3 it had. The corner is asked from the wheel and rounded to a pixel, hence the
// tolerance of 0.01.
TEST_F(HslPickerTest, WhiteCornerGivesLightnessOneAndKeepsTheHue) {
    auto* w = wheel();
    w->setHSLA(ColorHSLA{0.3f, 0.8f, 0.4f, 1}, false);
    jx::Vec2F corners[3];
    w->triangle(corners);
    press(int32_t(std::lround(corners[1].x)), int32_t(std::lround(corners[1].y)));
    EXPECT_FLOAT_EQ(w->getHSLA().h, 0.3f);
    EXPECT_NEAR(w->getHSLA().l, 1.0f, 0.01f);
    EXPECT_NEAR(w->getHSLA().s, 0.0f, 0.01f);
    release(int32_t(std::lround(corners[1].x)), int32_t(std::lround(corners[1].y)));
}

// Colours without a hue are the hard case. Setting R, G and B to 0 gives black, whose hue cannot
// be derived, so the former 120 degrees stay, while S and L show 0 and K shows 100.
TEST_F(HslPickerTest, FieldsKeepOrTakeTheHue) {
    auto* p = place<QVHslColorPicker>(panel, {0, 0, 600, 320});
    settle();
    using F = QVHslColorPicker;
    typeInto(p->fields[F::kH], 120);
    EXPECT_NEAR(p->getHSLA().h, 1.0f / 3.0f, 1e-6);
    panel->events.clear();
    for (int f : {F::kR, F::kG, F::kB}) typeInto(p->fields[f], 0);
    EXPECT_NEAR(p->getHSLA().h, 1.0f / 3.0f, 1e-6) << "black keeps the hue";
    EXPECT_EQ(p->fields[F::kH].getNumber(), 120);
    EXPECT_EQ(p->fields[F::kS].getNumber(), 0);
    EXPECT_EQ(p->fields[F::kL].getNumber(), 0);
    EXPECT_EQ(p->fields[F::kK].getNumber(), 100);
    EXPECT_EQ(changesOf(p), std::vector<int>{0}) << "only G changed: R and B were 0 already";
    // Values from the HSL row are stored as typed and not worked out again from RGB. Hue 200
    // therefore survives a saturation of 0, although the colour is the grey 0.5 * 255 = 127.5,
    // shown as 80.
    typeInto(p->fields[F::kL], 50);
    typeInto(p->fields[F::kH], 200);
    typeInto(p->fields[F::kS], 0);
    EXPECT_NEAR(p->getHSLA().h, 200.0f / 360.0f, 1e-6) << "the HSL row is taken as typed";
    EXPECT_EQ(p->getHSLA().s, 0.0f);
    EXPECT_EQ(std::string(p->hexField.getText().sv()), "#808080");
    EXPECT_TRUE(p->eyedropper.widgetState & QVWidget::kStateDisabled);
}

// Typing into a field is not undone by the picker: the field being edited
// keeps what is typed, the others follow the colour.
TEST_F(HslPickerTest, TypedKeysStayInTheFieldBeingEdited) {
    auto* p = place<QVHslColorPicker>(panel, {0, 0, 600, 320});
    settle();
    using F = QVHslColorPicker;
    // Starts from pure red, so that the check of the hex text at the end can tell that the edits
    // reached the colour.
    typeInto(p->fields[F::kR], 255);
    typeInto(p->fields[F::kG], 0);
    typeInto(p->fields[F::kB], 0);
    settle();
    // Takes one field each from the RGB, HSL and CMYK groups, since editing any of them makes the
    // picker refresh the others.
    for (const int f : {F::kR, F::kH, F::kC}) {
        QVNumberEditInt& field = p->fields[f];
        // The mouse helpers work in root coordinates, so the centre of the field has to be
        // converted first.
        const WidgetPoint at = field.convertToRoot({field.getRect().width / 2, field.getRect().height / 2});
        click(at.x, at.y);
        // Selects the old number so that the typed digits replace it and are not added to it.
        tap(key::kA, kModCtrl);
        typeText("12");
        EXPECT_EQ(textOf(&field), "12") << "field " << f;
        tap(key::kEnter);
        EXPECT_EQ(field.getNumber(), 12) << "field " << f;
        settle();
    }
    // C was edited last, so no later edit has recomputed it.
    EXPECT_EQ(p->fields[F::kC].getNumber(), 12);
    EXPECT_NE(std::string(p->hexField.getText().sv()), "#ff0000") << "the colour followed the fields";
}

// The picker passes on the wheel's drag under its own name: first a change in progress, at the end
// a final one. Without the final change a listener could not tell that the drag is over.
TEST_F(HslPickerTest, WheelDragEndsWithAFinalChangeFromThePicker) {
    auto* p = place<QVHslColorPicker>(panel, {0, 0, 600, 320});
    settle();
    const jx::Rect r = p->wheel.getRectInRoot();
    // Makes sure that layout gave the wheel a real size, so that the press at its centre lands in
    // the triangle.
    ASSERT_GT(r.width, 200);
    const int32_t cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    panel->events.clear();
    press(cx, cy);
    move(cx + 5, cy + 5);
    release(cx + 5, cy + 5);
    const std::vector<int> changes = changesOf(p);
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes.front(), 1);
    EXPECT_EQ(changes.back(), 0);
    EXPECT_EQ(p->getHSLA(), p->wheel.getHSLA());
}

// The ring is a single mesh of 96 segments: 97 pairs of points, the last pair closing the circle,
// make 194, and two triangles for each segment make 96 * 6 = 576 indices.
TEST_F(HslPickerTest, PaintsOneRingMeshAndTheTriangle) {
    auto* w = wheel();
    PaintRecording rec;
    PaintProps props;
    w->onPaint(rec.list, props);
    const std::vector<RecordedMesh> meshes = rec.meshes();
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].positions.size(), 194u);
    EXPECT_EQ(meshes[0].indices.size(), 576u);
    EXPECT_EQ(meshes[0].colours[0], 0xFF0000FFu) << "hue 0 is red";
    // Points come in pairs, with the inner edge at even and the outer edge at odd indices. The
    // first pair lies to the right of the centre, where hue 0 is.
    EXPECT_FLOAT_EQ(meshes[0].positions[1].x, 150.0f + 142.0f);
    EXPECT_FLOAT_EQ(meshes[0].positions[0].x, 150.0f + 0.78f * 142.0f);
    // The first segment joins points 0 and 1 with the next pair 2 and 3, as two triangles that
    // share the edge from 1 to 2.
    EXPECT_EQ((std::vector<uint16_t>(meshes[0].indices.begin(), meshes[0].indices.begin() + 6)),
              (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    EXPECT_EQ(meshes[1].positions.size(), 3u);
    // The corners are the pure hue, white and black in that order, which matches the test above
    // that presses corner 1 for white.
    EXPECT_EQ(meshes[1].colours, (std::vector<uint32_t>{0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u}));
    PreferredSize s;
    w->calculateContentPreferredSize(s, AvailableSize{});
    EXPECT_GE(s.prefWidth, 256);
    EXPECT_GE(s.prefHeight, 256);
}

} // namespace
} // namespace qv::test
