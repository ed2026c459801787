// A styled text document with the style's font features: its runs are
// measured shaped and the caret follows the shaped glyphs (DejaVu Sans
// Mono on the system back end: discretionary ligatures one cell wide).
#include <gtest/gtest.h>

#include <cmath>

#include "style_edit_support.h"
#include "ui/style/font_feature_table.h"

namespace qv {
namespace {

class FeatureDocument : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string mono = test::dejavuPath("DejaVuSansMono.ttf");
        if (mono.empty() || !fonts.open(true)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        fonts.registry.addFont("DejaVu Sans Mono", 5u | (1u << 5) | (5u << 7), jx::StringView(mono), 0);
        fonts.registry.setDefaultFont("DejaVu Sans Mono", 16);
        jx::FontDescription d = fonts.registry.defaultFont();
        d.setSize(16);
        d.fillDefaults();
        doc.setFont(d);
        doc.setVisibleSize(400, 100);
        doc.setText("fi ffl");
    }
    float lineWidth() { return doc.measureRun(*doc.firstBlock(), doc.font.get(), "fi ffl").x; }
    int32_t caretAt(float x) {
        doc.placeCaretAtPoint(int32_t(std::lround(x)), 0);
        return doc.caretOffset();
    }

    test::LabelFonts fonts;
    StyleEdit doc;
    const css::FontFeatureRecord dlig[1] = {{0x646C6967, 1}};
};

TEST_F(FeatureDocument, RunsAreMeasuredAndHitShaped) {
    const float cell = 1233.0f * 16 / 2048;
    EXPECT_EQ(lineWidth(), 60.0f) << "six cells, each advance rounded to 10 px";
    EXPECT_EQ(caretAt(1.6f * cell), 2);
    const uint16_t handle = css::FontFeatureTable::shared().intern(dlig, 1);
    ASSERT_NE(handle, 0);
    doc.setFaceHandle(int16_t(handle));
    EXPECT_EQ(lineWidth(), 39.0f) << "four cells, rounded per word";
    EXPECT_EQ(caretAt(1.6f * cell), 3) << "after the space that follows the fi ligature";
    EXPECT_EQ(caretAt(0.6f * cell), 2) << "past the ligature: its bytes have one position";
    doc.setFaceHandle(0);
    EXPECT_EQ(lineWidth(), 60.0f) << "no features: as before";
}

} // namespace
} // namespace qv
